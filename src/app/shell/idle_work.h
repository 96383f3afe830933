#pragma once
// Idle work: the engine has no thread of its own, so its due timers, its
// idle queue, its pending view updates and the exit request are driven
// from the user-interface thread whenever Qt's event loop runs dry.
#include <cstdint>

class QWidget;

namespace vel {

class Modules;

// Set while a message box or error box runs: the engine timers wait.
bool ShellBusy();
void SetShellBusy(bool busy);

// Keeps the busy flag set for its lifetime unless the caller leaves it
// untouched; the previous value comes back afterwards.
class ShellBusyScope {
 public:
  explicit ShellBusyScope(bool leaveUntouched);
  ~ShellBusyScope();
  ShellBusyScope(const ShellBusyScope&) = delete;
  ShellBusyScope& operator=(const ShellBusyScope&) = delete;

 private:
  bool touched_;
  bool previous_;
};

// Set by the document class the first time it builds a document's menus;
// until then idle work leaves the engine alone.
void SetDocumentInterfaceReady(bool ready);
bool DocumentInterfaceReady();

// One pass of the engine's due timers and the pending view updates,
// guarded against re-entry (a timer callback may pump messages); true when
// the engine reports more timed work.
bool RunIdleWork(bool fullWork);
// The idle pump: RunIdleWork, then whether the loop should turn again at
// once (something due within 15 ms) rather than sleep until the wake timer.
bool PumpServiceTimers(bool fullWork);
// Set by the splash when its hot area is clicked: the next idle call
// opens the learning pages (help topic kSplashHelpTopic) and does nothing
// else.
inline constexpr int32_t kSplashHelpTopic = 67;
void SetSplashHotAreaClicked(bool clicked);
bool SplashHotAreaClicked();
// One idle call of the event loop; true when more idle work is wanted.
bool OnIdle(int32_t idleCount);
// The 20 ms tick that keeps the engine running inside modal loops;
// startMs is when the tick began, on the ShellTickMs clock.
void ModalLoopTick(int64_t startMs);
int64_t ShellTickMs();

// What the exit request needs of the frames and documents (a seam of the
// modules: `Hooks<ExitRequestHooks>()`).
struct ExitRequestHooks {
  void (*saveAllModifiedDocuments)() = nullptr;
  void (*closeDocumentFrames)() = nullptr;
};
// The frame asks no questions on closing when this is set.
bool ExitWithoutQuestions();
// A start-up switch: request the exit once the main window is visible.
void SetExitOnceShown(bool exit);

// Drives the idle work from the event loop of the application and routes
// the program-wide timer pump through RunIdleWork. The main window is the
// one the exit request closes.
void InstallIdleWork(Modules& modules, QWidget* mainWindow);
void UninstallIdleWork();

void ResetIdleWorkForTesting();

}  // namespace vel
