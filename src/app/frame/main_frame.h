#pragma once
// The program's main window, of the class "Vel5MainWin" that the companion
// programs look for: the document area and its menus, the toolbox and the
// other control bars, the status bar, command routing by id, the Help
// menu, dropped documents and the keyboard's application keys. Its close
// button quits through the Quit command, with that command's questions.
#include <QAction>
#include <QBasicTimer>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/frame/format_bar.h"
#include "app/frame/frame_commands.h"
#include "app/frame/toolbars.h"
#include "app/shell/frame_access.h"
#include "commands/menu_builder.h"
#include "commands/menu_model.h"
#include "text/active_text_editor.h"

class QDockWidget;
class QMenu;
class QMdiArea;
class QMdiSubWindow;
class QPrinter;
class QToolBar;

namespace vel {

class Workspace;

class FileDialogs;
class MenuShortcuts;
class Modules;
class OpenDocumentNames;
class SketchView;
class VelAppDoc;
class VelDocManager;
struct CommandRowChange;

// Ids of the control bars (property "barId" of each bar).
inline constexpr int kToolboxBarId = 0xE800;
inline constexpr int kStatusBarId = 0xE801;
inline constexpr int kFormatBarId = 59396;
inline constexpr int kSymbolBarId = 59397;
inline constexpr int kMotionBarId = 59398;
inline constexpr char kFormatBarTitle[] = "文本栏";
// Shows or hides the math symbol panel (the format bar's button).
inline constexpr uint32_t kSymbolPanelCommand = 33910;

class MainFrame : public QMainWindow, public FrameAccess {
  Q_OBJECT

 public:
  // dialogs answers the file prompts; null uses the system's dialogs.
  // The frame of the program that works on the workspace (main keeps it:
  // it is made before the frame, for the preferences to fill, and outlives
  // it, until the engine has stopped).
  MainFrame(Workspace& workspace, bool controlEdition, FileDialogs* dialogs = nullptr);
  Workspace& FrameWorkspace() const { return workspace_; }
  ~MainFrame() override;
  MainFrame(const MainFrame&) = delete;
  MainFrame& operator=(const MainFrame&) = delete;

  // The frame of the run, which the command actions act on; null while
  // none exists.
  static MainFrame* Instance();
  // The File menu's and the bars' commands (open, new, save, close, quit,
  // toolbox, print): they act on the frame of the run, so they go in
  // before any frame exists.
  static void InstallCommandActions(Modules& modules);

  QWidget* Window() override { return this; }
  QMdiArea* MdiArea() const override { return area_; }
  VelDocManager* Documents() const override { return documents_.get(); }
  // The document of the current child window, or null.
  VelAppDoc* ActiveDocument() const override;
  // The sketch view of the current child window, or null.
  SketchView* ActiveView() const;
  MenuModel& Menus() { return model_; }
  MenuBuilder& Builder() { return builder_; }
  // The Help popup that the table filled; kNoMenu in the control edition.
  MenuHandle HelpMenu() const { return helpMenu_; }
  // Shows the menu model in the menu bar again, each item with its prompt.
  void RebuildMenuBar();
  // A command row's new state reaches its menu items and the tool bar
  // buttons of the same command: text, greyed and checked. A row whose
  // action no library provides is greyed, never a silent no-op.
  void ApplyCommandRowChange(const CommandRowChange& change) override;
  // Whether the Text submenu's items are enabled, as the row of text kind
  // 12 said last.
  bool TextItemsEnabled() const { return textItemsEnabled_; }
  void SetTextItemsEnabled(bool enabled);
  // The printer of the run: its page setup serves every print and preview.
  QPrinter* Printer();

  QToolBar* ToolboxBar() const { return toolbox_; }
  VelToolBar* Toolbox() const { return toolbox_; }
  QToolBar* FormatBar() const override { return formatBar_; }
  // The format bar's controls, made when the bar is first shown (or asked
  // for here): most runs never show it.
  vel::FormatBarControls* FormatControls();
  // The format bar follows the edited text's caret style.
  void UpdateFormatBar() override {
    if (formatControls_ != nullptr) formatControls_->Update();
  }
  // The motion controller and the symbol panel, made on the first call
  // (or after the first paint).
  QToolBar* MotionBar() const;
  QToolBar* SymbolBar() const { return Symbols(); }
  QToolBar* SymbolPanel() const override;
  void ForgetSymbolPanelPlace() override { symbolBarPlaced_ = false; }
  vel::SymbolBar* Symbols() const;
  QDockWidget* ScriptView() const override { return scriptView_; }
  // Status texts are written only once the bars exist.
  bool StatusBarReady() const { return statusBarReady_; }
  bool ScreenSaverRunning() const { return screenSaverRunning_; }

  // The bars a host may show or hide; barsChanged follows every change,
  // whoever makes it.
  void SetBarShown(FrameBar bar, bool shown) override;
  bool BarShown(FrameBar bar) const override;
  QMetaObject::Connection WatchBars(std::function<void()> watcher) override;

