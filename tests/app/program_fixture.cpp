#include "program_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "app/custom_tools/custom_tools_menu_qt.h"
#include "app/documents/child_frame.h"
#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/frame/main_frame.h"
#include "app/frame/toolbars.h"
#include "app/program/program_start.h"
#include "dialogs/messages/error_dialog.h"
#include "app/shell/idle_work.h"
#include "app/shell/tool_commands.h"
#include "app/startup/edition.h"
#include "app/wiring/button_wiring.h"
#include "command_records.h"
#include "commands/census_host.h"
#include "commands/command_host.h"
#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "constructions/point.h"
#include "dialogs/base/control_id.h"
#include "dialogs/base/dialog_mouse_hook.h"
#include "dialogs/base/vel_dialog.h"
#include "dialogs/graph/parameter_dialog.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "document/preference_file.h"
#include "document/tool_list_hooks.h"
#include "engine/services/action_button_services.h"
#include "engine/services/command_services.h"
#include "engine/services/dialog_services.h"
#include "engine/services/document_services.h"
#include "engine/services/draw_services.h"
#include "engine/services/editor_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/motion_services.h"
#include "engine/services/pointer_services.h"
#include "engine/services/shell_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_record_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/services/tool_script_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/construction_tools.h"
#include "interaction/current_tool.h"
#include "interaction/drag_motion.h"
#include "interaction/marker_tool.h"
#include "interaction/motion_module.h"
#include "interaction/pointer_state.h"
#include "interaction/pointer_tools.h"
#include "support/test_workspace.h"
#include "values/calculation.h"
#include "values/worker_pool.h"
#include "view/sketch_view.h"

namespace vel {
namespace program_testing {
namespace {

using app_testing::kSaveAsRecord;

constexpr int kModalPollMs = 5;
constexpr int32_t kNewSketchRecord = 24;
constexpr int32_t kOpenRecord = 16;

// A menu text as the user reads it: no mnemonic, ellipsis or shortcut.
QString PlainText(QString text) {
  const qsizetype tab = text.indexOf(u'\t');
  if (tab >= 0) text.truncate(tab);
  static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)"));
  text.remove(mnemonic);
  text.remove(u'&');
  while (text.endsWith(u'…') || text.endsWith(u'.')) text.chop(1);
  return text.trimmed();
}

std::array<GObjClass, kClassCount> g_savedClasses{};

// The program's main frame whose beeps are counted: a test machine has no
// sound device to hear them on.
class BeepCountingFrame : public MainFrame {
 public:
  using MainFrame::MainFrame;
  int beeps = 0;

