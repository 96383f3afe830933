// Making captions and texts merged to points, and their geometry: hit
// tests, baselines, block rectangles and the wrap-width handle.
#include <algorithm>
#include <cmath>

#include "constructions/caption.h"
#include "constructions/point.h"
#include "engine/base/pointer_action.h"
#include "engine/geometry/screen_tests.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/placement.h"
#include "engine/services/modules.h"
#include "engine/services/sketch_defaults.h"
#include "engine/services/text_node_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "engine/strings/messages.h"
#include "text/caption_internal.h"
#include "text/captions.h"
#include "text/labels.h"
#include "text/text_node_types.h"

namespace vel {
namespace {

// Box coordinates are 16 bits wide; the limit of 30000 leaves room below 32767 for small offsets
// added later. 31000 becomes 30000.
int16_t Clamp16(int64_t v) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, -30000, 30000));
}

int32_t MarginX() {
  return TextNodeSvc().TextMargin(0);
}
int32_t MarginY() {
  return TextNodeSvc().TextMargin(1);
}

bool IsPoint(const GObj* obj) {
  return obj != nullptr && GenusIsA(obj->genus, Genus::Point) == 1;
}
bool IsTextObject(const GObj* obj) {
  return obj != nullptr && GenusIsA(obj->genus, Genus::Text) == 1 && HasCaptionLayout(obj);
}

// The line boxes of a wrapped paragraph, in screen coordinates.
template <typename Fn>
void ForEachLine(GObj* obj, Fn fn) {
  Caption* c = AsCaption(obj);
  TextNode* paragraph = FindParagraph(c->text.root);
  // Line boxes are read only once the text has been measured; before that fn is not called at all.
  if (paragraph == nullptr || c->text.root->layoutState != kLayoutMeasured) return;
  const int32_t left = obj->screenRect.left + MarginX();
  // The line boxes are measured from the root's baseline, so its ascent is added to get from the
  // top margin down to that origin.
  const int32_t top = obj->screenRect.top + MarginY() + c->text.root->ascent;
  for (TextNode* line = paragraph->firstChild; line != nullptr; line = line->next) {
    TextBox box;
    if (GetTextBoxInRoot(line, &box) == 0) continue;
    fn(ShortRect{Clamp16(left + box.left), Clamp16(top + box.top), Clamp16(left + box.right),
                 Clamp16(top + box.bottom)});
  }
}

bool ReadPointPosition(const GObj* obj, double* x, double* y) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Point || obj->defined == 0) return false;
  *x = AsPoint(obj)->x;
  *y = AsPoint(obj)->y;
  return std::isfinite(*x) && std::isfinite(*y);
}

const CaptionLayoutHooks& LayoutHooks() {
  return ProgramModules().Hooks<CaptionLayoutHooks>().Get();
}

// The drag keeps the sketch it began on.
struct WidthDrag {
  // The caption is held as a sketch and a reference and looked up again at each step, not kept as
  // a pointer.
  Sketch* sketch = nullptr;
  ObjRef object = kNoObject;
  // Offset of the press from the wrap edge, set by BeginWidthDrag.
  int32_t grab = 0;
};
WidthDrag g_widthDrag;

// Every text object starts as an unlabelled, opaque text of its row.
ObjectBasics TextObjectBasics(int32_t row, int32_t genus) {
  ObjectBasics basics;
  basics.row = row;
  SetClass(basics, ObjectClass::Caption);
  basics.genus = genus;
  basics.labelNumber = kLabelNumberUnassigned;
  basics.opacity = 1.0f;
  return basics;
}

}  // namespace

int32_t TextEdgeClass(TextNode* text, int32_t selector) {
  const CaptionLayoutHooks& hooks = LayoutHooks();
  if (text == nullptr || hooks.edgeClass == nullptr) return 0;
  return hooks.edgeClass(text, selector != 0);
}

void SetCaptionWrapWidth(Sketch& sketch, GObj* obj, int32_t width) {
  if (!HasCaptionLayout(obj)) return;
  Caption* c = AsCaption(obj);
  if (c->text.root == nullptr) return;
  TextNode* root = c->text.root;
  // SetParagraphWrap takes the root's address and can put another node in its place, so the result
  // is stored back; on failure no new layout is made.
  if (SetParagraphWrap(&root, 1, width) == 0) return;
  c->text.root = root;
  caption::ResetLayout(sketch, obj);
}

