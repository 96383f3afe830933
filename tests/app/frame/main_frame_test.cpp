// The main frame on the offscreen platform: command ids by range and
// source, the Help menu from its table, the bars a host shows and hides,
// dropped documents, the close button through Quit, the maximise setting,
// the application keys and what a switch to another program ends.
#include "app/frame/main_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "app/contract/app_contract_target.h"
#include "app/contract/single_instance.h"
#include "app/documents/child_frame.h"
#include "app/documents/document_manager.h"
#include "app/frame/document_drop.h"
#include "app/frame/frame_commands.h"
#include "app/frame/help_menu.h"
#include "app/frame/motion_bar.h"
#include "app/frame/toolbars.h"
#include "app/shell/frame_access.h"
#include "app/shell/idle_work.h"
#include "app/shell/long_operation.h"
#include "app/startup/startup.h"
#include "app/wiring/app_command_host.h"
#include "commands/command_rows.h"
#include "commands/commands_services.h"
#include "document/document_format.h"
#include "document/engine_document.h"
#include "document/file_io.h"
#include "document/page.h"
#include "engine/base/catalogue.h"
#include "engine/objects/engine_init.h"
#include "engine/runtime/exit_request.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/services/motion_services.h"
#include "engine/services/pointer_services.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/command_state.h"
#include "fakes/fake_activities.h"
#include "interaction/pointer_state.h"
#include "support/test_workspace.h"
#include "view/sketch_view.h"

namespace vel {
namespace {

constexpr uint32_t kToolboxItemId = 36923;

// Keeps the file prompts that were asked; answers none.
class FrameNoDialogs : public FileDialogs {
 public:
  bool Run(QWidget* /*parent*/, FileDialogRequest* request, QStringList* /*chosen*/) override {
    requests.push_back(request->title);
    return false;
  }
  std::vector<QString> requests;
};

// Engine message boxes would block: their texts are kept.
class RecordingShell : public ShellServices {
 public:
  bool ShowMessageBox(uint32_t, const char16_t* text, int32_t, const char16_t*) override {
    shown.push_back(text != nullptr ? std::u16string(text) : std::u16string());
    return true;
  }
  int32_t ShowErrorBox(int32_t, const char16_t* text, const char16_t*, int32_t, int32_t) override {
    shown.push_back(text != nullptr ? std::u16string(text) : std::u16string());
    return 1;
  }
  std::vector<std::u16string> shown;
};

// What the frame asks of the pointer and the running activities.
class RecordingViews : public PointerServices {
 public:
  PointerStateId PointerState() override { return pointerState; }
  void EndTrackingSession() override { ++trackingEnded; }
  void CancelPointerInteraction(Sketch*) override { ++cancelled; }
  PointerStateId pointerState = PointerStateId::Idle;
  int32_t trackingEnded = 0;
  int32_t cancelled = 0;
};

// The frame with its beep and its link opener observed.
class TestFrame : public MainFrame {
 public:
  TestFrame(bool controlEdition, FileDialogs* dialogs)
      : MainFrame(TestWorkspace(), controlEdition, dialogs) {}
  int32_t beeps = 0;
  std::vector<QString> links;
  bool linksOpen = true;

 protected:
  void Beep() override { ++beeps; }
  bool OpenHelpLink(const QString& link) override {
    links.push_back(link);
    return linksOpen;
  }
};

// Menus and a switch to another program end a construction, tracking and
// touch input; motions, their pause and text editing go on. (The popups'
// own stopper may be registered by another test of this program.)
const std::vector<std::string> kStoppedByMenus{"StopActivity(1)", "StopActivity(32)",
                                               "StopActivity(64)"};

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    ASSERT_NE(InitEngine(ProgramModules()), 0);
    ProgramModules().Service<ShellServices>().Install(&shell);
    InstallCommandsLibraryServices(ProgramModules());  // the engine's message texts
    ProgramModules().Service<PointerServices>().Install(&views);
    InstallAppCommandHost(ProgramModules());
    MainFrame::InstallCommandActions(ProgramModules());
    savedFlags = AppMaximizeFlags();
    frame = std::make_unique<TestFrame>(false, &dialogs);
    frame->Documents()->SetSaveQuestion([this](const QString& prompt, bool /*offerCancel*/) {
      questions.push_back(prompt);
      return answer;
    });
  }

  void TearDown() override {
    ResetIdleWorkForTesting();
    frame.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FreeCommandRows();
    ResetCommandStateForTesting();
    // A Quit asks for the preferences to be saved; not from a test.
    ResetExitRequestForTesting();
    AppMaximizeFlags() = savedFlags;
    ShutdownEngine(ProgramModules());
  }

