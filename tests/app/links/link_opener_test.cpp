// Opening links on the offscreen platform: file links and the climbing
// rule, the desktop's share of links, programs beside the program, help
// links and their query, documents from disk and from a download server on
// 127.0.0.1, and the names downloaded documents get.
#include "app/links/link_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QListWidget>
#include <QMdiArea>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/documents/open_document_names.h"
#include "app/frame/frame_commands.h"
#include "app/frame/help_menu.h"
#include "app/frame/main_frame.h"
#include "app/links/collection_browser.h"
#include "app/links/file_url.h"
#include "app/links/help_link.h"
#include "app/links/program_starter.h"
#include "app/shell/modal_dialogs.h"
#include "app/wiring/app_command_host.h"
#include "commands/commands_services.h"
#include "document/document_collection.h"
#include "document/document_format.h"
#include "document/document_names.h"
#include "document/engine_document.h"
#include "document/link_path.h"
#include "document/local_http_server.h"
#include "document/page.h"
#include "engine/objects/engine_init.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/strings/messages.h"
#include "fakes/scoped_service.h"
#include "text/text_node.h"

namespace vel {
namespace {

// Notes the programs a link would start instead of starting them.
class RecordingStarter : public ProgramStarter {
 public:
  // Returning true stands for a successful start, so the opener answers `kStatusOk` for a program
  // link although no process is ever created.
  bool Start(const QString& program) override {
    started.push_back(program);
    return true;
  }
  // Declared before `inPlace_`, so it is built first and destroyed last: the list exists for as
  // long as the recorder is registered as the starter.
  std::vector<QString> started;

 private:
  // Registration lasts as long as the recorder object. A test therefore needs only to have a
  // `RecordingStarter` alive around the call; there is nothing to uninstall by hand.
  fakes::ScopedService<ProgramStarter> inPlace_{this};
};

using testing::LocalHttpServer;

// What the desktop was asked to open.
class UrlRecorder : public QObject {
  Q_OBJECT

 public slots:
  // `QDesktopServices` finds this slot by the name "Open" at run time. Renaming it or changing its
  // `QUrl` parameter still compiles, but links then no longer arrive here and the tests on
  // `opened` fail.
  void Open(const QUrl& url) { opened.push_back(url); }

 public:
  std::vector<QUrl> opened;
};

// Engine messages would block: their texts are kept.
class MessageRecorder : public ShellServices {
 public:
  int32_t ShowErrorBox(int32_t, const char16_t* text, const char16_t* caption, int32_t,
                       int32_t) override {
    // A null text is kept as an empty string, so one box always adds one entry and `shown` and
    // `captions` stay in step: `captions[1]` belongs to `shown[1]`.
    shown.push_back(text != nullptr ? std::u16string(text) : std::u16string());
    captions.push_back(caption != nullptr ? std::u16string(caption) : std::u16string());
    return 1;
  }
  std::vector<std::u16string> shown;
  std::vector<std::u16string> captions;
};

class LinkNoDialogs : public FileDialogs {
 public:
  // False without touching the request or the list is the answer of a user who closes the dialog,
  // so code that asks for a file name can't block a test.
  bool Run(QWidget*, FileDialogRequest*, QStringList*) override { return false; }
};

// Escapes are decoded, so `%20` becomes a space and `%E8%AF%BE` becomes 课, while text that was
// never escaped passes as it is. A host other than `localhost`, a relative path and an escaped
// zero character each make the URL not local; a zero would end the path early wherever it is
// handed on as a C string.
TEST(FileUrl, LocalPathsOfFileUrls) {
  const struct {
    const char* url;
    const char* path;  // null: not a local file URL
  } cases[] = {
      {"file:///tmp/a%20b.vel", "/tmp/a b.vel"},
      {"FILE:///tmp/x", "/tmp/x"},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"file:/tmp/x", "/tmp/x"},
      {"file:///%E8%AF%BE/a", "/课/a"},
      {"file:///tmp/中 文", "/tmp/中 文"},
      {"file://server/share/x", nullptr},
      {"file://server", nullptr},
      {"file:relative/x", nullptr},
      {"file:///tmp/a%00b", nullptr},
      {"http://host/x", nullptr},
  };
  for (const auto& c : cases) {
    QString path;
    const bool local = FileUrlToPath(QString::fromUtf8(c.url), &path);
    EXPECT_EQ(local, c.path != nullptr) << c.url;
    // The path is compared only when the URL was meant to be local. A refused URL that is wrongly
    // accepted fails once, in the check above, and isn't compared with a null text as well.
    if (local && c.path != nullptr) {
      EXPECT_EQ(path, QString::fromUtf8(c.path)) << c.url;
    }
  }
}

// The rule counts levels from left to right and is broken as soon as the count falls below zero,
// even if later names lead back down. `/a/../../b` goes 1, 0, -1 and climbs; `/a/b/../../c` goes
// 1, 2, 1, 0, 1 and doesn't. A single dot leaves the count alone. A link with no local path
// answers true, so a caller that refuses on true refuses it too.
TEST(FileUrl, DotDotMayNotClimbAboveTheRoot) {
  const struct {
    const char* link;
    bool climbs;
  } cases[] = {
      {"file:///a/../b", false},
      {"file:///a/b/../../c", false},
      {"file:///a/../../b", true},  // one level above the root
      {"file:///..", true},
      {"FILE:///a/./../..", true},
      {"file:///a/%2e%2e/%2E%2E/etc/passwd", true},  // escaped dots are dots
      {"file:///a/b/..\\..\\..", true},              // so are the other separators
      {"file://localhost/a/..", false},
      {"file:///a/.../b", false},  // a name, not a step up
      {"file:///a/..b/..", false},
      {"file://server/a", true},  // nowhere local
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileLinkClimbsAboveRoot(QString::fromUtf8(c.link)), c.climbs) << c.link;
  }
}

TEST(HelpQuery, LeadingCodesBecomeAQueryAfterTheAddress) {
  HelpQueryValues values;
  values.product = QStringLiteral("维创");
  values.variant = QStringLiteral("Std");
  values.version = QStringLiteral("5.06");
  // Spaces and brackets in this value show that values are percent-encoded when they are added:
  // the case with `?O` expects `Debian%2012%20%28x%29`.
  values.os = QStringLiteral("Debian 12 (x)");
  values.build = QStringLiteral("1074");
  const struct {
    const char* link;
    const char* expanded;
  } cases[] = {
      {"?P?Vhttp://h/check", "http://h/check?product=%E7%BB%B4%E5%88%9B&version=5.06"},
      {"?S?O?Bhttp://h/p", "http://h/p?variant=Std&os=Debian%2012%20%28x%29&build=1074"},
      {"?Bhttp://h/p?lang=zh", "http://h/p?lang=zh&build=1074"},
      {"?V?Qhttp://h/p", "?Qhttp://h/p&version=5.06"},  // an unknown code ends the codes
      {"?v", "?v"},                                     // codes are capitals
      {"?", "?"},
      {"http://h/p?P", "http://h/p?P"},  // only a leading query is expanded
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandHelpQuery(QString::fromUtf8(c.link), values), QString::fromUtf8(c.expanded))
        << c.link;
  }
}

