// The host widget and the one program behind it, with a stand-in program
// that answers the contract as the program does: starting, opening,
// showing and hiding, the bars, and saving back into the host's N.
#include "embedding/vel_host_widget.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "document/local_http_server.h"
#include "embedding/floating_toolbar.h"
#include "embedding/host_program.h"

namespace vel {
namespace {

// The program as far as the host sees it: it keeps its document count and
// bars and logs every request line.
struct FakeProgram {
  std::vector<std::string> log;
  ContractState state{true, true, true, true, 1};  // untitled document at start
  // Makes the state question get a reply that does not parse as a state, while other requests
  // still get "ok".
  bool garbledState = false;
  // The launch request's notice callback, stored by the launcher in SetUp. Calling it plays a
  // notice sent by the program; it is empty until a start has succeeded, so a test must show a
  // widget first.
  std::function<void(const ContractNotice&)> notify;
  int launches = 0;
  // The launcher then reports a timeout and hands out no link, but the attempt still counts in
  // `launches`.
  bool refuseStart = false;
  // Links of an older generation belong to a program that went away.
  int generation = 0;
  std::string folder;

  // Logs the request before acting on it, so the log also holds requests that change nothing here.
  // The changes to `state` matter because the host's next state question is answered from them.
  std::string Answer(const ContractRequest& request) {
    const std::string line = FormatContractRequest(request);
    log.push_back(line);
    using Kind = ContractRequest::Kind;
    switch (request.kind) {
      case Kind::kCommand:
        // The count stops at zero, so a close with nothing open is harmless to later checks.
        if (request.command == kContractCloseCommand && state.documents > 0) --state.documents;
        // This command flips the toolbox and cannot set it, so a sender has to know the current
        // state first.
        if (request.command == kContractToolboxCommand) state.toolbox = !state.toolbox;
        return "ok";
      case Kind::kOpen:
        ++state.documents;
        return "ok";
      case Kind::kBar:
        if (request.bar == ContractBar::kMenu) state.menu = request.shown;
        if (request.bar == ContractBar::kStatus) state.status = request.shown;
        if (request.bar == ContractBar::kPageBars) state.pageBars = request.shown;
        if (request.bar == ContractBar::kScrollBars) state.scrollBars = request.shown;
        return "ok";
      case Kind::kState:
        return garbledState ? "state menu=yes" : FormatContractState(state);
      default:
        return "ok";
    }
  }
  // The requests after the first `from`, without the state questions.
  std::vector<std::string> Since(size_t from) const {
    // Callers take `from` as log.size() before the step under test. Leaving out "state" keeps the
    // expected lists independent of how often the host asks.
    std::vector<std::string> out;
    for (size_t i = from; i < log.size(); ++i) {
      if (log[i] != "state") out.push_back(log[i]);
    }
    return out;
  }
};

// A link remembers the generation it was made in. Raising program.generation from 0 to 1 makes a
// link of generation 0 report itself dead, while the next launch makes one that is alive.
class FakeLink : public ProgramLink {
 public:
  explicit FakeLink(FakeProgram* program) : program_(program), generation_(program->generation) {}
  bool Alive() override { return generation_ == program_->generation; }
  // Answers and logs even when the link is dead, so a host that sends without asking Alive() first
  // shows up in the log.
  std::string Send(const ContractRequest& request) override { return program_->Answer(request); }
  uint32_t Window() const override { return 0; }
  int64_t Pid() const override { return 0; }

 private:
  FakeProgram* program_;
  int generation_;
};

// The message handler and the launcher are static hooks that capture this fixture, so TearDown has
// to reset them before the fixture is destroyed. Tests act through the widgets and read the
// outcome from `program`, `messages` and the files in `work`.
class HostWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VelHostWidget::setMessageHandler([this](int, const QString& title, const QString& text) {
      // Title and text are joined by a bar so that one string comparison covers both.
      messages << title + QLatin1Char('|') + text;
    });
    // Stands in for starting a process. The request's folder is recorded even for a refused start,
    // the notice callback just for a successful one.
    HostProgram::SetLauncher([this](const ProgramLaunchRequest& request) {
      ProgramLaunch launch;
      ++program.launches;
      program.folder = request.folder;
      if (program.refuseStart) {
        launch.outcome = ProgramStartOutcome::kTimedOut;
        return launch;
      }
      program.notify = request.onNotice;
      launch.outcome = ProgramStartOutcome::kStarted;
      launch.link = std::make_unique<FakeLink>(&program);
      return launch;
    });
    ASSERT_TRUE(work.isValid());
  }
  void TearDown() override {
    // The widgets go first: destroying the last one still sends "close" through its link, which
    // needs `program` and the hooks in place.
    widgets.clear();
    HostProgram::SetLauncher({});
    VelHostWidget::setMessageHandler({});
  }