  // An empty document of `pages` pages written by the document library.
  QString WriteDocument(const QString& name, int pages = 1) {
    SketchDocument* document = nullptr;
    EXPECT_EQ(NewSketchDocument(nullptr, ProgramModules(), &document), kStatusOk);
    SketchDocumentPtr owned(document);
    for (int i = 0; i < pages; ++i) {
      PageRecord* page = nullptr;
      EXPECT_EQ(SketchDocument::AddPage(document, nullptr, false, &page), kStatusOk);
    }
    const QString path = folder.filePath(name);
    EXPECT_EQ(SaveDocumentFile(document, path.toStdU16String().c_str(), kCurrentSaveFormat),
              kStatusOk);
    return path;
  }

  void ShowFrame() {
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  }

  // A close from the title-bar button: the window system's close event.
  void PressCloseButton() {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QApplication::instance()->notify(frame.get(), &close);
  }

  // An application key as the keyboard sends it.
  static void PressKey(QWidget* target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  }

  QAction* ActionWithId(uint32_t id) const {
    for (QAction* top : frame->menuBar()->actions()) {
      if (QMenu* menu = top->menu()) {
        for (QAction* action : menu->actions()) {
          if (!action->isSeparator() && action->menu() == nullptr && action->data().toUInt() == id)
            return action;
        }
      }
    }
    return nullptr;
  }

  QMenu* HelpPopup() const {
    for (QAction* top : frame->menuBar()->actions()) {
      if (top->text() == QString::fromStdU16String(kHelpMenuTitle)) return top->menu();
    }
    return nullptr;
  }

  size_t DocumentCount() const { return frame->Documents()->Documents().size(); }

  static QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir folder;
  RecordingShell shell;
  RecordingViews views;
  std::vector<std::string> stopped;
  fakes::FakeActivities activities{&stopped, kAllActivities & ~kActivityPopups};
  FrameNoDialogs dialogs;
  MaximizeFlags savedFlags;
  std::unique_ptr<TestFrame> frame;
  std::vector<QString> questions;
  SaveAnswer answer = SaveAnswer::kNo;
};

TEST_F(MainFrameTest, TheFrameIsTheClassHostsLookFor) {
  EXPECT_EQ(frame->objectName(), QString::fromLatin1(kMainWindowClass));
  EXPECT_EQ(MainFrame::Instance(), frame.get());
  EXPECT_TRUE(frame->StatusBarReady());
  // The bars as they start: the toolbox docked at the left and shown, the
  // others made but hidden.
  EXPECT_EQ(frame->toolBarArea(frame->ToolboxBar()), Qt::LeftToolBarArea);
  EXPECT_EQ(frame->ToolboxBar()->property("barId").toInt(), kToolboxBarId);
  EXPECT_TRUE(frame->BarShown(FrameBar::kToolbox));
  EXPECT_TRUE(frame->FormatBar()->isHidden());
  EXPECT_EQ(frame->FormatBar()->windowTitle(), QStringLiteral("文本栏"));
  EXPECT_TRUE(frame->MotionBar()->isHidden());
  EXPECT_TRUE(frame->SymbolBar()->isHidden());
  EXPECT_TRUE(frame->ScriptView()->isHidden());
  EXPECT_TRUE(frame->ScriptView()->isFloating());
  // Nothing hidden has a window of its own yet: making one holds up the
  // first paint.
  EXPECT_FALSE(frame->ScriptView()->testAttribute(Qt::WA_WState_Created));
  EXPECT_EQ(frame->createPopupMenu(), nullptr);
}

// The motion controller and the symbol panel start hidden and wait for the
// first paint (making them held it up); asked for sooner, they come at once,
// in the docks and order they always had.
TEST_F(MainFrameTest, TheHiddenBarsAreMadeAfterTheFirstPaintOrWhenFirstWanted) {
  EXPECT_EQ(frame->findChild<MotionBar*>(), nullptr);
  EXPECT_EQ(frame->findChild<SymbolBar*>(), nullptr);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  QElapsedTimer clock;
  clock.start();
  while (frame->findChild<MotionBar*>() == nullptr && clock.elapsed() < 5000) QTest::qWait(5);
  auto* motion = frame->findChild<MotionBar*>();
  ASSERT_NE(motion, nullptr);
  EXPECT_EQ(motion, TheMotionBar());
  EXPECT_TRUE(motion->isHidden());
  EXPECT_EQ(frame->toolBarArea(motion), Qt::BottomToolBarArea);
  ASSERT_NE(frame->findChild<SymbolBar*>(), nullptr);
  EXPECT_TRUE(frame->findChild<SymbolBar*>()->isHidden());
  EXPECT_EQ(frame->toolBarArea(frame->findChild<SymbolBar*>()), Qt::TopToolBarArea);
  // The motion bar's buttons follow the menus' command state.
  EXPECT_FALSE(motion->CommandAction(kMotionBarAnimate)->isEnabled());
}

