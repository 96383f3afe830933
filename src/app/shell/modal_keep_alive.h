#pragma once
// Keeps the sketch alive while a menu, a message box or a modal dialog
// runs its own event loop: a 20 ms timer lives exactly as long as any such
// loop is open and runs the engine's due timers on each tick.
#include <QObject>
#include <QTimer>
#include <vector>

namespace vel {

class ModalKeepAlive : public QObject {
  Q_OBJECT

 public:
  static constexpr int kTickMs = 20;

  // Watches every widget of the application from construction on.
  explicit ModalKeepAlive(QObject* parent = nullptr);
  ~ModalKeepAlive() override;

  bool Active() const { return timer_.isActive(); }
  int OpenLoops() const { return static_cast<int>(open_.size()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Opened(QObject* loopOwner);
  void Closed(QObject* loopOwner);
  void Tick();

  QTimer timer_;
  std::vector<QObject*> open_;
};

}  // namespace vel