 protected:
  void Beep() override { ++beeps; }
};

}  // namespace

ProgramFixture::ProgramFixture() = default;
ProgramFixture::~ProgramFixture() = default;

void ProgramFixture::SetEnv(const char* name, const QByteArray& value) {
  std::optional<QByteArray> old;
  if (qEnvironmentVariableIsSet(name)) old = qgetenv(name);
  savedEnv_.emplace_back(name, old);
  qputenv(name, value);
}

void ProgramFixture::SetUp() {
  ASSERT_TRUE(home.isValid());
  ASSERT_TRUE(work.isValid());
  SetEnv("HOME", home.path().toUtf8());
  SetEnv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
  SetEnv("XDG_DATA_HOME", home.filePath("data").toUtf8());
  SetEnv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
  SetEnv("XDG_RUNTIME_DIR", home.filePath("run").toUtf8());
  g_savedClasses = ClassTable();
  // Work an earlier test's program posted and never ran (a tool-folder
  // summary, say) belongs to that program: run its deletions, drop the rest,
  // so that it cannot open a message box in this one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::removePostedEvents(nullptr);

  // main's stages, in main's order.
  SetPreferenceFilePath(EditionPreferenceFilePath(IsControlEdition()));
  StartProgramModules(ProgramModules(), TestWorkspace());
  ASSERT_TRUE(StartProgramEngine());
  engineStarted_ = true;
  ApplyLocaleDecimalSeparator();
  frame_ = std::make_unique<BeepCountingFrame>(TestWorkspace(), IsControlEdition());
  AttachMainFrame(frame_.get());
  frame_->resize(1280, 960);
  frame_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  frame_->activateWindow();
  // As in a fresh process, no key is held: an earlier test's Shift would
  // otherwise stay in the window system's last modifiers (a mouse event's
  // own modifiers count there) and the menus' alternate mode.
  QTest::keyRelease(frame_->windowHandle(), Qt::Key_Shift, Qt::NoModifier);
  SetCommandAlternateMode(0);

  modalTimer_ = new QTimer;
  modalTimer_->setInterval(kModalPollMs);
  QObject::connect(modalTimer_, &QTimer::timeout, modalTimer_, [this] { PollModal(); });
  modalTimer_->start();
}

void ProgramFixture::TearDown() {
  // Steps for windows that never opened must not answer the shut-down's.
  if (!steps_.empty()) ADD_FAILURE() << steps_.size() << " dialog step(s) never ran";
  steps_.clear();
  if (!popupSteps_.empty()) ADD_FAILURE() << popupSteps_.size() << " popup step(s) never ran";
  popupSteps_.clear();
  // main's shut-down, last stage first. What the test left modified is
  // dropped, as a user who answers No.
  if (frame_) {
    for (VelAppDoc* document : frame_->Documents()->Documents()) document->SetModifiedFlag(false);
    DetachMainFrame(frame_.get());
    frame_.reset();
  }
  delete modalTimer_;
  modalTimer_ = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The documents and their sketches are gone with the frame.
  TestMachine().Reset(nullptr);
  EndDragMotion();
  // The layers over the engine's document hooks, last first: the next
  // registration stacks new ones. (The document class's own layer went
  // with the frame's document manager.)
  UninstallToolListHooks(ProgramModules());
  UninstallButtonWiring();
  if (engineStarted_) StopProgramEngine();
  engineStarted_ = false;
  // What a process would lose at its end: the engine's end stops the plots'
  // worker threads for good, idle work keeps its flags, the command rows
  // stay filled, and the services stay installed.
  WorkerPool::ResetForTesting();
  ResetIdleWorkForTesting();
  FreeCommandRows();
  ResetCommandStateForTesting();
  // What constructions and marker strokes hold, and the chosen tool, are
  // the process's: the next test starts without them.
  UninstallConstructionTools();
  UninstallMarkerTool();
  ClassTable() = g_savedClasses;
  SetPreferenceFilePath(std::u16string());
  for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
    if (it->second) {
      qputenv(it->first, *it->second);
    } else {
      qunsetenv(it->first);
    }
  }
  savedEnv_.clear();
}

int ProgramFixture::Beeps() const {
  return frame_ != nullptr ? static_cast<BeepCountingFrame*>(frame_.get())->beeps : 0;
}

VelDocManager* ProgramFixture::Documents() const {
  return frame_->Documents();
}

VelAppDoc* ProgramFixture::ActiveDocument() const {
  return frame_->ActiveDocument();
}

SketchView* ProgramFixture::ActiveView() const {
  return frame_->ActiveView();
}

Sketch* ProgramFixture::ActiveSketch() const {
  SketchView* view = ActiveView();
  return view != nullptr ? view->ViewSketch() : nullptr;
}

std::vector<GObj*> ProgramFixture::Objects(Sketch* sketch) {
  std::vector<GObj*> out;
  if (sketch == nullptr) return out;
  for (GObj* o = sketch->At(sketch->firstObject); o != nullptr; o = sketch->At(o->next)) {
    out.push_back(o);
  }
  return out;
}

std::vector<GObj*> ProgramFixture::ObjectsOfRow(Sketch* sketch, int32_t row) {
  std::vector<GObj*> out;
  for (GObj* o : Objects(sketch)) {
    if (o->row == row) out.push_back(o);
  }
  return out;
}

GObj* ProgramFixture::ObjectOf(int32_t ref) const {
  Sketch* sketch = ActiveSketch();
  if (sketch == nullptr) return nullptr;
  return sketch->At(ref);
}