TEST(HelpQuery, PairsThatWouldOverflowAreLeftOut) {
  HelpQueryValues values;
  values.version = QStringLiteral("5.06");
  values.build = QStringLiteral("1074");
  // The address has 9 + 2020 = 2029 characters. The version pair adds 13 and makes 2042; the build
  // pair would add 11 more and make 2053, so it is dropped whole rather than cut in the middle.
  const QString address = QStringLiteral("http://h/") + QString(2020, u'a');
  // "?version=5.06" fits in 2047 characters, "&build=1074" does not.
  const QString expanded = ExpandHelpQuery(QStringLiteral("?V?B") + address, values);
  EXPECT_EQ(expanded, address + QStringLiteral("?version=5.06"));
  // The limit counts characters of the finished link, with the added pairs included.
  EXPECT_LE(expanded.size(), kMaxHelpLinkLength);
  // A link longer than that is cut before anything is added.
  const QString longer = QStringLiteral("?V") + QString(3000, u'b');
  // The cut is made while the code still stands in front: of the 3002 characters the first
  // `kMaxHelpLinkLength` remain, two of them are `?V`, and the rest are the letters expected here.
  // The version pair no longer fits and is left out.
  EXPECT_EQ(ExpandHelpQuery(longer, values), QString(kMaxHelpLinkLength - 2, u'b'));
}

// These two texts are also expected in the expanded link of `HelpQueriesReachTheDesktopExpanded`,
// so a change of the program's version or build has to be made in both tests. The system's name
// differs between machines, so here it only has to be present.
TEST(HelpQuery, TheProgramReportsItsVersionAndBuild) {
  const HelpQueryValues values = ProgramHelpQueryValues();
  EXPECT_EQ(values.version, QStringLiteral("5.06"));
  EXPECT_EQ(values.build, QStringLiteral("1074"));
  EXPECT_FALSE(values.os.isEmpty());
}

TEST(ModalDialogs, KindsWithoutADialogAnswerFalse) {
  // Numbers outside the catalogue too: a kind read from elsewhere that
  // names no dialog is answered as Cancel.
  for (int32_t number = -1; number <= 30; ++number) {
    const auto kind = static_cast<DialogKind>(number);
    // `RunModalDialog` answers false for every number here, those of real dialogs included, so its
    // answer alone can't tell a known kind from an unknown one. `IsModalDialogKind` is therefore
    // checked beside it.
    EXPECT_FALSE(RunModalDialog(nullptr, nullptr, kind, nullptr, 0)) << number;
    const bool inTable =
        number == 0 || number == 1 || number == 5 || number == 12 || number == 13 || number == 22;
    EXPECT_EQ(IsModalDialogKind(kind), inTable) << number;
  }
  // A false answer must leave the caller's value as it was, because callers pass the variable that
  // holds the current setting.
  double value = 2.5;
  EXPECT_FALSE(RunCalculatorDialog(0, &value));
  EXPECT_EQ(value, 2.5);
  // Without a main window the dialogs are not shown and count as
  // cancelled: the texts stay as they were.
  std::u16string name = u"工具";
  EXPECT_FALSE(RunToolNameDialog(&name));
  EXPECT_EQ(name, u"工具");
  EXPECT_FALSE(RunNameDialog(&name));
  EXPECT_EQ(name, u"工具");
  std::u16string key = u"交换密钥 abc";
  // The refused calls cover a usable text, a zero first argument and a null text pointer; each has
  // to answer false and none may write to the key.
  EXPECT_FALSE(RunWebServiceDialog(5, DialogKind::WebServiceExchange, &key, nullptr));
  EXPECT_EQ(key, u"交换密钥 abc");
  EXPECT_FALSE(RunWebServiceDialog(0, DialogKind::WebServiceExchange, &key, nullptr));
  EXPECT_FALSE(RunWebServiceDialog(5, DialogKind::WebServiceLesson, nullptr, nullptr));
}

// Acts on every collection browser that shows while it lives, from within
// the browser's own loop, as a user would; `act` closes the browser.
class CollectionBrowserUser {
 public:
  // The browser runs its own event loop inside `OpenLink`, so the test gets no control back until
  // the dialog has closed. The timer ticks inside that loop and hands the visible dialog to `act`.
  // If `act` leaves the dialog open, `OpenLink` doesn't return and the test hangs.
  explicit CollectionBrowserUser(std::function<void(CollectionBrowserDialog&)> act)
      : act_(std::move(act)) {
    // Capturing `this` without a context object works because the timer that sends the signal is a
    // member: it is destroyed with this object, and the connection goes with it.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      CollectionBrowserDialog* dialog = OpenCollectionBrowser();
      if (dialog == nullptr || !dialog->isVisible() || dialog->property("handled").toBool()) {
        return;
      }
      // Marked before `act_` runs, so that a later tick passes over the same dialog. The mark sits
      // on the dialog and not on this object, so the next browser to open is handled again.
      dialog->setProperty("handled", true);
      act_(*dialog);
    });
    timer_.start(10);
  }

 private:
  // Stands before the timer so that it is destroyed after it; a tick can't reach a function that
  // is already gone.
  std::function<void(CollectionBrowserDialog&)> act_;
  QTimer timer_;
};

