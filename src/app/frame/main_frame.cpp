#include "app/frame/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTimerEvent>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "app/clipboard/picture_wiring.h"
#include "app/contract/app_contract_target.h"
#include "app/contract/single_instance.h"
#include "app/documents/child_frame.h"
#include "app/documents/document_manager.h"
#include "app/documents/open_document_names.h"
#include "app/frame/button_pictures.h"
#include "app/frame/color_menu_state.h"
#include "app/frame/color_popup.h"
#include "app/frame/color_swatches.h"
#include "app/frame/document_drop.h"
#include "app/frame/font_dialog.h"
#include "app/frame/help_menu.h"
#include "app/frame/motion_bar.h"
#include "dialogs/file/print_preview.h"
#include "app/frame/symbol_bar_commands.h"
#include "app/frame/text_style_commands.h"
#include "app/frame/window_menu.h"
#include "app/links/help_link.h"
#include "app/shell/idle_work.h"
#include "app/shell/late_dock.h"
#include "app/shell/live_sketch.h"
#include "app/shell/menu_qt.h"
#include "app/shell/shell_utilities.h"
#include "app/shell/splash_window.h"
#include "app/shell/tool_commands.h"
#include "app/startup/after_first_paint.h"
#include "app/startup/edition.h"
#include "app/startup/startup.h"
#include "commands/command_host.h"
#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "commands/construct/construct_commands.h"
#include "commands/display/font_menu.h"
#include "commands/display/style_commands.h"
#include "commands/display/text_style_menu.h"
#include "commands/menu_block.h"
#include "commands/menu_item_text.h"
#include "commands/string_lists.h"
#include "commands/transform/custom_transforms.h"
#include "dialogs/base/dialog_mouse_hook.h"
#include "engine/base/refresh_class.h"
#include "engine/base/string_list.h"
#include "engine/runtime/exit_request.h"
#include "engine/services/modules.h"
#include "engine/services/pointer_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/whole_sketch_release.h"
#include "engine/strings/messages.h"
#include "interaction/current_tool.h"
#include "interaction/motion_list.h"
#include "interaction/pointer_state.h"
#include "interaction/toolbox_tree.h"
#include "text/active_text_editor.h"
#include "text/font_table.h"
#include "view/sketch_view.h"
#include "view/view_printing.h"
#include "view/view_updates.h"

namespace vel {
namespace {

MainFrame* g_instance = nullptr;

// Motions, pause, text edit and hot-spot popups go on through menus,
// commands and a switch to another program.
constexpr int32_t kKeepDuringMenus = 30;

constexpr int kInitialWidth = 1024;
constexpr int kInitialHeight = 768;
constexpr int kScreenSaverPollMs = 1000;
constexpr int kSymbolBarWidth = 200;
constexpr int kSymbolBarHeight = 40;
// Title bars and document corners show the icon no larger than this.
constexpr int kFirstProgramIconSide = 64;
// The border of a floating bar, which the floating symbol panel keeps two
// of from the format bar's left and bottom edges.
constexpr int kPanelBorder = 1;
// Where the script view floats, from the frame's right and top edges.
constexpr int kScriptViewRightInset = 27;
constexpr int kScriptViewTopInset = 47;

// Texts of StringList::CommandText: the Interior item's plural, and the two kinds of
// arc interior in its submenu (singular and plural).
constexpr int32_t kPluralInteriorText = 18;
constexpr int32_t kSectorText = 232;
constexpr int32_t kPluralSectorText = 233;
constexpr int32_t kArcSegmentText = 234;
constexpr int32_t kPluralArcSegmentText = 235;
constexpr int32_t kPreferencesText = 162;
constexpr int32_t kAdvancedPreferencesText = 163;
constexpr int32_t kHelpNotFoundMessage = 416;

constexpr char kBarIdProperty[] = "barId";

// A tool bar whose contents are made just before it is first shown (the
// window's own show polishes its hidden children too, so that is too early).
class FilledWhenShown : public QToolBar {
 public:
  FilledWhenShown(QWidget* parent, std::function<void()> fill)
      : QToolBar(parent), fill_(std::move(fill)) {}

  void setVisible(bool visible) override {
    if (visible && fill_) {
      const std::function<void()> fill = std::move(fill_);
      fill_ = nullptr;
      fill();
    }
    QToolBar::setVisible(visible);
  }

