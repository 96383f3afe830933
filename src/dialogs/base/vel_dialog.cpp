#include "dialogs/base/vel_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QStyle>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "dialogs/base/control_id.h"
#include "dialogs/base/dialog_beep.h"
#include "dialogs/base/dialog_mouse_hook.h"
#include "dialogs/base/dialog_object_pick.h"
#include "dialogs/base/dialog_shell.h"
#include "dialogs/base/field_exchange.h"
#include "dialogs/base/interactive_chain.h"
#include "engine/services/modules.h"
#include "view/cursor_shapes.h"
#include "view/sketch_view.h"
#include "view/view_updates.h"

namespace vel {

namespace {

// The cursor kinds whose pictures are the program's group cursors: a pick
// candidate under the pointer, and none.
constexpr int32_t kPickCandidateCursorKind = 1;
constexpr int32_t kNoPickCandidateCursorKind = 0;

QPointer<QWidget>& MainWindowSlot() {
  static QPointer<QWidget> window;
  return window;
}

bool IsFieldControl(const QWidget* widget) {
  return qobject_cast<const QAbstractButton*>(widget) != nullptr ||
         qobject_cast<const QLineEdit*>(widget) != nullptr;
}

}  // namespace

QEvent::Type VelDialog::FieldChangedEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

VelDialog::VelDialog(QWidget* parent) : QDialog(parent != nullptr ? parent : MainWindow()) {}

VelDialog::VelDialog(Sketch* sketch, CompletionCallback callback, void* context,
                     bool sketchInteractive, QWidget* parent)
    : QDialog(parent != nullptr ? parent : MainWindow()),
      pickingEnabled_(sketchInteractive),
      sketch_(sketch),
      context_(context),
      callback_(callback),
      sketchInteractive_(sketchInteractive) {}

VelDialog::~VelDialog() {
  qApp->removeEventFilter(this);
  DialogMouseHook::Release(this);
  DialogMouseHook::EndLoop(this);
  UnlinkInteractiveWindow(this);
  if (sketchInteractive_) DialogPickEnd(sketch_);
}

void VelDialog::SetMainWindow(QWidget* window) {
  MainWindowSlot() = window;
}

QWidget* VelDialog::MainWindow() {
  if (!MainWindowSlot().isNull()) return MainWindowSlot().data();
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(widget) != nullptr) return widget;
  }
  return nullptr;
}

VelDialog* VelDialog::InteractiveChainHead() {
  return qobject_cast<VelDialog*>(vel::InteractiveChainHead());
}

VelDialog* VelDialog::DialogOf(const QWidget* control) {
  return control != nullptr ? qobject_cast<VelDialog*>(control->window()) : nullptr;
}

int32_t VelDialog::RunModal() {
  QWidget* main = MainWindow();
  // A dialog nobody can see answers as if it was dismissed.
  if (main == nullptr || !main->isVisible()) return kResultCancel;
  if (sketchInteractive_) return RunSketchInteractive();
  return exec() == QDialog::Accepted ? kResultOk : kResultCancel;
}

int32_t VelDialog::RunSketchInteractive() {
  // Qt's modality would block the sketch views as well; the mouse hook
  // keeps the rest of the program out of reach instead.
  setWindowModality(Qt::NonModal);
  setResult(0);
  QEventLoop loop;
  loop_ = &loop;
  DialogMouseHook::BeginLoop(this);
  setProperty(kOwnModalLoopProperty, true);
  show();
  if (isVisible()) loop.exec(QEventLoop::DialogExec);
  loop_ = nullptr;
  setProperty(kOwnModalLoopProperty, false);
  DialogMouseHook::EndLoop(this);
  return result() == QDialog::Accepted ? kResultOk : kResultCancel;
}

void VelDialog::ShowHelp() {
  const int32_t topic = GetHelpTopic();
  if (topic != 0) TheDialogShell().OpenHelp(topic);
}

int32_t VelDialog::ExchangeData(bool read) {
  // The callback may change fields or send change notices; those must not
  // start a second exchange inside this one.
  if (exchangeGuard_) return 1;
  exchangeGuard_ = true;
  const bool ok = ExchangeFields(read);
  int32_t reload = 0;
  if (read && callback_ != nullptr) reload = callback_(sketch_, context_);
  exchangeGuard_ = false;
  if (reload != 0) ExchangeData(false);
  return ok ? 1 : 0;
}

int32_t VelDialog::ApplyToSketch(const DialogPickAction& action) {
  ExchangeData(true);
  const int32_t answer = action ? action(context_) : 0;
  if (answer != 0) ExchangeData(false);
  return answer;
}