// Gives each test an engine, a document manager and a temporary folder with `program` and
// `lessons` side by side, and replaces the ways out of the process: web, mail and file URLs end in
// `desktop`, programs in `started`, message boxes in `messages`. A test writes files, calls the
// opener with `environment` and then checks which of these received something.
class LinkOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in `SetUp` makes the test framework skip the test's body, so no test runs
    // against a missing folder or an engine that didn't start.
    ASSERT_TRUE(folder.isValid());
    // Comes before the services are installed and before any document exists, since all of them
    // work on the engine's modules. Zero means that the start failed.
    ASSERT_NE(InitEngine(ProgramModules()), 0);
    ProgramModules().Service<ShellServices>().Install(&messages);
    InstallCommandsLibraryServices(ProgramModules());  // the engine's message texts
    // `program` and `lessons` are siblings, so `../lessons/tool` is the shortest link that leaves
    // the program's folder and still names an existing file.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("program")));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("lessons")));
    area = std::make_unique<QMdiArea>();
    manager = std::make_unique<VelDocManager>(TestWorkspace(), area.get(), &dialogs);
    // Collects the status codes that the manager reports about documents. They are kept apart from
    // the result of `OpenLink`, so a test can tell which of the two carried a failure.
    manager->SetReporter([this](Status code, const QString&) { reported.push_back(code); });
    // Built from the manager and living only while it does; `TearDown` therefore lets go of it
    // first.
    names = std::make_unique<OpenDocumentNames>(manager.get());
    for (const char* scheme : {"http", "https", "file", "mailto"}) {
      // The handlers are global to the process and replace the real desktop for these four schemes
      // only. A link with another scheme would bypass the recorder, so tests of such links must
      // also check the returned value and not just that `desktop.opened` is empty.
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop, "Open");
    }
    environment.documents = manager.get();
    // The slash at the end is part of the value: `ProgramFile` and several tests append names to
    // it directly.
    environment.programFolder = folder.filePath(QStringLiteral("program")) + u'/';
  }

  void TearDown() override {
    for (const char* scheme : {"http", "https", "file", "mailto"}) {
      // Removed while `desktop` still exists. The handlers would otherwise outlive the fixture's
      // recorder and stay registered into the next test.
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // The order is the reverse of `SetUp`: first the object that holds the manager, then the
    // manager, then the area it was given.
    names.reset();
    manager.reset();
    // Objects released through `deleteLater` are destroyed only when this event is delivered, and
    // no event loop runs at this point. Sending the events here destroys them while the area and
    // the engine still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    area.reset();
    ShutdownEngine(ProgramModules());
  }

  // Reads the folder from `environment` at each call, so a test that sets another program folder
  // gets its file names there too.
  QString ProgramFile(const QString& name) const { return environment.programFolder + name; }

  // An `ASSERT` in here ends only this helper, not the test that called it. Existing content is
  // replaced. The execute bits are added to the permissions the file already has, and only for its
  // owner.
  void WriteFile(const QString& path, const QByteArray& bytes, bool executable) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable) {
      file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
  }

  // An empty document of one page written by the document library.
  QString WriteDocument(const QString& path) {
    SketchDocument* document = nullptr;
    EXPECT_EQ(NewSketchDocument(nullptr, ProgramModules(), &document), kStatusOk);
    // Takes over the raw pointer, so the document is freed when the function returns. The file
    // stays as the only result, and the manager never learns of this document.
    SketchDocumentPtr owned(document);
    PageRecord* page = nullptr;
    EXPECT_EQ(SketchDocument::AddPage(document, nullptr, false, &page), kStatusOk);
    EXPECT_EQ(SaveDocumentFile(document, path.toStdU16String().c_str(), kCurrentSaveFormat),
              kStatusOk);
    return path;
  }

  QByteArray DocumentBytes() {
    // Saved and read back, so the server sends the same bytes that a document on disk has. The
    // file lies outside `program` and `lessons` and is not opened itself.
    const QString path = WriteDocument(folder.filePath(QStringLiteral("served.vel")));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }

  // Keeps the order of the manager's list, in which later documents follow earlier ones; the tests
  // compare titles by position.
  std::vector<QString> Titles() const {
    std::vector<QString> titles;
    for (const VelAppDoc* document : manager->Documents()) titles.push_back(document->Title());
    return titles;
  }

  QTemporaryDir folder;
  MessageRecorder messages;
  LinkNoDialogs dialogs;
  std::unique_ptr<QMdiArea> area;
  std::unique_ptr<VelDocManager> manager;
  std::unique_ptr<OpenDocumentNames> names;
  UrlRecorder desktop;
  // As a member it is in place before `SetUp` and throughout the test, so a link that should start
  // nothing can't launch a real program when a check fails.
  RecordingStarter starter;
  // A shorter name for the recorder's own list, not a copy. It has to stay below `starter`, which
  // must be constructed first.
  std::vector<QString>& started = starter.started;
  std::vector<Status> reported;
  // What the opener is told about its surroundings. `SetUp` fills in the manager and the program
  // folder; the current document and the help folder stay unset until a test sets them.
  LinkEnvironment environment;
};

TEST_F(LinkOpenerTest, TheDesktopOpensWebMailAndLocalFilesOnly) {
  const QString page = folder.filePath(QStringLiteral("lessons/page.html"));
  WriteFile(page, "<p>", false);
  EXPECT_TRUE(ShellOpenLink(QStringLiteral("https://example.org/a b")));
  EXPECT_TRUE(ShellOpenLink(QStringLiteral("mailto:someone@example.org")));
  EXPECT_TRUE(ShellOpenLink(QUrl::fromLocalFile(page).toString()));
  // Fatal, because the next lines index the list. The space in the first link must have become
  // `%20` on its way to the handler.
  ASSERT_EQ(desktop.opened.size(), 3u);
  EXPECT_EQ(desktop.opened[0].toEncoded(), QByteArray("https://example.org/a%20b"));
  EXPECT_EQ(desktop.opened[2], QUrl::fromLocalFile(page));

  desktop.opened.clear();
  EXPECT_FALSE(ShellOpenLink(QStringLiteral("ms-its:C:/Help.chm::/index.htm")));
  EXPECT_FALSE(ShellOpenLink(QStringLiteral("MS-ITS:x.chm")));
  EXPECT_FALSE(ShellOpenLink(QStringLiteral("page.html")));  // relative to nothing known
  // A local file has to exist before it is passed on; only the suffix separates this link from the
  // one that opened above.
  EXPECT_FALSE(ShellOpenLink(QUrl::fromLocalFile(page).toString() + QStringLiteral(".missing")));
  // Schemes whose handlers are programs that would take the link's text.
  for (const char* link : {"ssh://host/", "smb://host/share", "ghelp:/etc/passwd", "steam://run/1",
                           "javascript:alert(1)", "HTTPX://a"}) {
    // `HTTPX` shows that the whole scheme is compared and not just its beginning, since it starts
    // with an allowed one. The returned value is the real check here, as none of these schemes has
    // a handler in the fixture.
    EXPECT_FALSE(ShellOpenLink(QString::fromLatin1(link))) << link;
  }
  EXPECT_TRUE(desktop.opened.empty());
}