 private:
  std::function<void()> fill_;
};

void SetStatusTips(const QList<QAction*>& actions) {
  for (QAction* action : actions) {
    if (QMenu* sub = action->menu()) {
      SetStatusTips(sub->actions());
    } else if (!action->isSeparator()) {
      action->setStatusTip(QString::fromStdU16String(MenuItemPrompt(action->data().toUInt())));
    }
  }
}

void ForEachItemWithId(const QList<QAction*>& actions, uint32_t id,
                       const std::function<void(QAction*)>& fn) {
  for (QAction* action : actions) {
    if (QMenu* sub = action->menu()) {
      ForEachItemWithId(sub->actions(), id, fn);
    } else if (!action->isSeparator() && action->data().toUInt() == id) {
      fn(action);
    }
  }
}

}  // namespace

MainFrame::MainFrame(Workspace& workspace, bool controlEdition, FileDialogs* dialogs)
    : workspace_(workspace) {
  setObjectName(QString::fromLatin1(kMainWindowClass));
  area_ = new QMdiArea(this);
  // The document area scrolls to children placed beyond its edges.
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(area_);
  connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* child) {
    if (child != nullptr) lastChild_ = child;
    // Another document (or none) is active: every command may read otherwise.
    MarkCommandClassesDirty(kAllRefreshClasses);
    // The current tool must suit the sketch now shown.
    if (child != nullptr && child != toolChild_) {
      toolChild_ = child;
      CheckToolAvailable(PointerMachineOf(workspace_));
    }
    UpdateSymbolBarState();
  });
  InstallDocumentWindowKeys(this, area_);
  resize(kInitialWidth, kInitialHeight);
  if (dialogs == nullptr) {
    ownDialogs_ = std::make_unique<QtFileDialogs>();
    dialogs = ownDialogs_.get();
  }
  documents_ = std::make_unique<VelDocManager>(workspace_, area_, dialogs);
  documentNames_ = std::make_unique<OpenDocumentNames>(documents_.get());
  g_instance = this;
  SetInstance(this);
  ProgramModules().Subscribers<ActiveTextEditorObserver>().Add(&symbolBarFollower_);

  // The program's icon for all its windows. A document window takes its
  // corner icon when it is made, before it has a parent, so the icon must
  // be the application's rather than this window's. Until the window has
  // first painted it comes without its large sizes, which the platform
  // would draw and send for the new window first; then it comes whole.
  QApplication::setWindowIcon(ProgramIconUpTo(kFirstProgramIconSide));
  RunAfterFirstPaint(this, [] { QApplication::setWindowIcon(ProgramIcon()); });
  CreateBars();
  CreateMenus(controlEdition);
  InstallBuiltInToolbox();
  // The motion controller and the symbol panel start hidden: made after the
  // first paint, or as soon as something asks for them.
  RunAfterFirstPaint(this, [this] { CreateLateBars(); });

  screenSaverTimer_.start(kScreenSaverPollMs, this);
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
          &MainFrame::OnClipboardChanged);
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { OnActivateApp(state == Qt::ApplicationActive); });
  setAcceptDrops(true);
  qApp->installEventFilter(this);
  statusBarReady_ = true;
}

MainFrame::~MainFrame() {
  qApp->removeEventFilter(this);
  ProgramModules().Subscribers<ActiveTextEditorObserver>().Remove(&symbolBarFollower_);
  InstallToolbox(PointerMachineOf(workspace_), nullptr, nullptr);
  screenSaverTimer_.stop();
  shortcuts_.reset();
  documentNames_.reset();
  // Frames first: their views point into the documents' pages.
  documents_.reset();
  if (g_instance == this) {
    g_instance = nullptr;
    SetInstance(nullptr);
  }
}

MainFrame* MainFrame::Instance() {
  return g_instance;
}

void MainFrame::InstallBuiltInToolbox() {
  std::unique_ptr<ToolboxTree> toolbox = CloneDefaultToolbox();
  const int32_t result = toolbox ? InstallToolbox(PointerMachineOf(workspace_), &toolbox, nullptr)
                                 : kToolboxNoUsableTool;
  // The built-in toolbox is always well formed; out of memory, the
  // program cannot go on.
  if (result == kToolboxMalformed || result == kToolboxNoUsableTool) {
    RequestExit(0, 1);
    return;
  }
  toolbox_->LayoutToolboxButtons();
}

void MainFrame::CreateBars() {
  toolbox_ = new VelToolBar(workspace_, this);
  toolbox_->setProperty(kBarIdProperty, kToolboxBarId);
  // Its pictures come with the program; without them the buttons still
  // work, showing their names.
  if (!toolbox_->Valid()) qWarning("The toolbox pictures are missing.");
  addToolBar(Qt::LeftToolBarArea, toolbox_);
  connect(toolbox_, &VelToolBar::commandTriggered, this,
          [this](uint32_t id) { OnUserCommand(id, CommandSource::kControl); });

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar"));
  status->setProperty(kBarIdProperty, kStatusBarId);
  setStatusBar(status);

  formatBar_ = new FilledWhenShown(this, [this] { FormatControls(); });
  formatBar_->setObjectName(QStringLiteral("FormatBar"));
  formatBar_->setProperty(kBarIdProperty, kFormatBarId);
  formatBar_->setWindowTitle(QString::fromUtf8(kFormatBarTitle));
  formatBar_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  addToolBar(Qt::BottomToolBarArea, formatBar_);
  formatBar_->hide();

  // Its script view joins it when it is first shown.
  scriptView_ = new LateDock(this);
  scriptView_->setObjectName(QStringLiteral("ScriptView"));
  scriptView_->setAllowedAreas(Qt::NoDockWidgetArea);
  addDockWidget(Qt::RightDockWidgetArea, scriptView_);
  // Hidden first: floating a shown dock makes its window on the screen.
  scriptView_->hide();
  scriptView_->setFloating(true);
  const QRect frame = frameGeometry();
  scriptView_->move(frame.right() - kScriptViewRightInset - scriptView_->width(),
                    frame.top() + kScriptViewTopInset);
}