GObj* ProgramFixture::ParentOf(const GObj* obj, int32_t index) const {
  Sketch* sketch = ActiveSketch();
  if (sketch == nullptr || obj == nullptr) return nullptr;
  return ParentAt(*sketch, obj, index);
}

QString ProgramFixture::LabelOf(GObj* obj) {
  if (obj == nullptr || obj->label.text == nullptr) return {};
  if (obj->label.textLength != 0) {
    return QString::fromUtf16(obj->label.text, obj->label.textLength);
  }
  return QString::fromUtf16(obj->label.text);
}

bool ProgramFixture::LabelShown(GObj* obj) {
  return obj != nullptr && obj->label.shown != 0;
}

VelAppDoc* ProgramFixture::NewSketch() {
  if (!Command(kNewSketchRecord)) return nullptr;
  Settle();
  return ActiveDocument();
}

VelAppDoc* ProgramFixture::Open(const QString& path) {
  OnModal([path](QWidget* window) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    dialog->selectFile(path);
    // The dialog's own accept, as its Open or Save button runs it.
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  });
  if (!Command(kOpenRecord)) return nullptr;
  Settle();
  return ActiveDocument();
}

QByteArray ProgramFixture::SaveAs(const QString& path) {
  OnModal([path](QWidget* window) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    dialog->selectFile(path);
    // The dialog's own accept, as its Open or Save button runs it; queued,
    // so that a question it asks is answered by the next step.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  // The chooser asks before it replaces a file: Yes.
  if (QFile::exists(path)) AnswerMessageBox(QMessageBox::Yes);
  if (!Command(kSaveAsRecord)) return {};
  Settle();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

std::optional<ProgramFixture::PrintedFile> ProgramFixture::PrintToPdf(const QString& path) {
  auto printed = std::make_shared<std::optional<PrintedFile>>();
  OnModal([path, printed](QWidget* window) {
    auto* dialog = qobject_cast<QPrintDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    // The printer list's file entry, then the file's name in its field.
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    ASSERT_NE(printers, nullptr);
    const int toFile = printers->count() - 1;
    ASSERT_GE(toFile, 0);
    printers->setCurrentIndex(toFile);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name->isEnabled());
    name->setText(path);
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    QPrinter* printer = dialog->printer();
    *printed = PrintedFile{printer->outputFileName(), printer->pageLayout(), printer->resolution()};
  });
  if (!Menu({QStringLiteral("文件"), QStringLiteral("打印")})) return std::nullopt;
  Settle();
  return *printed;
}

QAction* ProgramFixture::FindMenuAction(const QStringList& path) {
  if (path.isEmpty()) return nullptr;
  QList<QAction*> actions = frame_->menuBar()->actions();
  QAction* found = nullptr;
  for (const QString& step : path) {
    found = nullptr;
    for (QAction* action : actions) {
      if (!action->isSeparator() && PlainText(action->text()) == step) {
        found = action;
        break;
      }
    }
    if (found == nullptr) return nullptr;
    if (QMenu* menu = found->menu()) {
      // Opening the menu refreshes its rows, as the user's click does.
      emit menu->aboutToShow();
      actions = menu->actions();
    }
  }
  return found;
}

bool ProgramFixture::Menu(const QStringList& path) {
  QAction* action = FindMenuAction(path);
  if (action == nullptr || !action->isEnabled()) return false;
  action->trigger();
  Settle();
  return true;
}

bool ProgramFixture::Command(int32_t record) {
  const int32_t row = GetCommandRow(record);
  if (row < 0) return false;
  const auto id = static_cast<uint32_t>(MenuIdOfCommandRow(row));
  FlushCommandRefresh();
  const bool handled = frame_->OnCommand(id, CommandSource::kMenu);
  Settle();
  return handled;
}

QString ProgramFixture::MenuRowText(const QString& menu, int32_t record) {
  const int32_t row = GetCommandRow(record);
  if (row < 0) return {};
  const auto id = static_cast<uint32_t>(MenuIdOfCommandRow(row));
  QAction* top = FindMenuAction({menu});
  if (top == nullptr || top->menu() == nullptr) return {};
  for (QAction* action : top->menu()->actions()) {
    if (action->data().toUInt() == id) return action->text();
  }
  return {};
}

bool ProgramFixture::ChooseCustomTool(const QString& text, Qt::KeyboardModifiers modifiers) {
  bool found = false;
  // The menu's own loop would wait for a real pointer: the item is picked
  // through the program's seam for it.
  ToolMenuPicker previous = ProgramModules().Hooks<ToolMenuPickerHook>().Replace(
      &ToolMenuPickerHook::pick, ToolMenuPicker([&](QMenu* menu) -> QAction* {
        for (QAction* action : menu->findChildren<QAction*>()) {
          if (action->text() == text && action->isEnabled() && action->data().toUInt() != 0) {
            found = true;
            return action;
          }
        }
        return nullptr;
      }));
  ShowCustomToolsMenu(TestMachine(), frame_.get(), QPoint(10, 10), modifiers);
  ProgramModules().Hooks<ToolMenuPickerHook>().Replace(&ToolMenuPickerHook::pick,
                                                       std::move(previous));
  Settle();
  return found;
}

GObj* ProgramFixture::MakeParameter(const QString& value) {
  std::vector<GObj*> before;
  if (ActiveSketch() != nullptr) before = Objects(ActiveSketch());
  OnModal([value](QWidget* w) {
    auto* dialog = qobject_cast<ParameterDialog*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    TypeInto(dialog->ValueEdit(), value);
    ASSERT_TRUE(ClickControl(dialog, kControlIdOk));
  });
  if (!Menu({"数据", "新建参数"})) return nullptr;
  for (GObj* o : Objects(ActiveSketch())) {
    if (IsParameterObject(o) && std::find(before.begin(), before.end(), o) == before.end())
      return o;
  }
  return nullptr;
}

void ProgramFixture::Key(int key, Qt::KeyboardModifiers modifiers) {
  // Shortcuts belong to the active window, as the window the user types in.
  if (!frame_->isActiveWindow()) {
    frame_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame_.get(), 2000));
  }
  QWidget* target = ActiveView() != nullptr ? ActiveView()->viewport() : frame_.get();
  target->setFocus();
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  Settle();
}

