/*
 * Makes copies of the selected points and paths whose colour depends on one or three selected
 * values. ColorByValueCommand splits the selection into values and colourable objects, runs the
 * dialog on a copy of its kept state, and builds one parameter block. It then starts a batch in
 * which ColorCopyStep creates one copy per source, reading everything from a shared CopyStep. The
 * dialog states and the range live in the workspace and change only when the dialog is accepted
 * with a usable range.
 */
#include "commands/display/color_by_value.h"

#include <cmath>
#include <vector>

#include "commands/command_ports.h"
#include "commands/command_table.h"
#include "commands/selection_census.h"
#include "constructions/parametric_color.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"

namespace vel {
namespace {

// Field-record kinds and flags of the dialogs' binding.
constexpr int32_t kKindRadio = 0;
constexpr int32_t kKindReal = 6;
constexpr int32_t kEnabledShown = 0x3;

// What the two dialogs showed last and the range both offer, kept between
// uses by the program's workspace.
struct ColorByValueDialogs {
  ColorDialogState oneValue{};
  ColorDialogState threeValues{};
  double rangeStart = 0.0;
  double rangeEnd = 1.0;
};
ColorByValueDialogs& Dialogs() {
  return CurrentWorkspace().Part<ColorByValueDialogs>();
}

// Gives every field nonzero flags, which ColorDialogStateOf later takes as the sign that the state
// has been set up. The upper bounds are the highest radio choices: two kinds and three cycle
// modes, with bounce chosen at first.
void ResetState(ColorDialogState* state) {
  *state = ColorDialogState{};
  for (FieldRecord& r : state->fields) r.flags = kEnabledShown;
  state->fields[kCdKind].kind = kKindRadio;
  state->fields[kCdKind].upper = 1;
  state->fields[kCdCycle].kind = kKindRadio;
  state->fields[kCdCycle].upper = 2;
  state->fields[kCdCycle].value.i = kCycleBounce;
  state->fields[kCdStart].kind = kKindReal;
  state->fields[kCdEnd].kind = kKindReal;
}

bool IsValue(const GObj* obj) {
  return GenusIsA(obj->genus, Genus::Value) != 0;
}

bool IsColourable(const GObj* obj) {
  return GenusIsA(obj->genus, Genus::PathFigure) != 0 ||
         GenusIsA(obj->genus, Genus::PointLike) != 0;
}

// Shared by all steps of one batch. Objects are held as references and looked up again in each
// step, so a source that no longer resolves makes its step return null.
struct CopyStep {
  Sketch* sketch = nullptr;
  std::vector<ObjRef> sources;
  std::vector<ObjRef> values;
  HeapHandle params = 0;
};

// The coloured copy of the i-th source.
GObj* ColorCopyStep(int32_t i, void* data, uint32_t* flags) {
  auto* step = static_cast<CopyStep*>(data);
  Sketch& sketch = *step->sketch;
  GObj* source = sketch.At(step->sources[static_cast<size_t>(i)]);
  if (source == nullptr) return nullptr;
  // The parents are the source followed by the values in order, so one value gives 2 entries and
  // three give 4.
  const auto count = static_cast<uint32_t>(1 + step->values.size());
  HeapHandle parents = 0;
  if (!sketch.heap.AllocCounted(count, &parents, count)) return nullptr;
  uint32_t* items = sketch.heap.GetBlockData(parents, nullptr);
  items[0] = static_cast<uint32_t>(source->self);
  for (size_t v = 0; v < step->values.size(); ++v) {
    items[v + 1] = static_cast<uint32_t>(step->values[v]);
  }
  HeapHandle params = 0;
  // Each copy needs a block of its own, because the command frees the shared one after the batch.
  if (!sketch.heap.CopyBlock(step->params, &params)) {
    sketch.heap.Free(&parents);
    return nullptr;
  }
  uint16_t status = 0;
  GObj* copy = CreateObjectWithDefaults(sketch, ConstraintRow::DynamicColor, parents, kShown,
                                        nullptr, params, true, false, &status);
  if (copy == nullptr) return nullptr;
  // An object that already existed is only reported as such, or as shown again; its tracing and
  // label are left alone.
  if (status & kCreateReused) {
    *flags = (status & kCreateReshown) ? kShownForList : kExistingObject;
    return copy;
  }
  *flags = kCreatedForList;
  copy->traced = source->traced;
  if (ClassOf(copy) == ObjectClass::Point && copy->hidden == kShown) {
    LabelSvc().AutoShowPointLabel(&sketch, copy);
  }
  return copy;
}

}  // namespace

ColorDialogState& ColorDialogStateOf(bool threeValues) {
  ColorDialogState& state = threeValues ? Dialogs().threeValues : Dialogs().oneValue;
  // A state is set up on first use; zero flags mean it has not been filled yet.
  if (state.fields[kCdKind].flags == 0) ResetState(&state);
  return state;
}

void ColorByValueCommand(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  // 1. The values, in the order they were selected, and the colourable objects.
  std::vector<GObj*> selected = SelectedObjects(*sketch);
  std::vector<ObjRef> values;
  int32_t colourable = 0;
  // Walked backwards to get the order of picking. That order matters with three values, since it
  // decides which parent slot each one takes.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (IsValue(*it)) {
      values.push_back((*it)->self);
    } else if (IsColourable(*it)) {
      ++colourable;
    }
  }
  // Two values, or more than three, do nothing, just like a selection without a colourable object.
  if (colourable == 0 || (values.size() != 1 && values.size() != 3)) return;
  const bool three = values.size() == 3;

  // 2. The dialog, on a copy of its state with the shared range.
  ColorDialogState edited = ColorDialogStateOf(three);
  // The range is shared by both dialogs, so it overwrites whatever range this state was kept with.
  // Cancelling drops the copy and leaves the kept state untouched.
  edited.fields[kCdStart].value.d = Dialogs().rangeStart;
  edited.fields[kCdEnd].value.d = Dialogs().rangeEnd;
  if (!CommandPorts(sketch->modules)
           .Dialogs()
           .ColorByValue(three ? DialogKind::ColorByThreeValues : DialogKind::ColorByOneValue,
                         &edited, three ? kColorByThreeHelpTopic : kColorByOneHelpTopic)) {
    return;
  }
  const double start = edited.fields[kCdStart].value.d;
  const double end = edited.fields[kCdEnd].value.d;
  // An empty range colours nothing; neither does one that is not a number.
  if (start == end || !std::isfinite(start) || !std::isfinite(end)) return;

  // 3. Keep what was chosen; only the colourable objects stay selected.
  (three ? Dialogs().threeValues : Dialogs().oneValue) = edited;
  Dialogs().rangeStart = start;
  Dialogs().rangeEnd = end;
  CopyStep step;
  step.sketch = sketch;
  step.values = std::move(values);
  for (GObj* obj : selected) {
    // An object that is both a value and colourable counts as a value, as in the first loop, and
    // is deselected.
    if (IsColourable(obj) && !IsValue(obj)) continue;
    DeselectObject(*sketch, obj);
  }
  // Sources are read from what is still selected after the loop above, again in picking order.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (IsSelected(*it)) step.sources.push_back((*it)->self);
  }
  if (step.sources.empty()) return;

  // 4. The parameter block every copy takes a copy of.
  const int32_t kindChoice = edited.fields[kCdKind].value.i;
  const int32_t cycle = edited.fields[kCdCycle].value.i;
  ColorParams params;
  // The low four bits hold the cycle mode and the kind constant is added to them. Choice 0 means
  // spectrum with one value but RGB with three.
  params.mode = (cycle & 0x0F) + (three ? (kindChoice == 0 ? kColorKindRgb : kColorKindHsv)
                                        : (kindChoice == 0 ? kColorKindSpectrum : kColorKindGrey));
  params.start = start;
  params.end = end;
  step.params = MakeColorParamsBlock(*sketch, params);
  if (step.params == 0) return;

  // 5. One batch: the copies selected, their sources hidden.
  int32_t genus = 0;
  // Narrows the genus to one that all sources share, for the undo text; a single source keeps its
  // own genus.
  for (size_t i = 0; i < step.sources.size(); ++i) {
    const GObj* obj = sketch->At(step.sources[i]);
    if (obj != nullptr) genus = i == 0 ? obj->genus : CommonGenus(genus, obj->genus);
  }
  CreateObjectBatch(*sketch, true, true, static_cast<int32_t>(step.sources.size()), &ColorCopyStep,
                    &CreationRollback, &step, UndoTextCode(genus, step.sources.size() > 1));
  // No return lies between making the block and this line, so the shared block is freed whether or
  // not the batch succeeded.
  sketch->heap.Free(&step.params);
}

void InstallColorByValueCommand(Modules& modules) {
  InstallCommandAction(modules, CommandAction::ColorByValue, &ColorByValueCommand);
}

}  // namespace vel