void MainFrame::CreateLateBars() {
  if (lateBarsMade_) return;
  lateBarsMade_ = true;
  // Qt floats a tool bar only by the user's drag, so the motion controller
  // starts docked at the bottom instead of floating near the corner.
  auto* motionBar = new vel::MotionBar(this);
  motionBar->SetBeep([this] { Beep(); });
  motionBar_ = motionBar;
  motionBar_->setObjectName(QStringLiteral("MotionBar"));
  motionBar_->setProperty(kBarIdProperty, kMotionBarId);
  motionBar_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  addToolBar(Qt::BottomToolBarArea, motionBar_);
  motionBar_->hide();

  symbolBar_ = new vel::SymbolBar(this);
  symbolBar_->setProperty(kBarIdProperty, kSymbolBarId);
  if (!symbolBar_->Valid()) qWarning("The symbol bar pictures are missing.");
  // The buttons act on an open text editor: greyed until one opens.
  UpdateSymbolBarState();
  connect(symbolBar_, &vel::SymbolBar::commandTriggered, this,
          [this](uint32_t id) { OnUserCommand(id, CommandSource::kControl); });
  addToolBar(Qt::TopToolBarArea, symbolBar_);
  symbolBar_->resize(kSymbolBarWidth, kSymbolBarHeight);
  symbolBar_->hide();
  connect(symbolBar_, &QToolBar::visibilityChanged, this, [this](bool visible) {
    if (formatControls_ != nullptr) formatControls_->SymbolPanel()->setChecked(visible);
  });
  // Their buttons follow the same command state as the menus' items.
  IndexCommandActions();
  MarkCommandClassesDirty(kAllRefreshClasses);
  if (auto* bar = qobject_cast<vel::MotionBar*>(motionBar_)) bar->Refresh();
}

vel::FormatBarControls* MainFrame::FormatControls() {
  if (formatControls_ != nullptr || formatBar_ == nullptr) return formatControls_;
  formatControls_ = new vel::FormatBarControls(formatBar_);
  connect(formatControls_->SymbolPanel(), &QAction::triggered, this,
          [this] { OnUserCommand(kSymbolPanelCommand, CommandSource::kControl); });
  connect(formatControls_->ColorMenuButton(), &QToolButton::clicked, this,
          [this] { OnUserCommand(kColorButtonCommand, CommandSource::kControl); });
  formatControls_->SymbolPanel()->setChecked(symbolBar_ != nullptr && symbolBar_->isVisible());
  // Shows the current text style, and greys what needs an open text.
  UpdateSymbolBarState();
  return formatControls_;
}

void MainFrame::CreateMenus(bool controlEdition) {
  // The menu stays inside the window, where a host can hide it with the
  // rest of the frame.
  menuBar()->setNativeMenuBar(false);
  LoadEditionFrameworkMenu(&builder_, controlEdition);
  builder_.fillTextMenu = [](MenuModel& model, MenuHandle menu) { FillTextMenu(model, menu); };
  builder_.BuildMenuBar(BuiltInMenuBlock());
  helpMenu_ = FindHelpSubmenu(model_, builder_.MenuBar());
  if (helpMenu_ != kNoMenu) FillHelpMenu(&model_, helpMenu_);
  AddWindowMenuItems(&model_, FindWindowSubmenu(model_, builder_.MenuBar()));
  RebuildMenuBar();
  shortcuts_ = std::make_unique<MenuShortcuts>(
      this, &builder_, [this](uint32_t id) { OnUserCommand(id, CommandSource::kAccelerator); });
  shortcuts_->Rebuild();
  InstallDocumentKeys(this,
                      [this](uint32_t id) { OnUserCommand(id, CommandSource::kAccelerator); });
}

void MainFrame::RebuildMenuBar() {
  QMenuBar* bar = menuBar();
  PopulateMenuBar(bar, model_, builder_.MenuBar(),
                  [this](uint32_t id) { OnUserCommand(id, CommandSource::kMenu); });
  SetStatusTips(bar->actions());
  const std::u16string windowTitle = kWindowMenuTitle;
  for (QAction* action : bar->actions()) {
    if (QMenu* menu = action->menu()) {
      connect(menu, &QMenu::aboutToShow, this, [this] {
        OnInitMenu(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
      });
      DrawColorSwatches(menu);
      // A colour edited in a colour dialog shows the next time.
      connect(menu, &QMenu::aboutToShow, this, [menu] { DrawColorSwatches(menu); });
      if (action->text() == QString::fromStdU16String(windowTitle)) {
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
          RefreshWindowMenu(menu, area_,
                            [this](uint32_t id) { OnUserCommand(id, CommandSource::kMenu); });
        });
      }
    }
  }
  IndexCommandActions();
  GreyItemsWithoutActions();
  FollowTextMenu();
}

QMenu* MainFrame::TextMenu() const {
  const QString title = ToQString(kTextMenuTitle);
  std::function<QMenu*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) {
    for (QAction* action : actions) {
      QMenu* sub = action->menu();
      if (sub == nullptr) continue;
      if (sub->title() == title) return sub;
      if (QMenu* found = find(sub->actions())) return found;
    }
    return static_cast<QMenu*>(nullptr);
  };
  return find(menuBar()->actions());
}

void MainFrame::FollowTextMenu() {
  QMenu* text = TextMenu();
  if (text == nullptr) return;
  connect(text, &QMenu::aboutToShow, this, [this, text] {
    // The fonts used since the menu was filled (from it or from the format
    // bar's font box) go on top.
    std::vector<int32_t> recent;
    for (int32_t n = 0; n < RecentFontCount(); ++n) {
      if (const RecentFontRecord* record = GetRecentFontEntry(n))
        recent.push_back(record->entryIndex);
    }
    if (recent != shownRecentFonts_ && builder_.TextMenu() != kNoMenu) {
      shownRecentFonts_ = recent;
      InsertRecentFontsMenu(&model_);
      PopulateMenu(text, model_, builder_.TextMenu(),
                   [this](uint32_t id) { OnUserCommand(id, CommandSource::kMenu); });
      SetStatusTips(text->actions());
      IndexCommandActions();
    }
    UpdateTextMenuItems(text, CommandHostSvc().ActiveDocumentSketch());
  });
}