  // `widgets` owns the result. The pointer stays valid when later calls grow the vector, since
  // that moves the unique_ptrs and not the widgets themselves.
  VelHostWidget* NewWidget(const QVariantMap& properties = VelHostWidget::DefaultProperties()) {
    widgets.push_back(std::make_unique<VelHostWidget>());
    widgets.back()->readProperties(properties);
    widgets.back()->resize(400, 300);
    return widgets.back().get();
  }
  // Shown as a host shows it: the program gets the document after the show.
  static void ShowAndSettle(VelHostWidget* widget) {
    widget->show();
    // Runs the event loop so that the deferred hand-over happens; reading the log right after
    // show() could come too early.
    QTest::qWait(20);
  }
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    const QString path = work.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is flushed and closed when `file` goes out of scope at the return, so the caller
    // can read the path at once.
    file.write(bytes);
    return path;
  }
  static QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // A missing file and an empty one both give an empty array, so a comparison with non-empty
    // bytes also proves that the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static QByteArray DocumentBytes(qsizetype size, char fill) { return QByteArray(size, fill); }
  static QVariantMap With(std::initializer_list<std::pair<const char*, QVariant>> values) {
    QVariantMap properties = VelHostWidget::DefaultProperties();
    // insert() replaces the default under the same key, so a test names just the properties it
    // depends on.
    for (const auto& [key, value] : values) properties.insert(QString::fromLatin1(key), value);
    return properties;
  }

  FakeProgram program;
  QTemporaryDir work;
  QStringList messages;
  // Declared after `program` and `work`, so it is destroyed before them even if TearDown did not
  // empty it.
  std::vector<std::unique_ptr<VelHostWidget>> widgets;
};

TEST_F(HostWidgetTest, PropertiesReadWithDefaultsForMissingAndMistypedValues) {
  VelHostWidget* widget = NewWidget();
  EXPECT_EQ(widget->writeProperties(), VelHostWidget::DefaultProperties());
  EXPECT_EQ(widget->embeddedBytes(), QByteArray(1, '\0'));

  // QVariant could convert several of these, such as "true" to a bool or 7 to a string. The widget
  // must not: a value of the wrong type counts as missing and takes its default.
  widget->readProperties({{"VelFile", 7},
                          {"ShowMenu", QStringLiteral("true")},
                          {"ShowTool", 1},
                          {"ShowWin", QVariant()},
                          {"EmbFile", QStringLiteral("1")},
                          {"Wmode", QStringLiteral("0")},
                          {"N", QStringLiteral("bytes")}});
  EXPECT_EQ(widget->writeProperties(), VelHostWidget::DefaultProperties());

  // Three bytes are far fewer than the 1712 from which stored bytes are shown, yet they are kept.
  // The minimum governs showing and not storing.
  const QVariantMap stored = With({{"VelFile", QStringLiteral("/tmp/a.vel")},
                                   {"ShowMenu", true},
                                   {"ShowTool", true},
                                   {"ShowWin", false},
                                   {"EmbFile", true},
                                   {"Wmode", 0},
                                   {"N", QByteArray("abc")}});
  widget->readProperties(stored);
  // What was read is written back unchanged, the display's lack of
  // transparency notwithstanding.
  EXPECT_EQ(widget->writeProperties(), stored);
  // No bytes at all are a new widget's one zero byte.
  EXPECT_TRUE(widget->setEmbeddedBytes(QByteArray()));
  EXPECT_EQ(widget->embeddedBytes(), QByteArray(1, '\0'));
}