  // A command id from a menu, an accelerator or another window; true when
  // the frame handled it (rows, custom transformations, Help items).
  bool OnCommand(uint32_t id, CommandSource source);
  bool RunMenuCommand(uint32_t id) override { return OnCommand(id, CommandSource::kMenu); }
  // A command the user gave with the frame's menus, shortcuts or bars: it
  // beeps and does nothing while a dialog that a command waits on is open.
  void OnUserCommand(uint32_t id, CommandSource source);
  static bool DialogWaiting();
  // Runs a command record through its row with the row's state fresh;
  // true only when it ran. kHelpRecord opens the help index.
  bool RunCommandRecord(int32_t record);
  void OnHelpMenuItem(uint32_t id);
  void ShowHelpTopic(int32_t topic);
  // A menu of the bar is about to open.
  void OnInitMenu(bool shift);
  // The Preferences items read "advanced" while Shift is held.
  void SetPreferencesItemText(bool shift);
  // The program became active or inactive.
  void OnActivateApp(bool active);
  // Opens the files that are documents, in order; the number opened.
  int32_t OpenDroppedDocuments(const QStringList& files);
  // The frame offers no menu of its bars.
  QMenu* createPopupMenu() override { return nullptr; }
  // What a change of the clipboard runs; by default the Paste item's state
  // is refreshed.
  void SetClipboardWatcher(std::function<void()> watcher) {
    clipboardWatcher_ = std::move(watcher);
  }

 signals:
  void barsChanged();

 protected:
  virtual void Beep();
  // Opens one of the program's own links. The opener reports its failures
  // itself; false only when nothing could try, and the caller then reports
  // the help as not found.
  virtual bool OpenHelpLink(const QString& link);
  // The platform's print and page setup dialogs; false when the user
  // cancels.
  virtual bool RunPrintDialog(QPrinter* printer);
  virtual bool RunPageSetupDialog(QPrinter* printer);

  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMdiSubWindow* CurrentChild() const;
  void CreateBars();
  void CreateLateBars();
  void CreateMenus(bool controlEdition);
  void InstallBuiltInToolbox();
  void ExecuteRow(int32_t row);
  // The symbol bar's buttons are live while the active sketch has an open
  // text editor (or a hook takes them without one).
  void UpdateSymbolBarState();
  bool HandleSymbolBarCommand(uint32_t id);
  // The format bar's symbol panel button: shows the panel beside the
  // format bar the first time, else toggles it.
  void ToggleSymbolPanel();
  // The Text popup's commands, the fonts, the colour popup, the symbol
  // panel and stopping every motion; false for other ids.
  bool HandleTextCommand(uint32_t id);
  // The Text popup of the Display menu on screen; null when none.
  QMenu* TextMenu() const;
  void FollowTextMenu();
  bool CloseDocumentsForExit();
  void OnClipboardChanged();
  bool HandleAppCommandKey(QObject* watched, int key);
  bool BelongsToFrame(QObject* object) const;
  void NoteBarChanges();
  // The menu and bar actions by command id, for the row states.
  void IndexCommandActions();
  // The items that have nothing behind them yet are greyed.
  void GreyItemsWithoutActions();
  // The colour swatch items: enabled while a drawing is selected.
  void EnableColorSwatches(bool enabled);
  // Swatch `index` on the active sketch's selected drawing; false when
  // there is none.
  bool ApplyColorSwatch(int32_t index);
  // An Interior item that acts on arcs opens a submenu of the two kinds of
  // arc interior; each chooses its kind and runs the item's row.
  void FollowArcInteriorKind(QAction* action, uint32_t id, bool arcs, bool plural, bool enabled);
  void PrintActiveView();
  void PreviewActiveView();
  void PageSetup();

  QMdiArea* area_ = nullptr;
  QPointer<QMdiSubWindow> lastChild_;
  Workspace& workspace_;
  std::unique_ptr<FileDialogs> ownDialogs_;
  std::unique_ptr<VelDocManager> documents_;
  // Names of new and downloaded documents are checked against these.
  std::unique_ptr<OpenDocumentNames> documentNames_;
  MenuModel model_;
  MenuBuilder builder_{&model_};
  bool textItemsEnabled_ = false;
  std::unique_ptr<MenuShortcuts> shortcuts_;
  MenuHandle helpMenu_ = kNoMenu;
  QHash<uint32_t, QList<QPointer<QAction>>> commandActions_;
  std::unique_ptr<QPrinter> printer_;
  // The symbol bar follows the open text editors.
  struct SymbolBarFollower : ActiveTextEditorObserver {
    explicit SymbolBarFollower(MainFrame* frame) : frame(frame) {}
    void ActiveTextEditorChanged() override { frame->UpdateSymbolBarState(); }
    MainFrame* frame;
  };
  SymbolBarFollower symbolBarFollower_{this};

  VelToolBar* toolbox_ = nullptr;
  QToolBar* formatBar_ = nullptr;
  vel::FormatBarControls* formatControls_ = nullptr;
  QToolBar* motionBar_ = nullptr;
  vel::SymbolBar* symbolBar_ = nullptr;
  bool lateBarsMade_ = false;
  bool symbolBarPlaced_ = false;
  // The recent fonts (font-table entries) the Text popup shows.
  std::vector<int32_t> shownRecentFonts_;
  // The child whose sketch the current tool was last checked against.
  QPointer<QMdiSubWindow> toolChild_;
  QDockWidget* scriptView_ = nullptr;
  bool statusBarReady_ = false;
  bool barShown_[3] = {true, true, true};

  QBasicTimer screenSaverTimer_;
  bool screenSaverRunning_ = false;
  std::function<void()> clipboardWatcher_;
  bool acceptDrop_ = false;
};

}  // namespace vel