void MainFrame::IndexCommandActions() {
  commandActions_.clear();
  std::function<void(const QList<QAction*>&)> add = [&](const QList<QAction*>& actions) {
    for (QAction* action : actions) {
      if (QMenu* sub = action->menu()) {
        add(sub->actions());
      } else if (!action->isSeparator()) {
        commandActions_[action->data().toUInt()].append(action);
      }
    }
  };
  add(menuBar()->actions());
  // Buttons of the bars that run the same commands follow the same state.
  for (QToolBar* bar : findChildren<QToolBar*>()) add(bar->actions());
}

void MainFrame::GreyItemsWithoutActions() {
  EnableColorSwatches(false);
}

void MainFrame::EnableColorSwatches(bool enabled) {
  for (int32_t i = 0; i < kColorSwatchCount; ++i) {
    for (const QPointer<QAction>& action :
         commandActions_.value(kFirstColorSwatchId + static_cast<uint32_t>(i))) {
      if (action) action->setEnabled(enabled);
    }
  }
}

bool MainFrame::ApplyColorSwatch(int32_t index) {
  const QColor color = SwatchColor(index);
  const auto colorRef = static_cast<uint32_t>(color.red()) |
                        (static_cast<uint32_t>(color.green()) << 8) |
                        (static_cast<uint32_t>(color.blue()) << 16);
  Sketch* active = CommandHostSvc().ActiveDocumentSketch();
  if (active == nullptr) return false;
  // A drawing takes the colour into its pixels, as a step of its own.
  if (SelectedDrawing(active) != nullptr) return RecolorSelectedDrawing(active, colorRef);
  // Shift keeps the colours of new objects as they are.
  const bool keepDefaults = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
  return ApplyColorToSelection(active, colorRef, keepDefaults);
}

void MainFrame::ApplyCommandRowChange(const CommandRowChange& change) {
  const CommandRow* row = GetCommandRowState(change.row);
  if (row == nullptr || row->ownerKind != kRowOwnerMenuItem) return;
  const int32_t menuId = MenuIdOfCommandRow(change.row);
  if (menuId < 0) return;
  const auto id = static_cast<uint32_t>(menuId);
  const bool enabled = change.enabled != 0 && GetCommandAction(change.action) != nullptr;
  const bool checked = TextKindChecked(change.kind);
  if (change.kind == kTextKindTextSubmenu) SetTextItemsEnabled(enabled);
  std::u16string text;
  if (change.textChanged) {
    text = ComposeMenuItemText(change.sketch, change.text, change.kind);
    if (!text.empty()) text = builder_.AppendShortcutText(id, text);
  }
  MenuHandle menu = kNoMenu;
  int32_t position = 0;
  // The context menu copies the texts of the commands it alone offers from
  // their own popup.
  if (model_.FindCommand(builder_.MenuBar(), id, &menu, &position) ||
      (builder_.ContextOnlyPopup() != kNoMenu &&
       model_.FindCommand(builder_.ContextOnlyPopup(), id, &menu, &position))) {
    if (MenuItem* item = model_.MutableItem(menu, position)) {
      if (!text.empty()) {
        item->text = text;
        // The state follows Shift itself from now on.
        item->alternateText.clear();
      }
      item->enabled = enabled;
      item->checked = checked;
    }
  }
  const QString shown = QString::fromStdU16String(text);
  for (const QPointer<QAction>& action : commandActions_.value(id)) {
    if (!action) continue;
    if (!text.empty()) SetCommandItemText(action, shown);
    action->setEnabled(enabled);
    if (checked) action->setCheckable(true);
    if (action->isCheckable()) action->setChecked(checked);
    if (qobject_cast<QMenu*>(action->parent()) != nullptr) {
      FollowArcInteriorKind(action, id, change.kind == kTextKindArcInterior,
                            change.text == kPluralInteriorText, enabled);
    }
  }
}

void MainFrame::SetTextItemsEnabled(bool enabled) {
  textItemsEnabled_ = enabled;
  const MenuHandle text = builder_.TextMenu();
  if (text == kNoMenu || !model_.IsMenu(text)) return;
  for (int32_t i = 0; i < model_.ItemCount(text); ++i) {
    const MenuItem* item = model_.Item(text, i);
    if (item->kind != MenuItemKind::kCommand) continue;
    if (MenuItem* changed = model_.MutableItem(text, i)) changed->enabled = enabled;
    for (const QPointer<QAction>& action : commandActions_.value(item->id)) {
      if (action) action->setEnabled(enabled);
    }
  }
}

void MainFrame::FollowArcInteriorKind(QAction* action, uint32_t id, bool arcs, bool plural,
                                      bool enabled) {
  QMenu* sub = action->menu();
  if (!arcs) {
    if (sub != nullptr) {
      action->setMenu(static_cast<QMenu*>(nullptr));
      sub->deleteLater();
    }
    return;
  }
  if (sub == nullptr) {
    sub = new QMenu(this);
    for (int32_t kind : {kArcInteriorSector, kArcInteriorSegment}) {
      QAction* item = sub->addAction(QString());
      connect(item, &QAction::triggered, this, [this, id, kind] {
        if (DialogWaiting()) {
          Beep();
          return;
        }
        SetArcInteriorKind(kind);
        OnCommand(id, CommandSource::kMenu);
      });
    }
    action->setMenu(sub);
  }
  const QList<QAction*> items = sub->actions();
  const int32_t texts[2] = {plural ? kPluralSectorText : kSectorText,
                            plural ? kPluralArcSegmentText : kArcSegmentText};
  for (qsizetype i = 0; i < items.size() && i < 2; ++i) {
    const char16_t* text = ListStringText(StringList::CommandText, texts[i]);
    items[i]->setText(text != nullptr ? QString::fromUtf16(text) : QString());
    items[i]->setEnabled(enabled);
  }
  sub->setEnabled(enabled);
}