TEST_F(MainFrameTest, AMotionShownBeforeTheFirstPaintMakesItsBar) {
  ASSERT_EQ(TheMotionBar(), nullptr);
  ShowMotionBar(true);
  ASSERT_NE(TheMotionBar(), nullptr);
  EXPECT_FALSE(TheMotionBar()->isHidden());
  EXPECT_TRUE(MotionBarShown() || !frame->isVisible());
  // The symbol panel came with it, hidden.
  ASSERT_NE(frame->findChild<SymbolBar*>(), nullptr);
  EXPECT_TRUE(frame->findChild<SymbolBar*>()->isHidden());
}

// The format bar, hidden in most runs, makes its controls only when it is
// first shown, the main window's own show and polish included; they then
// follow the text style at once.
TEST_F(MainFrameTest, TheFormatBarMakesItsControlsWhenFirstShown) {
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  EXPECT_TRUE(frame->FormatBar()->findChildren<QComboBox*>().isEmpty());
  frame->FormatBar()->show();
  EXPECT_EQ(frame->FormatBar()->findChildren<QComboBox*>().size(), 2);  // face and size
  ASSERT_NE(frame->FormatControls(), nullptr);
  EXPECT_EQ(frame->FormatControls()->FontBox()->parentWidget(), frame->FormatBar());
  // No text is being edited: the controls start greyed.
  EXPECT_FALSE(frame->FormatControls()->SymbolPanel()->isEnabled());
}

// The program's icon leaves out its large sizes until the window has first
// painted (the platform would draw and send them all for the new window),
// then comes whole.
TEST_F(MainFrameTest, TheProgramIconComesWholeOnceTheWindowHasPainted) {
  EXPECT_EQ(QApplication::windowIcon().availableSizes().size(), 5);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  QElapsedTimer clock;
  clock.start();
  while (QApplication::windowIcon().availableSizes().size() != 7 && clock.elapsed() < 5000) {
    QTest::qWait(5);
  }
  EXPECT_EQ(QApplication::windowIcon().availableSizes().size(), 7);
  EXPECT_EQ(frame->windowIcon().availableSizes().size(), 7);
}

TEST_F(MainFrameTest, RowIdsRunOnlyFromMenusAndAccelerators) {
  // Row 0 is File > New.
  ASSERT_EQ(GetCommandRowRecord(0), 24);
  EXPECT_FALSE(frame->OnCommand(0x9000, CommandSource::kControl));
  EXPECT_EQ(DocumentCount(), 0u);
  EXPECT_TRUE(frame->OnCommand(0x9000, CommandSource::kAccelerator));
  EXPECT_EQ(DocumentCount(), 1u);
  EXPECT_TRUE(frame->OnCommand(0x9000, CommandSource::kMenu));
  EXPECT_EQ(DocumentCount(), 2u);
  // A row id past the table is the frame's and runs nothing.
  EXPECT_TRUE(frame->OnCommand(0xAFFF, CommandSource::kMenu));
  EXPECT_EQ(DocumentCount(), 2u);
}

TEST_F(MainFrameTest, OtherIdRanges) {
  struct Case {
    uint32_t id;
    bool handled;
  };
  const Case cases[] = {
      {3200, false},  {3201, true},   {3456, true},    {3457, false},
      {0xB000, true}, {0xB03F, true}, {0xB040, false}, {57670, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame->OnCommand(c.id, CommandSource::kMenu), c.handled) << c.id;
  }
  // Nothing ran a document command on the way.
  EXPECT_EQ(DocumentCount(), 0u);
}