int32_t FitCaptionWidth(GObj* obj) {
  const CaptionLayoutHooks& hooks = LayoutHooks();
  if (!HasCaptionLayout(obj) || hooks.fitParagraph == nullptr) return 0;
  Caption* c = AsCaption(obj);
  if (c->text.root == nullptr) return 0;
  return hooks.fitParagraph(c->text.root, c->text.style);
}

// A third of the view, but no further than 20 short of its right edge, and at least 20. In a view
// from 0 to 600, x 100 gives 200, x 450 gives 130 and x 590 gives 20.
int32_t DefaultCaptionWrapWidth(int32_t x, int32_t viewLeft, int32_t viewRight) {
  const int32_t third = (viewRight - viewLeft) / 3;
  const int32_t room = viewRight - x - 20;
  return std::max(20, std::min(third, room));
}

GObj* CreateCaptionWithText(Sketch& sketch, int32_t x, int32_t y, TextNode* text, bool recordUndo) {
  CaptionTextRecord record;
  record.root = text;
  record.style = sketch.defaults.textStyles[kTextCategoryCaption];
  const ObjectBasics basics =
      TextObjectBasics(ToIndex(ConstraintRow::Free), ToIndex(Genus::Caption));
  uint16_t status = 0;
  // The record is the object's from here, or freed by the class's Init.
  GObj* obj = CreateConstrainedObject(sketch, basics, &record, 0, 0, nullptr, true, recordUndo,
                                      &status, false);
  if (obj == nullptr) return nullptr;
  obj->screenRect = ShortRect{Clamp16(x), Clamp16(y), Clamp16(x), Clamp16(y)};
  obj->defined = 1;
  caption::ResetLayout(sketch, obj);
  InvalidateObject(sketch, obj);
  return obj;
}

// Makes an empty caption with a wrap width and, where an edit starter is installed, opens it for
// editing at once. A width of zero or less asks for the default one, worked out from the visible
// part of the sketch.
GObj* CreateCaptionAtPoint(Sketch* sketch, int32_t x, int32_t y, int32_t wrapWidth,
                           int32_t editFlags) {
  if (wrapWidth <= 0) {
    if (sketch != nullptr) ViewSvc().UpdateSketchVisibleRect(*sketch);
    const ShortRect view = sketch != nullptr ? sketch->visibleRect : ShortRect{0, 0, 600, 400};
    wrapWidth = DefaultCaptionWrapWidth(x, view.left, view.right);
  }
  // Without a sketch there is nowhere to put the caption.
  if (sketch == nullptr) return nullptr;
  TextNode* text = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (text == nullptr) return nullptr;
  if (SetParagraphWrap(&text, 1, wrapWidth) == 0) {
    FreeTextNode(text);
    return nullptr;
  }
  // With an editor the creation is recorded when the edit ends with text
  // (a caption left empty leaves nothing to undo).
  const CaptionEditStarter start = ProgramModules().Hooks<CaptionEditStarterHook>().Get().start;
  GObj* obj = CreateCaptionWithText(*sketch, x, y, text, start == nullptr);
  if (obj != nullptr && start != nullptr) start(*sketch, obj, editFlags);
  return obj;
}

// The point becomes parent 1 and the caption parent 2; the new text shows the caption through one
// reference node and takes over its style. Undo is recorded and the selection moved only after the
// object and its table have been made.
GObj* CreatePeggedText(Sketch& sketch, GObj* point, GObj* captionObj) {
  if (!IsPoint(point) || !IsTextObject(captionObj)) return nullptr;
  HeapHandle parents = 0;
  // This call is made for its effect on the parent block. The order of the two calls fixes the
  // parent numbers that EvaluatePeggedText and ReleaseCaptionFromPoint rely on.
  TextNode* choice = NewReferenceNode(sketch, &parents, point, kReferenceName);
  if (choice != nullptr) FreeTextNode(choice);  // the point is parent 1, not shown
  choice = NewReferenceNode(sketch, &parents, captionObj, kReferenceText);
  if (choice == nullptr) {
    sketch.heap.Free(&parents);
    return nullptr;
  }
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) {
    FreeTextNode(choice);
    sketch.heap.Free(&parents);
    return nullptr;
  }
  AppendTextNode(choice, row);
  CaptionTextRecord record;
  record.root = row;
  record.style = AsCaption(captionObj)->text.style;
  const ObjectBasics basics =
      TextObjectBasics(ToIndex(ConstraintRow::PeggedText), ToIndex(Genus::ReferenceCaption));
  uint16_t status = 0;
  GObj* obj = CreateConstrainedObject(sketch, basics, &record, parents, 0, nullptr, true, false,
                                      &status, false);
  if (obj == nullptr) return nullptr;
  const ScreenPoint at = ChooseNewObjectPosition(sketch, ObjectClass::Caption);
  obj->screenRect = ShortRect{at.x, at.y, at.x, at.y};
  // The table is built for the finished object with its parents in place; when that fails the new
  // object is destroyed again, before any undo is recorded.
  if (!RebuildReferenceTable(sketch, obj)) {
    GObj::Destroy(sketch, obj, true, true);
    return nullptr;
  }
  GObj::RecomputeAndInvalidate(sketch, obj);
  UndoDescriptor descriptor;
  descriptor.nameId = UndoNameOf(UndoKind::Created);
  RecordSingleObjectUndo(sketch, descriptor, obj, false);
  ClearSelection(sketch);
  SelectObject(sketch, obj);
  return obj;
}