SketchView* MainFrame::ActiveView() const {
  auto* child = qobject_cast<ChildFrame*>(CurrentChild());
  return child != nullptr ? child->View() : nullptr;
}

QPrinter* MainFrame::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return printer_.get();
}

bool MainFrame::RunPrintDialog(QPrinter* printer) {
  QPrintDialog dialog(printer, this);
  return dialog.exec() == QDialog::Accepted;
}

bool MainFrame::RunPageSetupDialog(QPrinter* printer) {
  QPageSetupDialog dialog(printer, this);
  return dialog.exec() == QDialog::Accepted;
}

void MainFrame::PrintActiveView() {
  SketchView* view = ActiveView();
  if (view == nullptr) return;
  FilePrint(view, Printer(), [this](QPrinter* printer) { return RunPrintDialog(printer); });
}

void MainFrame::PreviewActiveView() {
  SketchView* view = ActiveView();
  if (view == nullptr) return;
  FilePrintPreview(
      view, Printer(), [this, view](QPrinter* printer, const std::function<void(QPrinter*)>&) {
        PrintPreview preview(
            view, printer, [this](QPrinter* target) { return RunPrintDialog(target); }, this);
        preview.exec();
      });
}

void MainFrame::PageSetup() {
  RunPageSetupDialog(Printer());
}

QMdiSubWindow* MainFrame::CurrentChild() const {
  // The area forgets its current child while the frame is minimised or
  // inactive; the last one activated stands in until it comes back.
  if (QMdiSubWindow* current = area_->currentSubWindow()) return current;
  if (lastChild_ != nullptr && area_->subWindowList().contains(lastChild_.data())) {
    return lastChild_.data();
  }
  return nullptr;
}

VelAppDoc* MainFrame::ActiveDocument() const {
  QMdiSubWindow* current = CurrentChild();
  if (current == nullptr) return nullptr;
  for (VelAppDoc* document : documents_->Documents()) {
    if (documents_->FrameOf(document) == current) return document;
  }
  return nullptr;
}

void MainFrame::InstallCommandActions(Modules& modules) {
  InstallCommandAction(modules, CommandAction::OpenDocument, [](Sketch* /*sketch*/, int32_t) {
    if (g_instance) g_instance->documents_->OnFileOpen();
  });
  InstallCommandAction(modules, CommandAction::NewSketch, [](Sketch* /*sketch*/, int32_t) {
    if (g_instance) g_instance->documents_->OnFileNew();
  });
  InstallCommandAction(modules, CommandAction::SaveDocument,
                       [](Sketch* /*sketch*/, int32_t argument) {
                         VelAppDoc* document = g_instance ? g_instance->ActiveDocument() : nullptr;
                         if (document == nullptr) return;
                         if (argument == 0) {
                           if (SaveCommandDisabled()) return;  // a host switched saving off
                           NotifyFileCommand(kContractFileSaveCommand);
                           document->SaveUnderOwnName();
                         } else {
                           NotifyFileCommand(kContractFileSaveAsCommand);
                           // The file chooser opens on the web page filter; the name chosen
                           // decides what is written.
                           if (argument == 2) document->SetSaveFormat(kSaveFormatWebPage);
                           document->SaveDocumentAs(QString(), true);
                         }
                       });
  InstallCommandAction(modules, CommandAction::CloseDocument, [](Sketch* /*sketch*/, int32_t) {
    VelAppDoc* document = g_instance ? g_instance->ActiveDocument() : nullptr;
    if (document != nullptr) g_instance->documents_->CloseDocument(document);
  });
  // The idle pass closes the frame, which asks about modified documents;
  // the preferences are saved on the way out.
  InstallCommandAction(modules, CommandAction::Quit,
                       [](Sketch* /*sketch*/, int32_t) { RequestExit(1, 1); });
  InstallCommandAction(modules, CommandAction::ToggleToolbox, [](Sketch* /*sketch*/, int32_t show) {
    if (g_instance) g_instance->SetBarShown(FrameBar::kToolbox, show != 0);
  });
  InstallCommandAction(modules, CommandAction::Print, [](Sketch* /*sketch*/, int32_t) {
    if (g_instance) g_instance->PrintActiveView();
  });
  InstallCommandAction(modules, CommandAction::PrintPreview, [](Sketch* /*sketch*/, int32_t) {
    if (g_instance) g_instance->PreviewActiveView();
  });
  InstallCommandAction(modules, CommandAction::PageSetup, [](Sketch* /*sketch*/, int32_t) {
    if (g_instance) g_instance->PageSetup();
  });
}

// --- bars ---

void MainFrame::SetBarShown(FrameBar bar, bool shown) {
  switch (bar) {
    case FrameBar::kMenu:
      menuBar()->setVisible(shown);
      break;
    case FrameBar::kToolbox:
      toolbox_->setVisible(shown);
      break;
    case FrameBar::kStatusBar:
      statusBar()->setVisible(shown);
      break;
  }
  NoteBarChanges();
}

QMetaObject::Connection MainFrame::WatchBars(std::function<void()> watcher) {
  return connect(this, &MainFrame::barsChanged, this, std::move(watcher));
}

bool MainFrame::BarShown(FrameBar bar) const {
  // Asked of the bar itself, not of the screen: a bar of a hidden frame
  // still counts as shown.
  switch (bar) {
    case FrameBar::kMenu:
      return !menuBar()->isHidden();
    case FrameBar::kToolbox:
      return !toolbox_->isHidden();
    case FrameBar::kStatusBar:
      return !statusBar()->isHidden();
  }
  return false;
}

