/*
 * Lets a dialog pick objects in a sketch: a PickActionSource maps an object, or null for empty
 * space, to an action, and an empty action means refusal. The DialogPick functions pass each call
 * to the ObjectPickSession service. That class itself hit-tests directly and remembers the hovered
 * object, while SketchPickSession runs the sketch's own object pick through callbacks. Those
 * callbacks reach the source through g_sketchPick, which holds it only during a Hover or Click.
 */
#include "dialogs/base/dialog_object_pick.h"

#include "engine/services/modules.h"
#include "interaction/hit_testing.h"
#include "interaction/object_pick.h"
#include "view/view_updates.h"

namespace vel {

namespace {

ObjectPickSession& Session() {
  return ProgramModules().Service<ObjectPickSession>().Get();
}
// The stand-in's candidate: the object the last hover found.
GObj* g_standInCandidate = nullptr;

bool AcceptedBySource(GObj* obj, ScreenPoint /*point*/, void* datum) {
  const auto* source = static_cast<const PickActionSource*>(datum);
  return static_cast<bool>((*source)(obj));
}

// The topmost object under the point that the dialog accepts; labels and
// tick labels are not objects to pick.
GObj* AcceptedObjectAt(Sketch& sketch, ScreenPoint point, const PickActionSource& source) {
  if (!source) return nullptr;
  HitFilter filter;
  filter.postCheck = &AcceptedBySource;
  // The filter takes a non-const pointer, but AcceptedBySource casts it back to const, so the
  // source is not changed.
  filter.datum = const_cast<PickActionSource*>(&source);
  uint8_t flags = 0;
  GObj* hit = HitTestSketch(&sketch, point, nullptr, true, &flags, &filter);
  // A label hit counts as nothing, even when the object it belongs to would be accepted.
  if ((flags & (kHitLabel | kHitTickLabel)) != 0) return nullptr;
  return hit;
}

// The sketch's pick asks the dialog through the source of the call in
// progress; the accept and click-on-nothing callbacks write its action.
struct SketchPickContext {
  const PickActionSource* source = nullptr;
  bool ran = false;
};
// Its address also serves as identity: comparing it with ObjectPickContext tells this pick from
// one that other code began.
SketchPickContext g_sketchPick;

bool SourceAccepts(GObj* obj, int32_t /*mode*/, void* context) {
  const auto* c = static_cast<SketchPickContext*>(context);
  // Between calls the source is null, so nothing is accepted then.
  return c->source != nullptr && *c->source && static_cast<bool>((*c->source)(obj));
}

int32_t TakeAction(GObj* obj, void* context, void* result) {
  auto* c = static_cast<SketchPickContext*>(context);
  if (c->source == nullptr || !*c->source) return 0;
  *static_cast<DialogPickAction*>(result) = (*c->source)(obj);
  // Marks that the result was written, which is what Click returns.
  c->ran = true;
  return 1;
}

int32_t AcceptCandidate(GObj* candidate, GObj* /*caption*/, int32_t /*mode*/, void* context,
                        void* result) {
  return TakeAction(candidate, context, result);
}

// A click on nothing the dialog accepts is a click on empty space for it.
int32_t ClickOnNothing(GObj* /*rejected*/, int32_t /*zero*/, int32_t /*mode*/, void* context,
                       void* result) {
  return TakeAction(nullptr, context, result);
}

void EnsureSketchPick() {
  // A pick already under way is kept, since this runs on every hover and beginning anew each time
  // would restart it.
  if (ObjectPickActive() && ObjectPickContext() == &g_sketchPick) return;
  BeginObjectPick(&SourceAccepts, &AcceptCandidate, nullptr, &ClickOnNothing, &g_sketchPick);
}

class SketchPickSession final : public ObjectPickSession {
 public:
  bool Hover(Sketch& sketch, ScreenPoint point, const PickActionSource& source) override {
    EnsureSketchPick();
    g_sketchPick.source = &source;
    const bool candidate = ObjectPickHover(sketch, point);
    // The source belongs to the caller and may be a temporary, so its address must not outlast the
    // call.
    g_sketchPick.source = nullptr;
    return candidate;
  }

  bool Click(Sketch& sketch, ScreenPoint point, const PickActionSource& source,
             DialogPickAction* action) override {
    EnsureSketchPick();
    g_sketchPick.source = &source;
    g_sketchPick.ran = false;
    ObjectPickClick(sketch, action, point);
    g_sketchPick.source = nullptr;
    return g_sketchPick.ran;
  }

  GObj* Candidate() override {
    // Another pick may be in progress, and its candidate is not this dialog's to report, clear or
    // end.
    return ObjectPickContext() == &g_sketchPick ? ObjectPickCandidate() : nullptr;
  }

  void DropCandidate() override {
    if (ObjectPickContext() == &g_sketchPick) ClearObjectPickCandidate();
  }

  void End(Sketch* sketch) override {
    if (ObjectPickContext() == &g_sketchPick) EndObjectPick();
    RequestViewUpdate(sketch, true);
  }
};

}  // namespace

bool ObjectPickSession::Hover(Sketch& sketch, ScreenPoint point, const PickActionSource& source) {
  g_standInCandidate = AcceptedObjectAt(sketch, point, source);
  return g_standInCandidate != nullptr;
}

bool ObjectPickSession::Click(Sketch& sketch, ScreenPoint point, const PickActionSource& source,
                              DialogPickAction* action) {
  if (!source) return false;
  GObj* object = AcceptedObjectAt(sketch, point, source);
  *action = source(object);
  return object != nullptr || static_cast<bool>(*action);
}

GObj* ObjectPickSession::Candidate() {
  return g_standInCandidate;
}

void ObjectPickSession::DropCandidate() {
  g_standInCandidate = nullptr;
}

// The stand-in lights nothing, so nothing is drawn again.
void ObjectPickSession::End(Sketch* /*sketch*/) {
  g_standInCandidate = nullptr;
}

ObjectPickSession& SketchObjectPickSession() {
  // Created on first use and kept until the program ends, so the reference may be stored.
  static SketchPickSession session;
  return session;
}

bool DialogPickHover(Sketch& sketch, ScreenPoint point, const PickActionSource& source) {
  return Session().Hover(sketch, point, source);
}

GObj* DialogPickCandidate() {
  return Session().Candidate();
}

bool DialogPickClick(Sketch& sketch, ScreenPoint point, const PickActionSource& source,
                     DialogPickAction* action) {
  return Session().Click(sketch, point, source, action);
}

void DialogPickDropCandidate(Sketch* sketch) {
  Session().DropCandidate();
  // Redraws the view so that a highlight of the dropped candidate does not linger.
  RequestViewUpdate(sketch, true);
}

void DialogPickEnd(Sketch* sketch) {
  Session().End(sketch);
}

}  // namespace vel