// Takes the first two selected objects in either order; CreatePeggedText turns down a pair that is
// not a point and a text.
void MergeTextToPointCommand(Sketch* sketch) {
  if (sketch == nullptr) return;
  GObj* first = sketch->At(sketch->selectionHead);
  GObj* second = first != nullptr ? sketch->At(first->nextSelected) : nullptr;
  if (second == nullptr) return;
  if (IsPoint(first)) {
    CreatePeggedText(*sketch, first, second);
  } else {
    CreatePeggedText(*sketch, second, first);
  }
}

bool ReleaseCaptionFromPoint(Sketch& sketch, GObj* obj) {
  if (!HasCaptionLayout(obj) || RowOf(*obj) != ConstraintRow::PeggedText) return false;
  if (!EngineMessageBox(false, 126, 0)) return false;
  // Parent positions count from 0 here, so 1 is the caption, added after the point.
  GObj* source = ParentAt(sketch, obj, 1);
  if (source == nullptr) return false;
  GObj::SetHidden(sketch, source, 0, true);
  ClearSelection(sketch);
  SelectObject(sketch, source);
  return true;
}

void EvaluatePeggedText(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!HasCaptionLayout(obj) || parents == nullptr || parents[0] == nullptr) return;
  double px = 0.0;
  double py = 0.0;
  // A point that is undefined or has no finite position makes the text undefined and leaves its
  // box untouched.
  if (!ReadPointPosition(parents[0], &px, &py)) {
    obj->defined = 0;
    return;
  }
  // A point far off (or not a number) from a damaged file still rounds
  // into the screen's range.
  const int32_t x = ToScreenCoordinate(px);
  const int32_t y = ToScreenCoordinate(py);
  RefreshReferences(sketch, obj);
  // The size is taken after the refresh, which can change the text and with it the box.
  const int32_t w = obj->screenRect.right - obj->screenRect.left;
  const int32_t h = obj->screenRect.bottom - obj->screenRect.top;
  // Centred with integer halves; the far edges are then set from the clamped near ones, so the
  // size is kept: x 200 and width 51 give 175 to 226.
  obj->screenRect.left = Clamp16(x - w / 2);
  obj->screenRect.top = Clamp16(y - h / 2);
  obj->screenRect.right = Clamp16(obj->screenRect.left + w);
  obj->screenRect.bottom = Clamp16(obj->screenRect.top + h);
}

// An unselected caption of several lines is hit only on or near its lines, so the blank part far
// beside a short line does not count. A selected caption, or one with a single line, is hit on its
// whole box.
int32_t HitTestCaption(Sketch&, ScreenPoint point, GObj* obj) {
  if (!HasCaptionLayout(obj)) return 0;
  const Caption* c = AsCaption(obj);
  const TextNode* paragraph = FindParagraph(c->text.root);
  if (!IsSelected(obj) && paragraph != nullptr && CountTextChildren(paragraph) > 1) {
    // The sideways reach grows with the hit radius: a radius of 4 gives 11 on either side, while
    // above and below it is 1.
    const int32_t widen = 2 * GetHitRadius() + 3;
    bool hit = false;
    ForEachLine(obj, [&](const ShortRect& line) {
      if (point.x >= line.left - widen && point.x <= line.right + widen &&
          point.y >= line.top - 1 && point.y <= line.bottom + 1) {
        hit = true;
      }
    });
    return hit ? 1 : 0;
  }
  const ShortRect& r = obj->screenRect;
  return point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom ? 1 : 0;
}

