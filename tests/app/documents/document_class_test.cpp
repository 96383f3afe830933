// Documents through the document manager on a real MDI area: opening a
// file written here with the document library, page tabs, save as, the
// close question and saves that fail.
#include "app/documents/document_class.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMdiArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/documents/child_frame.h"
#include "app/documents/document_manager.h"
#include "document/document_format.h"
#include "document/document_names.h"
#include "document/engine_document.h"
#include "document/file_io.h"
#include "document/page.h"
#include "document/safe_save.h"
#include "engine/objects/engine_init.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "fakes/stand_in_files.h"
#include "support/test_workspace.h"
#include "view/sketch_view.h"

namespace vel {
namespace {

// Answers each file prompt from a script and keeps what was asked.
class ScriptedDialogs : public FileDialogs {
 public:
  // One scripted reply. Filters count from 1, as the four-filter save prompt shows: number 4
  // selects the metafile entry, which is filters[3].
  struct Answer {
    QStringList files;  // empty: cancelled
    int32_t filter = 1;
  };
  // Replies are used up in order, one per prompt. A prompt that finds the script empty counts as
  // cancelled, so a test that expects a cancel may queue an empty answer or nothing at all.
  bool Run(QWidget* /*parent*/, FileDialogRequest* request, QStringList* chosen) override {
    // Recorded before the script is looked at, so cancelled prompts are counted too. The copy
    // holds the request as it was asked, without the filter written back below.
    requests.push_back(*request);
    if (answers.empty()) return false;
    // A copy, not a reference: the erase on the next line destroys the element it was taken from.
    const Answer answer = answers.front();
    answers.erase(answers.begin());
    // The empty answer has already been taken off the script, so the prompt after it gets the next
    // one. Neither the chosen files nor the filter is touched on a cancel.
    if (answer.files.isEmpty()) return false;
    *chosen = answer.files;
    // The selected filter travels back through the request itself, beside the list of files.
    request->filterIndex = answer.filter;
    return true;
  }
  std::vector<Answer> answers;
  std::vector<FileDialogRequest> requests;
};

// One call of the reporter. Failures explained by a text of their own arrive with kStatusOk as the
// code, so a test has to look at the text as well before taking that code for success.
struct Reported {
  Status code;
  QString text;
};

// A file that cannot be opened gives the same empty array as an empty file. A comparison therefore
// proves something only when the file is known to hold bytes.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

// Runs a real document manager over a real MDI area, with the three places where it would wait for
// a user replaced: file prompts come from the script, reports are collected, and the save question
// is answered from a member. Tests write their files into a temporary folder, act through the
// manager or a frame, and then read these records. The engine has to be up before any document
// exists and goes down after the last window.
class DocumentsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Zero means the engine did not start, and nothing below can work without it.
    ASSERT_NE(InitEngine(ProgramModules()), 0);
    ASSERT_TRUE(folder.isValid());
    area = std::make_unique<QMdiArea>();
    area->resize(800, 600);
    area->show();
    // The manager is handed plain pointers to the area and the scripted dialogs, so both have to
    // outlive it; TearDown resets it before the area for that reason.
    manager = std::make_unique<VelDocManager>(TestWorkspace(), area.get(), &dialogs);
    manager->SetReporter([this](Status code, const QString& text) {
      reported.push_back({code, text});
    });
    // The answer is read when the question comes, not when this is installed, so a test sets it
    // just before the close it is meant for. Each question is also checked to offer Cancel.
    manager->SetSaveQuestion([this](const QString& prompt, bool offerCancel) {
      questions.push_back(prompt);
      EXPECT_TRUE(offerCancel);
      return answer;
    });
  }
  // The order matters: the manager goes while its area still exists, then the deletions that Qt
  // has postponed are carried out, then the area, and the engine last. No event loop runs between
  // tests, so widgets released with deleteLater would otherwise linger past the engine they were
  // built on.
  void TearDown() override {
    manager.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    area.reset();
    ShutdownEngine(ProgramModules());
  }

  QString PathOf(const QString& name) const { return folder.filePath(name); }

