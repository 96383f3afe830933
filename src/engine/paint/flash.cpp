/*
 * Marks the objects of a chain as flashing, steps a shared level while it stays within 1 to 20 and
 * invalidates the objects at each step, then clears both level and marks. FlashObjects returns
 * only when the ramp is over; unless quick is set, due timers run inside it, so the chain is held
 * in an array meanwhile.
 */
#include "engine/paint/flash.h"

#include "engine/memory/reserve_alloc.h"
#include "engine/runtime/timers.h"
#include "engine/runtime/waits.h"
#include "engine/services/view_services.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

int32_t g_flashLevel = 0;

struct FlashMode {
  int32_t start;
  int32_t step;
  int32_t totalMs;
};

FlashMode ModeFor(int32_t mode) {
  switch (mode) {
    case 1:
      return {10, 1, 500};
    case 2:
      return {10, -1, 500};
    case 3:
      return {20, -1, 500};
    case 4:
      return {1, 1, 1000};
    default:
      return {1, 1, 500};
  }
}

}  // namespace

int32_t FlashLevel() {
  return g_flashLevel;
}

GObj* FlashObjects(Sketch& sketch, int32_t mode, GObj* chain, int32_t quick) {
  int32_t count = 0;
  for (GObj* obj = chain; obj != nullptr; obj = sketch.At(obj->nextInChain)) {
    ++count;
    if (count > (1 << 24)) return nullptr;  // a cycle, not a chain
  }
  auto* array = static_cast<GObj**>(AllocWithReserve(sizeof(GObj*) * (count + 1), 0));
  if (array == nullptr) return nullptr;
  int32_t i = 0;
  for (GObj* obj = chain; obj != nullptr; obj = sketch.At(obj->nextInChain)) {
    array[i++] = obj;
    obj->displayFlags |= kDisplayFlashing;
  }
  // The null end marker lets the restoring loop look one entry past the last object.
  array[count] = nullptr;

  const FlashMode m = ModeFor(mode);
  // Modes of 500 ms give 25 ms a step, or 12 when quick; mode 4 gives 50 and 25.
  int32_t stepMs = m.totalMs / 20;
  if (quick) stepMs /= 2;
  int32_t level = m.start;
  int32_t step = m.step;
  while (level >= 1 && level <= 20) {
    TimeValue deadline = TimeNow();
    TimeAddMilliseconds(&deadline, stepMs);
    g_flashLevel = level;
    if (!quick) {
      SetLateFrameFlag(false);
      RunDueTimers();
      AdaptFrameDelay(LateFrameFlag());
    }
    for (int32_t k = 0; k < count; ++k) InvalidateObject(sketch, array[k]);
    ViewSvc().RequestViewUpdate(&sketch, 1);
    // A late step speeds up the ramp: from level 4 with step 1 it goes to 6, and once a step is in
    // time it slows to 1 again.
    if (TimeReached(deadline)) {
      step += step > 0 ? 1 : -1;
    } else {
      EngineWaits().UntilFlashStep(deadline);
      if (step > 1) {
        --step;
      } else if (step < -1) {
        ++step;
      }
    }
    level += step;
  }
  g_flashLevel = 0;

  // The timer pass may have rebuilt chains: restore this one as it was.
  for (int32_t k = 0; k < count; ++k) {
    array[k]->nextInChain = array[k + 1] ? array[k + 1]->self : kNoObject;
    InvalidateObject(sketch, array[k]);
  }
  FreeMemory(array);
  for (GObj* obj = chain; obj != nullptr; obj = sketch.At(obj->nextInChain)) {
    obj->displayFlags &= static_cast<uint8_t>(~kDisplayFlashing);
  }
  return chain;
}

}  // namespace vel
