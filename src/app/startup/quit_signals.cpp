/*
 * Turns a quit signal into an ordinary call in the event loop, and clears sockets left by dead
 * processes. OnQuitSignal puts the signal number as one byte into a socket pair; the notifier on
 * the other end wakes Drain, which hands each byte to onSignal_. The pair is global because a
 * handler gets no object pointer, so one QuitSignals at a time may own it.
 */
#include "app/startup/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <cstring>

#include "engine/runtime/exit_request.h"
#include "packaging/format/contract_protocol.h"

namespace vel {
namespace {

constexpr std::array<int, 2> kQuitSignals{SIGTERM, SIGINT};

// The pipe's ends; the write end is all the handler touches.
int g_pipe[2] = {-1, -1};

void OnQuitSignal(int signal) {
  // The handler may land between a failed call and the reading of its errno, which write could
  // overwrite.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full pipe already holds a request; nothing is lost by dropping this one.
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

bool SetUpPipe() {
  if (g_pipe[0] >= 0) return true;
  int ends[2] = {-1, -1};
  // Non-blocking on both ends: the handler must not hang on a full buffer, and Drain's loop ends
  // when read finds nothing left.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return false;
  g_pipe[0] = ends[0];
  g_pipe[1] = ends[1];
  return true;
}

void ClosePipe() {
  for (int& end : g_pipe) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

bool SetHandler(int signal, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  if (!SetUpPipe()) return;
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::Drain);
  for (int signal : kQuitSignals) {
    if (!SetHandler(signal, &OnQuitSignal)) {
      // Resets both, since SIGTERM is already hooked if SIGINT fails.
      for (int other : kQuitSignals) SetHandler(other, SIG_DFL);
      delete notifier_;
      notifier_ = nullptr;
      ClosePipe();
      return;
    }
  }
}

QuitSignals::~QuitSignals() {
  if (notifier_ == nullptr) return;
  // Default actions return first, so the handler cannot write to a closed descriptor.
  for (int signal : kQuitSignals) SetHandler(signal, SIG_DFL);
  delete notifier_;
  notifier_ = nullptr;
  ClosePipe();
}

void QuitSignals::Drain() {
  unsigned char bytes[16];
  for (;;) {
    const ssize_t n = ::read(g_pipe[0], bytes, sizeof(bytes));
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (onSignal_) onSignal_(bytes[i]);
    }
  }
}

void RequestQuitFromSignal(int /*signal*/) {
  // As the Quit command: save first, ask about modified documents.
  RequestExit(1, 1);
}

int RemoveStaleContractSockets(const QString& folder) {
  if (folder.isEmpty()) return 0;
  const QString prefix = QString::fromStdString(ContractSocketName(0)).chopped(1);
  int removed = 0;
  const QStringList names =
      QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::System | QDir::Files);
  for (const QString& name : names) {
    bool ok = false;
    // "+42" also parses to 42, so the name is rebuilt from the number and must match exactly.
    const qint64 pid = name.mid(prefix.size()).toLongLong(&ok);
    // Only names the program itself makes, of processes that are gone.
    if (!ok || pid <= 0 || QString::fromStdString(ContractSocketName(pid)) != name) continue;
    if (pid == ::getpid()) continue;
    // Signal 0 only tests for the process; EPERM means it exists under another user, so just ESRCH
    // counts as gone.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const QString path = QDir(folder).filePath(name);
    struct stat info;
    // lstat does not follow a symbolic link, so a link to a socket is skipped.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) continue;
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) continue;
    if (QFile::remove(path)) ++removed;
  }
  return removed;
}

}  // namespace vel