TEST_F(HostWidgetTest, SettingTheDocumentKeepsItsBytesOnlyForExistingLocalFiles) {
  const QByteArray document = DocumentBytes(2000, 'd');
  const QString path = WriteFile(QStringLiteral("lesson.vel"), document);
  VelHostWidget* widget = NewWidget();
  QSignalSpy changes(widget, &VelHostWidget::propertyChanged);

  widget->setEmbFile(true);  // no document yet: nothing to keep
  EXPECT_FALSE(widget->embFile());
  widget->setVelFile(path);
  widget->setEmbFile(true);
  EXPECT_TRUE(widget->embFile());
  EXPECT_EQ(widget->embeddedBytes(), document);
  // The program is to get a private copy, not the user's file.
  EXPECT_EQ(widget->currentDocument(), widget->temporaryCopyPath());
  EXPECT_EQ(ReadFile(widget->temporaryCopyPath()), document);
  // Counts the signals over the three setter calls above, including the first setEmbFile, which
  // was refused.
  EXPECT_EQ(changes.count(), 3);

  const struct {
    const char* name;
    // `file` is what gets set and `kept` is what velFile() returns afterwards: a missing local
    // file leaves the property empty, while addresses stay as given.
    QString file;
    QString kept;
  } cases[] = {
      {"Web", QStringLiteral("https://example.org/lesson.vel"),
       QStringLiteral("https://example.org/lesson.vel")},
      {"Missing", work.filePath(QStringLiteral("gone.vel")), QString()},
      // Kept for the host, but never handed to the program.
      {"OtherScheme", QStringLiteral("ftp://example.org/a.vel"),
       QStringLiteral("ftp://example.org/a.vel")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round first embeds the local file again. Otherwise there would be nothing to drop and
    // the checks below would hold trivially.
    widget->setVelFile(path);
    widget->setEmbFile(true);
    widget->setVelFile(c.file);
    EXPECT_FALSE(widget->embFile());
    EXPECT_EQ(widget->velFile(), c.kept);
    EXPECT_EQ(widget->embeddedBytes(), QByteArray(1, '\0'));
  }
}

TEST_F(HostWidgetTest, TheProgramStartsOnceDropsItsUntitledDocumentAndOpensTheWidgets) {
  const QString path = WriteFile(QStringLiteral("lesson.vel"), DocumentBytes(100, 'x'));
  VelHostWidget* widget = NewWidget(With({{"VelFile", path}}));
  ShowAndSettle(widget);
  EXPECT_EQ(program.launches, 1);
  // The order matters. Command 36870 closes the untitled document before the widget's own is
  // opened, and the bars are set without touching the page bars. Command 36923 flips the toolbox,
  // which has to be hidden because ShowTool is off by default.
  EXPECT_EQ(program.Since(0),
            (std::vector<std::string>{"command 36870", "bar status 0", "bar scrollbars 0",
                                      "open " + path.toStdString(), "bar menu 0", "show",
                                      "command 36923"}));  // the toolbox showed
  // One at the start, less the close, plus the open, gives one.
  EXPECT_EQ(program.state.documents, 1);
  // The program's scroll bars are hidden; its page tabs stay.
  EXPECT_FALSE(program.state.scrollBars);
  EXPECT_TRUE(program.state.pageBars);
  EXPECT_FALSE(program.state.menu);
  EXPECT_FALSE(program.state.toolbox);
  // The private folder is the user's alone.
  const QFileInfo folder(QString::fromStdString(program.folder));
  EXPECT_TRUE(folder.isDir());
  // The mask keeps the read bits of group and others; both must be clear.
  EXPECT_EQ(folder.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

  // The toolbox command only goes when the toolbox is not already so.
  const size_t before = program.log.size();
  // The toolbox is already hidden after the show, so false sends nothing, the first true sends one
  // flip and the second true sends nothing. Three calls give one command.
  widget->setShowTool(false);
  widget->setShowTool(true);
  widget->setShowTool(true);
  widget->setShowMenu(true);
  EXPECT_EQ(program.Since(before), (std::vector<std::string>{"command 36923", "bar menu 1"}));
}

TEST_F(HostWidgetTest, KeysScrollAndSelectPagesAsTheTableSays) {
  VelHostWidget* widget = NewWidget();
  ShowAndSettle(widget);
  const size_t before = program.log.size();
  // Left (37) and up (38) give step 1, right (39) and down (40) give -1. Key 36 has no direction
  // and sends nothing.
  for (int key : {37, 39, 38, 40, 36}) widget->scroll(key);
  // The page is the digit less '1', so '1' is page 0 and '9' is page 8; '0' would fall below the
  // first page and sends nothing.
  for (int key : {'1', '9', '0'}) widget->viewTab(key);
  EXPECT_EQ(program.Since(before),
            (std::vector<std::string>{"scroll h 1", "scroll h -1", "scroll v 1", "scroll v -1",
                                      "page 0", "page 8"}));
}

// The focused widget of the host: records the keys that reach it.
class KeyRecorder : public QWidget {
 public:
  KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
  QList<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // QTest sends the modifier keys as presses of their own before the key itself, so they are
    // left out of the record.
    const int key = event->key();
    if (key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Shift) keys << key;
  }
};

TEST_F(HostWidgetTest, TheControlsKeysInTheHostDriveTheProgramAndTheHostsSlides) {
  QWidget host;
  auto* recorder = new KeyRecorder;
  VelHostWidget* widget = NewWidget();
  // The host becomes the parent, but `widgets` still owns the widget. The parent must be taken
  // away again before `host` is destroyed, or the widget would be deleted twice.
  widget->setParent(&host);
  recorder->setParent(&host);
  widget->setGeometry(0, 0, 300, 200);
  recorder->setGeometry(0, 210, 100, 30);
  // The host's own Save must not take Ctrl+S from the sketch.
  int hostSaves = 0;
  // A rival for Ctrl+S: while the widget is shown its count must stay 0, and after hiding the same
  // key must raise it to 1.
  auto* hostSave = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &host);
  QObject::connect(hostSave, &QShortcut::activated, [&hostSaves] { ++hostSaves; });
  host.resize(400, 300);
  host.show();
  QTest::qWait(20);
  host.activateWindow();
  recorder->setFocus();
  // Shortcuts and the focus widget depend on an active window, so the key clicks below would prove
  // nothing without it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  ASSERT_EQ(QApplication::focusWidget(), recorder);
  QSignalSpy next(widget, &VelHostWidget::nextSlideRequested);
  QSignalSpy previous(widget, &VelHostWidget::previousSlideRequested);
  const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;

  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::string> sent;
    bool passedOn;
  };
  // The rows share one widget and run in order, so the menu switched on by the first row is still
  // on after the loop. Ctrl+Alt with Page Down or Up sends the program nothing; it asks the host
  // for a slide, which the spies count afterwards. Without modifiers the same keys go to both the
  // program and the focused widget.
  const std::vector<Case> cases = {
      {Qt::Key_M, ctrlAlt, {"bar menu 1"}, false},
      {Qt::Key_T, ctrlAlt, {"command 36923"}, false},
      {Qt::Key_Right, ctrlAlt, {"scroll h -1"}, false},
      {Qt::Key_5, ctrlAlt | Qt::KeypadModifier, {"page 4"}, false},
      {Qt::Key_2, ctrlAlt, {"page 1"}, false},
      {Qt::Key_PageDown, ctrlAlt, {}, false},
      {Qt::Key_PageUp, ctrlAlt, {}, false},
      {Qt::Key_PageDown, Qt::NoModifier, {"pagekey next"}, true},
      {Qt::Key_PageUp, Qt::NoModifier, {"pagekey prev"}, true},
      {Qt::Key_S, Qt::ControlModifier, {"command 36868"}, false},
      {Qt::Key_A, ctrlAlt, {}, true},
      {Qt::Key_X, Qt::NoModifier, {}, true},
  };
  for (const Case& c : cases) {
    const size_t before = program.log.size();
    recorder->keys.clear();
    QTest::keyClick(recorder, c.key, c.modifiers);
    EXPECT_EQ(program.Since(before), c.sent) << QKeySequence(c.key).toString().toStdString();
    EXPECT_EQ(recorder->keys.contains(c.key), c.passedOn)
        << QKeySequence(c.key).toString().toStdString();
  }
  // One each from the Ctrl+Alt rows; the rows without modifiers must not add a slide.
  EXPECT_EQ(next.count(), 1);
  EXPECT_EQ(previous.count(), 1);
  EXPECT_EQ(hostSaves, 0);
  EXPECT_TRUE(widget->showMenu());

  // Once the widget hid, the keys are the host's again.
  widget->hide();
  QTest::qWait(10);
  const size_t before = program.log.size();
  recorder->keys.clear();
  QTest::keyClick(recorder, Qt::Key_M, ctrlAlt);
  QTest::keyClick(recorder, Qt::Key_PageDown, ctrlAlt);
  QTest::keyClick(recorder, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(program.Since(before), std::vector<std::string>{});
  // Ctrl+S is missing here because the host's own shortcut takes it before it becomes a key press
  // in the recorder.
  EXPECT_EQ(recorder->keys, (QList<int>{Qt::Key_M, Qt::Key_PageDown}));
  EXPECT_EQ(next.count(), 1);
  EXPECT_EQ(hostSaves, 1);
  // Gives the widget back to `widgets` as its sole owner before `host` goes.
  widget->setParent(nullptr);
}

