/*
 * Launches the program detached, polls the display for its window, then connects to the socket
 * named by a property of that window. The pid from the launch ties the steps together: it filters
 * the window search, stops the wait once the process is gone and is handed to Connect as the
 * expected peer. *out is reset first and filled only when every step has succeeded.
 */
#include "packaging/hosting/program_start.h"

#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cerrno>

#include "packaging/format/contract_protocol.h"

namespace vel {

namespace {

constexpr int kStartPollMs = 50;
constexpr int kStartConnectTimeoutMs = 5000;

}  // namespace

bool ProcessAlive(int64_t pid) {
  // Signal 0 delivers nothing and only tests that the process exists; EPERM means it does, under
  // another user. Zero and negative pids are ruled out first because kill would take them for
  // process groups.
  return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

void EndProcess(int64_t pid) {
  if (ProcessAlive(pid)) kill(static_cast<pid_t>(pid), SIGTERM);
}

void KillProcess(int64_t pid) {
  if (ProcessAlive(pid)) kill(static_cast<pid_t>(pid), SIGKILL);
}

ProgramStartOutcome StartHiddenProgram(const ProgramStartOptions& options, StartedProgram* out) {
  *out = StartedProgram();
  if (!X11Available()) return ProgramStartOutcome::kNoDisplay;
  QProcess process;
  process.setProgram(QString::fromStdString(options.program));
  QStringList arguments;
  for (const std::string& argument : options.arguments) {
    arguments << QString::fromStdString(argument);
  }
  process.setArguments(arguments);
  if (!options.workingFolder.empty()) {
    process.setWorkingDirectory(QString::fromStdString(options.workingFolder));
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kContractStartHiddenVariable), QStringLiteral("1"));
  for (const std::string& entry : options.environment) {
    const size_t equals = entry.find('=');
    // An entry needs a name: "x" and "=x" are passed over, while "A=b=c" sets A to "b=c", since
    // only the first equals sign splits.
    if (equals == std::string::npos || equals == 0) continue;
    environment.insert(QString::fromStdString(entry.substr(0, equals)),
                       QString::fromStdString(entry.substr(equals + 1)));
  }
  process.setProcessEnvironment(environment);
  qint64 pid = 0;
  if (!process.startDetached(&pid) || pid <= 0) return ProgramStartOutcome::kNotStarted;

  // Only the window of the process started here will do.
  X11Window window = 0;
  QElapsedTimer clock;
  clock.start();
  while (window == 0 && clock.elapsed() < options.timeoutMs && ProcessAlive(pid)) {
    window = FindProgramWindow(kContractWindowClass, pid, kContractSocketProperty);
    if (window != 0) break;
    if (options.whileWaiting) options.whileWaiting();
    QThread::msleep(kStartPollMs);
  }
  if (window == 0) {
    // Asked before EndProcess, whose signal could otherwise make a timeout look like a program
    // that ended by itself.
    const bool ended = !ProcessAlive(pid);
    EndProcess(pid);
    return ended ? ProgramStartOutcome::kEnded : ProgramStartOutcome::kTimedOut;
  }
  auto client = std::make_unique<ContractClient>();
  if (!client->Connect(X11StringProperty(window, kContractSocketProperty), pid,
                       kStartConnectTimeoutMs)) {
    EndProcess(pid);
    return ProgramStartOutcome::kNotConnected;
  }
  out->pid = pid;
  out->window = window;
  out->client = std::move(client);
  return ProgramStartOutcome::kStarted;
}

}  // namespace vel