void ProgramFixture::Type(const QString& text) {
  QWidget* target = ActiveView() != nullptr ? ActiveView()->viewport() : frame_.get();
  target->setFocus();
  QTest::keyClicks(target, text);
  Settle();
}

bool ProgramFixture::ChooseTool(int32_t tool) {
  // A press on the current tool's button opens its group's palette.
  if (CurrentTool(TestMachine()) == tool) return true;
  VelToolBar* bar = frame_->Toolbox();
  if (bar == nullptr) return false;
  bar->FlushRefresh();
  for (int item = 1; item <= bar->ItemButtonCount(); ++item) {
    ToolboxButton* button = bar->ItemButton(item);
    if (button == nullptr || !button->isVisible() || button->defaultAction() == nullptr ||
        button->defaultAction()->data().toUInt() != CommandOfTool(tool)) {
      continue;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
    return CurrentTool(TestMachine()) == tool;
  }
  return false;
}

void ProgramFixture::Click(QPoint at, Qt::KeyboardModifiers modifiers) {
  QWidget* viewport = ActiveView()->viewport();
  QTest::mouseMove(viewport, at);
  QTest::mouseClick(viewport, Qt::LeftButton, modifiers, at);
  Settle();
}

void ProgramFixture::DoubleClick(QPoint at) {
  QWidget* viewport = ActiveView()->viewport();
  QTest::mouseMove(viewport, at);
  // As a mouse sends it: a click, then the second press as a double click
  // and its release.
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
  Settle();
}

void ProgramFixture::Hover(QPoint at) {
  // The pointer moves over the window the user works in: moves over a
  // window in the background do not reach the sketch.
  if (!frame_->isActiveWindow()) {
    frame_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame_.get(), 2000));
  }
  QWidget* viewport = ActiveView()->viewport();
  // From a little aside, so that the move is not a repeat of the last one.
  QTest::mouseMove(viewport, at + QPoint(9, 9));
  Settle(20);
  QTest::mouseMove(viewport, at);
  Settle();
}

