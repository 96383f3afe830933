#pragma once
// Runs the engine's timer pass from Qt's event loop: one single-shot timer
// for the whole program, armed for the engine's next due time, so that the
// sketches' frame timers (33 ms while anything moves) need no timer of
// their own.
#include <QObject>
#include <QTimer>

namespace vel {

class TimerPump : public QObject {
  Q_OBJECT

 public:
  static TimerPump& Instance();
  // Re-arms the timer for the earliest due task; called after input, since
  // handlers may have started timers.
  void Kick();
  // One pass now (the timer's own work).
  void RunPass();
  // The application shell routes the pass through its idle work (busy flag,
  // re-entry guard, view updates); null restores the bare timer pass. A
  // handler that answers false held the engine back: the pump then stops
  // rather than spin on a due task, and the shell kicks it when it lets go.
  using PassHandler = bool (*)();
  void SetPassHandler(PassHandler handler) { handler_ = handler; }
  bool Armed() const { return timer_.isActive(); }
  int RemainingMs() const { return timer_.remainingTime(); }

 private:
  TimerPump();
  QTimer timer_;
  PassHandler handler_ = nullptr;
};

}  // namespace vel
