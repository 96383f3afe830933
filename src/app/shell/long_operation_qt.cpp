#include "app/shell/long_operation_qt.h"

#include <QApplication>

#include "app/shell/long_operation.h"
#include "app/shell/status_hint.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

void ProvideMessage(void* data, std::u16string* text) {
  *text = *static_cast<const std::u16string*>(data);
}

}  // namespace

QtLongOperationFeedback::QtLongOperationFeedback(QWidget* mainWindow) : mainWindow_(mainWindow) {}

QtLongOperationFeedback::~QtLongOperationFeedback() {
  DestroyProgressWindow();
  RestoreCursor();
}

void QtLongOperationFeedback::SetCursor(bool wait) {
  // The override cursor covers every window, the progress window too: while
  // that is up, the busy cursor (an arrow with the hourglass) keeps its
  // Cancel button looking clickable.
  Qt::CursorShape shape = Qt::ArrowCursor;
  if (wait) shape = window_ != nullptr ? Qt::BusyCursor : Qt::WaitCursor;
  if (!cursorPushed_) {
    QApplication::setOverrideCursor(QCursor(shape));
    cursorPushed_ = true;
  } else if (QApplication::overrideCursor()->shape() != shape) {
    QApplication::changeOverrideCursor(QCursor(shape));
  }
}

void QtLongOperationFeedback::RestoreCursor() {
  if (!cursorPushed_) return;
  QApplication::restoreOverrideCursor();
  cursorPushed_ = false;
}

void QtLongOperationFeedback::ShowStatusMessage(const std::u16string* message) {
  SetStatusProvider(&ProvideMessage, const_cast<std::u16string*>(message), true);
}

void QtLongOperationFeedback::RemoveStatusMessage() {
  ClearStatusProvider(true);
}

bool QtLongOperationFeedback::CreateProgressWindow(const std::u16string& title, int32_t range,
                                                   bool cancellable) {
  if (window_ != nullptr) return true;
  QWidget* owner = QApplication::activeModalWidget();
  if (owner == nullptr) owner = mainWindow_;
  window_ = new DelayDialog(owner, QString::fromStdU16String(title), range, cancellable,
                            [] { CancelLongOperation(); });
  window_->show();
  window_->raise();
  if (mainWindow_ != nullptr) {
    mainHadCursor_ = mainWindow_->testAttribute(Qt::WA_SetCursor);
    mainCursor_ = mainWindow_->cursor();
    mainWindow_->setCursor(Qt::WaitCursor);
  }
  if (owner != nullptr && owner->isEnabled()) {
    owner->setEnabled(false);
    disabledOwner_ = owner;
  }
  // A window may be enabled while its owner is not.
  window_->setEnabled(true);
  return true;
}

void QtLongOperationFeedback::UpdateProgressWindow(int32_t position) {
  if (window_ == nullptr) return;
  window_->SetPosition(position);
  // Lets a click on Cancel (and repaints) through. A quit request met here
  // stays with the application's loop, which ends once the work returns.
  QApplication::processEvents(QEventLoop::AllEvents);
}

void QtLongOperationFeedback::DestroyProgressWindow() {
  if (window_ == nullptr) return;
  if (disabledOwner_ != nullptr) disabledOwner_->setEnabled(true);
  disabledOwner_ = nullptr;
  if (mainWindow_ != nullptr) {
    if (mainHadCursor_) {
      mainWindow_->setCursor(mainCursor_);
    } else {
      mainWindow_->unsetCursor();
    }
  }
  delete window_.data();
  window_ = nullptr;
}

void InstallQtLongOperationFeedback(Modules& modules, QWidget* mainWindow) {
  // One for the process (never destroyed: it may hold Qt objects).
  static auto* feedback = new QtLongOperationFeedback;
  feedback->SetMainWindow(mainWindow);
  modules.Service<LongOperationFeedback>().Install(feedback);
}

}  // namespace vel