TEST_F(LinkOpenerTest, MailLinksLoseTheFieldsThatAttachFiles) {
  const struct {
    const char* link;
    const char* opened;
  } cases[] = {
      {"mailto:a@example.org?subject=Hi&attach=/etc/passwd", "mailto:a@example.org?subject=Hi"},
      {"mailto:a@example.org?ATTACHMENT=file:///home/u/.ssh/id_rsa&body=x%20y",
       "mailto:a@example.org?body=x%20y"},
      {"mailto:a@example.org?att%61ch=~/x&Attachments=y&x-attach=z", "mailto:a@example.org"},
      {"mailto:?attach=/etc/passwd", "mailto:"},
      // Values may speak of attachments; only the field names count.
      {"mailto:a@example.org?subject=attach%20it&cc=b@example.org",
       "mailto:a@example.org?subject=attach%20it&cc=b@example.org"},
      {"mailto:a@example.org", "mailto:a@example.org"},
      // Some mail programs also separate fields with ";".
      {"mailto:a@example.org?subject=Hi;attach=/etc/passwd", "mailto:a@example.org?subject=Hi"},
      {"mailto:a@example.org?attach=/x;subject=Hi;cc=b@example.org&ATTACH=/y",
       "mailto:a@example.org?subject=Hi;cc=b@example.org"},
      // Fields that a second decoding would bring out.
      {"mailto:a@example.org?subject=Hi%26attach%3D/etc/passwd&cc=b@example.org",
       "mailto:a@example.org?cc=b@example.org"},
      {"mailto:a@example.org?body=x%253Battach%253D/etc/passwd", "mailto:a@example.org"},
      {"mailto:a@example.org?%2561ttach=/etc/passwd", "mailto:a@example.org"},
  };
  for (const auto& c : cases) {
    // Emptied for every case, so that entry 0 is the link of this case and a size of one means it
    // was opened exactly once.
    desktop.opened.clear();
    EXPECT_TRUE(ShellOpenLink(QString::fromUtf8(c.link))) << c.link;
    ASSERT_EQ(desktop.opened.size(), 1u) << c.link;
    EXPECT_EQ(desktop.opened[0].toEncoded(), QByteArray(c.opened)) << c.link;
  }
  // A field hidden in the address cannot be cut out: nothing is opened.
  desktop.opened.clear();
  for (const char* link : {"mailto:a@example.org%3Fattach=/etc/passwd",
                           "mailto:a@example.org%253Fsubject=x%2526attach=/etc/passwd"}) {
    // `%3F` is an escaped "?", and `%253F` becomes one after two decodings. The field then sits in
    // the address itself, where cutting it would change who receives the mail, so the whole link
    // is refused.
    EXPECT_FALSE(ShellOpenLink(QString::fromUtf8(link))) << link;
  }
  EXPECT_TRUE(desktop.opened.empty());
  // Other links keep their queries whole.
  const QUrl web(QStringLiteral("https://example.org/p?attach=1"));
  // The function is applied to a link of another scheme on purpose: although the query holds
  // `attach=1`, the URL must come back equal.
  EXPECT_EQ(MailtoWithoutFileFields(web), web);
}

TEST_F(LinkOpenerTest, SoftwarePackagesAndDeviceFilesAreNotOpened) {
  // Gathers every link that must be refused, so the loop below can put each of them through both
  // ways of opening.
  QStringList refused;
  for (const char* name : {"tool.deb", "tool.RPM", "Tool.AppImage", "tool.snap", "tool.flatpak",
                           "tool.flatpakref", "tool.pkg.tar.zst"}) {
    const QString path = folder.filePath(QStringLiteral("lessons/") + QString::fromLatin1(name));
    // The content is plain text, so these files can be recognised by name alone. The mixed
    // capitals show that case doesn't matter, and `tool.pkg.tar.zst` that a package's suffix may
    // have several parts.
    WriteFile(path, "package", false);
    refused.append(QUrl::fromLocalFile(path).toString());
  }
  // A Debian package by its content, whatever its name.
  const QString disguised = folder.filePath(QStringLiteral("lessons/notes"));
  // An `ar` archive whose first member is `debian-binary` is how a Debian package begins. The name
  // has no suffix, so only the bytes can give it away.
  WriteFile(disguised,
            "!<arch>\ndebian-binary   1342943816  0     0     100644  4         `\n2.0\n", false);
  refused.append(QUrl::fromLocalFile(disguised).toString());
  // A Java launch file starts the program it names, by name or by type.
  const QString launch = folder.filePath(QStringLiteral("lessons/lesson.JNLP"));
  WriteFile(launch, "<?xml version=\"1.0\"?><jnlp codebase=\"http://example.org\"/>", false);
  refused.append(QUrl::fromLocalFile(launch).toString());
  const QString fifo = folder.filePath(QStringLiteral("lessons/pipe.vel"));
  // Opening a pipe for reading waits until someone writes to it. The kind of file must be looked
  // at before its content, or this test would hang. The `.vel` ending also makes sure that a
  // document's name doesn't lead past that check.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  refused.append(QUrl::fromLocalFile(fifo).toString());
  const QString device = folder.filePath(QStringLiteral("lessons/zero"));
  // The link has an ordinary name in an ordinary folder; what it points to decides. Reading
  // `/dev/zero` would never reach an end.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
  refused.append(QUrl::fromLocalFile(device).toString());
  refused.append(QStringLiteral("file:///dev/null"));
  // The device folder is refused as well, although the `lessons` folder opens further down.
  refused.append(QStringLiteral("file:///dev/"));
  for (const QString& link : refused) {
    // The two calls cover the direct way to the desktop and the full opener, which could otherwise
    // take `pipe.vel` for a document and read it itself.
    EXPECT_FALSE(ShellOpenLink(link)) << link.toStdString();
    EXPECT_EQ(OpenLink(environment, QString(), link, LinkOrigin::kDocument), kStatusLinkFailed)
        << link.toStdString();
  }
  EXPECT_TRUE(desktop.opened.empty());
  EXPECT_TRUE(Titles().empty());

  // Ordinary files and folders still open.
  const QString page = folder.filePath(QStringLiteral("lessons/page.html"));
  WriteFile(page, "<p>", false);
  EXPECT_TRUE(ShellOpenLink(QUrl::fromLocalFile(page).toString()));
  EXPECT_TRUE(
      ShellOpenLink(QUrl::fromLocalFile(folder.filePath(QStringLiteral("lessons"))).toString()));
  EXPECT_EQ(desktop.opened.size(), 2u);
}