TEST_F(MainFrameTest, HelpMenuHoldsTheTableBeforeAbout) {
  QMenu* help = HelpPopup();
  ASSERT_NE(help, nullptr);
  const QList<QAction*> items = help->actions();
  ASSERT_EQ(items.size(), 17);  // 16 table items, then About
  struct Case {
    int position;
    const char* text;  // null: a separator
  };
  const Case cases[] = {
      {0, "学习中心(&L)"}, {1, "     使用手册(&W)"}, {4, nullptr}, {6, "     4.x实例(&O)"},
      {9, nullptr},        {15, "打包机(&P)"},
  };
  for (const Case& c : cases) {
    QAction* item = items.at(c.position);
    if (c.text == nullptr) {
      EXPECT_TRUE(item->isSeparator()) << c.position;
      continue;
    }
    EXPECT_EQ(item->text(), QString::fromUtf8(c.text)) << c.position;
    EXPECT_EQ(item->data().toUInt(), kFirstHelpItemId + static_cast<uint32_t>(c.position));
  }
  EXPECT_EQ(items.at(16)->data().toUInt(), kAboutCommandId);

  items.at(6)->trigger();
  ASSERT_EQ(frame->links.size(), 1u);
  EXPECT_EQ(frame->links[0], QStringLiteral("sketchapp://Samples/4.x实例"));
  // A link that cannot be opened is reported.
  frame->linksOpen = false;
  frame->OnHelpMenuItem(kFirstHelpItemId + 15);
  EXPECT_EQ(frame->links.back(), QStringLiteral("sketchapp://Vel2Exe.exe"));
  ASSERT_EQ(shell.shown.size(), 1u);
  EXPECT_EQ(shell.shown[0], u"绘台帮助无法找到，请重新安装绘台进行访问。");
}

TEST_F(MainFrameTest, FillingPutsTheTableAheadOfWhatThePopupHolds) {
  MenuModel model;
  MenuHandle popup = model.CreateMenu();
  MenuItem existing;
  existing.id = 1;
  model.InsertItem(popup, -1, existing);
  EXPECT_EQ(FillHelpMenu(&model, popup), 16);
  ASSERT_EQ(model.ItemCount(popup), 17);
  EXPECT_EQ(model.Item(popup, 16)->id, 1u);
  EXPECT_EQ(FillHelpMenu(&model, kNoMenu), 0);
  EXPECT_TRUE(HelpItemTarget(kLastHelpItemId + 1).empty());
}

TEST_F(MainFrameTest, TheControlEditionHasNoHelpMenu) {
  TestFrame control(true, &dialogs);
  EXPECT_EQ(control.HelpMenu(), kNoMenu);
  for (QAction* top : control.menuBar()->actions()) {
    EXPECT_NE(top->text(), QString::fromStdU16String(kHelpMenuTitle));
  }
}

TEST_F(MainFrameTest, ToolboxCommandTwiceRestoresTheToolbox) {
  ShowFrame();
  QSignalSpy changes(frame.get(), &MainFrame::barsChanged);
  const int32_t row = CommandRowFromMenuId(kToolboxItemId);
  ASSERT_EQ(GetCommandRowRecord(row), kToolboxRecord);

  EXPECT_TRUE(frame->OnCommand(kToolboxItemId, CommandSource::kMenu));
  EXPECT_FALSE(frame->BarShown(FrameBar::kToolbox));
  EXPECT_FALSE(frame->ToolboxBar()->isVisible());
  EXPECT_EQ(changes.count(), 1);
  // The item now offers to show it.
  UpdateCommandRow(nullptr, row);
  EXPECT_EQ(GetCommandRowState(row)->text, 177);

  EXPECT_TRUE(frame->OnCommand(kToolboxItemId, CommandSource::kMenu));
  EXPECT_TRUE(frame->ToolboxBar()->isVisible());
  EXPECT_EQ(changes.count(), 2);
  UpdateCommandRow(nullptr, row);
  EXPECT_EQ(GetCommandRowState(row)->text, 178);
}

TEST_F(MainFrameTest, EveryBarReportsItsChanges) {
  ShowFrame();
  QSignalSpy changes(frame.get(), &MainFrame::barsChanged);
  int expected = 0;
  for (FrameBar bar : {FrameBar::kMenu, FrameBar::kToolbox, FrameBar::kStatusBar}) {
    frame->SetBarShown(bar, false);
    EXPECT_FALSE(frame->BarShown(bar));
    EXPECT_EQ(changes.count(), ++expected);
    frame->SetBarShown(bar, false);  // no change, no signal
    EXPECT_EQ(changes.count(), expected);
  }
  EXPECT_FALSE(frame->menuBar()->isVisible());
  EXPECT_FALSE(frame->statusBar()->isVisible());
  // A bar hidden behind the frame's back is noticed too.
  frame->statusBar()->show();
  EXPECT_TRUE(frame->BarShown(FrameBar::kStatusBar));
  EXPECT_EQ(changes.count(), ++expected);
  // Hiding the whole frame leaves the bars' own state alone.
  frame->hide();
  EXPECT_TRUE(frame->BarShown(FrameBar::kStatusBar));
  EXPECT_EQ(changes.count(), expected);
}

