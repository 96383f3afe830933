#pragma once
// Starting the program for a host: with its main window hidden, waiting
// (bounded) until that window, found by class and by the process started
// here, carries the contract socket, and connecting to the socket only
// when the process at the other end is that one. A copy of the program the
// user runs is never taken.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "packaging/hosting/contract_client.h"
#include "packaging/hosting/x11_windows.h"

namespace vel {

// How long the program may take to start.
inline constexpr int kProgramStartTimeoutMs = 60000;

enum class ProgramStartOutcome {
  kStarted,
  kNoDisplay,     // not on an X11 display
  kNotStarted,    // the process could not be made
  kEnded,         // the process ended before its window came
  kTimedOut,      // no window with the contract socket in time
  kNotConnected,  // the socket refused us or belongs to another process
};

struct StartedProgram {
  int64_t pid = 0;
  X11Window window = 0;
  std::unique_ptr<ContractClient> client;
};

struct ProgramStartOptions {
  std::string program;
  std::vector<std::string> arguments;
  // Extra environment entries ("NAME=value"); the hidden start is always set.
  std::vector<std::string> environment;
  std::string workingFolder;  // empty: ours
  int timeoutMs = kProgramStartTimeoutMs;
  // Runs between two looks for the window (a host's own events).
  std::function<void()> whileWaiting;
};

// On failure the started process, if any, is ended: a program nobody can
// drive would stay hidden for good.
ProgramStartOutcome StartHiddenProgram(const ProgramStartOptions& options, StartedProgram* out);

bool ProcessAlive(int64_t pid);
// Asks the process to end (SIGTERM) when it is still there.
void EndProcess(int64_t pid);
// Ends the process outright (SIGKILL) when it is still there.
void KillProcess(int64_t pid);

}  // namespace vel