int32_t VelDialog::FieldChanged() {
  if (callback_ != nullptr) ExchangeData(true);
  return 1;
}

bool VelDialog::OfferPick(const DialogPickAction& action) {
  if (!pickingEnabled_) return false;
  // The click is an input, not the user leaving a field.
  suppressCommit_ = true;
  ApplyToSketch(action);
  suppressCommit_ = false;
  return true;
}

void VelDialog::SetMouseHook(bool install) {
  if (!sketchInteractive_) return;
  if (install) {
    DialogMouseHook::Serve(this);
  } else {
    DialogMouseHook::Release(this);
  }
}

void VelDialog::ReleaseSketchDialogChain() {
  if (!MouseHookInstalled() || vel::InteractiveChainHead() == nullptr) return;
  UnlinkInteractiveWindow(vel::InteractiveChainHead());
  SetInteractiveInUse(false);
}

bool VelDialog::MouseHookInstalled() const {
  return DialogMouseHook::Served() == this;
}

void VelDialog::DropPickCandidate() {
  const bool hadCandidate = DialogPickCandidate() != nullptr;
  DialogPickDropCandidate(sketch_);
  if (hadCandidate) PickCandidateChanged();
}

int32_t VelDialog::PickCursorKind(bool hasCandidate, GObj* /*candidate*/) {
  return hasCandidate ? kPickCandidateCursorKind : kNoPickCandidateCursorKind;
}

void VelDialog::RouteHookedMouse(QEvent::Type type, Qt::MouseButton button, QWidget* target,
                                 QPoint globalPos) {
  if (!pickingEnabled_) return;
  SketchView* view = SketchViewOfClientArea(target);
  Sketch* sketch = view != nullptr ? view->ViewSketch() : nullptr;
  // The pick runs on the dialog's own sketch, through a view showing it.
  if (sketch == nullptr || sketch != sketch_) {
    DropPickCandidate();
    BeepForMouseDown(type);
    return;
  }
  const ScreenPoint point = view->ToSketch(view->viewport()->mapFromGlobal(globalPos));
  const PickActionSource source = [this](GObj* object) { return PickActionFor(object); };
  if (type == QEvent::MouseMove) {
    GObj* before = DialogPickCandidate();
    const bool candidate = DialogPickHover(*sketch, point, source);
    if (DialogPickCandidate() != before) PickCandidateChanged();
    RequestViewUpdate(sketch, true);
    view->viewport()->setCursor(
        CursorForKind(PickCursorKind(candidate, candidate ? DialogPickCandidate() : nullptr)));
  } else if (type == QEvent::MouseButtonPress && button == Qt::LeftButton) {
    DialogPickAction action;
    if (DialogPickClick(*sketch, point, source, &action) && action) {
      OfferPick(action);
    } else {
      DialogBeep();
    }
  }
}

void VelDialog::BindField(DialogField* field, QWidget* control) {
  bindings_.push_back({field, {control}});
}

void VelDialog::BindRadioGroup(DialogField* field, const std::vector<QAbstractButton*>& buttons) {
  Binding binding{field, {}};
  for (QAbstractButton* button : buttons) binding.controls.push_back(button);
  bindings_.push_back(std::move(binding));
}

void VelDialog::SetNonCommittingControls(const std::vector<QWidget*>& controls) {
  nonCommitting_ = controls;
}

void VelDialog::SetNonCommittingControls(const uint16_t* ids) {
  nonCommittingIds_.clear();
  for (; ids != nullptr && *ids != 0; ++ids) nonCommittingIds_.push_back(*ids);
}

QDialogButtonBox* VelDialog::AddStandardButtons() {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  if (GetHelpTopic() != 0) box->addButton(QDialogButtonBox::Help);
  connect(box, &QDialogButtonBox::accepted, this, &VelDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &VelDialog::reject);
  connect(box, &QDialogButtonBox::helpRequested, this, &VelDialog::ShowHelp);
  SetControlId(box->button(QDialogButtonBox::Ok), kControlIdOk);
  SetControlId(box->button(QDialogButtonBox::Cancel), kControlIdCancel);
  SetControlId(box->button(QDialogButtonBox::Help), kControlIdHelp);
  if (layout() != nullptr) layout()->addWidget(box);
  return box;
}