TEST_F(HostWidgetTest, TheFloatingToolbarShowsWhileTheHostCoversTheScreenAndActs) {
  QWidget host;
  VelHostWidget* widget = NewWidget();
  widget->setParent(&host);
  widget->setGeometry(0, 0, 300, 200);
  host.resize(400, 300);
  host.show();
  // Absence cannot be polled for, so the test waits long enough for a wrongly shown toolbar to
  // appear. The check then accepts a toolbar that was never created as well as a hidden one.
  QTest::qWait(250);
  EXPECT_TRUE(widget->floatingToolbar() == nullptr || !widget->floatingToolbar()->isVisible());

  // Taking the screen's whole geometry is what counts as covering it; the window is not put into a
  // full-screen state.
  host.setGeometry(host.screen()->geometry());
  QTRY_VERIFY(widget->floatingToolbar() != nullptr && widget->floatingToolbar()->isVisible());
  FloatingToolbar* toolbar = widget->floatingToolbar();
  QSignalSpy next(widget, &VelHostWidget::nextSlideRequested);
  QSignalSpy previous(widget, &VelHostWidget::previousSlideRequested);
  const size_t before = program.log.size();
  // Emitting the signal stands for a click and does not depend on where the buttons lie.
  emit toolbar->clicked(ToolbarButton::kMenu);
  emit toolbar->clicked(ToolbarButton::kNextSlide);
  emit toolbar->clicked(ToolbarButton::kPreviousSlide);
  emit toolbar->clicked(ToolbarButton::kFullScreen);
  // Of the four clicks just the menu reaches the program. The slide buttons become signals to the
  // host, and the full-screen button flips the widget's own property.
  EXPECT_EQ(program.Since(before), std::vector<std::string>{"bar menu 1"});
  EXPECT_EQ(next.count(), 1);
  EXPECT_EQ(previous.count(), 1);
  EXPECT_TRUE(widget->fullScreen());
  emit toolbar->clicked(ToolbarButton::kFullScreen);
  EXPECT_FALSE(widget->fullScreen());

  host.resize(400, 300);
  QTRY_VERIFY(!toolbar->isVisible());
  // Hidden widget: no document, and the toolbar stays away.
  widget->hide();
  host.setGeometry(host.screen()->geometry());
  QTest::qWait(250);
  EXPECT_FALSE(toolbar->isVisible());
  // A click that still arrives while the widget is hidden must be dropped, so the count stays at
  // 1.
  emit toolbar->clicked(ToolbarButton::kNextSlide);
  EXPECT_EQ(next.count(), 1);
  widget->setParent(nullptr);
}