void MainFrame::NoteBarChanges() {
  bool changed = false;
  bool toolboxChanged = false;
  // By index: g++ 12 at -O3 takes a walk over the enumerators for one past
  // the array's end.
  for (size_t i = 0; i < std::size(barShown_); ++i) {
    const FrameBar bar = static_cast<FrameBar>(i);
    bool& known = barShown_[i];
    const bool shown = BarShown(bar);
    if (shown == known) continue;
    known = shown;
    changed = true;
    if (bar == FrameBar::kToolbox) toolboxChanged = true;
  }
  // The Show/Hide Toolbox item names what it will do next.
  if (toolboxChanged) MarkCommandClassDirty(RefreshClassOf(*GetCommandRecord(kToolboxRecord)));
  if (changed) emit barsChanged();
}

// --- commands ---

bool MainFrame::DialogWaiting() {
  return QApplication::activeModalWidget() != nullptr || DialogMouseHook::LoopRunning();
}

void MainFrame::OnUserCommand(uint32_t id, CommandSource source) {
  // As a modal window keeps its owner out of reach: a second command would
  // open another dialog over the first or change the objects it works on.
  if (DialogWaiting()) {
    Beep();
    return;
  }
  OnCommand(id, source);
}

bool MainFrame::OnCommand(uint32_t id, CommandSource source) {
  const bool fromMenu = source == CommandSource::kMenu || source == CommandSource::kAccelerator;
  if (fromMenu && id >= static_cast<uint32_t>(kFirstCommandRowId) &&
      id <= static_cast<uint32_t>(kLastCommandRowId)) {
    ExecuteRow(static_cast<int32_t>(id) - kFirstCommandRowId);
    return true;
  }
  // Ids past the section's items are still the frame's.
  if (id >= kFirstCustomTransformId && id <= kLastCustomTransformId) {
    RunCustomTransformItem(CommandHostSvc().ActiveDocumentSketch(), id);
    return true;
  }
  if (id >= kFirstHelpItemId && id <= kLastHelpItemId) {
    OnHelpMenuItem(id);
    return true;
  }
  if (RunWindowCommand(area_, id)) return true;
  if (IsToolCommand(id)) {
    OnToolCommand(PointerMachineOf(workspace_), id);
    return true;
  }
  if (HandleSymbolBarCommand(id)) return true;
  if (HandleTextCommand(id)) return true;
  if (id >= kFirstColorSwatchId && id < kFirstColorSwatchId + kColorSwatchCount) {
    if (!ApplyColorSwatch(static_cast<int32_t>(id - kFirstColorSwatchId))) Beep();
    return true;
  }
  switch (id) {
    case kAboutCommandId:
      ShowSplash(this, SplashMode::kAbout);
      return true;
    case kHelpIndexItemId:
    case kHelpItemId:
    case kDefaultHelpItemId:
      ShowHelpTopic(kHelpIndexTopic);
      return true;
    case kRedoItemId:
      if (!RunCommandRecord(kRedoRecord)) Beep();
      return true;
    default:
      return false;
  }
}

// --- text styles, fonts, colours ---

bool MainFrame::HandleTextCommand(uint32_t id) {
  Sketch* sketch = ActiveDocument() != nullptr ? CommandHostSvc().ActiveDocumentSketch() : nullptr;
  if (IsTextStyleCommand(id)) {
    RunTextStyleCommand(sketch, id, ActiveView());
    UpdateFormatBar();
    return true;
  }
  if (FontEntryOfCommand(id) > 0) {
    RunFontFaceCommand(sketch, id, ActiveView());
    UpdateFormatBar();
    return true;
  }
  switch (id) {
    case kTextStyleDialogCommand:
      if (!RunTextStyleDialogCommand(sketch) && sketch == nullptr) Beep();
      UpdateFormatBar();
      return true;
    case kStopAllMotionsCommand:
      StopMotionsEverywhere();
      return true;
    case kColorButtonCommand:
      if (RunColorButtonCommand(sketch, FormatControls()->ColorMenuButton())) {
        RequestViewUpdate(CommandHostSvc().ActiveDocumentSketch(), false);
      }
      UpdateFormatBar();
      return true;
    case kSymbolPanelCommand:
      ToggleSymbolPanel();
      return true;
    default:
      return false;
  }
}

// --- the symbol bar ---

void MainFrame::UpdateSymbolBarState() {
  // The format bar shows the style of the text that opened or closed.
  if (formatControls_ != nullptr) formatControls_->Update();
  Sketch* sketch = ActiveDocument() != nullptr ? CommandHostSvc().ActiveDocumentSketch() : nullptr;
  const bool enabled = (sketch != nullptr && ActiveTextEditor(sketch) != nullptr) ||
                       HasSymbolCommandWithoutEditorHook();
  // A panel not made yet takes the state when it is made.
  for (uint32_t id : vel::SymbolBar::CommandIds()) {
    if (symbolBar_ == nullptr) break;
    if (QAction* action = id != 0 ? symbolBar_->ActionOf(id) : nullptr) action->setEnabled(enabled);
  }
  // The panel's button needs a text to type into; its check mark stays as
  // the panel last was.
  if (formatControls_ != nullptr) formatControls_->SymbolPanel()->setEnabled(enabled);
}

QToolBar* MainFrame::SymbolPanel() const {
  return SymbolBar();
}

QToolBar* MainFrame::MotionBar() const {
  const_cast<MainFrame*>(this)->CreateLateBars();
  return motionBar_;
}

vel::SymbolBar* MainFrame::Symbols() const {
  const_cast<MainFrame*>(this)->CreateLateBars();
  return symbolBar_;
}