// The rooms below the frame see it only through FrameAccess: the frame of
// the run while it lives, nothing once it is gone.
TEST_F(MainFrameTest, TheRoomsReachTheFrameOfTheRunWhileItLives) {
  ShowFrame();
  FrameAccess* access = FrameAccess::Instance();
  ASSERT_EQ(access, static_cast<FrameAccess*>(frame.get()));
  EXPECT_EQ(FrameWindow(), frame.get());
  EXPECT_EQ(access->Documents(), frame->Documents());

  int watched = 0;
  const QMetaObject::Connection watch = access->WatchBars([&watched] { ++watched; });
  access->SetBarShown(FrameBar::kToolbox, false);
  EXPECT_EQ(watched, 1);
  EXPECT_FALSE(frame->BarShown(FrameBar::kToolbox));
  QObject::disconnect(watch);
  access->SetBarShown(FrameBar::kToolbox, true);
  EXPECT_EQ(watched, 1);

  ShowFrameScriptView(true);
  EXPECT_TRUE(frame->ScriptView()->isVisible());
  EXPECT_TRUE(FrameScriptViewShown());
  ShowFrameScriptView(false);
  EXPECT_FALSE(FrameScriptViewShown());

  frame.reset();
  EXPECT_EQ(FrameAccess::Instance(), nullptr);
  EXPECT_EQ(FrameWindow(), nullptr);
  EXPECT_FALSE(FrameScriptViewShown());
  ShowFrameScriptView(true);  // no bar, nothing to show
  EXPECT_FALSE(FrameScriptViewShown());
}