// A baseline is the box top plus the margin plus the root's ascent; an object without text gives
// it without the ascent, and a null object gives 0. Either output may be null.
void TextBaselines(GObj* first, GObj* second, int32_t* firstBaseline, int32_t* secondBaseline) {
  auto baseline = [](GObj* obj, TextNode** tree) {
    *tree = nullptr;
    if (obj == nullptr) return 0;
    int32_t b = obj->screenRect.top + MarginY();
    if (HasCaptionLayout(obj) && AsCaption(obj)->text.root != nullptr) {
      *tree = AsCaption(obj)->text.root;
      b += (*tree)->ascent;
    }
    return b;
  };
  TextNode* a = nullptr;
  TextNode* b = nullptr;
  int32_t fa = baseline(first, &a);
  int32_t fb = baseline(second, &b);
  const int32_t ea = a != nullptr ? TextEdgeClass(a, 1) : 0;
  const int32_t eb = b != nullptr ? TextEdgeClass(b, 0) : 0;
  if (ea == 1 && eb == 0 && a != nullptr) fa -= (a->ascent + a->descent) / 2;
  if (ea == 0 && eb == 1 && b != nullptr) fb -= (b->ascent + b->descent) / 2;
  if (firstBaseline != nullptr) *firstBaseline = fa;
  if (secondBaseline != nullptr) *secondBaseline = fb;
}

bool TextBlockRect(const Sketch& sketch, int32_t block, GObj* obj, ShortRect* out) {
  if (!HasCaptionLayout(obj) || out == nullptr) return false;
  // Blocks count from 1, reference entries from 0.
  TextNode* node = CaptionReferenceNode(sketch, obj, block - 1);
  TextNode* root = AsCaption(obj)->text.root;
  TextBox box;
  if (node == nullptr || root == nullptr || GetTextBoxInRoot(node, &box) == 0) return false;
  const int32_t left = obj->screenRect.left + MarginX();
  const int32_t top = obj->screenRect.top + MarginY() + root->ascent;
  *out = ShortRect{Clamp16(left + box.left), Clamp16(top + box.top), Clamp16(left + box.right),
                   Clamp16(top + box.bottom)};
  return true;
}

bool ShowsWidthHandle(const GObj* obj) {
  if (!HasCaptionLayout(obj) || obj->draggable == 0 || !IsSelected(obj)) return false;
  return RowOf(*obj) == ConstraintRow::Free || RowOf(*obj) == ConstraintRow::HyperlinkText;
}

bool HitTestWidthHandle(GObj* obj, ScreenPoint point) {
  if (!ShowsWidthHandle(obj)) return false;
  // The handle is the lower right corner of the box, 6 units in each way, edges included.
  const ShortRect& r = obj->screenRect;
  return point.x >= r.right - 6 && point.x <= r.right && point.y >= r.bottom - 6 &&
         point.y <= r.bottom;
}

int32_t CurrentWrapWidth(GObj* obj) {
  if (!HasCaptionLayout(obj)) return 0;
  TextNode* paragraph = FindParagraph(AsCaption(obj)->text.root);
  const TextParagraphNode* p = paragraph != nullptr ? AsParagraph(paragraph) : nullptr;
  if (p != nullptr && p->wrapWidth > 0) return p->wrapWidth;
  // Without a set wrap width the box width is used, less both margins: a box 210 wide with margins
  // of 5 gives 200.
  return obj->screenRect.right - obj->screenRect.left - 2 * MarginX();
}

bool BeginWidthDrag(Sketch& sketch, GObj* obj, ScreenPoint point) {
  if (!HitTestWidthHandle(obj, point)) return false;
  // The old width is recorded before anything changes; if that fails no drag begins, as it could
  // not be undone.
  if (!RecordCaptionWidthUndo(sketch, obj)) return false;
  g_widthDrag.sketch = &sketch;
  g_widthDrag.object = obj->self;
  // Distance of the pointer from the wrap edge at the press, so the width does not jump on the
  // first move. Left 100, width 200 and a press at 310 give 10; moving to 340 then gives a width
  // of 230.
  g_widthDrag.grab = point.x - obj->screenRect.left - CurrentWrapWidth(obj);
  return true;
}

void DragWidth(ScreenPoint point) {
  Sketch* sketch = g_widthDrag.sketch;
  GObj* obj = sketch != nullptr ? sketch->At(g_widthDrag.object) : nullptr;
  if (!HasCaptionLayout(obj)) return;
  const int32_t width = std::max(10, point.x - obj->screenRect.left - g_widthDrag.grab);
  // Invalidated before and after, as the box can change in between and both areas need drawing.
  InvalidateObject(*sketch, obj);
  SetCaptionWrapWidth(*sketch, obj, width);
  InvalidateObject(*sketch, obj);
}