TEST_F(LinkOpenerTest, AFileLinkThatClimbsAboveItsRootIsRefused) {
  const QString page = folder.filePath(QStringLiteral("lessons/page.html"));
  WriteFile(page, "<p>", false);
  // Enough steps up to reach the root, then one more.
  const int depth = static_cast<int>(QDir::cleanPath(page).count(u'/'));
  QString inside = QStringLiteral("file://") + page;
  QString climbing = QStringLiteral("file://") + page;
  // One step up for each part of the path: `/tmp/q/lessons/page.html` has four slashes, so four
  // steps end exactly at the root and a fifth would pass it.
  for (int i = 0; i < depth; ++i) inside += QStringLiteral("/..");
  // Taken from `inside` before that gets its own path appended in the next line; the two links
  // then differ in the one additional step and in nothing else.
  climbing = inside + QStringLiteral("/..") + QDir::cleanPath(page);
  inside += QDir::cleanPath(page);
  // Both name the same file once ".." stops at the root.
  EXPECT_TRUE(ShellOpenLink(inside)) << inside.toStdString();
  EXPECT_FALSE(ShellOpenLink(climbing)) << climbing.toStdString();
  ASSERT_EQ(desktop.opened.size(), 1u);
  // The desktop receives the cleaned path without any steps up, not the text of the link.
  EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(page));
}

TEST_F(LinkOpenerTest, OnlyTheProgramsOwnLinksStartAProgramBesideIt) {
  const QString packager = ProgramFile(QStringLiteral("Vel2Exe.exe"));
  // The execute bit is what makes this file and `tool` programs here. `setup.sh` is written
  // without it, so that it has to be recognised as a program in another way.
  WriteFile(packager, "#!/bin/sh\n", true);
  const QString elsewhere = folder.filePath(QStringLiteral("lessons/tool"));
  WriteFile(elsewhere, "#!/bin/sh\n", true);
  const QString script = folder.filePath(QStringLiteral("lessons/setup.sh"));
  WriteFile(script, "#!/bin/sh\n", false);

  const QString link = QStringLiteral("sketchapp://Vel2Exe.exe");
  // The origin decides: with `kProgram` the link starts the file, and the same text with
  // `kDocument` is refused in the loop below.
  EXPECT_EQ(OpenLink(environment, QString(), link, LinkOrigin::kProgram), kStatusOk);
  ASSERT_EQ(started.size(), 1u);
  // The starter gets the full path in the program folder, not the bare name from the link.
  EXPECT_EQ(started[0], packager);

  // The same link in a document starts nothing; nor do other ways there.
  const QString reached[] = {
      link,
      QStringLiteral("sketchapp://../lessons/tool"),
      QUrl::fromLocalFile(packager).toString(),
  };
  // Three ways to name a program from a document: the program's own scheme, a step out of its
  // folder, and a plain file URL. None may fall back to the desktop either, which the last check
  // of the test confirms.
  for (const QString& other : reached) {
    EXPECT_EQ(OpenLink(environment, QString(), other, LinkOrigin::kDocument), kStatusLinkFailed)
        << other.toStdString();
  }
  // The program's own link reaching out of its folder starts nothing either.
  EXPECT_EQ(OpenLink(environment, QString(), QStringLiteral("sketchapp://../lessons/tool"),
                     LinkOrigin::kProgram),
            kStatusLinkFailed);
  // A script is a program to the desktop even when it is not marked so.
  EXPECT_EQ(OpenLink(environment, QString(), QStringLiteral("sketchapp://../lessons/setup.sh"),
                     LinkOrigin::kDocument),
            kStatusLinkFailed);
  // Still one entry, the start from the beginning of the test; the refused links have added
  // nothing.
  EXPECT_EQ(started.size(), 1u);
  EXPECT_TRUE(desktop.opened.empty());
}

TEST_F(LinkOpenerTest, RelativeLinksResolveAgainstTheirFolders) {
  WriteFile(ProgramFile(QStringLiteral("readme.txt")), "x", false);
  EXPECT_EQ(OpenLink(environment, QString(), QStringLiteral("sketchapp://readme.txt"),
                     LinkOrigin::kDocument),
            kStatusOk);
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(ProgramFile(QStringLiteral("readme.txt"))));

  // Without a current document, or with an unsaved one, there is no folder
  // for the document's own links.
  EXPECT_EQ(
      OpenLink(environment, QString(), QStringLiteral("sketchdoc://b.vel"), LinkOrigin::kDocument),
      kStatusLinkNeedsSavedDocument);
  VelAppDoc* unsaved = manager->OnFileNew();
  ASSERT_NE(unsaved, nullptr);
  environment.document = unsaved;
  // An unsaved document gives an empty folder, which is how the opener can tell that it has
  // nothing to resolve against. Having no document at all gives the program's folder instead, as
  // the end of this test shows.
  EXPECT_EQ(GetLinkBaseFolder(unsaved), QString());
  EXPECT_EQ(
      OpenLink(environment, QString(), QStringLiteral("sketchdoc://b.vel"), LinkOrigin::kDocument),
      kStatusLinkNeedsSavedDocument);

  // A saved document's links open documents beside it in the program.
  const QString base = WriteDocument(folder.filePath(QStringLiteral("lessons/base.vel")));
  const QString other = WriteDocument(folder.filePath(QStringLiteral("lessons/第二课.vel")));
  // Opened in the manager first, because the link's base is the folder of an open document's path
  // and not a folder handed to the opener.
  VelAppDoc* saved = manager->OpenDocumentFile(base);
  ASSERT_NE(saved, nullptr);
  environment.document = saved;
  EXPECT_EQ(GetLinkBaseFolder(saved), folder.filePath(QStringLiteral("lessons")) + u'/');
  EXPECT_EQ(OpenLink(environment, QString(), QStringLiteral("sketchdoc://第二课.vel"),
                     LinkOrigin::kDocument),
            kStatusOk);
  const std::vector<VelAppDoc*> open = manager->Documents();
  // The unsaved document, `base.vel` and the linked one. The link has opened its target in the
  // same manager, and the newest document is last.
  ASSERT_EQ(open.size(), 3u);
  EXPECT_EQ(open.back()->PathName(), other);
  // Unchanged since `readme.txt`: a linked document opens in the program and doesn't go to the
  // desktop.
  EXPECT_TRUE(desktop.opened.size() == 1u);
  // Without a document the folder is that of the running test program, which is not the temporary
  // one in `environment`.
  EXPECT_EQ(GetLinkBaseFolder(nullptr), ProgramFolder());
  EXPECT_TRUE(ProgramFolder().endsWith(u'/'));
}

TEST_F(LinkOpenerTest, AFolderWithAPercentSignStaysItself) {
  // The folder's name really contains the characters `%25`. If the path were put into a URL
  // without escaping, decoding would turn them into a single percent sign and the opener would
  // look in `100% real`, which doesn't exist.
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("100%25 real")));
  environment.programFolder = folder.filePath(QStringLiteral("100%25 real")) + u'/';
  WriteFile(ProgramFile(QStringLiteral("a.txt")), "x", false);
  EXPECT_EQ(
      OpenLink(environment, QString(), QStringLiteral("sketchapp://a.txt"), LinkOrigin::kDocument),
      kStatusOk);
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(ProgramFile(QStringLiteral("a.txt"))));
}

