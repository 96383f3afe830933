/*
 * Keeps one program-wide record of a pick and moves its candidate as the pointer moves. A hover
 * runs the hit test with PickFilter, which puts each object it is given to the caller's test and
 * notes a refused one. When the result differs from the record, ChangeCandidate unlights the old
 * candidate, lights the new one and then tells the highlight callback. A click repeats the hover
 * first, so it acts on what lies under the pointer at that moment. Hover and click do nothing
 * before BeginObjectPick, and PickCleanup drops the record's pointers when an object or sketch
 * goes away.
 */
#include "interaction/object_pick.h"

#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/sketch/dirty_rect.h"
#include "interaction/hit_testing.h"
#include "interaction/object_emphasis.h"
#include "interaction/object_references.h"

namespace vel {
namespace {

// EndObjectPick assigns a fresh record, so the defaults here are also the state of an ended pick.
struct PickRecord {
  bool active = false;
  ObjectPickTest test = nullptr;
  ObjectPickAccept accept = nullptr;
  ObjectPickHighlight highlight = nullptr;
  ObjectPickNothing nothing = nullptr;
  ObjectPickRejectedHover rejectedHover = nullptr;
  void* context = nullptr;
  int32_t mode = 0;
  // The candidate, the caption that led to it and the reference's index,
  // and the sketch they belong to.
  Sketch* sketch = nullptr;
  GObj* candidate = nullptr;
  GObj* caption = nullptr;
  int32_t index = 0;
  // Only the highlights the pick switched on are switched off again.
  bool flagSet = false;
  bool captionLit = false;
  // `rejected` is what the latest hover refused, `reportedRejected` what the callback last heard
  // of. Comparing the two limits the callback to changes.
  GObj* rejected = nullptr;
  GObj* reportedRejected = nullptr;
  bool referencePick = false;
};

PickRecord g_pick;

// The object a reference under the pointer led to during one hit test.
struct ReferenceFound {
  GObj* object = nullptr;
  int32_t index = -1;
};

// A missing object or a missing test counts as refused, so a pick begun without a test never finds
// a candidate.
bool Passes(GObj* obj) {
  return obj != nullptr && g_pick.test != nullptr && g_pick.test(obj, g_pick.mode, g_pick.context);
}

// Switches off what the pick lit, in the sketch of the candidate.
void Unlight() {
  if (!g_pick.flagSet && !g_pick.captionLit) return;
  if (g_pick.sketch == nullptr) {
    g_pick.flagSet = false;
    g_pick.captionLit = false;
    return;
  }
  Sketch& sketch = *g_pick.sketch;
  if (g_pick.flagSet && g_pick.candidate != nullptr) {
    // The complement is an int; the cast brings it back to eight bits, and the other display flags
    // stay as they are.
    g_pick.candidate->displayFlags &= static_cast<uint8_t>(~kDisplayEmphasized);
    InvalidateObject(sketch, g_pick.candidate);
  }
  if (g_pick.captionLit && g_pick.caption != nullptr) {
    const ObjectReferenceHooks& references = GetObjectReferenceHooks();
    if (references.setCaptionHighlight != nullptr)
      references.setCaptionHighlight(g_pick.caption, 0);
    InvalidateObject(sketch, g_pick.caption);
  }
  g_pick.flagSet = false;
  g_pick.captionLit = false;
}

// `sketch` holds obj and caption; null only when both are.
int32_t ChangeCandidate(Sketch* sketch, GObj* obj, GObj* caption, int32_t index) {
  GObj* previous = g_pick.candidate;
  // Unlight reads the candidate and caption from the record, so it has to run before the new ones
  // are stored there.
  Unlight();
  if (sketch == nullptr) obj = caption = nullptr;
  // An object that is already emphasized for another reason is left alone and flagSet stays false,
  // so Unlight will not take that emphasis away later.
  if (obj != nullptr && (obj->displayFlags & kDisplayEmphasized) == 0) {
    obj->displayFlags |= kDisplayEmphasized;
    g_pick.flagSet = true;
    InvalidateObject(*sketch, obj);
  }
  const ObjectReferenceHooks& references = GetObjectReferenceHooks();
  if (caption != nullptr && references.captionHighlight != nullptr &&
      references.setCaptionHighlight != nullptr && references.captionHighlight(caption) == 0) {
    // Number 0 means no highlight, so the index is shifted by one: reference 0 lights as 1,
    // reference 2 as 3.
    references.setCaptionHighlight(caption, index + 1);
    g_pick.captionLit = true;
    InvalidateObject(*sketch, caption);
  }
  g_pick.sketch = sketch;
  g_pick.candidate = obj;
  g_pick.caption = caption;
  g_pick.index = index;
  // The record is complete by now, so a callback that asks ObjectPickCandidate gets the new
  // object; the old one reaches it only as `previous`.
  if (g_pick.highlight == nullptr) return 0;
  return g_pick.highlight(previous, obj, g_pick.mode, g_pick.context);
}

// The hit test's check of an object. When a caption is accepted for a reference in it, the hit is
// the caption, and the object it names travels back through `datum`.
bool PickFilter(GObj* obj, ScreenPoint point, void* datum) {
  auto* found = static_cast<ReferenceFound*>(datum);
  const auto captionReferenceAt = GetObjectReferenceHooks().captionReferenceAt;
  if (g_pick.referencePick && captionReferenceAt != nullptr) {
    GObj* referenced = nullptr;
    const int32_t index = captionReferenceAt(obj, point, &referenced);
    // A reference whose object fails the test does not refuse the caption: the caption itself is
    // still tested below.
    if (index >= 0 && Passes(referenced)) {
      found->object = referenced;
      found->index = index;
      return true;
    }
  }
  if (Passes(obj)) return true;
  // Only the first refusal of a hit test is kept; ObjectPickHover clears the field before each
  // one.
  if (g_pick.rejected == nullptr) g_pick.rejected = obj;
  return false;
}

class PickCleanup : public ObjectGoneSubscriber, public SketchNoticeSubscriber {
 public:
  void OnObjectGone(Sketch& /*sketch*/, GObj* obj) override {
    if (obj == g_pick.candidate || obj == g_pick.caption) {
      // Unlight needs both pointers. When only the caption goes, the candidate stays in the sketch
      // and would otherwise keep its emphasis with nobody left to remove it.
      Unlight();
      g_pick.candidate = nullptr;
      g_pick.caption = nullptr;
      g_pick.index = 0;
    }
    if (obj == g_pick.rejected) g_pick.rejected = nullptr;
    if (obj == g_pick.reportedRejected) g_pick.reportedRejected = nullptr;
    ForgetEmphasisOf(obj);
  }
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    if (notice != SketchNotice::kDestroying) return;
    if (sketch == g_pick.sketch) {
      // The objects go with the sketch; nothing is left to switch off.
      g_pick.candidate = nullptr;
      g_pick.caption = nullptr;
      g_pick.flagSet = false;
      g_pick.captionLit = false;
      g_pick.sketch = nullptr;
      g_pick.rejected = nullptr;
      g_pick.reportedRejected = nullptr;
    }
    ForgetEmphasisInSketch(sketch);
  }
};

PickCleanup g_cleanup;

}  // namespace

