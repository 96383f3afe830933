#pragma once
// SIGTERM and SIGINT end the program the way its Quit command does: the
// save offer for modified documents, then the ordered shut-down that
// removes the program's sockets. The signal handler only writes to a pipe;
// the event loop reads it and asks for the quit.
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

namespace vel {

class QuitSignals : public QObject {
 public:
  // onSignal runs in the event loop, once per signal received.
  explicit QuitSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // False when the pipe or the handlers could not be set up; the signals
  // then keep their default action.
  bool Installed() const { return notifier_ != nullptr; }

 private:
  void Drain();

  std::function<void(int)> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};

// The quit request of the Quit command, which the idle work carries out
// through the main window's close.
void RequestQuitFromSignal(int signal);

// Removes the window-contract sockets of ours in the folder whose process
// is gone; the number removed.
int RemoveStaleContractSockets(const QString& folder);

}  // namespace vel
