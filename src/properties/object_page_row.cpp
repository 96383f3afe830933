/*
 * Moves an object's hidden and selectable states between the object and the page's block, and
 * keeps heap copies of its parents, children and description there for display. Outside a tool
 * sketch, Load shows a hidden object for as long as the sheet is open; Store and Release first put
 * its old state back, and Store then applies the user's choice. Both also free the copies, so each
 * Load should be followed by one of them.
 */
#include "properties/object_page_row.h"

#include <algorithm>
#include <utility>

#include "engine/base/constraint_row.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "properties/properties_run.h"
#include "text/text_builders.h"

namespace vel {
namespace {

constexpr int32_t kShownEnabled = kFieldEnabled | kFieldShown;
// The sentence of a tool given (script steps' list): it is what the tool
// needs first.
constexpr int32_t kGivenSentence = 171;

using ObjectList = std::vector<ObjRef>;

// The block holds untyped pointers, so the casts must name the types LoadCopies allocates.
// Clearing the pointers makes a second call harmless and lets Load run again on a block already
// filled.
void FreeCopies(DialogField* block) {
  for (int32_t field : {kObjectFieldParents, kObjectFieldChildren}) {
    delete static_cast<const ObjectList*>(block[field].value.p);
    block[field].value.p = nullptr;
  }
  delete static_cast<const std::u16string*>(block[kObjectFieldDescription].value.p);
  block[kObjectFieldDescription].value.p = nullptr;
}

// Which sentence describes the object: how it is made, or for a tool
// given that the tool needs it first.
std::pair<StringList, int32_t> DescriptionSentence(const Sketch& sketch, GObj* obj) {
  if (IsToolGiven(sketch, obj)) return {StringList::ScriptStep, kGivenSentence};
  return {StringList::RelationSentence, GetDescriptionTemplateId(sketch, obj, false)};
}

void LoadCopies(PropertiesRun& run, GObj* obj, DialogField* block) {
  Sketch& sketch = run.RunSketch();
  FreeCopies(block);
  // A polygon's parent list may name a vertex again on purpose, so only neighbouring repeats are
  // dropped there. Children are always listed once each.
  const bool polygon = RowOf(*obj) == ConstraintRow::Polygon;
  const std::pair<int32_t, ObjectList> lists[] = {
      {kObjectFieldParents, CopyObjectListUnique(sketch, obj->parents, polygon)},
      {kObjectFieldChildren, CopyObjectListUnique(sketch, obj->dependents, false)}};
  for (const auto& [field, list] : lists) {
    block[field].value.p = new ObjectList(list);
    // An empty list stays visible but cannot be opened.
    block[field].flags = list.empty() ? kFieldShown : kShownEnabled;
  }
  const auto [list, entry] = DescriptionSentence(sketch, obj);
  block[kObjectFieldDescription].value.p =
      new std::u16string(BuildTemplateText(sketch, list, entry, obj));
  // Shown, and enabled so that its links answer.
  block[kObjectFieldDescription].flags = kShownEnabled;
}

void InitObjectPageFields(DialogField* block) {
  block[kObjectFieldHidden].kind = kFieldCheckBox;
  block[kObjectFieldHidden].flags = kShownEnabled;
  block[kObjectFieldHiddenAtOpen].kind = kFieldCheckBox;
  // Has no flags because it is only storage for the state that Store and Release need.
  block[kObjectFieldHiddenAtOpen].flags = 0;
  block[kObjectFieldSelectable].kind = kFieldCheckBox;
  block[kObjectFieldSelectable].flags = kShownEnabled;
  block[kObjectFieldParents].kind = kFieldNone;
  block[kObjectFieldChildren].kind = kFieldNone;
  block[kObjectFieldDescription].kind = kFieldNone;
}

void Load(PropertiesRun& run, GObj* obj, DialogField* block) {
  Sketch& sketch = run.RunSketch();
  block[kObjectFieldSelf].value.p = obj;
  block[kObjectFieldSwitchTo].value.p = nullptr;
  // Keeps the exact hidden code, not just yes or no, so that the same kind of hiding can be
  // restored. It must be read before the object is shown below.
  block[kObjectFieldHiddenAtOpen].value.i = obj->hidden;
  block[kObjectFieldHidden].value.i = obj->hidden != kShown ? 1 : 0;
  // The user sees what the sheet is about; no history for that.
  if (!run.InToolSketch()) GObj::SetHidden(sketch, obj, kShown, false);
  // The hidden box is greyed for an object exempt from undo, an iteration rule or a tool given.
  const bool locked = obj == run.UndoExempt() || ClassOf(obj) == ObjectClass::IterationRule ||
                      IsToolGiven(sketch, obj);
  block[kObjectFieldHidden].flags = locked ? kFieldShown : kShownEnabled;
  // The box is the inverse of the object's flag: ticked means unpickable is 0.
  block[kObjectFieldSelectable].value.i = obj->unpickable == 0 ? 1 : 0;
  block[kObjectFieldSelectable].flags = IsToolGiven(sketch, obj) ? kFieldShown : kShownEnabled;
  LoadCopies(run, obj, block);
}

void Store(PropertiesRun& run, GObj* obj, DialogField* block) {
  Sketch& sketch = run.RunSketch();
  const int32_t old = block[kObjectFieldHiddenAtOpen].value.i;
  // A ticked box gives kHiddenByUser only if the object was shown at open; otherwise the next step
  // brings back the old code.
  int32_t now = block[kObjectFieldHidden].value.i != 0 ? kHiddenByUser : kShown;
  // Still hidden: however it was hidden, it stays so.
  if (now != kShown && old != kShown) now = old;
  if (run.InToolSketch()) {
    // Load did not show the object in a tool sketch, so there is no temporary state to undo first.
    obj->hidden = now;
  } else {
    // Undoes the temporary showing without history, so that the change below starts from the state
    // at open and not from the one shown for the sheet.
    GObj::SetHidden(sketch, obj, old, false);
    // An unchanged state makes no call at all. The last argument is false for an object exempt
    // from undo.
    if (now != old) GObj::SetHiddenState(sketch, obj, now, obj != run.UndoExempt());
  }
  obj->unpickable = block[kObjectFieldSelectable].value.i != 0 ? 0 : 1;
  FreeCopies(block);
}

// Only the hidden state needs restoring: Load changes nothing else in the object, and the
// selectable flag is written by Store alone.
void Release(PropertiesRun& run, GObj* obj, DialogField* block) {
  FreeCopies(block);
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

std::vector<ObjRef> CopyObjectListUnique(const Sketch& sketch, HeapHandle list, bool neighbours) {
  ObjectList out;
  const int32_t count = sketch.heap.GetBlockInfo(list).count;
  for (int32_t i = 0; i < count; ++i) {
    const auto ref = static_cast<ObjRef>(sketch.heap.GetPointerAt(list, i));
    // Handles whose object is gone are skipped, so they neither appear in the result nor count as
    // a neighbour.
    if (sketch.At(ref) == nullptr) continue;
    bool repeated = false;
    if (neighbours) {
      // For A, B, B, A the second B equals the last one kept and the final A equals the first,
      // which leaves A, B. In A, B, A, C the second A stays, as it is neither next to its twin nor
      // last. The closing test uses the position in the source list.
      repeated = (!out.empty() && out.back() == ref) ||
                 (i == count - 1 && !out.empty() && out.front() == ref);
    } else {
      // Order is kept, with the first occurrence winning: A, B, A, C gives A, B, C.
      repeated = std::find(out.begin(), out.end(), ref) != out.end();
    }
    if (!repeated) out.push_back(ref);
  }
  return out;
}

// The reference points into the block's own copy and dies with it on the next Load, Store or
// Release. Any field other than the two lists gives the empty list.
const std::vector<ObjRef>& ObjectPageList(const DialogField* block, int32_t field) {
  static const ObjectList kEmpty;
  if (block == nullptr || (field != kObjectFieldParents && field != kObjectFieldChildren)) {
    return kEmpty;
  }
  const auto* list = static_cast<const ObjectList*>(block[field].value.p);
  return list != nullptr ? *list : kEmpty;
}

// Valid only until the block's copies are freed, like the lists above.
const std::u16string& ObjectPageDescription(const DialogField* block) {
  static const std::u16string kEmpty;
  const auto* text =
      block != nullptr ? static_cast<const std::u16string*>(block[kObjectFieldDescription].value.p)
                       : nullptr;
  return text != nullptr ? *text : kEmpty;
}

// Built afresh from the sketch, not from the block, but it picks its sentence the same way as
// LoadCopies, so the plain and the linked text describe the object alike.
TextNode* ObjectPageDescriptionText(Sketch& sketch, GObj* obj, TextReferenceLink** links) {
  if (obj == nullptr) return nullptr;
  const auto [list, entry] = DescriptionSentence(sketch, obj);
  return BuildLinkedSentenceText(sketch, list, entry, obj, links, true, false);
}

PropertyPageRow ObjectPageRow() {
  return {&TransferObjectPage, &InitObjectPageFields, nullptr};
}

}  // namespace vel
