#pragma once
// The corner handles of a selected picture: dragging one scales the picture
// (free or uniform, by the arrow tool), or rotates it, about the opposite
// corner (free pictures) or the centre (pictures centred on a point); the
// free corner of a picture hanging from a point resizes it. One drag is one
// undoable step (UndoKind::PictureState).
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/runtime/timers.h"
#include "engine/sketch/undo_kind.h"

namespace vel {

struct GObj;
struct Sketch;
struct Picture;

inline constexpr UndoKind kUndoPictureStateKind = UndoKind::PictureState;
inline constexpr int32_t kNoHandle = -1;
// Key-state bits the drag reads (Shift sets both).
inline constexpr int32_t kHandleKeySnap = 0x1;
inline constexpr int32_t kHandleKeyKeepProportions = 0x20;
// Corners are kept this far apart; steps that squeeze them are refused.
inline constexpr int32_t kMinimumHandleDistance = 12;

enum PictureDragMode : int32_t {
  kDragFreeScaling = 0,
  kDragRotation = 1,
  kDragUniformScaling = 2,
};

// Events of the drag protocol.
enum PictureDragEvent : int32_t {
  kDragEventHover = 1,
  kDragEventBegin = 2,
  kDragEventStep = 3,
  kDragEventEnd = 4,
};

// First and last handle of a picture; false when it has none.
bool GetHandleRange(const GObj* obj, int32_t* first, int32_t* last);
// The handle under the point, or kNoHandle. Only a selected, draggable
// picture has handles.
int32_t HitHandle(ScreenPoint point, GObj* obj);
// The class slot: on a handle, the drag callback record (its own pointer
// action) and a non-zero answer.
int32_t HitPictureDragHandle(Sketch& sketch, GObj* obj, ScreenPoint point, void** dragCallback);

// One step of the current drag with the pointer and key state; true when
// the picture changed. Exposed for the history and for tests.
bool DragHandleStep(ScreenPoint pointer, int32_t keys);
// Starts, continues and ends drags as the pointer machine does.
int32_t PictureHandleEvent(ScreenPoint point, int32_t keys, int32_t event, int32_t dragMode);
// Whether a drag is running, and the proportion counter (0..3).
bool PictureDragActive();
int32_t PictureDragProportionCounter();
// The timer that repeats a proportion-blending step with the same pointer.
TimerTask* PictureDragTimer();

// For a picture centred on a point: the scale and angle parameters from its
// corners (used when redefinition attaches a free picture to a point).
void SyncPlacementParams(const Sketch& sketch, Picture* picture);

void InstallPictureHandles();

}  // namespace vel
