/*
 * Shows the progress of an operation that keeps running elsewhere. The window is not modal and
 * does not end itself: the Cancel button and the close event lead to reject(), which only calls
 * the callback given at construction. Whoever created the window moves the bar with SetPosition
 * and takes the window down.
 */
#include "dialogs/messages/delay_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace vel {
namespace {

constexpr int kBarWidth = 280;

// CustomizeWindowHint drops the platform's default title bar buttons, so only the hints listed
// here appear.
Qt::WindowFlags FlagsFor(bool cancellable) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  // Without Cancel there is no system menu either, so nothing closes it.
  if (cancellable) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  return flags;
}

}  // namespace

DelayDialog::DelayDialog(QWidget* owner, const QString& title, int32_t range, bool cancellable,
                         std::function<void()> cancel)
    : QDialog(owner, FlagsFor(cancellable)),
      progress_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("取消"), this)),
      range_(range),
      cancellable_(cancellable),
      cancel_request_(std::move(cancel)) {
  setWindowTitle(title);
  setModal(false);
  progress_->setTextVisible(false);
  // An auto-default button in a QDialog answers Enter, which would cancel the operation by a stray
  // key press.
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &DelayDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // The spacer holds the width at 280 even when the bar, the button or both are hidden.
  layout->addItem(new QSpacerItem(kBarWidth, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
  layout->addWidget(progress_);
  layout->addLayout(buttons);
  if (range > 0) {
    progress_->setRange(0, range);
    progress_->setValue(0);
  } else {
    progress_->hide();
    buttons->addStretch(1);  // the button alone sits in the middle
  }
  // Hidden widgets take no room, so the window shrinks by the button's row.
  if (!cancellable) cancel_->hide();
}

void DelayDialog::SetPosition(int32_t position) {
  // This also keeps std::clamp's bounds in order. With a range of 40, position 55 shows as 40 and
  // -3 as 0.
  if (range_ <= 0) return;
  progress_->setValue(std::clamp(position, 0, range_));
}

// The base reject is not called, as it would hide the window while the operation still runs.
// Repeated clicks call the callback again.
void DelayDialog::reject() {
  if (cancellable_ && cancel_request_) cancel_request_();
}

void DelayDialog::closeEvent(QCloseEvent* event) {
  reject();
  // An accepted close event would hide the window.
  event->ignore();
}

}  // namespace vel