void VelDialog::SetResizeLayout(bool showGrip, const ControlLayoutEntry* table) {
  layoutTable_ = CopyLayoutTable(table);
  gripShown_ = showGrip;
  const bool wanted = gripShown_ && !layoutTable_.empty();
  if (wanted && grip_ == nullptr) grip_ = new QSizeGrip(this);
  if (grip_ != nullptr) {
    grip_->setVisible(wanted);
    PlaceSizeGrip();
  }
}

void VelDialog::PlaceSizeGrip() {
  if (grip_ == nullptr) return;
  // The square of the scroll-bar width plus 2 in the bottom-right corner.
  const int side = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 2;
  grip_->setGeometry(width() - side, height() - side, side, side);
  grip_->raise();
}

bool VelDialog::ExchangeFields(bool read) {
  for (Binding& binding : bindings_) {
    if (!ExchangeDialogField(binding.controls, binding.field, !read, true)) return false;
  }
  return true;
}

bool VelDialog::RememberPosition(bool store, QPoint* point) {
  DialogPositionSlot& slot = PositionSlot();
  if (store) {
    slot.topLeft = *point;
    slot.valid = true;
    return true;
  }
  *point = slot.topLeft;
  return slot.valid;
}

void VelDialog::accept() {
  // The final read runs without the callback; a failed one keeps the dialog.
  if (!ExchangeFields(true)) return;
  QDialog::accept();
}

void VelDialog::reject() {
  suppressCommit_ = true;
  QDialog::reject();
}

void VelDialog::done(int result) {
  // The client area's corner: a window manager may put its frame round the
  // window only once it is shown, and a frame corner restored before that
  // would move the window up by the frame's height at each opening.
  QPoint corner = geometry().topLeft();
  RememberPosition(true, &corner);
  Leave();
  QDialog::done(result);
  if (loop_ != nullptr) loop_->exit();
}

void VelDialog::Leave() {
  qApp->removeEventFilter(this);
  if (MouseHookInstalled()) SetInteractiveInUse(false);
  DialogMouseHook::Release(this);
  UnlinkInteractiveWindow(this);
  // The candidate lit in the sketch goes with the dialog.
  if (sketchInteractive_) DialogPickEnd(sketch_);
}

void VelDialog::Initialise() {
  exchangeGuard_ = false;
  if (!title_.isEmpty()) setWindowTitle(title_);
  SetInteractiveInUse(false);
  if (sketchInteractive_ && parentWidget() != nullptr) {
    PushInteractiveWindow(this);
    SetInteractiveInUse(true);
  }
  lastClientSize_ = {width(), height()};
  // The dialog never becomes smaller than it opened.
  setMinimumSize(size());
  // The frame's margins, where the window system knows them yet.
  const QPoint frameOffset = geometry().topLeft() - frameGeometry().topLeft();
  QPoint corner;
  if (!RememberPosition(false, &corner)) {
    QWidget* main = MainWindow();
    if (main != nullptr) {
      corner = ComputeDefaultDialogPosition(main->frameGeometry(), frameSize()) + frameOffset;
    }
    RememberPosition(true, &corner);
  }
  QScreen* screen = this->screen();
  const QRect desktop = screen != nullptr ? screen->availableVirtualGeometry() : QRect();
  // The whole window, frame included, stays in the work area.
  corner = KeepOnDesktop(corner - frameOffset, frameSize(), desktop) + frameOffset;
  setGeometry(QRect(corner, size()));
  ExchangeFields(false);
  UpdateControls();
}

void VelDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  qApp->installEventFilter(this);
  // Keys go to the dialog, not to the window under it, also where no window
  // manager activates new windows.
  activateWindow();
  if (initialised_) return;
  initialised_ = true;
  Initialise();
  // The sketch behind the dialog must be up to date while it is open.
  RequestViewUpdate(sketch_, true);
}

void VelDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Hidden by other means than OK or Cancel: the loop ends all the same.
  if (loop_ != nullptr && !event->spontaneous()) loop_->exit();
}

void VelDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Before initialisation there is no size to move the controls from.
  if (initialised_ && !layoutTable_.empty()) {
    LayoutDialogControls(this, layoutTable_.data(), &lastClientSize_, width(), height());
  }
  if (initialised_) lastClientSize_ = {width(), height()};
  PlaceSizeGrip();
}

void VelDialog::mousePressEvent(QMouseEvent* event) {
  // A press on the dialog's background hits nothing the user can use.
  if (event->button() == Qt::LeftButton) DialogBeep();
  QDialog::mousePressEvent(event);
}

