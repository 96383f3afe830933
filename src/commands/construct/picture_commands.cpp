/*
 * Makes a cropped copy of a selected picture, bounded by the other selected object.
 * CropPictureCommand sorts the two selected objects into a Crop record and passes its address
 * through the batch call. Generate reads its sources from that record and writes the new object
 * back into it, and the command then uses this to choose the result and the new selection.
 */
#include "commands/construct/picture_commands.h"

#include "commands/command_table.h"
#include "constructions/picture.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/gobj_create.h"
#include "engine/paint/flash.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

constexpr int32_t kMessageCropOutside = 452;
constexpr int32_t kFlashHide = 4;

struct Crop {
  Sketch* sketch = nullptr;
  GObj* picture = nullptr;
  GObj* polygon = nullptr;
  GObj* made = nullptr;
};

// The parent order is fixed: picture first, then polygon. If either append fails, the partly
// filled list is freed here and nothing is created.
GObj* Generate(int32_t, void* data, uint32_t* flags) {
  auto* c = static_cast<Crop*>(data);
  SketchHeap& heap = c->sketch->heap;
  *flags = 0;
  HeapHandle parents = 0;
  if (heap.AppendPointer(&parents, static_cast<uint32_t>(c->picture->self)) != 1 ||
      heap.AppendPointer(&parents, static_cast<uint32_t>(c->polygon->self)) != 1) {
    heap.Free(&parents);
    return nullptr;
  }
  uint16_t status = 0;
  c->made = CreateObjectWithDefaults(*c->sketch, ConstraintRow::PictureCrop, parents, 0, nullptr, 0,
                                     true, false, &status);
  if (c->made != nullptr) GObj::Recompute(*c->sketch, c->made, nullptr, true);
  return c->made;
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap: a right of
// 10 against a left of 10 fails.
bool Overlap(const ShortRect& a, const ShortRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

bool CropPictureCommand(Sketch& sketch, int32_t argument) {
  GObj* first = sketch.At(sketch.selectionHead);
  GObj* second = first != nullptr ? sketch.At(first->nextSelected) : nullptr;
  // Exactly two objects must be selected; a third one in the chain ends the command.
  if (first == nullptr || second == nullptr || sketch.At(second->nextSelected) != nullptr) {
    return false;
  }
  Crop c;
  c.sketch = &sketch;
  if (IsPicture(first) && !IsPicture(second)) {
    c.picture = first;
    c.polygon = second;
  } else if (IsPicture(second) && !IsPicture(first)) {
    c.picture = second;
    c.polygon = first;
  } else {
    return false;
  }
  bool hide = argument == 0;
  if (hide && (c.picture->defined == 0 || c.polygon->defined == 0 ||
               !Overlap(c.picture->screenRect, c.polygon->screenRect))) {
    // Hiding a picture for a crop that shows nothing yet: ask first.
    if (!EngineMessageBox(true, kMessageCropOutside, 0)) return false;
    // Agreeing to the question still makes the crop, but the picture then stays visible.
    hide = false;
  }
  if (hide) {
    // Ends the chain at the picture, so a link left from earlier use is not handed to the flash.
    c.picture->nextInChain = kNoObject;
    FlashObjects(sketch, kFlashHide, c.picture, 0);
  }
  GObj* made = CreateObjectBatch(sketch, false, hide, 1, &Generate, &CreationRollback, &c,
                                 UndoTextCode(c.picture->genus, false));
  if (made == nullptr || c.made == nullptr) return false;
  // An undefined crop made beside a visible picture leaves the selection as it was, yet still
  // counts as made.
  if (hide || c.made->defined != 0) {
    ClearSelection(sketch);
    SelectObject(sketch, c.made);
  }
  return true;
}

void InstallPictureCommands(Modules& modules) {
  InstallCommandAction(modules, CommandAction::CropPicture, [](Sketch* sketch, int32_t argument) {
    if (sketch != nullptr) CropPictureCommand(*sketch, argument);
  });
}

}  // namespace vel