const ObjectReferenceHooks& GetObjectReferenceHooks() {
  return ProgramModules().Hooks<ObjectReferenceHooks>().Get();
}

void BeginObjectPick(ObjectPickTest test, ObjectPickAccept accept, ObjectPickHighlight highlight,
                     ObjectPickNothing nothing, void* context) {
  g_pick.active = true;
  g_pick.test = test;
  g_pick.accept = accept;
  g_pick.highlight = highlight;
  g_pick.nothing = nothing;
  g_pick.rejectedHover = nullptr;
  g_pick.context = context;
  g_pick.mode = 0;
  g_pick.referencePick = false;
  // Callbacks, context and mode are already the new ones, so the new highlight callback is called
  // with its own context and not with that of the pick before.
  if (g_pick.candidate != nullptr || g_pick.caption != nullptr) {
    ChangeCandidate(nullptr, nullptr, nullptr, 0);
  }
  g_pick.rejected = nullptr;
  g_pick.reportedRejected = nullptr;
}

void SetObjectPickRejectedHover(ObjectPickRejectedHover callback) {
  g_pick.rejectedHover = callback;
}

bool ObjectPickHover(Sketch& sketch, ScreenPoint point) {
  if (!g_pick.active) return false;
  g_pick.rejected = nullptr;
  ReferenceFound found;
  HitFilter filter;
  filter.postCheck = &PickFilter;
  filter.datum = &found;
  uint8_t flags = 0;
  GObj* hit = HitTestSketch(&sketch, point, nullptr, true, &flags, &filter);
  GObj* candidate = hit;
  GObj* caption = nullptr;
  int32_t index = 0;
  // The filter accepted a caption for its reference, so the roles are swapped: the named object
  // becomes the candidate and the hit its caption.
  if (hit != nullptr && found.object != nullptr) {
    candidate = found.object;
    caption = hit;
    index = found.index;
  }
  // A label names its object but is not the object to pick.
  if ((flags & (kHitLabel | kHitTickLabel)) != 0) {
    candidate = nullptr;
    caption = nullptr;
    index = 0;
  }
  // The index counts only with a caption. Moving from reference 0 to reference 1 of one caption is
  // a change even when both name the same object, because the lit reference must move.
  if (candidate != g_pick.candidate || caption != g_pick.caption ||
      (caption != nullptr && index != g_pick.index)) {
    SetObjectPickCandidate(sketch, candidate, caption, index);
    g_pick.reportedRejected = nullptr;
  }
  // Leaving a refused object for empty ground is a change as well, and the callback then receives
  // null.
  if (g_pick.candidate == nullptr && g_pick.rejectedHover != nullptr &&
      g_pick.rejected != g_pick.reportedRejected) {
    g_pick.reportedRejected = g_pick.rejected;
    g_pick.rejectedHover(g_pick.rejected, g_pick.mode, g_pick.context);
  }
  return g_pick.candidate != nullptr;
}

