/*
 * Works out where a paste puts its objects, and deletes a selection together with what depends on
 * it. The copy offset is one program-wide value handed out by reference, so a change made through
 * LastCopyOffset holds for every sketch; a paste anchor belongs to its own sketch and takes
 * precedence. Choosing a position changes neither of them.
 */
#include "commands/edit/clipboard_selection.h"

#include "commands/command_rows.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"

namespace vel {

namespace {

CopyOffset g_copyOffset;

}  // namespace

CopyOffset& LastCopyOffset() {
  return g_copyOffset;
}

ScreenPoint ChoosePastePosition(const Sketch& sketch, const ShortRect& copied, CopyOffset offset) {
  const ShortRect& view = sketch.visibleRect;
  const int32_t width = static_cast<int32_t>(copied.right) - copied.left;
  const int32_t height = static_cast<int32_t>(copied.bottom) - copied.top;
  bool set = false;
  int32_t x = 0;
  int32_t y = 0;
  if (sketch.pasteAnchorX != kNoPastePoint) {
    x = sketch.pasteAnchorX + kPasteCascade;
    y = sketch.pasteAnchorY + kPasteCascade;
    set = true;
  } else if (offset.IsSet()) {
    x = view.left + offset.x;
    y = view.top + offset.y;
    set = true;
  }
  const ShortRect placed = ShortRect::FromEdges(x, y, int64_t{x} + width, int64_t{y} + height);
  // With a view from 0 to 400 and copied objects 100 wide, centring gives x = (0 + 400 - 100) / 2
  // = 150. An anchor at 500 first gives 520, which misses that view, so it ends at 150 as well.
  if (!set || ShortRect::Overlaps(placed, view) == 0) {
    // Centred in the view; integer division truncates toward zero.
    x = (view.left + view.right - width) / 2;
    y = (view.top + view.bottom - height) / 2;
  }
  return ScreenPoint{ShortRect::Saturate(x), ShortRect::Saturate(y)};
}

bool DeleteSelectedObjects(Sketch& sketch) {
  if (sketch.selectionHead <= 0) return false;
  GObj* head = SelectionToUpdateChain(sketch);
  if (head == nullptr) return false;
  // The dependents go too, and are listed before their parents so that
  // undoing brings each back after what it hangs on.
  CollectDependents(sketch, &head, false);
  // CollectDependents gets the head by address and may replace it, hence the second test.
  if (head == nullptr) return false;
  ReverseUpdateChain(sketch, &head);
  UndoDescriptor descriptor;
  descriptor.nameId = UndoNameOf(UndoKind::Deleted);
  const int32_t result = RecordObjectChainUndo(sketch, descriptor, true, head);
  MarkCommandClassDirty(RefreshClass::Document);
  MarkCommandClassDirty(RefreshClass::History);
  return result == 0;
}

}  // namespace vel
