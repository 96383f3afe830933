#include "app/shell/idle_work.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/shell/live_sketch.h"
#include "app/shell/open_documents.h"
#include "commands/command_rows.h"
#include "dialogs/base/dialog_shell.h"
#include "dialogs/base/vel_dialog.h"
#include "engine/runtime/exit_request.h"
#include "engine/runtime/idle_queue.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/workspace.h"
#include "view/timer_pump.h"
#include "view/view_updates.h"

namespace vel {
namespace {

// Between two full passes, idle calls do only light work.
constexpr int64_t kFullWorkIntervalMs = 16;
// Nothing due within this margin lets the loop sleep.
constexpr int64_t kWakeMarginMs = 15;
constexpr int64_t kModalTickMs = 20;

// The program's idle loop: whether it is busy, ready and inside its idle work,
// the shell's requests to it (a modal tick to skip, how to end) and when the
// next full pass is due.
struct IdleState {
  bool busy = false;
  bool ready = false;
  bool inIdleWork = false;
  bool skipNextModalTick = false;
  bool exitWithoutQuestions = false;
  bool exitOnceShown = false;
  bool splashHotAreaClicked = false;
  int64_t nextFullWork = 0;
  int32_t idleCount = 0;
};

IdleState& IdleLoop() {
  return CurrentWorkspace().Part<IdleState>();
}

QPointer<QWidget> g_mainWindow;
QMetaObject::Connection g_idleConnection;
// Turns the loop again while idle-queue entries wait; they need no event.
QTimer* g_queueWake = nullptr;
QElapsedTimer g_clock;

int64_t NowMs() {
  if (!g_clock.isValid()) g_clock.start();
  return g_clock.elapsed();
}

void SyncAlternateMenus() {
  const bool shift = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
  const bool alternate = CommandAlternateMode() != 0;
  if (!alternate && shift) SetCommandAlternateMode(1);
  if (alternate && !shift) SetCommandAlternateMode(0);
}

// The timer pump's pass: false when the engine was held back, so that the
// pump does not spin on a task that stays due.
bool PumpPass() {
  if (!IdleLoop().ready || IdleLoop().busy) return false;
  RunIdleWork(true);
  return true;
}

void CloseMainWindow() {
  if (g_mainWindow != nullptr) g_mainWindow->close();
}

void HandleExitRequest() {
  int32_t saveFirst = 0;
  int32_t unconditional = 0;
  if (!GetExitRequest(&saveFirst, &unconditional)) return;
  if (saveFirst && unconditional) {
    CloseMainWindow();  // the frame asks about modified documents as usual
    CancelExitRequest();
    return;
  }
  if (!unconditional) IdleLoop().exitWithoutQuestions = true;
  const ExitRequestHooks& hooks = ProgramModules().Hooks<ExitRequestHooks>().Get();
  if (saveFirst && hooks.saveAllModifiedDocuments != nullptr) hooks.saveAllModifiedDocuments();
  if (hooks.closeDocumentFrames != nullptr) hooks.closeDocumentFrames();
  CloseMainWindow();
  if (unconditional) CancelExitRequest();
}

void OnAboutToBlock() {
  // Qt calls in once before each sleep; consecutive calls without an event
  // in between count up as the framework's idle count does.
  const bool more = OnIdle(IdleLoop().idleCount++);
  if (!more) IdleLoop().idleCount = 0;
  if (more) TimerPump::Instance().Kick();
  if (g_queueWake != nullptr && IdleQueueHasEntries() && !g_queueWake->isActive())
    g_queueWake->start(static_cast<int>(kFullWorkIntervalMs));
}

}  // namespace

bool ShellBusy() {
  return IdleLoop().busy;
}

void SetShellBusy(bool busy) {
  IdleLoop().busy = busy;
  // Timers held back while busy are due now.
  if (!busy) TimerPump::Instance().Kick();
}

ShellBusyScope::ShellBusyScope(bool leaveUntouched)
    : touched_(!leaveUntouched), previous_(ShellBusy()) {
  if (touched_) SetShellBusy(true);
}

ShellBusyScope::~ShellBusyScope() {
  if (touched_) SetShellBusy(previous_);
}

void SetDocumentInterfaceReady(bool ready) {
  IdleLoop().ready = ready;
  if (ready) TimerPump::Instance().Kick();
}

bool DocumentInterfaceReady() {
  return IdleLoop().ready;
}

bool RunIdleWork(bool fullWork) {
  if (IdleLoop().inIdleWork) return true;
  IdleLoop().inIdleWork = true;
  Sketch* active = ActiveSketch();
  SyncAlternateMenus();
  bool more = false;
  if (IdleLoop().ready) {
    // A task may close the active document.
    const LiveSketch live(active);
    if (!IdleLoop().busy) more = RunTimersAdaptive();
    RequestViewUpdate(live.Get(), true);
  }
  // The extent update of a full pass belongs to the document class, which
  // owns the recorded change count.
  (void)fullWork;
  IdleLoop().inIdleWork = false;
  return more;
}

bool PumpServiceTimers(bool fullWork) {
  TimerPump& pump = TimerPump::Instance();
  if (!RunIdleWork(fullWork)) return false;
  // The pump's single-shot timer is the wake timer: armed for the next
  // due task, it turns the loop when that task falls due.
  pump.Kick();
  TimeValue due = 0;
  if (!GetNextTimerDue(&due)) return true;
  const TimeValue now = TimeNow();
  if (due <= now) return true;
  const int64_t frequency = ClockFrequency() > 0 ? ClockFrequency() : 1;
  return (due - now) * 1000 / frequency <= kWakeMarginMs;
}

bool OnIdle(int32_t /*idleCount*/) {
  if (IdleLoop().splashHotAreaClicked) {
    IdleLoop().splashHotAreaClicked = false;
    TheDialogShell().OpenHelp(kSplashHelpTopic);
    return false;
  }
  Sketch* active = ActiveSketch();
  if (active != nullptr) {
    IdleQueueRunFirst();
  }
  if (IdleLoop().exitOnceShown && g_mainWindow != nullptr && g_mainWindow->isVisible()) {
    IdleLoop().exitOnceShown = false;
    RequestExit(0, 0);
  }
  if (GetExitRequest(nullptr, nullptr)) {
    HandleExitRequest();
    return false;
  }
  if (!IdleLoop().ready) return false;
  const int64_t now = NowMs();
  const bool full = now >= IdleLoop().nextFullWork;
  bool more = PumpServiceTimers(full);
  if (full) IdleLoop().nextFullWork = now + kFullWorkIntervalMs;
  if (!more) more = PumpServiceTimers(true);
  return more;
}

void SetSplashHotAreaClicked(bool clicked) {
  IdleLoop().splashHotAreaClicked = clicked;
}

bool SplashHotAreaClicked() {
  return IdleLoop().splashHotAreaClicked;
}

int64_t ShellTickMs() {
  return NowMs();
}

void ModalLoopTick(int64_t startMs) {
  if (IdleLoop().skipNextModalTick) {
    IdleLoop().skipNextModalTick = false;
    return;
  }
  if (!IdleLoop().busy && ActiveSketch() != nullptr) RunIdleWork(false);
  // A slow tick skips the next one so that the modal loop stays responsive.
  if (NowMs() - startMs > kModalTickMs) IdleLoop().skipNextModalTick = true;
}

bool ExitWithoutQuestions() {
  return IdleLoop().exitWithoutQuestions;
}

void SetExitOnceShown(bool exit) {
  IdleLoop().exitOnceShown = exit;
}

void InstallIdleWork(Modules& /*modules*/, QWidget* mainWindow) {
  g_mainWindow = mainWindow;
  TimerPump::Instance().SetPassHandler(&PumpPass);
  QObject::disconnect(g_idleConnection);
  if (g_queueWake == nullptr) {
    g_queueWake = new QTimer();
    g_queueWake->setSingleShot(true);
  }
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    g_idleConnection =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &OnAboutToBlock);
  }
}

void UninstallIdleWork() {
  QObject::disconnect(g_idleConnection);
  delete g_queueWake;
  g_queueWake = nullptr;
  TimerPump::Instance().SetPassHandler(nullptr);
  g_mainWindow = nullptr;
}

void ResetIdleWorkForTesting() {
  UninstallIdleWork();
  IdleLoop().busy = false;
  IdleLoop().ready = false;
  IdleLoop().inIdleWork = false;
  IdleLoop().skipNextModalTick = false;
  IdleLoop().exitWithoutQuestions = false;
  IdleLoop().exitOnceShown = false;
  IdleLoop().splashHotAreaClicked = false;
  IdleLoop().nextFullWork = 0;
  IdleLoop().idleCount = 0;
}

}  // namespace vel