QString ProgramFixture::StatusText() const {
  return frame_->statusBar()->currentMessage();
}

void ProgramFixture::Drag(QPoint from, QPoint to) {
  QWidget* viewport = ActiveView()->viewport();
  QTest::mouseMove(viewport, from);
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(viewport, (from + to) / 2);
  Settle(30);
  QTest::mouseMove(viewport, to);
  Settle(30);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
  Settle();
}

void ProgramFixture::PressRelease(QPoint at) {
  // Through the window system's entry, as a pointer device's events come.
  QWidget* viewport = ActiveView()->viewport();
  QWindow* window = viewport->window()->windowHandle();
  const QPointF global = viewport->mapToGlobal(QPointF(at));
  const QPointF local = window->mapFromGlobal(global);
  QTest::lastMouseTimestamp += 20;
  qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton,
                      QEvent::MouseButtonPress, Qt::NoModifier, QTest::lastMouseTimestamp);
  QTest::lastMouseTimestamp += 20;
  qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton,
                      QEvent::MouseButtonRelease, Qt::NoModifier, QTest::lastMouseTimestamp);
  QCoreApplication::processEvents();
  Settle();
}

QString ProgramFixture::SamplePath(const QString& file) {
  return QStringLiteral(VELORA_SAMPLES_DIR "/") + file;
}

void ProgramFixture::SelectOnly(GObj* obj) {
  Click(QPoint(5, 5));
  Click(ClientOf(obj));
}

GObj* ProgramFixture::MakeSelectedCaption() {
  if (ActiveDocument() == nullptr && NewSketch() == nullptr) return nullptr;
  if (!ChooseTool(kToolText)) return nullptr;
  Click(ActiveView()->ToClient(ScreenPoint{200, 150}));
  Type(QStringLiteral("abc"));
  Key(Qt::Key_Escape);
  GObj* caption = nullptr;
  for (GObj* o : Objects(ActiveSketch())) {
    if (ClassOf(o) == ObjectClass::Caption) caption = o;
  }
  if (caption == nullptr || !ChooseTool(kToolTranslateArrow)) return nullptr;
  Click(QPoint(5, 5));
  Click(MiddleOf(caption));
  return ActiveSketch()->selectionHead == caption->self ? caption : nullptr;
}

QPoint ProgramFixture::ClientOf(double x, double y) const {
  return ActiveView()->ToClient(
      ScreenPoint{static_cast<int16_t>(x + 0.5), static_cast<int16_t>(y + 0.5)});
}

QPoint ProgramFixture::ClientOf(GObj* point) const {
  return ClientOf(AsPoint(point)->x, AsPoint(point)->y);
}

void ProgramFixture::Settle(int ms) {
  // The program's own loop, which sleeps between events: the engine's idle
  // work and timers run where it is about to block (QTest::qWait never
  // blocks, so they would not).
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void ProgramFixture::Idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QPoint ProgramFixture::MiddleOf(const GObj* obj) const {
  return ActiveView()->ToClient(
      ScreenPoint{static_cast<int16_t>((obj->screenRect.left + obj->screenRect.right) / 2),
                  static_cast<int16_t>((obj->screenRect.top + obj->screenRect.bottom) / 2)});
}

QImage ProgramFixture::ViewImage() const {
  SketchView* view = ActiveView();
  if (view == nullptr) return {};
  return view->viewport()->grab().toImage();
}

void ProgramFixture::AnswerMessageBox(QMessageBox::StandardButton button, QString* text) {
  OnModal([button, text](QWidget* window) {
    auto* box = qobject_cast<QMessageBox*>(window);
    ASSERT_NE(box, nullptr) << window->metaObject()->className();
    if (text != nullptr) *text = box->text();
    QAbstractButton* answer = box->button(button);
    ASSERT_NE(answer, nullptr) << box->text().toStdString();
    answer->click();
  });
}

void ProgramFixture::OnModal(ModalStep step) {
  steps_.push_back(std::move(step));
}

QWidget* ProgramFixture::Control(QWidget* window, uint16_t id) {
  return FindControl(window, id);
}

bool ProgramFixture::ClickControl(QWidget* window, uint16_t id) {
  auto* button = qobject_cast<QAbstractButton*>(FindControl(window, id));
  if (button == nullptr || !button->isEnabled()) return false;
  button->click();
  return true;
}

void ProgramFixture::TypeInto(QWidget* field, const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(field)) {
    line->setFocus();
    line->selectAll();
    QTest::keyClicks(line, text);
  } else if (field != nullptr) {
    field->setFocus();
    QTest::keyClicks(field, text);
  }
}