TEST_F(HostWidgetTest, KeysAfterTheProgramWentAwayDoNothing) {
  VelHostWidget* widget = NewWidget();
  ShowAndSettle(widget);
  QSignalSpy next(widget, &VelHostWidget::nextSlideRequested);
  // The link now reports itself dead, though it would still answer.
  ++program.generation;  // the program ended
  const size_t before = program.log.size();
  // False hands the key back to the host. Both a slide key and a menu key are tried, since one
  // would have signalled the host and the other sent a request.
  EXPECT_FALSE(widget->handleHostKey(34, true, true));
  EXPECT_FALSE(widget->handleHostKey(77, true, true));
  EXPECT_EQ(next.count(), 0);
  // The log takes requests on a dead link too, so an unchanged size shows that none was sent.
  EXPECT_EQ(program.log.size(), before);
}

TEST_F(HostWidgetTest, PageTabsFromTheProgramsNoticeGiveThePageUnderAPoint) {
  VelHostWidget* widget = NewWidget();
  ShowAndSettle(widget);
  EXPECT_EQ(widget->pageAt(10), -1);  // nothing reported yet
  // The first number is the count of tabs and the rest are their right edges, which must match it
  // in number. Dereferencing the parsed notice relies on the line being well formed.
  program.notify(*ParseContractNotice("notice tabs 3 60 130 200"));
  EXPECT_EQ(widget->tabRightEdges(), (QList<int>{60, 130, 200}));
  // 61 lies between the edges 60 and 130; no hit is reported as -1.
  EXPECT_EQ(widget->pageAt(61), 1);
  EXPECT_EQ(widget->pageAt(130), -1);
  // Notices that do not hold together are no notices at all.
  for (const char* line :
       {"notice tabs 2 60 130 200", "notice tabs 3 60 x 200", "notice tabs 4 60 130 200"}) {
    EXPECT_FALSE(ParseContractNotice(line).has_value()) << line;
  }
  // A new notice replaces the earlier edges. With one tab even 40, left of its edge at 90, gives
  // no page.
  program.notify(*ParseContractNotice("notice tabs 1 90"));
  EXPECT_EQ(widget->pageAt(40), -1);  // one page: nothing to select
}