  // A document of two pages, the second named, written with the document
  // library alone.
  QString WriteTwoPages(const QString& name) {
    SketchDocument* document = nullptr;
    // EXPECT rather than ASSERT, here and below: a fatal assertion returns without a value, which
    // a function returning a QString cannot do.
    EXPECT_EQ(NewSketchDocument(nullptr, ProgramModules(), &document), kStatusOk);
    // Takes ownership, so the document is freed on return and the file is all that remains of it.
    SketchDocumentPtr owned(document);
    PageRecord* pages[2] = {};
    // The loop variable is a reference to the array slot, so AddPage stores each new page in the
    // array and the second can be named afterwards.
    for (PageRecord*& page : pages) {
      EXPECT_EQ(SketchDocument::AddPage(document, nullptr, false, &page), kStatusOk);
    }
    // The name holds both non-ASCII text and an ampersand, so it tests the encoding in the file as
    // well as the mnemonic handling in the tabs.
    SketchSetName(pages[1]->sketch, u"第二页 & more");
    const QString path = PathOf(name);
    // The temporary UTF-16 string lives until the end of the full expression, so its pointer stays
    // valid throughout the call.
    EXPECT_EQ(SaveDocumentFile(document, path.toStdU16String().c_str(), kCurrentSaveFormat),
              kStatusOk);
    return path;
  }

  // Null when the index has no page, so a comparison with a view's sketch fails instead of
  // crashing.
  static Sketch* PageSketch(VelAppDoc* document, int32_t index) {
    PageRecord* page = PageAt(document->Engine(), index);
    return page != nullptr ? page->sketch : nullptr;
  }

  QTemporaryDir folder;
  ScriptedDialogs dialogs;
  std::unique_ptr<QMdiArea> area;
  std::unique_ptr<VelDocManager> manager;
  std::vector<Reported> reported;
  std::vector<QString> questions;
  // No is the resting value: a modified document can then be closed during clean-up without being
  // written. A test that sets Cancel has to change it back before it closes everything.
  SaveAnswer answer = SaveAnswer::kNo;
};

using ChildFrameTest = DocumentsFixture;
using DocumentClassTest = DocumentsFixture;
using DocumentManagerTest = DocumentsFixture;

// Switches pages from both ends, first by the tab and then by the engine document, and checks
// after each that the other side and the view have followed.
TEST_F(ChildFrameTest, TwoPagesShowTwoTabsAndATabSwitchesPageAndView) {
  VelAppDoc* document = manager->OpenDocumentFile(WriteTwoPages(QStringLiteral("two.vel")));
  ASSERT_NE(document, nullptr);
  ChildFrame* frame = manager->FrameOf(document);
  ASSERT_NE(frame, nullptr);
  QTabBar* tabs = frame->PageTabs();
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_FALSE(tabs->isHidden());
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("1"));
  // The ampersand is shown as itself, not as a mnemonic.
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("第二页 && more"));
  ASSERT_EQ(SketchDocument::CurrentPageIndex(document->Engine()), 0);
  ASSERT_NE(frame->View(), nullptr);
  EXPECT_EQ(frame->View()->ViewSketch(), PageSketch(document, 0));
  // A page without a name is shown by its number, counted from 1, so index 0 reads as 1 in both
  // the tab and the title.
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("two.vel - 1"));

  // Setting the index emits the same currentChanged signal as a click on the tab, so this takes
  // the user's path into the document.
  tabs->setCurrentIndex(1);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(document->Engine()), 1);
  ASSERT_NE(frame->View(), nullptr);
  EXPECT_EQ(frame->View()->ViewSketch(), PageSketch(document, 1));
  // A window title gets the name with its single ampersand; only the tab text doubles it.
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("two.vel - 第二页 & more"));

  // A switch made by the engine document reaches the tabs and the view.
  SketchDocument::ShowPage(document->Engine(), 0);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(frame->View()->ViewSketch(), PageSketch(document, 0));
}

