#pragma once
// The small progress window of a long operation: its title is the
// operation's message, a bar shows the position when the operation has a
// range, and a Cancel button appears when the operation can be cancelled.
// Cancel only asks the operation to stop; the window stays until the
// operation ends and takes it down.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class QProgressBar;
class QPushButton;

namespace vel {

class DelayDialog : public QDialog {
 public:
  // `cancel` asks the operation to stop (called only when cancellable).
  DelayDialog(QWidget* owner, const QString& title, int32_t range, bool cancellable,
              std::function<void()> cancel);

  // Positions outside 0..range are held at the nearer end.
  void SetPosition(int32_t position);
  QProgressBar* ProgressBar() const { return progress_; }
  QPushButton* CancelButton() const { return cancel_; }
  bool Cancellable() const { return cancellable_; }

 protected:
  // Escape, the Cancel button and the window's close button all land here.
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QProgressBar* progress_;
  QPushButton* cancel_;
  int32_t range_;
  bool cancellable_;
  std::function<void()> cancel_request_;
};

}  // namespace vel