TEST_F(HostWidgetTest, ASecondWidgetReusesTheProgramAfterTheFirstHides) {
  const QString first = WriteFile(QStringLiteral("one.vel"), DocumentBytes(10, '1'));
  const QString second = WriteFile(QStringLiteral("two.vel"), DocumentBytes(10, '2'));
  VelHostWidget* one = NewWidget(With({{"VelFile", first}}));
  VelHostWidget* two = NewWidget(With({{"VelFile", second}}));
  ShowAndSettle(one);
  EXPECT_EQ(HostProgram::Instance()->Current(), one);

  // Showing the second while the first still holds the program: its
  // document stays, nothing else opens.
  size_t before = program.log.size();
  ShowAndSettle(two);
  // rfind with position 0 tests for a prefix: it returns 0 just when the line begins with "open ".
  for (const std::string& line : program.Since(before)) EXPECT_NE(line.rfind("open ", 0), 0u);

  // The first hides: its document closes and the program waits hidden.
  two->hide();
  // `two` was hidden before this, so no visible widget is left to take the program over, and
  // showing `two` later is a real new show.
  one->hide();
  EXPECT_EQ(program.state.documents, 0);
  EXPECT_EQ(HostProgram::Instance()->Current(), nullptr);
  EXPECT_FALSE(HostProgram::Instance()->DocumentOpen());
  before = program.log.size();
  ShowAndSettle(two);
  EXPECT_EQ(program.launches, 1);
  // The open comes first, with no close before it, because the earlier document was already closed
  // when `one` hid.
  EXPECT_EQ(program.Since(before)[0], "open " + second.toStdString());
  EXPECT_EQ(HostProgram::Instance()->Current(), two);
}

