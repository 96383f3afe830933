// References typed into a caption by clicking objects, the box that flies
// from the object to the caret, and references that travel through the
// clipboard (cut in one edit, pasted in another).
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "constructions/point.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/caption_record.h"
#include "engine/objects/creation_list.h"
#include "engine/services/view_services.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "render/text_box_frame.h"
#include "text/caption_internal.h"
#include "text/captions.h"
#include "text/in_place_internal.h"
#include "text/text_node.h"
#include "text/text_template.h"
#include "text/utf8.h"
#include "values/value_object.h"

namespace vel {
namespace {

// The message shown when a text with references is pasted into another
// sketch than the one it was cut from.
constexpr int32_t kMessagePasteFromOtherSketch = 127;
// A flight advances every tick of 50 ms.
constexpr float kFlightTicksPerSecond = 20.0f;

struct Pick {
  bool active = false;
  ObjRef highlighted = kNoObject;
  // The point the press made on empty paper (it follows the pointer); the
  // edit's creation list held `listed` entries before it.
  ObjRef made = kNoObject;
  int32_t listed = 0;
};
Pick g_pick;

struct Flight {
  FlyingReferenceBox box;
  Sketch* sketch = nullptr;
  int32_t ticks = 0;
};
std::vector<Flight> g_flights;

// References of cut text: the parent index each key held in the block it
// was cut from, with the object it named; the sketch it was cut in.
struct CutReferences {
  Sketch* sketch = nullptr;
  std::map<int32_t, ObjRef> objects;
};
CutReferences g_cut;
bool g_messageShown = false;

int16_t Clamp16(double v) {
  return static_cast<int16_t>(std::clamp(v, -30000.0, 30000.0));
}

ShortRect Grown(const ShortRect& r, int32_t d) {
  return ShortRect{Clamp16(r.left - d), Clamp16(r.top - d), Clamp16(r.right + d),
                   Clamp16(r.bottom + d)};
}

// An object of the sketch being edited: picks and cut references name
// objects there, whichever sketch is on screen.
GObj* InEditedSketch(ObjRef ref) {
  const Sketch* sketch = InPlace().sketch;
  return sketch != nullptr ? sketch->At(ref) : nullptr;
}

void SetHighlight(ObjRef ref) {
  if (ref == g_pick.highlighted) return;
  Sketch* sketch = InPlace().sketch;
  if (GObj* old = InEditedSketch(g_pick.highlighted)) {
    old->displayFlags &= static_cast<uint8_t>(~kDisplayEmphasized);
    InvalidateObject(*sketch, old);
  }
  g_pick.highlighted = ref;
  if (GObj* now = InEditedSketch(ref)) {
    now->displayFlags |= kDisplayEmphasized;
    InvalidateObject(*sketch, now);
  }
}

// The kind of reference a click makes: a value shows its value, a text its
// text, anything else its name.
int32_t KindFor(GObj* obj) {
  if (IsValueObject(obj)) return kReferenceValue;
  if (HasCaptionLayout(obj)) return kReferenceText;
  return kReferenceName;
}

// A made point follows the pointer as a free point does.
void MoveMadePoint(Sketch& sketch, GObj* point, ScreenPoint at) {
  if (ClassOf(point) != ObjectClass::Point) return;
  InvalidateObject(sketch, point);
  Point::MoveTo(sketch, point, 1, nullptr, true, at.x, at.y);
  InvalidateObject(sketch, point);
}

ObjRef WorkingParent(const Sketch& sketch, int32_t index) {
  const HeapHandle parents = InPlace().parents;
  uint32_t count = 0;
  if (parents == 0 || sketch.heap.GetBlockData(parents, &count) == nullptr || index < 1 ||
      static_cast<uint32_t>(index) > count) {
    return kNoObject;
  }
  return static_cast<ObjRef>(sketch.heap.GetPointerAt(parents, index - 1));
}

}  // namespace

double FlightSeconds(const ShortRect& from, const ShortRect& to) {
  const double dx = (from.left + from.right - to.left - to.right) / 2.0;
  const double dy = (from.top + from.bottom - to.top - to.bottom) / 2.0;
  return std::clamp(std::hypot(dx, dy) / 1000.0, 0.1, 0.5);
}

ShortRect FlightBoxAt(const FlyingReferenceBox& box, float progress) {
  const double t = std::clamp(static_cast<double>(progress), 0.0, 1.0);
  auto mix = [t](int32_t a, int32_t b) { return Clamp16(a + (b - a) * t); };
  return ShortRect{mix(box.start.left, box.end.left), mix(box.start.top, box.end.top),
                   mix(box.start.right, box.end.right), mix(box.start.bottom, box.end.bottom)};
}

int32_t FlyingBoxCount() {
  return static_cast<int32_t>(g_flights.size());
}

void DrawFlyingBoxes(const Sketch* sketch, RenderContext* context) {
  for (const Flight& f : g_flights) {
    if (f.sketch != sketch) continue;
    DrawTextSelectionFrame(Grown(FlightBoxAt(f.box, f.box.progress), 5), context,
                           kTextFrameSelected);
  }
}

void StepFlyingBoxes() {
  // Ticks come every frame (33 ms); a flight moves every 50 ms, in the
  // sketch it flies in.
  for (Flight& f : g_flights) {
    AddDirtyRect(*f.sketch, Grown(FlightBoxAt(f.box, f.box.progress), 8));
    if (++f.ticks * 33 >= 50) {
      f.ticks = 0;
      f.box.progress += f.box.step;
    }
    AddDirtyRect(*f.sketch, Grown(FlightBoxAt(f.box, f.box.progress), 8));
  }
  g_flights.erase(std::remove_if(g_flights.begin(), g_flights.end(),
                                 [](const Flight& f) { return f.box.progress > 1.0f; }),
                  g_flights.end());
}

void DropFlyingBoxes() {
  for (const Flight& f : g_flights) {
    AddDirtyRect(*f.sketch, Grown(FlightBoxAt(f.box, f.box.progress), 8));
  }
  g_flights.clear();
}

void ForgetCutReferencesOf(Sketch* sketch) {
  if (g_cut.sketch == sketch) g_cut = CutReferences{};
}

bool ReferencePickActive() {
  return g_pick.active;
}

void CancelReferencePick() {
  SetHighlight(kNoObject);
  // A point made by a pick that did not insert it goes again.
  if (g_pick.made != kNoObject && InPlace().sketch != nullptr) {
    TruncateCreationList(*InPlace().sketch, g_pick.listed, &InPlace().creations);
  }
  g_pick.made = kNoObject;
  g_pick.active = false;
}

std::vector<ReferenceProperty> ObjectReferenceProperties(Sketch& sketch, GObj* obj) {
  std::vector<ReferenceProperty> out;
  // A value shows its value or its name; everything else one thing only.
  if (obj == nullptr || !IsValueObject(obj) || HasCaptionLayout(obj)) return out;
  for (int32_t kind : {kReferenceValue, kReferenceName}) {
    TextNode* text = ReferenceTextFor(sketch, obj, kind);
    if (text == nullptr) return {};
    out.push_back(ReferenceProperty{kind, Utf8ToUtf16(WritePlainTextUtf8(text))});
    FreeTextNode(text);
  }
  return out;
}

bool BeginReferencePick(ScreenPoint point) {
  if (!IsEditingCaptionText() || InPlace().sketch == nullptr) return false;
  Sketch& sketch = *InPlace().sketch;
  GObj* obj = InPlaceHooks().objectAt ? InPlaceHooks().objectAt(sketch, point) : nullptr;
  if (obj != nullptr && obj->self == InPlace().object) obj = nullptr;
  // An object that offers properties asks which one; the reference goes
  // in at once (or nothing, when the chooser is dismissed).
  if (obj != nullptr && InPlaceHooks().chooseProperty) {
    const std::vector<ReferenceProperty> offered = ObjectReferenceProperties(sketch, obj);
    if (!offered.empty()) {
      const ObjRef ref = obj->self;
      const int32_t chosen = InPlaceHooks().chooseProperty(offered, 0, obj);
      obj = InEditedSketch(ref);
      if (chosen >= 0 && chosen < static_cast<int32_t>(offered.size()) && obj != nullptr) {
        InsertObjectReference(offered[static_cast<size_t>(chosen)].kind, point, obj);
      }
      return true;
    }
  }
  g_pick.active = true;
  if (obj == nullptr && InPlaceHooks().makePoint) {
    // Empty paper: a new point follows the pointer until the release.
    g_pick.listed = CreationListCount(sketch, InPlace().creations);
    GObj* made = InPlaceHooks().makePoint(sketch, point);
    if (made != nullptr &&
        AddToCreationList(sketch, &InPlace().creations, &made, kCreatedForList) != 0) {
      g_pick.made = made->self;
    }
  }
  TrackReferencePick(point);
  return true;
}

void TrackReferencePick(ScreenPoint point) {
  if (!g_pick.active || InPlace().sketch == nullptr) return;
  Sketch& sketch = *InPlace().sketch;
  if (GObj* made = InEditedSketch(g_pick.made)) {
    MoveMadePoint(sketch, made, point);
    ViewSvc().RequestViewUpdate(&sketch, 0);
    return;
  }
  GObj* obj = InPlaceHooks().objectAt ? InPlaceHooks().objectAt(sketch, point) : nullptr;
  // The caption being edited is no reference of itself.
  if (obj != nullptr && obj->self == InPlace().object) obj = nullptr;
  SetHighlight(obj != nullptr ? obj->self : kNoObject);
  ViewSvc().RequestViewUpdate(&sketch, 0);
}

bool EndReferencePick(ScreenPoint point) {
  if (!g_pick.active) return false;
  TrackReferencePick(point);
  if (GObj* made = InEditedSketch(g_pick.made)) {
    const bool inserted = InsertObjectReference(kReferenceName, point, made);
    // A point the caption cannot name goes again.
    if (!inserted) EditBeep();
    if (inserted) g_pick.made = kNoObject;
    CancelReferencePick();
    return inserted;
  }
  GObj* obj = InEditedSketch(g_pick.highlighted);
  CancelReferencePick();
  if (obj == nullptr) {
    EditBeep();
    return false;
  }
  return InsertObjectReference(KindFor(obj), point, obj);
}

bool InsertObjectReference(int32_t kind, ScreenPoint point, GObj* object) {
  InPlaceState& e = InPlace();
  if (e.editor == nullptr || e.mode != kEditCaption || object == nullptr ||
      object->self == e.object) {
    return false;
  }
  TextNode* node = NewReferenceNode(*e.sketch, &e.parents, object, kind);
  if (node == nullptr) {
    EditBeep();
    return false;
  }
  if (!BuildReferenceText(*e.sketch, object, node, kind)) {
    FreeTextNode(node);
    EditBeep();
    return false;
  }
  if (e.editor->InsertTreeAndNotify(node) == 0) return false;
  // The flight: from the object's box (texts and values) or a small box at
  // the press, to the caret grown by 10 pixels.
  Flight f;
  f.sketch = e.sketch;
  if (HasCaptionLayout(object) || IsValueObject(object)) {
    f.box.start = object->screenRect;
  } else {
    f.box.start = ShortRect{Clamp16(point.x - 4.0), Clamp16(point.y - 4.0), Clamp16(point.x + 4.0),
                            Clamp16(point.y + 4.0)};
  }
  int32_t x = 0;
  int32_t top = 0;
  int32_t bottom = 0;
  if (e.editor->CaretLineAt(&x, &top, &bottom)) {
    f.box.end = Grown(ShortRect{Clamp16(x), Clamp16(top), Clamp16(x + 1.0), Clamp16(bottom)}, 10);
  } else {
    f.box.end = e.box;
  }
  f.box.step =
      static_cast<float>(1.0 / (FlightSeconds(f.box.start, f.box.end) * kFlightTicksPerSecond));
  g_flights.push_back(f);
  ViewSvc().RequestViewUpdate(e.sketch, 0);
  return true;
}

bool TrackCutReferences(TextEditor&, const TextNode* removed) {
  g_cut = CutReferences{};
  std::vector<TextNode*> refs;
  CollectReferenceNodes(const_cast<TextNode*>(removed), &refs);
  if (refs.empty() || InPlace().sketch == nullptr) return true;
  const Sketch& sketch = *InPlace().sketch;
  g_cut.sketch = InPlace().sketch;
  for (const TextNode* node : refs) {
    const int32_t index = node->value & 0xffff;
    g_cut.objects[index] = WorkingParent(sketch, index);
  }
  g_messageShown = false;
  return true;
}

bool AdoptPastedReferences(TextEditor&, const TextNode* pasted) {
  std::vector<TextNode*> refs;
  CollectReferenceNodes(const_cast<TextNode*>(pasted), &refs);
  InPlaceState& e = InPlace();
  if (refs.empty() || e.sketch == nullptr) return true;
  if (g_cut.sketch != e.sketch) {
    // Keys of another sketch's objects mean nothing here.
    if (!g_messageShown && InPlaceHooks().showMessage)
      InPlaceHooks().showMessage(kMessagePasteFromOtherSketch);
    g_messageShown = true;
    for (TextNode* node : refs) node->value = 0;
    return true;
  }
  for (TextNode* node : refs) {
    const int32_t kind = static_cast<int32_t>(static_cast<uint32_t>(node->value) >> 16);
    const auto it = g_cut.objects.find(node->value & 0xffff);
    // Handles of deleted objects find nothing: the text stays, the
    // reference goes.
    GObj* target = it != g_cut.objects.end() ? InEditedSketch(it->second) : nullptr;
    TextNode* probe =
        target != nullptr ? NewReferenceNode(*e.sketch, &e.parents, target, kind) : nullptr;
    node->value = probe != nullptr ? probe->value : 0;
    if (probe != nullptr) FreeTextNode(probe);
  }
  return true;
}

}  // namespace vel