TEST(DocumentDropTest, PatternsMatchTheFileNameIgnoringCase) {
  const QString patterns = QString::fromStdU16String(kDocumentPatterns);
  struct Case {
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"a.vel", true},      {"/tmp/B.VEL", true},   {"old.Vl4", true}, {"a.vel.txt", false},
      {"notes.txt", false}, {"/tmp/x.vel/", false}, {"", false},       {"vel", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesAnyPattern(QString::fromUtf8(c.name), patterns), c.matches) << c.name;
  }
  QMimeData data;
  data.setUrls({QUrl(QStringLiteral("https://example.org/a.vel")),
                QUrl::fromLocalFile(QStringLiteral("/tmp/b.vel")),
                QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt"))});
  EXPECT_EQ(DroppedDocumentFiles(&data, patterns), QStringList{QStringLiteral("/tmp/b.vel")});
  EXPECT_TRUE(DroppedDocumentFiles(nullptr, patterns).isEmpty());
}

TEST_F(MainFrameTest, DropRefusesOtherFilesAndOpensEveryDocument) {
  ShowFrame();
  const QString first = WriteDocument(QStringLiteral("first.vel"));
  const QString second = WriteDocument(QStringLiteral("second.vel"));
  const QPoint at(200, 200);

  QMimeData other;
  other.setUrls({QUrl::fromLocalFile(folder.filePath(QStringLiteral("notes.txt")))});
  QDragEnterEvent enterOther(at, Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame.get(), &enterOther);
  EXPECT_FALSE(enterOther.isAccepted());
  QDragMoveEvent moveOther(at, Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame.get(), &moveOther);
  EXPECT_FALSE(moveOther.isAccepted());

  QMimeData documents;
  documents.setUrls({QUrl::fromLocalFile(second), QUrl::fromLocalFile(folder.filePath("x.txt")),
                     QUrl::fromLocalFile(first)});
  QDragEnterEvent enter(at, Qt::CopyAction, &documents, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  QDropEvent drop(at, Qt::CopyAction, &documents, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  const std::vector<VelAppDoc*> opened = frame->Documents()->Documents();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0]->PathName(), second);
  EXPECT_EQ(opened[1]->PathName(), first);

  // While a modal dialog runs, nothing is taken.
  QDialog dialog;
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  QDragEnterEvent enterModal(at, Qt::CopyAction, &documents, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame.get(), &enterModal);
  EXPECT_FALSE(enterModal.isAccepted());
}

TEST_F(MainFrameTest, CloseButtonQuitsThroughTheQuitCommand) {
  ShowFrame();
  InstallIdleWork(ProgramModules(), frame.get());
  VelAppDoc* document = frame->Documents()->OnFileNew();
  ASSERT_NE(document, nullptr);
  document->SetModifiedFlag(true);

  // The button only asks the Quit command; the idle pass closes the frame,
  // which asks about the document. Kept: nothing closes.
  answer = SaveAnswer::kCancel;
  PressCloseButton();
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(questions.empty());
  OnIdle(0);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(DocumentCount(), 1u);
  EXPECT_EQ(ExitSaveFirst(), 1);  // Quit saves the preferences on the way out

  answer = SaveAnswer::kNo;
  PressCloseButton();
  OnIdle(0);
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(DocumentCount(), 0u);
}

TEST_F(MainFrameTest, ProgramCloseAsksAtOnce) {
  ShowFrame();
  VelAppDoc* document = frame->Documents()->OnFileNew();
  ASSERT_NE(document, nullptr);
  document->SetModifiedFlag(true);
  answer = SaveAnswer::kCancel;
  EXPECT_FALSE(frame->close());
  EXPECT_EQ(questions.size(), 1u);
  answer = SaveAnswer::kNo;
  EXPECT_TRUE(frame->close());
  EXPECT_EQ(ExitSaveFirst(), 0);
}

TEST_F(MainFrameTest, MaximizeApplicationFollowsTheWindow) {
  ShowFrame();
  AppMaximizeFlags().application = false;
  // No document window: the setting is left alone.
  frame->showMaximized();
  EXPECT_FALSE(AppMaximizeFlags().application);
  frame->showNormal();
  ASSERT_NE(frame->Documents()->OnFileNew(), nullptr);

  frame->showMaximized();
  EXPECT_TRUE(AppMaximizeFlags().application);
  frame->showMinimized();
  EXPECT_TRUE(AppMaximizeFlags().application);  // minimised leaves it
  frame->showMaximized();
  QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  WriteMaximizeSettings(settings, AppMaximizeFlags());
  settings.sync();
  EXPECT_EQ(settings.value(QStringLiteral("Settings/MaximizeApplication")).toString(),
            QStringLiteral("1"));
  frame->showNormal();
  EXPECT_FALSE(AppMaximizeFlags().application);
}

TEST_F(MainFrameTest, ApplicationKeysRunTheirRecords) {
  ShowFrame();
  PressKey(frame.get(), Qt::Key_New);
  EXPECT_EQ(DocumentCount(), 1u);
  PressKey(frame.get(), Qt::Key_Open);
  EXPECT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(frame->beeps, 0);
  // Help opens the help index.
  PressKey(frame.get(), Qt::Key_Help);
  ASSERT_EQ(frame->links.size(), 1u);
  EXPECT_EQ(frame->links[0], QStringLiteral("help://Manualis/index.html"));
  // Save of an unchanged document is not available: a beep.
  PressKey(frame.get(), Qt::Key_Save);
  EXPECT_EQ(frame->beeps, 1);
  // Print Screen is not the print command.
  EXPECT_EQ(AppCommandRecord(Qt::Key_Print), kNoAppCommand);
}

TEST_F(MainFrameTest, ApplicationKeysBeepWhileAModalDialogRuns) {
  ShowFrame();
  QDialog dialog;
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
  PressKey(&dialog, Qt::Key_Copy);
  EXPECT_EQ(frame->beeps, 1);
  PressKey(&dialog, Qt::Key_New);
  EXPECT_EQ(frame->beeps, 2);
  EXPECT_EQ(DocumentCount(), 0u);
}

TEST_F(MainFrameTest, DeactivationEndsWhatThePointerDoes) {
  struct Case {
    PointerStateId pointerState;
    int32_t trackingEnded;
    int32_t cancelled;
  };
  const Case cases[] = {{PointerStateId::Idle, 0, 0},
                        {PointerStateId::TrackerHover, 1, 0},
                        {PointerStateId::DraggingObjects, 0, 1},
                        {PointerStateId::Marquee, 0, 1}};
  for (const Case& c : cases) {
    views = RecordingViews{};
    views.pointerState = c.pointerState;
    stopped.clear();
    activities.RunAll();
    frame->OnActivateApp(false);
    EXPECT_EQ(stopped, kStoppedByMenus) << ToIndex(c.pointerState);
    EXPECT_EQ(views.trackingEnded, c.trackingEnded) << ToIndex(c.pointerState);
    EXPECT_EQ(views.cancelled, c.cancelled) << ToIndex(c.pointerState);
  }
  views = RecordingViews{};
  views.pointerState = PointerStateId::DraggingObjects;
  stopped.clear();
  activities.RunAll();
  frame->OnActivateApp(true);
  EXPECT_TRUE(stopped.empty());
  EXPECT_EQ(views.cancelled, 0);
}

TEST_F(MainFrameTest, ShiftShowsTheAdvancedPreferencesText) {
  const int32_t row = GetCommandRow(kPreferencesRecord);
  ASSERT_GE(row, 0);
  QAction* preferences = ActionWithId(static_cast<uint32_t>(MenuIdOfCommandRow(row)));
  ASSERT_NE(preferences, nullptr);
  // What the frame's creation stopped (selecting the first tool) is not asked here.
  stopped.clear();
  activities.RunAll();
  frame->OnInitMenu(true);
  EXPECT_TRUE(preferences->text().startsWith(QStringLiteral("高级参数选项(&F)…")));
  EXPECT_EQ(stopped, kStoppedByMenus);
  stopped.clear();
  activities.RunAll();
  frame->OnInitMenu(false);
  EXPECT_TRUE(preferences->text().startsWith(QStringLiteral("参数选项(&F)…")));
  EXPECT_EQ(stopped, kStoppedByMenus);
}

TEST_F(MainFrameTest, MenuItemsCarryTheirPrompts) {
  EXPECT_EQ(MenuItemPrompt(3201), u"将选定对象转换为图片");
  EXPECT_EQ(MenuItemPrompt(3456), u"将选定对象转换为图片");
  EXPECT_TRUE(MenuItemPrompt(3457).empty());
  EXPECT_TRUE(MenuItemPrompt(0xAFFF).empty());  // no row there
  QAction* help = HelpPopup()->actions().at(0);
  EXPECT_EQ(help->statusTip(), QString::fromStdU16String(MenuItemPrompt(kFirstHelpItemId)));
}

TEST_F(MainFrameTest, ClipboardChangesReachTheWatcher) {
  int32_t seen = 0;
  frame->SetClipboardWatcher([&seen] { ++seen; });
  QGuiApplication::clipboard()->setText(QStringLiteral("changed"));
  EXPECT_GE(seen, 1);
}

// What a host that takes the program in does to it through the contract.
TEST_F(MainFrameTest, TheContractDrivesTheFrame) {
  AppContractTarget target(frame.get());
  const QString path = WriteDocument(QStringLiteral("lesson"));  // no extension
  EXPECT_FALSE(target.OpenDocument(folder.filePath(QStringLiteral("missing.vel"))));
  ASSERT_TRUE(target.OpenDocument(path));
  ASSERT_EQ(DocumentCount(), 1u);
  target.ShowMainWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  ChildFrame* child = frame->Documents()->FrameOf(frame->Documents()->Documents()[0]);
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->isMaximized());

  // Commands are posted, as command messages are.
  EXPECT_TRUE(target.RunCommand(kToolboxItemId));
  EXPECT_TRUE(frame->BarShown(FrameBar::kToolbox));
  QCoreApplication::processEvents();
  EXPECT_FALSE(frame->BarShown(FrameBar::kToolbox));
  EXPECT_FALSE(target.RunCommand(57603));  // not a menu row id

  target.SetBarShown(ContractBar::kMenu, false);
  target.SetBarShown(ContractBar::kStatus, false);
  target.SetBarShown(ContractBar::kPageBars, false);
  EXPECT_FALSE(frame->menuBar()->isVisible());
  EXPECT_FALSE(frame->statusBar()->isVisible());
  EXPECT_EQ(child->View()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(target.State(), (ContractState{false, false, false, false, 1}));

  // A run without saving: the Save command leaves the file alone.
  target.Restrict(ContractRestriction::kNoSave);
  target.Restrict(ContractRestriction::kNoContextMenu);
  EXPECT_TRUE(SaveCommandDisabled());
  EXPECT_FALSE(SketchContextMenuEnabled());
  const QByteArray before = ReadAll(path);
  frame->Documents()->Documents()[0]->SetModifiedFlag(true);
  EXPECT_TRUE(target.RunCommand(kContractSaveCommand));
  QCoreApplication::processEvents();
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_TRUE(frame->Documents()->Documents()[0]->IsModified());

  // Close is posted too. Without saving there is nothing to offer: the
  // changed document goes unasked and its file stays as it was.
  answer = SaveAnswer::kYes;
  EXPECT_TRUE(target.CloseMainWindow());
  EXPECT_TRUE(frame->isVisible());
  QCoreApplication::processEvents();
  EXPECT_TRUE(questions.empty());
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(ReadAll(path), before);
  target.SetBarShown(ContractBar::kPageBars, true);
}

TEST_F(MainFrameTest, AContractOpenOfAFileThatIsNotADocumentAnswersBeforeItsMessage) {
  AppContractTarget target(frame.get());
  const QString notes = folder.filePath(QStringLiteral("notes.txt"));
  {
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("shopping list\n");
  }
  EXPECT_FALSE(target.OpenDocument(notes));
  EXPECT_TRUE(shell.shown.empty()) << "the message came before the answer";
  QCoreApplication::processEvents();
  EXPECT_EQ(shell.shown.size(), 1u);
  EXPECT_EQ(DocumentCount(), 0u);

  // A reporter the program had keeps its place and hears the same, late.
  std::vector<Status> reported;
  frame->Documents()->SetReporter(
      [&reported](Status code, const QString&) { reported.push_back(code); });
  EXPECT_FALSE(target.OpenDocument(notes));
  EXPECT_TRUE(reported.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(reported.size(), 1u);
  ASSERT_TRUE(frame->Documents()->CurrentReporter());
  EXPECT_TRUE(target.OpenDocument(WriteDocument(QStringLiteral("lesson.vel"))));
  EXPECT_EQ(DocumentCount(), 1u);
  QCoreApplication::processEvents();
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_EQ(shell.shown.size(), 1u);
}

TEST_F(MainFrameTest, AContractCloseIsRefusedWhileALongOperationRuns) {
  AppContractTarget target(frame.get());
  ShowFrame();
  LongOperation* operation = nullptr;
  BeginLongOperation(kLongOperationOpening, 0, 0, &operation);
  EXPECT_FALSE(target.CloseMainWindow());
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame->isVisible());
  EndLongOperation(operation);

  // Accepted, but an operation begins before the close comes round: the
  // close waits for its end.
  EXPECT_TRUE(target.CloseMainWindow());
  BeginLongOperation(kLongOperationSaving, 0, 0, &operation);
  QCoreApplication::processEvents();
  QTest::qWait(150);
  EXPECT_TRUE(frame->isVisible());
  EndLongOperation(operation);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !frame->isVisible(); }, 5000));
}

