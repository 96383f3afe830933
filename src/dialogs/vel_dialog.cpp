/*
 * Runs a modal dialog whose bound fields are moved between controls and records, with an optional
 * callback that applies each edit while the dialog is open. The first show links an interactive
 * dialog into a global chain, places it and fills its controls. A change notice then goes through
 * FieldChanged to ExchangeData, which reads the controls, runs the callback and reloads on
 * request. Meanwhile an application-wide event filter keeps suppressCommit_ in step with the
 * latest key or click. Closing through done() stores the position, removes the filter and unlinks
 * the dialog.
 */
#include "dialogs/vel_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "dialogs/field_exchange.h"
#include "engine/services/view_services.h"

namespace vel {

namespace {

// The QPointer turns null when the window is destroyed, which sends MainWindow back to its search
// of the top-level widgets.
QPointer<QWidget>& MainWindowSlot() {
  static QPointer<QWidget> window;
  return window;
}

std::function<void(int32_t)>& HelpOpener() {
  static std::function<void(int32_t)> opener;
  return opener;
}

// Head of a list threaded through next_. It is returned by reference so that Initialise and Unlink
// can replace it.
VelDialog*& ChainHead() {
  static VelDialog* head = nullptr;
  return head;
}

}  // namespace

// The static registers the number once, so senders and event() compare the same value.
QEvent::Type VelDialog::FieldChangedEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

VelDialog::VelDialog(QWidget* parent) : QDialog(parent != nullptr ? parent : MainWindow()) {}

// The context is only stored here, not used, so a derived class may pass its own this before it is
// fully constructed.
VelDialog::VelDialog(CompletionCallback callback, void* context, bool sketchInteractive,
                     QWidget* parent)
    : QDialog(parent != nullptr ? parent : MainWindow()),
      pickingEnabled_(sketchInteractive),
      context_(context),
      callback_(callback),
      sketchInteractive_(sketchInteractive) {}

// Covers a dialog destroyed without done(). After done() both steps find nothing to remove and do
// no harm.
VelDialog::~VelDialog() {
  qApp->removeEventFilter(this);
  Unlink();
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

void VelDialog::SetHelpOpener(std::function<void(int32_t)> opener) {
  HelpOpener() = std::move(opener);
}

VelDialog* VelDialog::InteractiveChainHead() {
  return ChainHead();
}

int32_t VelDialog::RunModal() {
  QWidget* main = MainWindow();
  if (main == nullptr || !main->isVisible()) return kResultOk;
  return exec() == QDialog::Accepted ? kResultOk : kResultCancel;
}

void VelDialog::ShowHelp() {
  const int32_t topic = GetHelpTopic();
  if (topic != 0 && HelpOpener()) HelpOpener()(topic);
}

// Inside a running exchange it answers 1 without moving anything. The callback also runs after a
// failed read, when fields behind the failing one still hold their old values.
int32_t VelDialog::ExchangeData(bool read) {
  // The callback may change fields or send change notices; those must not
  // start a second exchange inside this one.
  if (exchangeGuard_) return 1;
  exchangeGuard_ = true;
  const bool ok = DoDataExchange(read);
  int32_t reload = 0;
  if (read && callback_ != nullptr) reload = callback_(context_);
  exchangeGuard_ = false;
  // The guard must be released first, or this call would return at once. It cannot recurse
  // further, because a write does not run the callback.
  if (reload != 0) ExchangeData(false);
  return ok ? 1 : 0;
}

// Reading first brings typed edits into the context before the action works on it; the action runs
// even if that read failed validation. An empty action counts as 0, so nothing is reloaded.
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

// Answers true whenever picking is on, whatever the action answered. The flag ends up false even
// if it was set before the call.
bool VelDialog::OfferPick(const DialogPickAction& action) {
  if (!pickingEnabled_) return false;
  // The click is an input, not the user leaving a field.
  suppressCommit_ = true;
  ApplyToSketch(action);
  suppressCommit_ = false;
  return true;
}

void VelDialog::BindField(DialogField* field, QWidget* control) {
  bindings_.push_back({field, {control}});
}

void VelDialog::BindRadioGroup(DialogField* field, const std::vector<QAbstractButton*>& buttons) {
  Binding binding{field, {}};
  for (QAbstractButton* button : buttons) binding.controls.push_back(button);
  bindings_.push_back(std::move(binding));
}

// Replaces the whole list, including the Cancel and Help buttons that AddStandardButtons put
// there, so a call made after it has to name them again.
void VelDialog::SetNonCommittingControls(const std::vector<QWidget*>& controls) {
  nonCommitting_ = controls;
}

// The help topic and the layout must be set beforehand: topic 0 gives no Help button, and without
// a layout the caller has to place the box.
QDialogButtonBox* VelDialog::AddStandardButtons() {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  if (GetHelpTopic() != 0) box->addButton(QDialogButtonBox::Help);
  connect(box, &QDialogButtonBox::accepted, this, &VelDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &VelDialog::reject);
  connect(box, &QDialogButtonBox::helpRequested, this, &VelDialog::ShowHelp);
  nonCommitting_.push_back(box->button(QDialogButtonBox::Cancel));
  if (QAbstractButton* help = box->button(QDialogButtonBox::Help)) nonCommitting_.push_back(help);
  if (layout() != nullptr) layout()->addWidget(box);
  return box;
}

// Exchanges in binding order and stops at the first failure; fields bound earlier have been read
// by then. The helper's flag means writing to the controls, hence the negation.
bool VelDialog::DoDataExchange(bool read) {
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
  if (!DoDataExchange(true)) return;
  QDialog::accept();
}

// The flag is set before the dialog closes, so that a field losing the focus on the way out finds
// it set.
void VelDialog::reject() {
  suppressCommit_ = true;
  QDialog::reject();
}

// Both accept() and reject() end here, so the corner is remembered either way. pos() includes the
// window frame, matching the move() in Initialise.
void VelDialog::done(int result) {
  QPoint corner = pos();
  RememberPosition(true, &corner);
  qApp->removeEventFilter(this);
  Unlink();
  QDialog::done(result);
}

void VelDialog::Initialise() {
  exchangeGuard_ = false;
  if (!title_.isEmpty()) setWindowTitle(title_);
  if (sketchInteractive_) {
    next_ = ChainHead();
    ChainHead() = this;
  }
  // The dialog never becomes smaller than it opened.
  setMinimumSize(size());
  QPoint corner;
  if (!RememberPosition(false, &corner)) {
    QWidget* main = MainWindow();
    if (main != nullptr) corner = ComputeDefaultDialogPosition(main->frameGeometry(), frameSize());
    RememberPosition(true, &corner);
  }
  QScreen* screen = this->screen();
  const QRect desktop = screen != nullptr ? screen->availableVirtualGeometry() : QRect();
  // The remembered corner may come from another screen arrangement, so it is fitted to the present
  // desktop before use.
  move(KeepOnDesktop(corner, frameSize(), desktop));
  DoDataExchange(false);
  UpdateControls();
}

void VelDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  qApp->installEventFilter(this);
  if (initialised_) return;
  // Initialise must not run twice for a linked dialog: linking the head again would make next_
  // point to the dialog itself and turn the chain into a loop.
  initialised_ = true;
  Initialise();
  // The sketch behind the dialog must be current while it is open.
  ViewSvc().RequestViewUpdate(1);
}

bool VelDialog::event(QEvent* event) {
  if (event->type() == FieldChangedEventType()) {
    FieldChanged();
    return true;
  }
  if (event->type() == QEvent::WindowActivate) suppressCommit_ = false;
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    ShowHelp();
    return true;
  }
  return QDialog::event(event);
}

