#pragma once
// One running copy per user and desktop: the copy that holds the lock file listens on a
// local socket named after the main window class; a later start hands its
// document path (or a menu command id) to it instead of opening a second
// main window.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace vel {

inline constexpr char kMainWindowClass[] = "Vel5MainWin";

// The window class with the desktop the program runs on (the X display
// without its screen number, else the Wayland display): each login of a
// user has its own running copy.
QString SingleInstanceDisplayName(const QString& x11Display, const QString& waylandDisplay);
// The socket in the user's runtime folder, which only that user can enter,
// named for this process's desktop.
QString SingleInstanceServerName();
// The lock file beside it.
QString SingleInstanceLockPath();

// The right to be the running copy: a lock file held with flock for the
// life of the copy. Of two copies that start together exactly one gets it,
// and it goes with the process however that ends.
class SingleInstanceLock {
 public:
  SingleInstanceLock() = default;
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  enum class Outcome { kAcquired, kHeldElsewhere, kUnavailable };
  // Without waiting. kUnavailable when the file cannot be made or locked
  // at all (no runtime folder, a file system without locks).
  Outcome TryAcquire(const QString& path);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What the running copy does with a request.
struct SingleInstanceHandlers {
  // Restores and raises the main window (or its modal dialog); true when the
  // main window takes input, false while a modal dialog is shown.
  std::function<bool()> activate;
  std::function<void(const QString& path)> openDocument;
  std::function<void(uint32_t commandId)> runCommand;
};

class SingleInstanceServer {
 public:
  explicit SingleInstanceServer(SingleInstanceHandlers handlers);
  ~SingleInstanceServer();
  SingleInstanceServer(const SingleInstanceServer&) = delete;
  SingleInstanceServer& operator=(const SingleInstanceServer&) = delete;

  // False when another copy answers on the name or the socket cannot be made;
  // a socket left behind by a copy that died is replaced.
  bool Listen(const QString& name);
  void Close();
  bool IsListening() const;

 private:
  void Accept();
  void Serve(QLocalSocket* socket);

  SingleInstanceHandlers handlers_;
  std::unique_ptr<QLocalServer> server_;
};

enum class HandOverResult {
  kNoOtherCopy,  // nobody listens: this start becomes the running copy
  kAccepted,     // the running copy took the request; this start ends
  kBusy,         // the running copy shows a modal dialog (or does not answer)
};

// Asks the running copy to come to the front and open the path (none when
// empty). Waits at most timeoutMs for its answer, running the event loop.
HandOverResult HandOverToRunningCopy(const QString& serverName, const QString& documentPath,
                                     int timeoutMs);
// The start's single-instance decision. When no copy holds the lock, this
// start takes it (kNoOtherCopy) and is to listen. Otherwise the copy that
// holds it may still be starting: the request is handed over as soon as it
// listens; a holder that does not answer within timeoutMs counts as busy.
// Where no lock can be had at all, only the running copy's answer decides.
HandOverResult ClaimOrHandOver(SingleInstanceLock* lock, const QString& lockPath,
                               const QString& serverName, const QString& documentPath,
                               int timeoutMs);
// The same for a menu command id.
HandOverResult SendCommandToRunningCopy(const QString& serverName, uint32_t commandId,
                                        int timeoutMs);

}  // namespace vel
