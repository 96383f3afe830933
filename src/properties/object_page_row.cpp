#include "properties/object_page_row.h"

#include "engine/base/object_class.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "properties/properties_run.h"

namespace vel {
namespace {

constexpr int32_t kShownEnabled = kFieldEnabled | kFieldShown;

void InitObjectPageFields(DialogField* block) {
  block[kObjectFieldHidden].kind = kFieldCheckBox;
  block[kObjectFieldHidden].flags = kShownEnabled;
  block[kObjectFieldHiddenAtOpen].kind = kFieldCheckBox;
  block[kObjectFieldHiddenAtOpen].flags = 0;
  block[kObjectFieldSelectable].kind = kFieldCheckBox;
  block[kObjectFieldSelectable].flags = kShownEnabled;
}

void Load(PropertiesRun& run, GObj* obj, DialogField* block) {
  Sketch& sketch = run.RunSketch();
  block[kObjectFieldSelf].value.p = obj;
  block[kObjectFieldSwitchTo].value.p = nullptr;
  block[kObjectFieldHiddenAtOpen].value.i = obj->hidden;
  block[kObjectFieldHidden].value.i = obj->hidden != kShown ? 1 : 0;
  // The user sees what the sheet is about; no history for that.
  if (!run.InToolSketch()) GObj::SetHidden(sketch, obj, kShown, false);
  const bool locked = obj == run.UndoExempt() || ClassOf(obj) == ObjectClass::IterationRule ||
                      IsToolGiven(sketch, obj);
  block[kObjectFieldHidden].flags = locked ? kFieldShown : kShownEnabled;
  block[kObjectFieldSelectable].value.i = obj->unpickable == 0 ? 1 : 0;
  block[kObjectFieldSelectable].flags = IsToolGiven(sketch, obj) ? kFieldShown : kShownEnabled;
}

void Store(PropertiesRun& run, GObj* obj, DialogField* block) {
  Sketch& sketch = run.RunSketch();
  const int32_t old = block[kObjectFieldHiddenAtOpen].value.i;
  int32_t now = block[kObjectFieldHidden].value.i != 0 ? kHiddenByUser : kShown;
  // Still hidden: however it was hidden, it stays so.
  if (now != kShown && old != kShown) now = old;
  if (run.InToolSketch()) {
    obj->hidden = now;
  } else {
    GObj::SetHidden(sketch, obj, old, false);
    if (now != old) GObj::SetHiddenState(sketch, obj, now, obj != run.UndoExempt());
  }
  obj->unpickable = block[kObjectFieldSelectable].value.i != 0 ? 0 : 1;
}

void Release(PropertiesRun& run, GObj* obj, DialogField* block) {
  if (!run.InToolSketch()) {
    GObj::SetHidden(run.RunSketch(), obj, block[kObjectFieldHiddenAtOpen].value.i, false);
  }
}

void TransferObjectPage(PropertiesRun& run, PageTransfer mode, GObj* obj, DialogField* block) {
  switch (mode) {
    case PageTransfer::Load:
      Load(run, obj, block);
      break;
    case PageTransfer::Store:
      Store(run, obj, block);
      break;
    case PageTransfer::Release:
      Release(run, obj, block);
      break;
  }
  // A hidden object cannot stay selected.
  if (!run.InToolSketch() && obj->hidden != kShown && IsSelected(obj)) {
    DeselectObject(run.RunSketch(), obj);
  }
}

}  // namespace

PropertyPageRow ObjectPageRow() {
  return {&TransferObjectPage, &InitObjectPageFields, nullptr};
}

}  // namespace vel