void EndWidthDrag() {
  Sketch* sketch = g_widthDrag.sketch;
  GObj* obj = sketch != nullptr ? sketch->At(g_widthDrag.object) : nullptr;
  // Cleared before the early return, so the drag is over even if its caption can no longer be
  // found.
  g_widthDrag = WidthDrag{};
  if (!HasCaptionLayout(obj)) return;
  InvalidateObject(*sketch, obj);
  const int32_t delta = FitCaptionWidth(obj);
  obj->screenRect.left = Clamp16(obj->screenRect.left + delta);
  obj->screenRect.right = Clamp16(obj->screenRect.right + delta);
  caption::ResetLayout(*sketch, obj);
  InvalidateObject(*sketch, obj);
}

bool WidthDragActive() {
  return g_widthDrag.object != kNoObject;
}

namespace {

// The hot spots a caption hands the pointer: its width handle, and the
// references it shows (a hover look only for now).
struct CaptionHandleAction {
  // Stands first so that the address of the whole struct, which HitDragHandle hands out, is also
  // that of the action.
  PointerAction action;
  Sketch* sketch = nullptr;
  ObjRef object = kNoObject;
  // The reference hovered over, counted from 0; -1 means the width handle.
  int32_t reference = -1;
};
CaptionHandleAction g_handle;

// Serves both hot spots from the record that HitDragHandle filled. The caption is looked up again
// on each event, and nothing is done if it cannot be found.
int32_t HandleEvent(ScreenPoint point, int32_t, int32_t event, void* record, int32_t* cursor) {
  auto* a = static_cast<CaptionHandleAction*>(record);
  GObj* obj = a->sketch != nullptr ? a->sketch->At(a->object) : nullptr;
  if (!HasCaptionLayout(obj)) return 0;
  Sketch& sketch = *a->sketch;
  if (a->reference >= 0) {
    // Hovering only: a press goes to the ordinary press of the object.
    GObj* target = nullptr;
    const bool still = event == kPointerActionMove &&
                       HitTestReference(sketch, obj, point, &target) == a->reference;
    if (still) {
      if (PulsingObject() != target->self) {
        StartReferencePulse(sketch, target);
        // selectedBlock counts from 1, with 0 for none.
        AsCaption(obj)->selectedBlock = a->reference + 1;
        InvalidateObject(sketch, obj);
      }
      return 1;
    }
    StopReferencePulse();
    AsCaption(obj)->selectedBlock = 0;
    InvalidateObject(sketch, obj);
    return 0;
  }
  switch (event) {
    case kPointerActionMove:
      return HitTestWidthHandle(obj, point) ? 1 : 0;
    case kPointerActionPress:
      if (cursor != nullptr) *cursor = 32;
      return BeginWidthDrag(sketch, obj, point) ? 1 : 0;
    case kPointerActionDrag:
      DragWidth(point);
      return 1;
    default:
      if (WidthDragActive()) EndWidthDrag();
      return 0;
  }
}

}  // namespace

// Prefers the width handle to a reference under the same point and answers the cursor to show; 0
// means no hot spot and leaves the callback null.
int32_t HitDragHandle(Sketch& sketch, GObj* obj, ScreenPoint point, void** dragCallback) {
  if (dragCallback != nullptr) *dragCallback = nullptr;
  if (!HasCaptionLayout(obj)) return 0;
  int32_t cursor = 0;
  int32_t reference = -1;
  GObj* target = nullptr;
  if (HitTestWidthHandle(obj, point)) {
    cursor = 32;
  } else if (CaptionReferenceCount(sketch, obj) > 0 &&
             (reference = HitTestReference(sketch, obj, point, &target)) >= 0) {
    cursor = target != nullptr && ClassOf(target) == ObjectClass::ActionButton ? 3 : 31;
  } else {
    return 0;
  }
  // During a drag g_handle must keep the caption being dragged, so only the cursor is answered.
  if (WidthDragActive()) return cursor;
  g_handle.action.handler = &HandleEvent;
  g_handle.action.cursor = cursor;
  g_handle.sketch = &sketch;
  g_handle.object = obj->self;
  g_handle.reference = reference;
  if (dragCallback != nullptr) *dragCallback = &g_handle;
  return cursor;
}

// Both globals hold a raw sketch pointer that would dangle once the sketch is gone; each is
// cleared only if it belongs to this one.
void ForgetWidthDragOf(const Sketch* sketch) {
  if (g_widthDrag.sketch == sketch) g_widthDrag = WidthDrag{};
  if (g_handle.sketch == sketch) g_handle = CaptionHandleAction{};
}

}  // namespace vel