TEST_F(HostWidgetTest, StoredBytesFromTheMinimumAreShownFromAFreshPrivateCopy) {
  const QString own = WriteFile(QStringLiteral("own.vel"), DocumentBytes(50, 'o'));
  // The limit is 1712 bytes. One byte less is ignored even though EmbFile is on, and the widget
  // falls back to the file named by VelFile.
  const struct {
    const char* name;
    qsizetype size;
    bool copy;
  } cases[] = {{"TooShort", 1711, false}, {"Minimum", 1712, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray stored = DocumentBytes(c.size, 's');
    VelHostWidget* widget = NewWidget(With({{"VelFile", own}, {"EmbFile", true}, {"N", stored}}));
    const size_t before = program.log.size();
    ShowAndSettle(widget);
    const std::string expected =
        "open " + (c.copy ? widget->temporaryCopyPath() : own).toStdString();
    // Searched for the one line and not compared as a whole, since the bar requests around it
    // differ between the first round and the next.
    const std::vector<std::string> sent = program.Since(before);
    EXPECT_NE(std::find(sent.begin(), sent.end(), expected), sent.end()) << expected;
    if (c.copy) {
      EXPECT_EQ(ReadFile(widget->temporaryCopyPath()), stored);
      // Changed behind the host's back, the copy is written anew at the
      // next show.
      {
        // The inner scope closes the file, so the changed bytes are on disk before the next show.
        QFile file(widget->temporaryCopyPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("stale");
      }
      widget->hide();
      ShowAndSettle(widget);
      EXPECT_EQ(ReadFile(widget->temporaryCopyPath()), stored);
    }
    EXPECT_EQ(ReadFile(own), DocumentBytes(50, 'o'));  // the user's file untouched
    // Frees the program for the next round's widget; a widget that still holds it would keep the
    // other's document from opening.
    widget->hide();
  }
}

TEST_F(HostWidgetTest, ASaveInTheProgramReachesTheHostAtItsNextWrite) {
  const QByteArray stored = DocumentBytes(2000, 'a');
  // VelFile names a path that does not exist, so whatever is opened must come from the stored
  // bytes.
  VelHostWidget* widget = NewWidget(
      With({{"VelFile", QStringLiteral("/nowhere/lesson.vel")}, {"EmbFile", true}, {"N", stored}}));
  QSignalSpy changes(widget, &VelHostWidget::propertyChanged);
  ShowAndSettle(widget);
  const QString copy = widget->temporaryCopyPath();
  ASSERT_EQ(widget->currentDocument(), copy);

  // The user saves in the program: the copy changes, the host hears of it.
  const QByteArray saved = DocumentBytes(2100, 'b');
  {
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(saved);
  }
  ContractNotice notice;
  notice.command = kContractFileSaveCommand;
  program.notify(notice);
  // The save notice only marks the bytes as out of date and tells the host which property changed.
  // The copy is not read until writeProperties() runs, which also clears the mark.
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes[0][0].toString(), QStringLiteral("N"));
  EXPECT_TRUE(widget->embeddedDirty());
  EXPECT_EQ(widget->embeddedBytes(), stored);  // until the host writes

  const QVariantMap written = widget->writeProperties();
  EXPECT_EQ(written.value(QStringLiteral("N")).toByteArray(), saved);
  EXPECT_FALSE(widget->embeddedDirty());
  EXPECT_EQ(written.value(QStringLiteral("VelFile")).toString(),
            QStringLiteral("/nowhere/lesson.vel"));

  // Other notices and a save while the bytes are not kept change nothing.
  notice.command = kContractFileSaveAsCommand;
  program.notify(notice);
  widget->setEmbFile(false);
  // Drops signals from the steps before, such as switching EmbFile off, so that the count covers
  // just the last notice.
  changes.clear();
  notice.command = kContractFileSaveCommand;
  program.notify(notice);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_FALSE(widget->embeddedDirty());
}

TEST_F(HostWidgetTest, ASavedFileThatCannotBeReadLeavesTheHostItsBytes) {
  const QByteArray stored = DocumentBytes(2000, 'a');
  VelHostWidget* widget = NewWidget(
      With({{"EmbFile", true}, {"N", stored}, {"VelFile", QStringLiteral("/nowhere/a.vel")}}));
  ShowAndSettle(widget);
  // Removing the copy makes the read fail when the host next writes.
  QFile::remove(widget->temporaryCopyPath());
  ContractNotice notice;
  notice.command = kContractFileSaveCommand;
  program.notify(notice);
  EXPECT_EQ(widget->writeProperties().value(QStringLiteral("N")).toByteArray(), stored);
  // The mark stays set, so the save is not taken as delivered although the host received its old
  // bytes.
  EXPECT_TRUE(widget->embeddedDirty());
}

TEST_F(HostWidgetTest, GarbledRepliesCountAsRefusedAndOpenNothing) {
  program.garbledState = true;
  const QString path = WriteFile(QStringLiteral("lesson.vel"), DocumentBytes(10, 'x'));
  VelHostWidget* widget = NewWidget(With({{"VelFile", path}}));
  ShowAndSettle(widget);
  for (const std::string& line : program.log) {
    // Without a readable state the host cannot tell which documents are open or whether the
    // toolbox shows, so it must neither open a file nor send the flip.
    EXPECT_NE(line.rfind("open ", 0), 0u) << line;
    EXPECT_NE(line, "command 36923");
  }
}

TEST_F(HostWidgetTest, AProgramThatDoesNotStartLeavesTheWidgetEmpty) {
  program.refuseStart = true;
  VelHostWidget* widget = NewWidget();
  QSignalSpy shown(widget, &VelHostWidget::documentShown);
  ShowAndSettle(widget);
  // A failed start is still reported, once, with false as the argument, so a host waiting for the
  // document gets an answer.
  ASSERT_EQ(shown.count(), 1);
  EXPECT_FALSE(shown[0][0].toBool());
  EXPECT_EQ(HostProgram::Instance()->LastStartOutcome(), ProgramStartOutcome::kTimedOut);
  EXPECT_EQ(HostProgram::Instance()->Current(), nullptr);
}

TEST_F(HostWidgetTest, AProgramThatWentAwayIsStartedAgainForTheNextShow) {
  const QByteArray stored = DocumentBytes(2000, 'a');
  VelHostWidget* widget = NewWidget(
      With({{"EmbFile", true}, {"N", stored}, {"VelFile", QStringLiteral("/nowhere/a.vel")}}));
  ShowAndSettle(widget);
  widget->hide();
  // The program ends; a new one opens an untitled document as it starts.
  ++program.generation;
  // Hiding the widget had brought the count to 0; a restarted program has its untitled document
  // again.
  program.state.documents = 1;
  const size_t before = program.log.size();
  ShowAndSettle(widget);
  // The dead link is noticed at the show and leads to a second launch, not to requests on the old
  // link.
  EXPECT_EQ(program.launches, 2);
  // The widget's copy survived the restart and is what the program opens.
  const std::vector<std::string> sent = program.Since(before);
  const std::string open = "open " + widget->temporaryCopyPath().toStdString();
  EXPECT_NE(std::find(sent.begin(), sent.end(), open), sent.end());
  EXPECT_EQ(ReadFile(widget->temporaryCopyPath()), stored);
}

TEST_F(HostWidgetTest, TheLastWidgetGoneClosesTheProgramAndRemovesItsFiles) {
  const QByteArray stored = DocumentBytes(2000, 'a');
  VelHostWidget* one = NewWidget(
      With({{"EmbFile", true}, {"N", stored}, {"VelFile", QStringLiteral("/nowhere/a.vel")}}));
  // Never shown, but its existence alone keeps the program running when `one` is destroyed. The
  // pointer is not needed because `widgets` holds it.
  NewWidget();
  ShowAndSettle(one);
  const QString copy = one->temporaryCopyPath();
  ASSERT_TRUE(QFileInfo::exists(copy));
  // Destroys `one`, the first widget created.
  widgets.erase(widgets.begin());
  // The widget's copy goes with it; the program stays for the other.
  EXPECT_FALSE(QFileInfo::exists(copy));
  EXPECT_EQ(program.state.documents, 0);
  EXPECT_NE(program.log.back(), "close");
  const QString folder = QString::fromStdString(program.folder);
  EXPECT_TRUE(QFileInfo(folder).isDir());
  // Now the last widget goes. The "close" must be the final request, and the private folder and
  // the HostProgram instance go with it.
  widgets.clear();
  EXPECT_EQ(program.log.back(), "close");
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_FALSE(HostProgram::Exists());
}

TEST_F(HostWidgetTest, ChoosingADocumentStartsAtTheCurrentOneWithItsKindFirst) {
  const QString current = WriteFile(QStringLiteral("old.vl4"), QByteArray("x"));
  VelHostWidget* widget = NewWidget(With({{"VelFile", current}}));
  QString title;
  QStringList filters;
  QString folder;
  // chooseDocument() blocks in the dialog's own event loop, so this is queued beforehand and runs
  // inside that loop. Without it nothing would close the dialog and the test would hang.
  QTimer::singleShot(0, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      // The dialog is read before reject(), since that ends the loop and the dialog may be gone
      // afterwards.
      title = dialog->windowTitle();
      filters = dialog->nameFilters();
      folder = dialog->directory().absolutePath();
      dialog->reject();
    }
  });
  // Nothing chosen: the property page is cancelled.
  EXPECT_EQ(widget->chooseDocument(), QString());
  EXPECT_EQ(title, QStringLiteral("打开维创绘图文件"));
  // One filter covers both extensions, so the current .vl4 file is listed without switching
  // filters.
  EXPECT_EQ(filters, QStringList{QStringLiteral("维创绘图文件(*.vel *.vl4)")});
  EXPECT_EQ(folder, QDir(work.path()).absolutePath());
}

