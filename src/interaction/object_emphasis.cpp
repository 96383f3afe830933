/*
 * Keeps at most one emphasised object in a single global record, which also notes what was changed
 * on the object to make it visible. EmphasizeObject gives the old object back its state before it
 * changes the new one, and the two Forget functions drop the record when the object or its sketch
 * goes.
 */
#include "interaction/object_emphasis.h"

#include "engine/base/class_labels.h"
#include "engine/services/label_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"

namespace vel {
namespace {

struct Emphasis {
  Sketch* sketch = nullptr;
  GObj* obj = nullptr;
  int32_t hiddenBefore = 0;
  bool labelShown = false;
  // Set only when this code turned the flag on. If hovering or picking had already set it, it
  // stays on after the emphasis ends.
  bool flagSet = false;
};

Emphasis g_emphasis;

// Gives back what the emphasis lent, in the object's own sketch.
void Restore(const Emphasis& e) {
  if (e.obj == nullptr || e.sketch == nullptr) return;
  GObj* obj = e.obj;
  // Undoes the steps of EmphasizeObject. The object is invalidated before its hidden state goes
  // back, so that happens while it still counts as shown.
  if (e.labelShown) LabelSvc().ShowLabel(e.sketch, obj, false, nullptr, true);
  InvalidateObject(*e.sketch, obj);
  if (obj->hidden != e.hiddenBefore) obj->hidden = e.hiddenBefore;
  if (e.flagSet) obj->displayFlags &= static_cast<uint8_t>(~kDisplayEmphasized);
}

}  // namespace

GObj* EmphasizeObject(Sketch* sketch, GObj* obj) {
  GObj* previous = g_emphasis.obj;
  if (obj == previous) return previous;
  const Emphasis old = g_emphasis;
  // Cleared before Restore runs, so EmphasizedObject already answers null while the old object is
  // being given back.
  g_emphasis = Emphasis{};
  Restore(old);
  if (obj == nullptr || sketch == nullptr) return previous;
  Emphasis e;
  e.sketch = sketch;
  e.obj = obj;
  e.hiddenBefore = obj->hidden;
  if (obj->label.level >= 3 && !LabelSvc().IsLabelShown(sketch, obj) &&
      ClassDrawsLabel(*sketch, obj)) {
    LabelSvc().ShowLabel(sketch, obj, true, nullptr, true);
    e.labelShown = true;
  }
  // Shown for the time of the emphasis, without a history record.
  if (obj->hidden != 0) obj->hidden = 0;
  InvalidateObject(*sketch, obj);
  if ((obj->displayFlags & kDisplayEmphasized) == 0) {
    obj->displayFlags |= kDisplayEmphasized;
    e.flagSet = true;
  }
  g_emphasis = e;
  return previous;
}

GObj* EmphasizedObject() {
  return g_emphasis.obj;
}

void ForgetEmphasisOf(GObj* obj) {
  if (obj == nullptr || obj != g_emphasis.obj) return;
  const Emphasis old = g_emphasis;
  g_emphasis = Emphasis{};
  Restore(old);
}

void ForgetEmphasisInSketch(Sketch* sketch) {
  if (sketch == nullptr || sketch != g_emphasis.sketch) return;
  // The objects go with the sketch: nothing is left to give back.
  g_emphasis = Emphasis{};
}

}  // namespace vel