// The window a user would answer now: a modal one, or a sketch-interactive
// dialog, which runs its loop without Qt's modality.
static QWidget* FrontWindow() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (VelDialog* served = DialogMouseHook::Served(); served != nullptr && served->isVisible()) {
    return served;
  }
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<VelDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
      return dialog;
    }
  }
  return nullptr;
}

void ProgramFixture::PollModal() {
  PollPopup();
  QWidget* modal = FrontWindow();
  if (modal == nullptr || modal == lastModal_ || !modal->isVisible()) return;
  lastModal_ = modal;
  if (!steps_.empty()) {
    ModalStep step = std::move(steps_.front());
    steps_.pop_front();
    QPointer<QWidget> window = modal;
    step(modal);
    // A step that failed before closing its window: the window is answered
    // as an unexpected one on the next turn.
    if (window != nullptr && window->isVisible()) lastModal_ = nullptr;
    return;
  }
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    messages.push_back(box->text());
    QAbstractButton* button = box->defaultButton();
    if (button == nullptr) button = box->escapeButton();
    if (button != nullptr) {
      button->click();
    } else {
      box->reject();
    }
    return;
  }
  // The program's own message box counts as a message box.
  if (auto* box = qobject_cast<ErrorDialog*>(modal)) {
    messages.push_back(box->TextLabel()->text());
    QPushButton* ok = box->Button(kErrorOk);
    if (ok != nullptr && ok->isVisible()) {
      ok->click();
    } else {
      box->reject();
    }
    return;
  }
  unexpectedWindows.push_back(QString::fromLatin1(modal->metaObject()->className()));
  if (auto* dialog = qobject_cast<QDialog*>(modal)) {
    dialog->reject();
  } else {
    modal->close();
  }
}

void ProgramFixture::OnPopupMenu(PopupMenuStep step) {
  OnPopup([step = std::move(step)](QWidget* popup) {
    auto* menu = qobject_cast<QMenu*>(popup);
    ASSERT_NE(menu, nullptr) << popup->metaObject()->className();
    step(menu);
  });
}

bool ProgramFixture::ClickMenuItem(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator() || !action->isEnabled() || PlainText(action->text()) != text) {
      continue;
    }
    const QRect where = menu->actionGeometry(action);
    if (where.isEmpty()) return false;
    QTest::mouseMove(menu, where.center());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, where.center());
    return true;
  }
  return false;
}

void ProgramFixture::OnPopup(PopupStep step) {
  popupSteps_.push_back(std::move(step));
}

void ProgramFixture::PollPopup() {
  QWidget* popup = QApplication::activePopupWidget();
  if (popup == nullptr || popup == lastPopup_ || !popup->isVisible() || popupSteps_.empty()) return;
  lastPopup_ = popup;
  PopupStep step = std::move(popupSteps_.front());
  popupSteps_.pop_front();
  QPointer<QWidget> open = popup;
  step(popup);
  // A step that picked nothing: the popup is dismissed, as by Escape,
  // rather than left waiting for a pointer that never comes.
  if (open != nullptr && open->isVisible()) open->close();
}

void ProgramFixture::ClickInPopup(QWidget* widget) {
  // Through the popup's window, which takes the pointer while it is open.
  QTest::mouseMove(widget, widget->rect().center());
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

}  // namespace program_testing
}  // namespace vel