TEST_F(ChildFrameTest, TabsFollowPagesAddedAndRemoved) {
  VelAppDoc* document = manager->OnFileNew();
  ASSERT_NE(document, nullptr);
  ChildFrame* frame = manager->FrameOf(document);
  QTabBar* tabs = frame->PageTabs();
  // One page: no strip, the scroll bar has the whole row.
  EXPECT_EQ(tabs->count(), 1);
  // isHidden rather than isVisible: it reports whether the strip itself was hidden, whatever the
  // state of the windows around it.
  EXPECT_TRUE(tabs->isHidden());

  PageRecord* added = nullptr;
  ASSERT_EQ(SketchDocument::AddPage(document->Engine(), document->Handle(), true, &added),
            kStatusOk);
  // The page was added straight to the engine document, so the frame is told to bring its strip up
  // to date before the tabs are read.
  document->RefreshPageTabs();
  EXPECT_EQ(tabs->count(), 2);
  EXPECT_FALSE(tabs->isHidden());

  // The page on show goes: the window moves to the one that stays.
  ASSERT_TRUE(RemoveDocumentEntry(kDocumentPages, document->Engine(), 0, true));
  document->RefreshPageTabs();
  EXPECT_EQ(tabs->count(), 1);
  EXPECT_TRUE(tabs->isHidden());
  ASSERT_NE(frame->View(), nullptr);
  // The page added above was at index 1 and is the one left after index 0 went, so its record is
  // still valid to compare with.
  EXPECT_EQ(frame->View()->ViewSketch(), added->sketch);
  EXPECT_EQ(document->Engine()->currentPage, added);
}

TEST_F(DocumentClassTest, SaveAsTakesTheNewNameAndTheFileReopensWithItsPages) {
  VelAppDoc* document = manager->OpenDocumentFile(WriteTwoPages(QStringLiteral("two.vel")));
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(document->Writable());
  // Marked as modified first; otherwise the check that saving clears the flag would pass without a
  // save.
  document->SetModifiedFlag(true);
  const QString renamed = PathOf(QStringLiteral("renamed.vel"));
  dialogs.answers.push_back({{renamed}, 1});

  // The empty path is what brings up the prompt. With a path given, as in the failing saves
  // further down, no prompt is scripted.
  ASSERT_TRUE(document->SaveDocumentAs(QString(), true));
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_FALSE(dialogs.requests[0].open);
  EXPECT_EQ(dialogs.requests[0].proposedName, PathOf(QStringLiteral("two.vel")));
  EXPECT_EQ(document->PathName(), renamed);
  EXPECT_EQ(document->Title(), QStringLiteral("renamed.vel"));
  EXPECT_EQ(manager->FrameOf(document)->windowTitle(), QStringLiteral("renamed.vel - 1"));
  EXPECT_FALSE(document->IsModified());
  EXPECT_TRUE(reported.empty());

  // The same file once more: a second window with a copy.
  VelAppDoc* copy = manager->OpenDocumentFile(renamed);
  ASSERT_NE(copy, nullptr);
  // The path is still open in the first window, so the second gets a copy that may not write to
  // it. The open succeeds and is reported all the same.
  EXPECT_TRUE(copy->OpenedAsCopy());
  EXPECT_FALSE(copy->Writable());
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].code, kStatusOpenedAsCopy);

  ASSERT_TRUE(manager->CloseAllDocuments());
  // No question for either window: the first was just saved and the copy has not been changed.
  EXPECT_TRUE(questions.empty());
  VelAppDoc* reopened = manager->OpenDocumentFile(renamed);
  ASSERT_NE(reopened, nullptr);
  // With both windows closed the path is free again, so the same file now opens as itself.
  EXPECT_FALSE(reopened->OpenedAsCopy());
  ASSERT_EQ(SketchDocument::PageCount(reopened->Engine()), 2);
  EXPECT_EQ(PageSketch(reopened, 1)->name, u"第二页 & more");
}