void MainFrame::ToggleSymbolPanel() {
  CreateLateBars();
  if (symbolBar_ == nullptr) return;
  if (symbolBar_->isVisible()) {
    symbolBar_->hide();
    return;
  }
  // Placed once: under a floating format bar, floating too; else in the
  // format bar's dock right of it, or on a line of its own below it when it
  // would pass the window's right edge. Where the user moves it later stays.
  if (!symbolBarPlaced_ && formatBar_ != nullptr && formatBar_->isFloating()) {
    const QRect bar = formatBar_->frameGeometry();
    symbolBar_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    symbolBar_->adjustSize();
    symbolBar_->move(bar.left() - 2 * kPanelBorder, bar.bottom() + 1 + 2 * kPanelBorder);
  } else if (!symbolBarPlaced_ && formatBar_ != nullptr) {
    if (formatBar_->geometry().right() + symbolBar_->sizeHint().width() > width()) {
      // Lines of the bottom dock stack upwards: the panel's line goes
      // first to stand under the format bar's.
      insertToolBar(formatBar_, symbolBar_);
      insertToolBarBreak(formatBar_);
    } else {
      addToolBar(toolBarArea(formatBar_), symbolBar_);
    }
  }
  symbolBarPlaced_ = true;
  symbolBar_->show();
}

bool MainFrame::HandleSymbolBarCommand(uint32_t id) {
  if (!SymbolBarActionOf(id, nullptr)) return false;
  const bool shift = (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
  Sketch* sketch = ActiveDocument() != nullptr ? CommandHostSvc().ActiveDocumentSketch() : nullptr;
  TextEditor* editor = sketch != nullptr ? ActiveTextEditor(sketch) : nullptr;
  if (editor == nullptr) {
    if (!RunSymbolCommandWithoutEditor(id, shift)) Beep();
    return true;
  }
  int32_t chosen = 0;
  if (id == kOtherSymbolCommand) {
    chosen = ChooseOtherSymbol(Symbols()->ButtonOf(kOtherSymbolCommand));
    if (chosen == 0) return true;
    // The menu ran an event loop: the edit may have ended meanwhile.
    editor = ActiveTextEditor(sketch);
    if (editor == nullptr) return true;
  }
  RunSymbolBarCommand(*editor, id, shift, chosen);
  RequestViewUpdate(sketch, false);
  return true;
}

void MainFrame::ExecuteRow(int32_t row) {
  FlushCommandRefresh();
  Sketch* sketch = CommandHostSvc().ActiveDocumentSketch();
  StopActivities(kKeepDuringMenus);
  // The state is computed now: a bar or document may have changed since
  // the last refresh, and the action's argument follows the state.
  UpdateCommandRow(sketch, row);
  const CommandRow* state = GetCommandRowState(row);
  // The command may close the document it ran on.
  const LiveSketch ran(sketch);
  if (state != nullptr && state->enabled != 0) RunCommandRow(sketch, row);
  // What lies under the pointer may have changed: the hover is found anew.
  if (ran.Get() != nullptr) ReplayHover(ActiveView());
  RequestViewUpdate(ran.Get(), false);
}

bool MainFrame::RunCommandRecord(int32_t record) {
  if (record == kHelpRecord) {
    ShowHelpTopic(kHelpIndexTopic);
    return true;
  }
  const int32_t row = GetCommandRow(record);
  if (row < 0) return false;
  // The row's state reads the selection census: a selection changed since
  // the last refresh (an application key right after a click) must count.
  FlushCommandRefresh();
  Sketch* sketch = CommandHostSvc().ActiveDocumentSketch();
  StopActivities(kKeepDuringMenus);
  UpdateCommandRow(sketch, row);
  bool ran = false;
  const CommandRow* state = GetCommandRowState(row);
  if (state != nullptr && state->enabled != 0 && CanRunCommand(sketch, record)) {
    // The command may close the document it ran on.
    const LiveSketch live(sketch);
    ran = RunCommandRow(sketch, row);
    RequestViewUpdate(live.Get(), false);
  }
  return ran;
}

void MainFrame::OnHelpMenuItem(uint32_t id) {
  const std::u16string target = HelpItemTarget(id);
  if (!OpenHelpLink(QString::fromStdU16String(target))) ShowEngineMessage(kHelpNotFoundMessage, 0);
}

void MainFrame::ShowHelpTopic(int32_t topic) {
  const std::u16string link = HelpTopicLink(topic);
  if (!OpenHelpLink(QString::fromStdU16String(link))) ShowEngineMessage(kHelpNotFoundMessage, 0);
}

bool MainFrame::OpenHelpLink(const QString& link) {
  LinkEnvironment environment = CurrentLinkEnvironment();
  environment.documents = documents_.get();
  environment.document = ActiveDocument();
  vel::OpenHelpLink(environment, link);
  return true;
}

void MainFrame::Beep() {
  QApplication::beep();
}

void MainFrame::OnInitMenu(bool shift) {
  StopActivities(kKeepDuringMenus);
  Sketch* active = CommandHostSvc().ActiveDocumentSketch();
  if (active != nullptr) {
    SetCommandAlternateMode(shift ? 1 : 0);
    ApplyShiftForms(menuBar(), shift);
    FlushCommandRefresh();
    // The selection summary says whether the selection can be coloured.
    EnableColorSwatches(LastColorMenuReport().possible);
  } else {
    EnableColorSwatches(false);
    // Without a document the rows still settle (Save, Close, Print and the
    // selection commands grey out) before the menu shows.
    FlushCommandRefresh();
    SetPreferencesItemText(shift);
  }
}

void MainFrame::SetPreferencesItemText(bool shift) {
  const char16_t* text =
      ListStringText(StringList::CommandText, shift ? kAdvancedPreferencesText : kPreferencesText);
  if (text == nullptr) return;
  const QString label = QString::fromUtf16(text);
  // The framework's Preferences item, and the built menus' item of the
  // Preferences record; a shortcut label after the tab stays.
  auto setText = [&label](QAction* action) {
    const qsizetype tab = action->text().indexOf(u'\t');
    action->setText(tab < 0 ? label : label + action->text().mid(tab));
  };
  ForEachItemWithId(menuBar()->actions(), kPreferencesItemId, setText);
  const int32_t row = GetCommandRow(kPreferencesRecord);
  if (row >= 0) {
    ForEachItemWithId(menuBar()->actions(), static_cast<uint32_t>(MenuIdOfCommandRow(row)),
                      setText);
  }
}

// --- window events ---

void MainFrame::closeEvent(QCloseEvent* event) {
  // The title-bar button (and the window manager's close) quits through
  // the Quit command; a close asked for by the program closes the frame.
  if (event->spontaneous() && GetCommandRow(kQuitRecord) >= 0) {
    event->ignore();
    RunCommandRecord(kQuitRecord);
    return;
  }
  if (!CloseDocumentsForExit()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

bool MainFrame::CloseDocumentsForExit() {
  const std::vector<VelAppDoc*> documents = documents_->Documents();
  if (ExitWithoutQuestions()) {
    for (VelAppDoc* document : documents) document->SetModifiedFlag(false);
  }
  // Every question first: an answer that keeps the program running leaves
  // every document open.
  for (VelAppDoc* document : documents) {
    if (!document->SaveModified()) return false;
  }
  // Each one saved or its changes given up: nothing calls the end off now,
  // and the documents' sketches are left to the process's end.
  const ProgramEndingScope ending;
  return documents_->CloseAllDocuments(false);
}

void MainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || CurrentChild() == nullptr) return;
  const Qt::WindowStates state = windowState();
  if (state.testFlag(Qt::WindowMinimized)) return;
  AppMaximizeFlags().application = state.testFlag(Qt::WindowMaximized);
}

void MainFrame::timerEvent(QTimerEvent* event) {
  if (event->timerId() != screenSaverTimer_.timerId()) {
    QMainWindow::timerEvent(event);
    return;
  }
  // Linux has no portable question for a running screen saver; the flag
  // stays false and the sketch keeps animating.
  screenSaverRunning_ = false;
}

void MainFrame::OnClipboardChanged() {
  if (clipboardWatcher_) {
    clipboardWatcher_();
    return;
  }
  MarkCommandClassDirty(RefreshClassOf(*GetCommandRecord(kPasteRecord)));
}

void MainFrame::OnActivateApp(bool active) {
  if (active) return;
  StopActivities(kKeepDuringMenus);
  const PointerStateId pointer = PointerSvc().PointerState();
  if (pointer == PointerStateId::TrackerHover) {
    PointerSvc().EndTrackingSession();
  } else if (pointer != PointerStateId::Idle) {
    // A drag whose button (or whiteboard pen) is still down ends where the
    // pointer is, as if released; anything else is abandoned.
    ChildFrame* child = qobject_cast<ChildFrame*>(CurrentChild());
    SketchView* view = child != nullptr ? child->View() : nullptr;
    if (view != nullptr && IsPrimaryButtonDown()) {
      const QPointF at = view->viewport()->mapFromGlobal(QCursor::pos());
      QMouseEvent release(QEvent::MouseButtonRelease, at, QCursor::pos(), Qt::LeftButton,
                          Qt::NoButton, QGuiApplication::keyboardModifiers());
      QApplication::sendEvent(view->viewport(), &release);
    } else {
      PointerSvc().CancelPointerInteraction(CommandHostSvc().ActiveDocumentSketch());
    }
  }
}

// --- dropped files ---

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
  acceptDrop_ = false;
  if (QApplication::activeModalWidget() == nullptr && isEnabled()) {
    // Only documents: images go to the sketch view they are dropped on,
    // which refuses them outside the sketch's visible part.
    acceptDrop_ =
        !DroppedDocumentFiles(event->mimeData(), QString::fromStdU16String(kDocumentPatterns))
             .isEmpty();
  }
  dragMoveEvent(event);
}