// Being installed on the application, it sees events before their widget does, so the flag is
// right by the time the focus moves. Pressing the left button on Cancel sets it before the edit
// loses the focus; pressing it on another edit clears it. It answers false throughout, so no event
// is swallowed.
bool VelDialog::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  // The application delivers events of all its objects here; only the dialog and widgets within
  // its window count.
  if (widget == nullptr || (widget != this && !isAncestorOf(widget))) return false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      suppressCommit_ = key == Qt::Key_Escape || key == Qt::Key_F1;
      break;
    }
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && widget != this) {
        suppressCommit_ =
            std::find(nonCommitting_.begin(), nonCommitting_.end(), widget) != nonCommitting_.end();
      }
      break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      if (widget != this) OnFieldFocus(event->type() == QEvent::FocusIn, widget);
      break;
    default:
      break;
  }
  return false;
}

// Removing B from C, B, A finds C as predecessor and links it to A. A dialog that is not in the
// chain leaves it untouched.
void VelDialog::Unlink() {
  if (ChainHead() == this) {
    ChainHead() = next_;
  } else {
    for (VelDialog* d = ChainHead(); d != nullptr; d = d->next_) {
      if (d->next_ == this) {
        d->next_ = next_;
        break;
      }
    }
  }
  next_ = nullptr;
}

}  // namespace vel