TEST_F(DocumentClassTest, CloseAsksToSaveAndFollowsTheAnswer) {
  struct Case {
    const char* name;
    SaveAnswer answer;
    bool closes;
    int32_t pagesOnDisk;  // after the close
  };
  // The file starts with two pages and each case adds a third in memory: three on disk means the
  // close saved, two means it did not.
  const Case cases[] = {{"yes saves the added page", SaveAnswer::kYes, true, 3},
                        {"no leaves the file", SaveAnswer::kNo, true, 2},
                        {"cancel keeps the document", SaveAnswer::kCancel, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written afresh for each case, since the first one leaves three pages in the file of this
    // name.
    const QString path = WriteTwoPages(QStringLiteral("close.vel"));
    VelAppDoc* document = manager->OpenDocumentFile(path);
    ASSERT_NE(document, nullptr);
    PageRecord* added = nullptr;
    // Adding the page is the only change made. No modified flag is set by hand, so the question
    // below also shows that a new page counts as a change.
    ASSERT_EQ(SketchDocument::AddPage(document->Engine(), document->Handle(), true, &added),
              kStatusOk);
    questions.clear();
    answer = c.answer;

    EXPECT_EQ(manager->CloseDocument(document), c.closes);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], QStringLiteral("要保存更改到 %1 吗？").arg(path));
    EXPECT_EQ(manager->Documents().size(), c.closes ? 0u : 1u);
    if (!c.closes) {
      EXPECT_TRUE(document->IsModified());
    }

    // The file is read back with the document library into a separate document, so the count comes
    // from the disk and not from what the manager still holds.
    SketchDocument* onDisk = nullptr;
    ASSERT_EQ(NewSketchDocument(nullptr, ProgramModules(), &onDisk), kStatusOk);
    SketchDocumentPtr owned(onDisk);
    ASSERT_EQ(LoadDocumentFile(path.toStdU16String().c_str(), onDisk, false).status, kStatusOk);
    EXPECT_EQ(SketchDocument::PageCount(onDisk), c.pagesOnDisk);
    owned.reset();
    // After the Cancel case the document is still open and modified. Were the answer left at
    // Cancel, this close would be refused as well.
    answer = SaveAnswer::kNo;
    ASSERT_TRUE(manager->CloseAllDocuments());
  }
}

TEST_F(DocumentClassTest, TheCloseBoxAsksLikeCloseAndAnUnmodifiedDocumentIsNotAsked) {
  VelAppDoc* untouched = manager->OnFileNew();
  ASSERT_NE(untouched, nullptr);
  // Closing the frame widget takes the same way as its close box, through the close event, instead
  // of calling the manager directly.
  manager->FrameOf(untouched)->close();
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(manager->Documents().empty());

  VelAppDoc* changed = manager->OnFileNew();
  ASSERT_NE(changed, nullptr);
  changed->SetModifiedFlag(true);
  answer = SaveAnswer::kCancel;
  manager->FrameOf(changed)->close();
  ASSERT_EQ(questions.size(), 1u);
  // An untitled document is named by its title.
  EXPECT_EQ(questions[0], QStringLiteral("要保存更改到 %1 吗？").arg(changed->Title()));
  // Cancel kept the document, so its pointer is still good for the second close below.
  EXPECT_EQ(manager->Documents().size(), 1u);
  answer = SaveAnswer::kNo;
  manager->FrameOf(changed)->close();
  EXPECT_TRUE(manager->Documents().empty());
}

