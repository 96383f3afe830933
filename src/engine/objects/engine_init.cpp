// Engine start-up and shut-down in their fixed order; a failing step undoes
// what came before so that the application can stop cleanly.
#include "engine/objects/engine_init.h"

#include <cstdlib>

#include "engine/base/string_list.h"
#include "engine/memory/paged_array.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/shared_slots.h"
#include "engine/runtime/exit_request.h"
#include "engine/runtime/idle_queue.h"
#include "engine/services/command_services.h"
#include "engine/services/document_services.h"
#include "engine/services/draw_services.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "engine/strings/charset.h"

namespace vel {
namespace {

inline constexpr int32_t kStreamEntrySize = 52;
// Counted in UTF-16 units, with the closing zero included.
inline constexpr int32_t kEllipsisCapacity = 16;

// Owned here: InitEngine makes it, and both a failed start and ShutdownEngine free it and reset it
// to null.
PagedArray* g_streamTable = nullptr;
int32_t g_lowestFreeStream = 1;
// Set only when the create hook succeeded, so that the destroy hook is not called for a store that
// was never made.
bool g_pictureStoreCreated = false;
char16_t g_ellipsis[2][kEllipsisCapacity] = {};
ListenerList g_recentFontListeners;
ListenerList g_exitHooks;

// _Exit ends the process without running exit handlers or static destructors, which might
// themselves ask for memory.
[[noreturn]] void EndProcessOnLowMemory() {
  std::_Exit(1);
}

// The two ellipsis marks are entries 30 and 31 of StringList::ShortText.
constexpr int32_t kFirstEllipsisEntry = 30;

void LoadEllipsisMarks(CommandServices& commands) {
  for (int32_t i = 0; i < 2; ++i) {
    // Cleared first so that a load which writes nothing leaves an empty mark; the last unit is
    // zeroed afterwards so that the text ends inside the buffer.
    g_ellipsis[i][0] = 0;
    commands.LoadListString(StringList::ShortText, kFirstEllipsisEntry + i, g_ellipsis[i],
                            kEllipsisCapacity);
    g_ellipsis[i][kEllipsisCapacity - 1] = 0;
  }
}

void DestroyPictureStore(const EngineHooks& hooks) {
  if (g_pictureStoreCreated && hooks.destroyPictureStore) hooks.destroyPictureStore();
  // Clearing the flag makes a second call do nothing.
  g_pictureStoreCreated = false;
}

}  // namespace

PagedArray* EngineStreamTable() {
  return g_streamTable;
}
int32_t LowestFreeStreamHandle() {
  return g_lowestFreeStream;
}
void SetLowestFreeStreamHandle(int32_t handle) {
  g_lowestFreeStream = handle;
}
// Any value other than 0 selects the second mark, so the index can't leave the table.
const char16_t* EllipsisMark(int32_t which) {
  return g_ellipsis[which == 0 ? 0 : 1];
}
ListenerList* RecentFontListeners() {
  return &g_recentFontListeners;
}
ListenerList* ExitHooks() {
  return &g_exitHooks;
}

// Gives 1 when the engine is ready and 0 after a failed step. The flags are declared ahead of the
// first goto because C++ does not allow a jump past an initialised variable into its scope, and
// because cleanup reads them to learn how far the start got.
int32_t InitEngine(Modules& modules) {
  const EngineHooks& hooks = modules.Hooks<EngineHooks>().Get();
  ShellServices& shell = modules.Service<ShellServices>().Get();
  TextStartupServices& textStartup = modules.Service<TextStartupServices>().Get();
  DocumentServices& documents = modules.Service<DocumentServices>().Get();
  CommandServices& commands = modules.Service<CommandServices>().Get();
  bool colorsSet = false;
  bool hintTouched = false;
  g_pictureStoreCreated = false;
  AllocateReservesWithHandler(&EndProcessOnLowMemory);

  InstallCoreEvaluators();
  InstallParamTransfers();
  // A table left from an earlier start is kept, but the lowest free handle goes back to 1 either
  // way.
  if (g_streamTable == nullptr) {
    g_streamTable = PagedArray::Create(8, kStreamEntrySize, 24, 1);
    if (g_streamTable == nullptr) goto cleanup;
  }
  g_lowestFreeStream = 1;

  SetDefaultCharsetIndex(shell.GetUiCodePageIndex());
  LoadEllipsisMarks(commands);

  colorsSet = textStartup.InstallDefaultCustomColors();
  if (hooks.scaleMarkShapes) hooks.scaleMarkShapes(1.0);
  documents.SetPreferenceDefaults();
  // A bad preference file leaves the defaults in force; the reader reports it.
  documents.LoadPreferenceFile();
  documents.IncrementLaunchCounter();

  // A failure here comes before the status hint is touched, so cleanup leaves the hint alone.
  if (!shell.SetDefaultDrawingMetrics()) goto cleanup;

  shell.MarkStatusHintStale();
  shell.ClearStatusHintProvider();
  hintTouched = true;
  CancelExitRequest();
  modules.Service<DrawServices>().Get().ComputeOutputScale(nullptr, nullptr);
  textStartup.LoadGenusNames();

  // The picture store is optional: a missing hook is no error, while a hook that reports failure
  // stops the start.
  if (hooks.createPictureStore) {
    if (!hooks.createPictureStore()) goto cleanup;
    g_pictureStoreCreated = true;
  }

  commands.ScheduleToolFolderScan(0);
  return 1;

cleanup:
  // Steps that may not have happened are guarded by flags, so this block can be entered from each
  // of the gotos. The reserves were taken first and are given back last.
  DestroyPictureStore(hooks);
  if (hintTouched) shell.FreeStatusHint();
  if (colorsSet) textStartup.ReleaseCustomColors();
  commands.FreeCommandRows();
  PagedArray::Free(g_streamTable);
  g_streamTable = nullptr;
  FreeReserves();
  return 0;
}

// Preferences are written before anything is released. The idle queue is emptied before the stores
// and tables go, so no queued work is left to run against them, and the transformed pictures are
// released before the picture store. The reserves stay until the end.
void ShutdownEngine(Modules& modules) {
  const EngineHooks& hooks = modules.Hooks<EngineHooks>().Get();
  ShellServices& shell = modules.Service<ShellServices>().Get();
  TextStartupServices& textStartup = modules.Service<TextStartupServices>().Get();
  DocumentServices& documents = modules.Service<DocumentServices>().Get();
  CommandServices& commands = modules.Service<CommandServices>().Get();
  if (ExitSaveFirst()) documents.SavePreferenceFile();
  IdleQueueClear();
  ListenerList::Clear(&g_recentFontListeners);
  if (hooks.releaseTransformedPictures) hooks.releaseTransformedPictures();
  DestroyPictureStore(hooks);
  commands.FreeCommandRows();
  PagedArray::Free(g_streamTable);
  g_streamTable = nullptr;
  shell.FreeStatusHint();
  textStartup.ReleaseCustomColors();
  ListenerList::Clear(&g_exitHooks);
  FreeReserves();
}

// The result is 1 even for a null sketch or one with nothing to redraw, so it says nothing about
// whether a timer was started.
int32_t RestartFrameTimerIfDirty(Sketch* sketch) {
  if (sketch != nullptr && !sketch->dirty.IsEmpty()) SketchStartFrameTimer(sketch);
  return 1;
}

void RestartAllDirtyFrameTimers() {
  // The lambda captures nothing, so it can be passed as a plain function pointer; the unused data
  // argument is null.
  ShellSvc().ForEachOpenDocumentSketch(
      [](Sketch* sketch, void*) { RestartFrameTimerIfDirty(sketch); }, nullptr);
}

}  // namespace vel