TEST_F(LinkOpenerTest, HelpLinksNeedTheHelpFolderBesideTheProgram) {
  // An empty text, not an error, says that there is no help folder; `OpenHelpLink` turns it into
  // its own status and message.
  EXPECT_EQ(HelpFolderUrl(environment.programFolder), QString());
  environment.helpFolder = HelpFolderUrl(environment.programFolder);
  EXPECT_EQ(OpenHelpLink(environment, QStringLiteral("help://Manualis/index.html")),
            kStatusHelpNotFound);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], u"绘台帮助无法找到，请重新安装绘台进行访问。");
  EXPECT_EQ(messages.captions[0], u"帮助未找到");

  ASSERT_TRUE(QDir(environment.programFolder).mkpath(QStringLiteral("help/Manualis")));
  const QString page = ProgramFile(QStringLiteral("help/Manualis/index.html"));
  WriteFile(page, "<p>", false);
  // Asked again because `environment` holds a copy of the text: creating the folder on disk
  // doesn't change the empty value stored earlier.
  environment.helpFolder = HelpFolderUrl(environment.programFolder);
  EXPECT_EQ(environment.helpFolder,
            QStringLiteral("file://") + environment.programFolder + QStringLiteral("help/"));
  EXPECT_EQ(OpenHelpLink(environment, QStringLiteral("help://Manualis/index.html")), kStatusOk);
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(page));
  // A page the help does not have cannot be opened.
  EXPECT_EQ(OpenHelpLink(environment, QStringLiteral("help://Manualis/none.html")),
            kStatusLinkFailed);
  // The failed page has added one message to the first one, and the page that opened has added
  // none. The text differs as well: a missing page is a failed link, not missing help.
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1], u"浏览器无法打开超级链接。");
  EXPECT_EQ(messages.captions[1], u"链接失败");
}

TEST_F(LinkOpenerTest, HelpQueriesReachTheDesktopExpanded) {
  // The help folder is left unset here, so a web address reached through a help query must not
  // depend on installed help.
  EXPECT_EQ(OpenHelpLink(environment, QStringLiteral("?V?Bhttps://example.org/update")), kStatusOk);
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_EQ(desktop.opened[0].toString(),
            QStringLiteral("https://example.org/update?version=5.06&build=1074"));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LinkOpenerTest, ACollectionOnDiskListsItsItemsAndOpensTheChosenOnes) {
  WriteDocument(ProgramFile(QStringLiteral("one.vel")));
  WriteDocument(ProgramFile(QStringLiteral("two.vel")));
  // The nested entry has no `PrimaryDescription`, so its URL serves as its title. The last entry
  // writes its URL with a leading slash, which still means the collection's own folder, and it
  // must be read although the file ends without a line break.
  WriteFile(ProgramFile(QStringLiteral("set.rdb")),
            "[CollectionInfo]\nDescription=Lessons\n"
            "[Document]\nPrimaryDescription=One\nURL=one.vel\n"
            "[Document]\nURL=nested.rdb\n"
            "[Document]\nPrimaryDescription=Two\nURL=/two.vel",  // no line ending
            false);
  std::vector<std::u16string> shown;
  {
    // The inner block ends right after the link was opened, which stops the timer before the
    // results are checked.
    CollectionBrowserUser user([&](CollectionBrowserDialog& dialog) {
      const DocumentCollection& collection = dialog.Collection();
      shown.push_back(collection.description);
      for (const CollectionItem& item : collection.items) shown.push_back(item.primaryDescription);
      // All three rows are chosen, the nested collection among them, so the button must stay
      // enabled and open only what is a document.
      for (int row = 0; row < 3; ++row) dialog.List()->item(row)->setSelected(true);
      EXPECT_TRUE(dialog.OpenButton()->isEnabled());
      dialog.OpenButton()->click();
      // Closes the dialog if the click didn't; otherwise the browser's loop would go on and
      // `OpenLink` would never return.
      if (dialog.isVisible()) dialog.reject();  // the click was refused
    });
    EXPECT_EQ(OpenLink(environment, QString(), QStringLiteral("sketchapp://set.rdb"),
                       LinkOrigin::kDocument),
              kStatusOk);
  }
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"Lessons", u"One", u"nested.rdb", u"Two"}));
  // The nested collection is passed over in a selection of three.
  const std::vector<VelAppDoc*> open = manager->Documents();
  // Two documents for three rows, in the order of the list, each resolved against the program
  // folder.
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0]->PathName(), ProgramFile(QStringLiteral("one.vel")));
  EXPECT_EQ(open[1]->PathName(), ProgramFile(QStringLiteral("two.vel")));
  EXPECT_TRUE(desktop.opened.empty());
}

TEST_F(LinkOpenerTest, CollectionsThatCannotBeReadOrAreLeftGiveTheirCodes) {
  // Three outcomes: a file without any `[Document]` section is empty, a document entry without a
  // `URL` is a syntax error, and a readable collection reaches the browser. `a.vel` need not
  // exist, because nothing is opened from the list.
  WriteFile(ProgramFile(QStringLiteral("empty.rdb")), "[x]\n", false);
  WriteFile(ProgramFile(QStringLiteral("bad.rdb")), "[Document]\nFilename=x\n", false);
  WriteFile(ProgramFile(QStringLiteral("fine.rdb")), "[Document]\nURL=a.vel\n", false);
  int runs = 0;
  CollectionBrowserUser user([&](CollectionBrowserDialog& dialog) {
    ++runs;
    dialog.reject();
  });
  EXPECT_EQ(OpenLink(environment, QString(), QStringLiteral("sketchapp://empty.rdb"),
                     LinkOrigin::kDocument),
            kStatusEmptyCollection);
  EXPECT_EQ(OpenLink(environment, QString(), QStringLiteral("sketchapp://bad.rdb"),
                     LinkOrigin::kDocument),
            kStatusCollectionSyntax);
  EXPECT_EQ(OpenLink(environment, QString(), QStringLiteral("sketchapp://fine.rdb"),
                     LinkOrigin::kDocument),
            kMessageSilentCancel);
  // Nothing listens on port 1: the download's failure is the answer.
  const Status unreachable = OpenLink(
      environment, QString(), QStringLiteral("rdb://127.0.0.1:1/set.rdb"), LinkOrigin::kDocument);
  EXPECT_TRUE(IsFailure(unreachable));
  // The caller must be able to tell a failed download from a user who closed the browser, so the
  // two codes may not be the same.
  EXPECT_NE(unreachable, kMessageSilentCancel);
  // Only `fine.rdb` got as far as showing the browser; the other three links failed before it.
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(manager->Documents().empty());
  EXPECT_TRUE(desktop.opened.empty());
}