TEST_F(HostWidgetTest, DownloadFailuresAreSaidInTheControlsWords) {
  for (const char* name :
       {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    // Proxy settings from the environment could send the request for the local server elsewhere.
    // They stay unset for the rest of the process.
    unsetenv(name);
  }
  testing::LocalHttpServer server;
  ASSERT_TRUE(server.Running());
  const struct {
    const char* name;
    int status;
    std::string body;
    QString message;
    bool opens;
  } cases[] = {
      {"Empty", 200, "", QStringLiteral("错误：|连接错误或远程服务器不响应！"), false},
      // The cause in words, with the server's own status.
      {"NotFound", 404, "gone",
       QStringLiteral(
           "提示|在异步下载期间发生了一个错误....\n\n说明：该网址上找不到它的服务器。（HTTP 404）"),
       false},
      {"ServerError", 500, "broken",
       QStringLiteral(
           "提示|在异步下载期间发生了一个错误....\n\n说明：该网址目前无法访问。（HTTP 500）"),
       false},
      {"Document", 200, std::string(3000, 'w'), QString(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    testing::LocalHttpServer::Reply reply;
    reply.status = c.status;
    reply.body = c.body;
    server.SetReply(reply);
    VelHostWidget* widget =
        NewWidget(With({{"VelFile", QString::fromStdString(server.Url("/lesson.vel"))}}));
    const size_t before = program.log.size();
    ShowAndSettle(widget);
    // The download finishes at a time the test cannot know, so it polls for up to ten seconds for
    // a message or for more than three new log lines, state questions included.
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty() || program.log.size() > before + 3, 10000);
    if (c.opens) {
      EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char(' ')).toStdString();
      const std::vector<std::string> sent = program.Since(before);
      const std::string open = "open " + widget->temporaryCopyPath().toStdString();
      EXPECT_NE(std::find(sent.begin(), sent.end(), open), sent.end());
      EXPECT_EQ(ReadFile(widget->temporaryCopyPath()).size(), 3000);
    } else {
      // Comparing the whole list also rules out a second message for the same failure.
      EXPECT_EQ(messages, QStringList{c.message});
    }
    widget->hide();
  }
}

}  // namespace
}  // namespace vel

// Qt widgets need a QApplication that exists before the first of them and outlives the tests, so
// this program has its own main. Qt and then GoogleTest take their own options out of the
// arguments.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