void VelDialog::OnActivate(bool active) {
  if (active) {
    suppressCommit_ = false;
    // A late activation of a dialog already closed must not hook the mouse.
    if (sketchInteractive_ && isVisible() && !MouseHookInstalled()) {
      SetMouseHook(true);
      SetInteractiveInUse(true);
    }
    return;
  }
  if (!MouseHookInstalled()) return;
  QWidget* other = QApplication::activeWindow();
  // A window manager activates the window a click lands on: a click on the
  // sketch makes the main window active before the press arrives. The
  // dialog goes on taking the sketch's clicks for its pick and takes the
  // keyboard back.
  if (loop_ != nullptr && other != nullptr && other != this && !isAncestorOf(other) &&
      other->parentWidget() != this && QApplication::activeModalWidget() == nullptr &&
      QApplication::activePopupWidget() == nullptr) {
    QPointer<VelDialog> guarded(this);
    QMetaObject::invokeMethod(
        this,
        [guarded] {
          if (!guarded.isNull() && guarded->isVisible()) guarded->activateWindow();
        },
        Qt::QueuedConnection);
    return;
  }
  SetMouseHook(false);
  // A window of the dialog's own (a message box) took the activation: the
  // sketch is no longer taking clicks for the dialog.
  if (other != nullptr && other->parentWidget() == this && vel::InteractiveChainHead() == this) {
    SetInteractiveInUse(false);
  }
}

bool VelDialog::event(QEvent* event) {
  if (event->type() == FieldChangedEventType()) {
    FieldChanged();
    return true;
  }
  if (event->type() == QEvent::WindowActivate) OnActivate(true);
  if (event->type() == QEvent::WindowDeactivate) OnActivate(false);
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    ShowHelp();
    return true;
  }
  return QDialog::event(event);
}

void VelDialog::NotePressOn(QWidget* control) {
  for (QWidget* w = control; w != nullptr && w != this; w = w->parentWidget()) {
    const uint16_t id = ControlId(w);
    const bool listed =
        std::find(nonCommitting_.begin(), nonCommitting_.end(), w) != nonCommitting_.end() ||
        (id != 0 && std::find(nonCommittingIds_.begin(), nonCommittingIds_.end(), id) !=
                        nonCommittingIds_.end());
    if (id == kControlIdCancel || id == kControlIdHelp || listed) {
      suppressCommit_ = true;
      return;
    }
    if (w->isWindow()) break;
  }
  suppressCommit_ = false;
}

bool VelDialog::eventFilter(QObject* watched, QEvent* event) {
  // A press reaches the dialog's window before the focus moves to the
  // control under the pointer; the flag must be right before the field
  // that loses the focus asks for it.
  if (auto* window = qobject_cast<QWindow*>(watched)) {
    if (window == windowHandle() && event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      QWidget* control = childAt(mouse->position().toPoint());
      if (mouse->button() == Qt::LeftButton && control != nullptr) NotePressOn(control);
    }
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || (widget != this && !isAncestorOf(widget))) return false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      suppressCommit_ = key == Qt::Key_Escape || key == Qt::Key_F1;
      break;
    }
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && widget != this) {
        NotePressOn(widget);
      }
      break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      if (widget != this && IsFieldControl(widget)) {
        OnFieldFocus(event->type() == QEvent::FocusIn, widget);
      }
      break;
    default:
      break;
  }
  return false;
}

QHBoxLayout* VelDialog::AddOkCancelRow(QBoxLayout* layout, QPushButton** ok, QPushButton** cancel) {
  auto* row = new QHBoxLayout;
  *ok = new QPushButton(QStringLiteral("确定"), this);
  *cancel = new QPushButton(QStringLiteral("取消"), this);
  (*ok)->setDefault(true);
  SetControlId(*ok, kControlIdOk);
  SetControlId(*cancel, kControlIdCancel);
  row->addStretch(1);
  row->addWidget(*ok);
  row->addWidget(*cancel);
  layout->addLayout(row);
  return row;
}

QPushButton* VelDialog::AddHelpButton(QBoxLayout* row, const QString& text) {
  auto* help = new QPushButton(text, this);
  SetControlId(help, kControlIdHelp);
  help->setAutoDefault(false);
  row->addWidget(help);
  connect(help, &QPushButton::clicked, this, &VelDialog::ShowHelp);
  return help;
}

SketchView* SketchViewOfClientArea(QWidget* widget) {
  if (widget == nullptr) return nullptr;
  auto* view = qobject_cast<SketchView*>(widget->parentWidget());
  return view != nullptr && view->viewport() == widget ? view : nullptr;
}

}  // namespace vel