int32_t ObjectPickClick(Sketch& sketch, void* result, ScreenPoint point) {
  if (!g_pick.active) return 0;
  if (ObjectPickHover(sketch, point)) {
    if (g_pick.accept != nullptr) {
      g_pick.accept(g_pick.candidate, g_pick.caption, g_pick.mode, g_pick.context, result);
    }
    return 1;
  }
  if (g_pick.nothing != nullptr) {
    g_pick.nothing(g_pick.rejected, 0, g_pick.mode, g_pick.context, result);
  }
  return 0;
}

void SetObjectPickCandidate(Sketch& sketch, GObj* obj, GObj* caption, int32_t index) {
  ChangeCandidate(&sketch, obj, caption, index);
}

int32_t ClearObjectPickCandidate() {
  if (g_pick.candidate == nullptr && g_pick.caption == nullptr) return 0;
  return ChangeCandidate(g_pick.sketch, nullptr, nullptr, 0);
}

void EnableReferencePick() {
  ClearObjectPickCandidate();
  g_pick.referencePick = true;
}

// Changes the mode and keeps the candidate only if it also passes the test in the new mode. The
// values are copied first because clearing empties the record.
void SetObjectPickMode(int32_t mode) {
  if (mode == g_pick.mode) return;
  GObj* old = g_pick.candidate;
  GObj* caption = g_pick.caption;
  const int32_t index = g_pick.index;
  Sketch* sketch = g_pick.sketch;
  // Cleared before the mode changes, so the highlight callback hears of the loss under the old
  // mode and of a renewed candidate under the new one.
  ClearObjectPickCandidate();
  g_pick.mode = mode;
  if (old != nullptr && sketch != nullptr && Passes(old)) {
    SetObjectPickCandidate(*sketch, old, caption, index);
  }
}

void EndObjectPick() {
  // The lit objects are known only from the record, so they are unlit before it is overwritten.
  Unlight();
  g_pick = PickRecord{};
}

bool ObjectPickActive() {
  return g_pick.active;
}

void* ObjectPickContext() {
  return g_pick.active ? g_pick.context : nullptr;
}

int32_t ObjectPickMode() {
  return g_pick.mode;
}

GObj* ObjectPickCandidate() {
  return g_pick.candidate;
}

GObj* ObjectPickCaption() {
  return g_pick.caption;
}

void InstallObjectPicking(Modules& modules) {
  modules.Subscribers<ObjectGoneSubscriber>().Add(&g_cleanup);
  modules.Subscribers<SketchNoticeSubscriber>().Add(&g_cleanup);
}

}  // namespace vel