TEST_F(LinkOpenerTest, ADownloadedCollectionResolvesItsItemsAgainstItsAddress) {
  // Common HTTP clients take a proxy from these variables. With one set on the machine, requests
  // to the local test server could be sent elsewhere.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  LocalHttpServer server;
  ASSERT_TRUE(server.Running());
  server.SetReply({200, "[Document]\nURL=lesson.vel\nFilename=课.vel\n", "", 0, false});
  QString address = QString::fromStdString(server.Url("/lists/set.rdb"));
  // Only the scheme changes; host, port and path stay those of the local server, so the request
  // arrives there.
  address.replace(QStringLiteral("http://"), QStringLiteral("rdb://"));
  std::u16string resolved;
  CollectionBrowserUser user([&](CollectionBrowserDialog& dialog) {
    // Read while the dialog is alive, since the collection is reached through it, and copied out
    // for the check after `OpenLink` has returned.
    resolved = ResolveCollectionItemAddress(dialog.Collection(), 0);
    dialog.reject();
  });
  EXPECT_EQ(OpenLink(environment, QString(), address, LinkOrigin::kDocument), kMessageSilentCancel);
  // The item's URL replaces the last part of the list's address: `/lists/set.rdb` with
  // `lesson.vel` gives `/lists/lesson.vel`. The `Filename` entry has no influence on it, and the
  // address is back to `http`.
  EXPECT_EQ(QString::fromStdU16String(resolved),
            QString::fromStdString(server.Url("/lists/lesson.vel")));
}

TEST(CollectionRows, IconColumnAndRowHeightFollowTheTallestAndWidest) {
  // The widest and the tallest icon are different ones, so the two measures have to be found
  // separately. The pixels are never filled, because only the sizes count.
  const std::vector<QImage> icons = {QImage(16, 20, QImage::Format_ARGB32),
                                     QImage(24, 12, QImage::Format_ARGB32)};
  const CollectionRowLayout layout = MeasureCollectionIcons(icons);
  EXPECT_EQ(layout.iconColumn, 32);
  EXPECT_EQ(layout.tallestIcon, 20);
  QFont font;
  // Large enough for a line of text to be taller than the 20 pixels of the icon; otherwise the
  // height check below would see the icon and not the title.
  font.setPointSize(24);
  const TextStyle style = CollectionTitleStyle(font, Qt::black);
  // The nodes belong to the test and are given back with `FreeTextNode` at its end; measuring
  // doesn't take them over.
  TextNode* line = NewCollectionTitle(u"Title");
  TextNode* lines = NewCollectionTitle(u"Title\r\nA second line");
  ASSERT_NE(line, nullptr);
  ASSERT_NE(lines, nullptr);
  const QSize one = MeasureCollectionListItem(layout, line, style);
  const QSize two = MeasureCollectionListItem(layout, lines, style);
  EXPECT_GT(one.width(), layout.iconColumn);
  EXPECT_GT(one.height(), layout.tallestIcon);
  // The title is formatted text: a line break makes a second line.
  EXPECT_GT(two.height(), one.height() + one.height() / 2);
  // The width is that of the longest line, and "A second line" is longer than "Title".
  EXPECT_GT(two.width(), one.width());
  // Without a title the icons decide.
  EXPECT_EQ(MeasureCollectionListItem(layout, nullptr, style), QSize(32, 20));
  FreeTextNode(line);
  FreeTextNode(lines);
}