void MainFrame::dragMoveEvent(QDragMoveEvent* event) {
  if (acceptDrop_) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void MainFrame::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  activateWindow();
  raise();
  OpenDroppedDocuments(
      DroppedDocumentFiles(event->mimeData(), QString::fromStdU16String(kDocumentPatterns)));
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

int32_t MainFrame::OpenDroppedDocuments(const QStringList& files) {
  int32_t opened = 0;
  const QString patterns = QString::fromStdU16String(kDocumentPatterns);
  for (const QString& file : files) {
    if (MatchesAnyPattern(file, patterns) && documents_->OpenDocumentFile(file) != nullptr)
      ++opened;
  }
  return opened;
}

// --- keys ---

bool MainFrame::BelongsToFrame(QObject* object) const {
  for (QObject* o = object; o != nullptr; o = o->parent()) {
    if (o == this) return true;
  }
  return false;
}

bool MainFrame::HandleAppCommandKey(QObject* watched, int key) {
  const int32_t record = AppCommandRecord(key);
  if (record == kNoAppCommand) return false;
  const bool nested =
      QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr;
  if (!nested && !BelongsToFrame(watched)) return false;
  if (nested || !RunCommandRecord(record)) Beep();
  return true;
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
      if (watched == toolbox_ || watched == menuBar() || watched == statusBar()) NoteBarChanges();
      return false;
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->isAutoRepeat()) return false;
      return HandleAppCommandKey(watched, key->key());
    }
    default:
      return false;
  }
}

}  // namespace vel