// Each case breaks the save at a different point, then checks the same outcome: one report, the
// target's old bytes, no extra file, and a document that keeps its name, format and modified flag.
TEST_F(DocumentClassTest, AFailedSaveIsReportedAndKeepsTheOldFileAndName) {
  enum class Fault { kReadOnlyFolder, kReadOnlyMount, kDiskFull, kRenameFails };
  // The report names the cause: the locked-disk message, or the save
  // prompt with the system's reason for a full disk.
  struct Case {
    const char* name;
    Fault fault;
    Status code;         // reported code; 0 with a text of its own
    const char* reason;  // in the text
  };
  // A named string because the table keeps only its c_str pointer, which has to stay valid through
  // the loop.
  const std::string full = "磁盘空间不足。";
  const Case cases[] = {
      {"read-only target folder", Fault::kReadOnlyFolder, kStatusAccessDenied, nullptr},
      {"read-only mount", Fault::kReadOnlyMount, kStatusAccessDenied, nullptr},
      {"disk full while writing", Fault::kDiskFull, kStatusOk, full.c_str()},
      {"the replace fails", Fault::kRenameFails, kStatusOsFailure, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Permission bits do not stop root from writing, so the save would succeed; only this case is
    // skipped.
    if (c.fault == Fault::kReadOnlyFolder && geteuid() == 0) continue;  // root writes anyway
    const QString source = WriteTwoPages(QStringLiteral("source.vel"));
    QTemporaryDir targetFolder;
    ASSERT_TRUE(targetFolder.isValid());
    const QString target = targetFolder.filePath(QStringLiteral("target.vel"));
    {
      // The inner scope closes the file, so the bytes have reached it before they are read back as
      // the reference.
      QFile old(target);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("old bytes of another file");
    }
    const QByteArray before = FileBytes(target);
    VelAppDoc* document = manager->OpenDocumentFile(source);
    ASSERT_NE(document, nullptr);
    document->SetModifiedFlag(true);
    reported.clear();

    // Set up after the document is open, so the faults meet the save and not the load.
    fakes::StandInFiles files;
    fakes::FileCallAnswers hooks;
    if (c.fault == Fault::kReadOnlyFolder) {
      // Without write permission on the folder no new file can be created in it, though the
      // existing target can still be read.
      ASSERT_TRUE(QFile::setPermissions(targetFolder.path(), QFile::ReadOwner | QFile::ExeOwner));
    } else if (c.fault == Fault::kReadOnlyMount) {
      // Fails as the system call would, with -1 and the cause in errno, from which the report has
      // to be derived.
      files.openUnnamed = [](const char*) {
        errno = EROFS;
        return -1;
      };
    } else if (c.fault == Fault::kDiskFull) {
      // Zero items written is how fwrite reports a failure; errno supplies the reason that the
      // message ends with.
      hooks.write = [](const void*, size_t, size_t, FILE*) -> size_t {
        errno = ENOSPC;
        return 0;
      };
    } else {
      // The new content can be written here and only the last step fails, so this case tests that
      // whatever was written beside the target is removed.
      hooks.rename = [](const char*, const char*) {
        errno = EIO;
        return -1;
      };
    }
    files.answers = hooks;
    EXPECT_FALSE(document->SaveDocumentAs(target, true));
    // Put back for each case, because the temporary folder could not delete its contents without
    // write permission.
    QFile::setPermissions(targetFolder.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].code, c.code);
    if (c.reason != nullptr) {
      EXPECT_TRUE(reported[0].text.startsWith(QStringLiteral("保存文档失败。\n")))
          << reported[0].text.toStdString();
      EXPECT_TRUE(reported[0].text.contains(QDir::toNativeSeparators(target)));
      EXPECT_TRUE(reported[0].text.endsWith(QString::fromUtf8(c.reason)))
          << reported[0].text.toStdString();
    }
    EXPECT_EQ(FileBytes(target), before);
    // The one file is the target itself; a temporary file left behind would make it two.
    EXPECT_EQ(QDir(targetFolder.path()).entryList(QDir::Files).size(), 1);  // no leftovers
    EXPECT_EQ(document->PathName(), source);
    EXPECT_EQ(document->Title(), QStringLiteral("source.vel"));
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->SaveFormat(), kSaveFormatCurrent);
    answer = SaveAnswer::kNo;
    ASSERT_TRUE(manager->CloseAllDocuments());
  }
}

TEST_F(DocumentClassTest, ASaveUnderANameTooLongForTheDiskSaysSo) {
  const QString source = WriteTwoPages(QStringLiteral("source.vel"));
  VelAppDoc* document = manager->OpenDocumentFile(source);
  ASSERT_NE(document, nullptr);
  reported.clear();
  // Each 长 takes three bytes in UTF-8, so the name is 300 × 3 + 4 = 904 bytes, well over the 255
  // that common Linux file systems allow.
  const QString target = PathOf(QString(300, u'长') + QStringLiteral(".vel"));
  EXPECT_FALSE(document->SaveDocumentAs(target, true));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].code, kStatusOk);
  EXPECT_TRUE(reported[0].text.startsWith(QStringLiteral("保存文档失败。\n")))
      << reported[0].text.toStdString();
  EXPECT_TRUE(reported[0].text.endsWith(QStringLiteral("文件名太长。")))
      << reported[0].text.toStdString();
  EXPECT_EQ(document->PathName(), source);
}