TEST(CollectionRows, TheTitleIsDrawnAfterTheIconColumnCentredInTheRow) {
  CollectionRowLayout layout;
  layout.iconColumn = 40;
  layout.tallestIcon = 16;
  QFont font;
  font.setPointSize(14);
  TextNode* title = NewCollectionTitle(u"Lesson");
  ASSERT_NE(title, nullptr);
  const TextStyle style = CollectionTitleStyle(font, QColor(255, 0, 0));
  const QSize size = MeasureCollectionListItem(layout, title, style);
  // Far taller than the title, so that a title drawn at the top instead of the centre falls
  // outside the band checked below.
  QImage row(300, 120, QImage::Format_ARGB32);
  row.fill(Qt::white);
  {
    // The painter lives in its own block, so painting has ended before the pixels are read. The
    // icon passed is an empty image, which leaves the title as the only thing drawn in red.
    QPainter painter(&row);
    DrawCollectionListItem(&painter, QRect(0, 0, 300, 120), layout, QImage(), title, style);
  }
  FreeTextNode(title);
  // The starting values lie outside the picture. If no red pixel is found, `bottom` stays at -1
  // and the check after the loops reports that instead of comparing meaningless edges.
  int left = row.width(), top = row.height(), bottom = -1;
  for (int y = 0; y < row.height(); ++y) {
    for (int x = 0; x < row.width(); ++x) {
      const QColor c = row.pixelColor(x, y);
      // Strong red only: an edge pixel half mixed with the white ground would be about (255, 128,
      // 128) and isn't counted, so faint smoothing doesn't widen the measured edges.
      if (c.red() > 200 && c.green() < 120 && c.blue() < 120) {
        left = std::min(left, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  ASSERT_GE(bottom, 0) << "no title drawn";
  EXPECT_GE(left, layout.iconColumn);
  // A few pixels are allowed because a letter's ink needn't begin exactly where its cell does.
  EXPECT_LT(left, layout.iconColumn + 6);
  // Within the band of the title's height centred in the row.
  const int band = (120 - size.height()) / 2;
  // For a title 24 pixels high the band would begin at (120 - 24) / 2 = 48 and end at 72, and all
  // the red must lie between the two.
  EXPECT_GE(top, band);
  EXPECT_LE(bottom, band + size.height());
}

TEST_F(LinkOpenerTest, DownloadedDocumentsOpenUnderAFreeName) {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  LocalHttpServer server;
  ASSERT_TRUE(server.Running());
  const QByteArray bytes = DocumentBytes();
  // The same bytes answer each request below, whatever its path, so the titles can come only from
  // the link or from the caller's name.
  server.SetReply({200, bytes.toStdString(), "", 0, false});
  const QString url = QString::fromStdString(server.Url("/files/lesson.vel"));

  // The first download takes the name from the end of the address. The second finds that name in
  // use by an open document and becomes `lesson的副本.vel`.
  EXPECT_EQ(OpenLink(environment, QString(), url, LinkOrigin::kDocument), kStatusOk);
  EXPECT_EQ(OpenLink(environment, QString(), url, LinkOrigin::kDocument), kStatusOk);
  // A name of the caller's, also taken the second time.
  EXPECT_EQ(OpenLink(environment, QStringLiteral("我的课.vel"), url, LinkOrigin::kDocument),
            kStatusOk);
  EXPECT_EQ(OpenLink(environment, QStringLiteral("我的课.vel"), url, LinkOrigin::kDocument),
            kStatusOk);
  // The remote schemes fetch over HTTP.
  QString remote = QString::fromStdString(server.Url("/x"));
  // The path `/x` is used for this one, and its document gets an untitled name instead of one from
  // the address.
  remote.replace(QStringLiteral("http://"), QStringLiteral("rdl://"));
  EXPECT_EQ(OpenLink(environment, QString(), remote, LinkOrigin::kDocument), kStatusOk);
  const std::vector<QString> expected = {
      QStringLiteral("lesson.vel"), QStringLiteral("lesson的副本.vel"),
      QStringLiteral("我的课.vel"), QStringLiteral("我的课的副本.vel"), QStringLiteral("未命名")};
  const std::vector<QString> titles = Titles();
  ASSERT_EQ(titles.size(), expected.size());
  // Stops before the last title, whose full text isn't fixed: it only has to begin with 未命名.
  for (size_t i = 0; i + 1 < expected.size(); ++i) EXPECT_EQ(titles[i], expected[i]) << i;
  EXPECT_TRUE(titles.back().startsWith(QStringLiteral("未命名")));
  // Nothing on disk is a downloaded document.
  for (const VelAppDoc* document : manager->Documents()) {
    // With no path there is no file to write back to, and the document is not writable; saving it
    // needs a place of its own first.
    EXPECT_TRUE(document->PathName().isEmpty());
    EXPECT_FALSE(document->Writable());
  }
  EXPECT_TRUE(reported.empty());
}

TEST_F(LinkOpenerTest, AFailedDownloadOpensNothing) {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  LocalHttpServer server;
  ASSERT_TRUE(server.Running());
  server.SetReply({404, "gone", "", 0, false});
  const QString url = QString::fromStdString(server.Url("/lesson.vel"));
  // The result is a status of the program and not the server's number: a 404 reply is answered
  // with 408 here.
  EXPECT_EQ(OpenLink(environment, QString(), url, LinkOrigin::kDocument), 408);
  // Bytes that are no document are reported by the document and end there.
  server.SetReply({200, "<html>not a document</html>", "", 0, false});
  EXPECT_EQ(OpenLink(environment, QString(), url, LinkOrigin::kDocument), 105);
  // One report for two failures: the failed download came back only as a result, while the
  // unreadable bytes were also reported through the manager.
  EXPECT_EQ(reported.size(), 1u);
  // The document that couldn't read its bytes must not stay behind in the manager, or its name
  // would count as taken.
  EXPECT_TRUE(manager->Documents().empty());
}

TEST_F(LinkOpenerTest, NamesAreFreeUnlessAnOpenDocumentHasThem) {
  const QString path = WriteDocument(folder.filePath(QStringLiteral("lessons/Open.vel")));
  ASSERT_NE(manager->OpenDocumentFile(path), nullptr);
  // Case doesn't matter, and either the bare title or the full path is enough to make a name
  // taken.
  EXPECT_FALSE(IsDocumentNameFree(manager.get(), QStringLiteral("open.VEL")));
  EXPECT_FALSE(IsDocumentNameFree(manager.get(), path.toUpper()));
  EXPECT_TRUE(IsDocumentNameFree(manager.get(), QStringLiteral("other.vel")));
  // Without a manager no document can hold the name, so every name is free.
  EXPECT_TRUE(IsDocumentNameFree(nullptr, QStringLiteral("open.vel")));
  // The documents library asks the same question.
  EXPECT_EQ(MakeCopyName(u"Open.vel"), u"Open的副本.vel");
  EXPECT_FALSE(DocumentEnv().IsDocumentNameFree(u"OPEN.vel"));
  // The document is still open, yet its name is free for the library afterwards: the answer came
  // from this object, and its destruction takes the library's question back from the manager.
  names.reset();
  EXPECT_TRUE(DocumentEnv().IsDocumentNameFree(u"OPEN.vel"));
}

// The frame's Help items and topics go through the link opener, which
// reports a failure once, with its own message.
class FrameHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(InitEngine(ProgramModules()), 0);
    ProgramModules().Service<ShellServices>().Install(&messages);
    InstallCommandsLibraryServices(ProgramModules());
    // The command host and the frame's actions are registered before the frame is built, so that
    // it finds them from its first moment.
    InstallAppCommandHost(ProgramModules());
    MainFrame::InstallCommandActions(ProgramModules());
    frame = std::make_unique<MainFrame>(TestWorkspace(), false, &dialogs);
  }
  void TearDown() override {
    // The frame goes first, then whatever it left to `deleteLater`, and the engine they both use
    // goes last.
    frame.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ShutdownEngine(ProgramModules());
  }
  // Declared above `frame`, like the dialogs, so that both outlive it even if `TearDown` didn't
  // release it.
  MessageRecorder messages;
  LinkNoDialogs dialogs;
  std::unique_ptr<MainFrame> frame;
};

TEST_F(FrameHelpTest, AMissingHelpFolderIsReportedOnce) {
  // The tests' program folder has no help pages.
  ASSERT_TRUE(HelpFolderUrl(ProgramFolder()).isEmpty());
  frame->ShowHelpTopic(kHelpIndexTopic);
  // Exactly one message is the point: a second report of the same failure by the frame would make
  // this two.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], u"绘台帮助无法找到，请重新安装绘台进行访问。");
}

TEST_F(FrameHelpTest, ThePackagerItemNeedsThePackagerBesideTheProgram) {
  // In place only for this test, so that a packager found by mistake would be noted here and not
  // started.
  RecordingStarter starter;
  // The tests' program folder has no packager.
  ASSERT_FALSE(QFileInfo::exists(ProgramFolder() + QStringLiteral("Vel2Exe.exe")));
  frame->OnHelpMenuItem(kFirstHelpItemId + 15);
  EXPECT_TRUE(starter.started.empty());
  ASSERT_EQ(messages.shown.size(), 1u);
  // A missing packager is a failed link, so the text is that of links and not the one about
  // missing help.
  EXPECT_EQ(messages.shown[0], u"浏览器无法打开超级链接。");
}

}  // namespace
}  // namespace vel

#include "link_opener_test.moc"
#include "support/test_workspace.h"