TEST_F(MainFrameTest, TheContractTurnsPagesScrollsAndReportsSaves) {
  AppContractTarget target(frame.get());
  std::vector<uint32_t> notices;
  // The file commands among the notices (windows and tabs have their own).
  target.SetNoticeSink([&notices](const std::string& line) {
    const std::optional<ContractNotice> notice = ParseContractNotice(line);
    if (notice && notice->kind == ContractNotice::Kind::kCommand)
      notices.push_back(notice->command);
  });
  EXPECT_FALSE(target.TurnPage(1));  // no document yet
  ASSERT_TRUE(target.OpenDocument(WriteDocument(QStringLiteral("pages.vel"), 3)));
  target.ShowMainWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  SketchDocument* engine = frame->Documents()->Documents()[0]->Engine();
  ASSERT_EQ(SketchDocument::PageCount(engine), 3);

  EXPECT_TRUE(target.SelectPage(2));
  EXPECT_EQ(SketchDocument::CurrentPageIndex(engine), 2);
  EXPECT_FALSE(target.SelectPage(3));
  EXPECT_FALSE(target.TurnPage(1));  // already the last page
  EXPECT_TRUE(target.TurnPage(-1));
  EXPECT_EQ(SketchDocument::CurrentPageIndex(engine), 1);
  ChildFrame* child = frame->Documents()->FrameOf(frame->Documents()->Documents()[0]);
  EXPECT_EQ(child->PageTabs()->currentIndex(), 1);

  QScrollBar* vertical = child->View()->verticalScrollBar();
  const int before = vertical->value();
  EXPECT_TRUE(target.Scroll(true, 1));
  EXPECT_EQ(vertical->value(), std::min(before + vertical->singleStep(), vertical->maximum()));

  frame->Documents()->Documents()[0]->SetModifiedFlag(true);
  EXPECT_TRUE(target.RunCommand(kContractSaveCommand));
  QCoreApplication::processEvents();
  EXPECT_EQ(notices, (std::vector<uint32_t>{kContractFileSaveCommand}));
  EXPECT_FALSE(frame->Documents()->Documents()[0]->IsModified());
}

TEST_F(MainFrameTest, TheRestrictionsEndWithTheContract) {
  {
    AppContractTarget target(frame.get());
    target.Restrict(ContractRestriction::kNoSave);
    target.Restrict(ContractRestriction::kNoSave);
    target.Restrict(ContractRestriction::kNoContextMenu);
  }
  EXPECT_FALSE(SaveCommandDisabled());
  EXPECT_TRUE(SketchContextMenuEnabled());
  // Closing a changed document asks again, as before the contract.
  ASSERT_NE(frame->Documents()->OpenDocumentFile(WriteDocument(QStringLiteral("a.vel"))), nullptr);
  frame->Documents()->Documents()[0]->SetModifiedFlag(true);
  EXPECT_TRUE(frame->Documents()->CloseAllDocuments());
  EXPECT_EQ(questions.size(), 1u);
}

}  // namespace
}  // namespace vel