TEST_F(DocumentClassTest, AFileThatFailsToOpenIsNamedByItsExtension) {
  struct Case {
    const char* file;
    const char* bytes;  // null: no such file
    Status code;
  };
  // Both files hold the same bytes, so the different codes can only come from the extension.
  const Case cases[] = {{"notes.txt", "not a document at all", kStatusNotADocument},
                        {"old.vls", "not a document at all", kStatusEarlyScript}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = PathOf(QString::fromLatin1(c.file));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    reported.clear();
    EXPECT_EQ(manager->OpenDocumentFile(path), nullptr);
    EXPECT_TRUE(manager->Documents().empty());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].code, c.code);
  }
}

TEST_F(DocumentClassTest, AFileThatCannotBeReadIsNamedWithTheReason) {
  // A folder with a document's extension, so that the name alone gives no hint that it cannot be
  // opened as a file.
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.vel")));
  const QString locked = PathOf(QStringLiteral("locked.vel"));
  {
    QFile file(locked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("VEL4");
  }
  // Write permission only: the file exists but reading it is refused.
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
  struct Case {
    const char* file;
    const char* reason;
  };
  // In the program's words, not the C library's English.
  std::vector<Case> cases = {{"missing.vel", "该文件未找到。"},
                             {"folder.vel", "这是一个文件夹，不是文件。"}};
  // Root can read the file whatever its permissions, so the case is added only for other users.
  if (::geteuid() != 0) cases.push_back({"locked.vel", "没有访问该文件的权限。"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = PathOf(QString::fromLatin1(c.file));
    reported.clear();
    EXPECT_EQ(manager->OpenDocumentFile(path), nullptr);
    EXPECT_TRUE(manager->Documents().empty());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].code, kStatusOk);
    // The message has three lines: the heading, the path in the platform's notation, and the
    // reason.
    const QString expected = QStringLiteral("打开文档失败。\n") + QDir::toNativeSeparators(path) +
                             u'\n' + QString::fromUtf8(c.reason);
    // Compared as UTF-8 strings so that a mismatch is printed as readable text.
    EXPECT_EQ(reported[0].text.toStdString(), expected.toStdString());
  }
}

TEST_F(DocumentClassTest, AFileCutShortOpensAsAnUntitledCopyThatNeverReplacesIt) {
  const QString path = WriteTwoPages(QStringLiteral("lesson.vel"));
  QByteArray bytes = FileBytes(path);
  // Cut inside the second page's section: the first page is whole.
  const qsizetype cut = bytes.lastIndexOf(QByteArray::fromRawData("\xE8\x03\x00\x00", 4));
  // lastIndexOf gives -1 when the bytes are not found, and the cut would then fall near the start
  // of the file.
  ASSERT_GT(cut, 0);
  // Keeps the four bytes found and the sixteen after them, so the section begins but does not end.
  bytes.truncate(cut + 20);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  VelAppDoc* copy = manager->OpenDocumentFile(path);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].code, kStatusSectionsSkipped);
  EXPECT_TRUE(copy->OpenedAsCopy());
  EXPECT_FALSE(copy->Writable());
  // With no path of its own the copy has nowhere to save to, which is why saving has to ask for a
  // name and cannot reach the damaged file.
  EXPECT_TRUE(copy->PathName().isEmpty());
  EXPECT_EQ(copy->Title(), QStringLiteral("lesson的副本.vel"));
  EXPECT_TRUE(copy->IsModified());
  // The damaged page still counts as a page, so there are two although a section was skipped.
  EXPECT_EQ(SketchDocument::PageCount(copy->Engine()), 2);

  // Saving asks for a name, proposing the copy's.
  dialogs.answers.push_back({{}, 1});
  EXPECT_FALSE(copy->SaveUnderOwnName());
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].proposedName, QStringLiteral("lesson的副本.vel"));
  // The comparison is with the shortened bytes: the file is exactly as it was cut.
  EXPECT_EQ(FileBytes(path), bytes);
  answer = SaveAnswer::kNo;
  ASSERT_TRUE(manager->CloseAllDocuments());
}

TEST_F(DocumentManagerTest, TheSaveFilterOrTheTypedExtensionChoosesWhatIsWritten) {
  VelAppDoc* document = manager->OnFileNew();
  ASSERT_NE(document, nullptr);
  struct Case {
    const char* name;
    int32_t filter;
    int32_t format;
  };
  // The filter decides between the two .vel formats and when no extension is typed. Otherwise a
  // typed extension wins: a.emf with filter 1 gives a metafile, a.vel with filter 4 the current
  // format. A.EMF shows that case does not matter.
  const Case cases[] = {{"a.vel", 1, kSaveFormatCurrent},  {"a.vel", 2, kSaveFormatPrevious},
                        {"a.htm", 3, kSaveFormatWebPage},  {"a.emf", 1, kSaveFormatMetafile},
                        {"a.htm", 2, kSaveFormatWebPage},  {"a", 4, kSaveFormatMetafile},
                        {"A.EMF", 1, kSaveFormatMetafile}, {"a.vel", 4, kSaveFormatCurrent}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " with filter " + std::to_string(c.filter));
    // Reset each time, so a result cannot be left over from the case before.
    document->SetSaveFormat(kSaveFormatCurrent);
    dialogs.requests.clear();
    const QString chosen = PathOf(QString::fromLatin1(c.name));
    dialogs.answers.push_back({{chosen}, c.filter});
    QString name = QStringLiteral("proposed");
    ASSERT_TRUE(manager->PromptForFileName(&name, QStringLiteral("另存为"), false, document));
    EXPECT_EQ(name, chosen);
    EXPECT_EQ(document->SaveFormat(), c.format);
  }
  // A reference into the recorded requests: the next prompt appends to that vector and may move
  // its elements, so everything is read from it before the cancelled prompt below.
  const FileDialogRequest& request = dialogs.requests.back();
  ASSERT_EQ(request.filters.size(), 4u);
  const char16_t* const texts[] = {u"维创绘图文档(*.vel)", u"Vel4文档(兼容版本)(*.vel)",
                                   u"HTML/Java 维创绘图文档(*.htm)", u"增强型图元文件(*.emf)"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(request.filters[i].text, QString::fromStdU16String(texts[i]));
  }
  EXPECT_EQ(request.defaultSuffix, QStringLiteral("vel"));
  // Cancelling leaves the format as it was.
  document->SetSaveFormat(kSaveFormatCurrent);
  QString name;
  // The script is empty by now, so this prompt counts as cancelled.
  EXPECT_FALSE(manager->PromptForFileName(&name, QStringLiteral("另存为"), false, document));
  EXPECT_EQ(document->SaveFormat(), kSaveFormatCurrent);
}

TEST_F(DocumentManagerTest, OpenOffersDocumentsAndAllFilesOpensEveryChoiceAndRemembersTheFolder) {
  const QString first = WriteTwoPages(QStringLiteral("first.vel"));
  const QString second = WriteTwoPages(QStringLiteral("second.vel"));
  dialogs.answers.push_back({{first, second}, 1});
  // The result is the number of documents opened: two files from one prompt give 2, and the
  // cancelled prompt below gives 0.
  EXPECT_EQ(manager->OnFileOpen(), 2);
  ASSERT_EQ(dialogs.requests.size(), 1u);
  const FileDialogRequest& request = dialogs.requests[0];
  EXPECT_TRUE(request.open);
  EXPECT_TRUE(request.multiple);
  ASSERT_EQ(request.filters.size(), 2u);
  EXPECT_EQ(request.filters[0].text, QStringLiteral("维创绘图文档(*.vel;*.vl4)"));
  EXPECT_EQ(request.filters[0].pattern, QStringLiteral("*.vel;*.vl4"));
  EXPECT_EQ(request.filters[1].text, QStringLiteral("所有文件(*.*)"));
  EXPECT_EQ(manager->Documents().size(), 2u);
  EXPECT_EQ(area->subWindowList().size(), 2);
  EXPECT_EQ(manager->RememberedFolder(), folder.path() + u'/');

  // The next prompt starts where the last one ended.
  dialogs.answers.push_back({});
  EXPECT_EQ(manager->OnFileOpen(), 0);
  // Read afresh from the vector, because the second prompt may have moved the element that the
  // earlier reference named.
  EXPECT_EQ(dialogs.requests.back().folder, folder.path() + u'/');
}

}  // namespace
}  // namespace vel
