/*
 * Applies a custom tool to the selection, once for each complete set of givens, and records all of
 * it as one undo step. MatchSelection assigns selected objects to the ordinary givens,
 * AutoMatchGivens finds the automatic ones, and the remaining steps are then instantiated in
 * order. Two numberings meet here: matches are indexed by given, while a record's mapping is
 * indexed by step, and GivenStep converts between them.
 */
#include "custom_tools/tool_application.h"

#include <algorithm>
#include <new>
#include <string>

#include "constructions/coord_system.h"
#include "constructions/mark_slot_ops.h"
#include "custom_tools/custom_tool.h"
#include "custom_tools/tool_instantiation.h"
#include "engine/objects/shared_slots.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/tool_record.h"
#include "engine/sketch/undo_record.h"
#include "text/labels.h"
#include "text/missing_givens.h"

namespace vel {

namespace {

constexpr size_t kLongestMatchedLabel = 81;

// References of 0 or below and those past the end of the object array give null.
GObj* ToolObject(const Sketch* tool, ObjRef ref) {
  if (tool == nullptr || ref <= 0 || static_cast<size_t>(ref) >= tool->objects.size()) {
    return nullptr;
  }
  return tool->objects[static_cast<size_t>(ref)];
}

// The step index of given j of the tool (its position in the step array).
int32_t GivenStep(const Sketch* tool, int32_t j) {
  if (j < 0 || j >= tool->tool.GivenCount()) return -1;
  const GObj* obj = ToolObject(tool, tool->tool.givens[static_cast<size_t>(j)].object);
  return obj != nullptr ? obj->givenIndex : -1;
}

bool Fits(const GObj* obj, int32_t genus) {
  return GenusIsA(obj->genus, genus) != 0;
}

std::u16string OwnLabel(const GObj* obj) {
  if (obj->label.text == nullptr || obj->label.textLength == 0) return {};
  return std::u16string(obj->label.text, obj->label.textLength);
}

// Undo: the new objects (Created), those shown again (Shown) and those
// reused (Reselect), as one step named by the tool.
void RecordToolApplicationUndo(Sketch& sketch, const std::vector<AppliedStep>& steps,
                               const std::u16string& text) {
  // Three lists linked through the objects' own nextInChain: 0 for new objects, 1 for those shown
  // again, 2 for reused ones.
  GObj* chains[3] = {nullptr, nullptr, nullptr};
  int32_t counts[3] = {0, 0, 0};
  GObj* tails[3] = {nullptr, nullptr, nullptr};
  std::vector<uint8_t> seen;
  for (const AppliedStep& step : steps) {
    GObj* obj = sketch.At(step.object);
    if (obj == nullptr) continue;
    obj->generation = 0;
    int32_t chain = -1;
    if (step.flags == 0) {
      chain = 0;
    } else if (step.flags & kStepReshown) {
      // The reshown bit counts in any combination, whereas reuse must be the exact value; other
      // combinations join no chain.
      chain = 1;
    } else if (step.flags == kStepReused) {
      chain = 2;
    }
    if (chain < 0) continue;
    // An object reused twice in one command stands once in its chain.
    const auto slot = static_cast<size_t>(obj->self);
    // Linking an object twice would break its chain: for A, B, A the second visit clears A's link
    // to B, so a walk from A ends after one object while the count says three. The table grows on
    // demand; slot 7 makes it 8 long.
    if (slot >= seen.size()) seen.resize(slot + 1, 0);
    if (seen[slot] != 0) continue;
    seen[slot] = 1;
    obj->nextInChain = kNoObject;
    if (tails[chain] == nullptr) {
      chains[chain] = obj;
    } else {
      tails[chain]->nextInChain = obj->self;
    }
    tails[chain] = obj;
    ++counts[chain];
  }
  // Reused objects alone leave nothing to undo.
  if (chains[0] == nullptr && chains[1] == nullptr) return;
  UndoDescriptor descriptor;
  // When there are both new and reshown objects, the step is named after the new ones.
  descriptor.nameId = UndoNameOf(chains[0] != nullptr ? UndoKind::Created : UndoKind::Shown);
  descriptor.genusSelector = kGenusSelectorNone;
  descriptor.nameText = text.c_str();
  uint8_t* write = nullptr;
  UndoRecord* record =
      UndoRecord::Create(&sketch, descriptor, counts[0] + counts[1] + counts[2] + 6, 0, &write);
  if (record != nullptr) {
    if (chains[0] != nullptr)
      WriteChainRecord(sketch, chains[0], UndoKind::Created, &write, counts[0]);
    if (chains[1] != nullptr)
      WriteChainRecord(sketch, chains[1], UndoKind::Shown, &write, counts[1]);
    if (chains[2] != nullptr)
      WriteChainRecord(sketch, chains[2], UndoKind::Reselect, &write, counts[2]);
    UndoRecord::Close(record, write);
    PushUndoRecord(sketch, record, false);
  }
  if (chains[0] != nullptr) MarkCoincidentObjects(sketch, chains[0]);
}

}  // namespace

// Answers how often the tool can be applied, 0 when the selection does not fit. For a circle and a
// point given, with one circle and three points selected, the first point met and the circle fill
// the givens, the other two points become extras, and the answer is 3.
int32_t MatchSelection(const Sketch& sketch, Sketch* tool, ToolMatch* match) {
  *match = ToolMatch{};
  if (tool == nullptr) return 0;
  const int32_t count = tool->tool.GivenCount();
  if (count >= kMaxToolGivens) return 0;
  match->matched.assign(static_cast<size_t>(count), kNoObject);
  std::vector<bool> taken(static_cast<size_t>(count), false);
  std::vector<bool> automatic(static_cast<size_t>(count), false);
  for (int32_t j = 0; j < count; ++j) {
    automatic[static_cast<size_t>(j)] =
        UsesLabel(ToolObject(tool, tool->tool.givens[static_cast<size_t>(j)].object));
    // Automatic givens start as taken, so no selected object is spent on them; their matches stay
    // empty until AutoMatchGivens has run.
    taken[static_cast<size_t>(j)] = automatic[static_cast<size_t>(j)];
  }
  for (ObjRef ref = sketch.selectionHead; ref > 0;) {
    GObj* obj = sketch.At(ref);
    if (obj == nullptr) break;
    // Advanced before the matching, because the `continue` below would otherwise visit the same
    // object again.
    ref = obj->nextSelected;
    int32_t slot = -1;
    // Fills from the last given back: with three point givens the head of the selection takes
    // index 2 and the next point index 1.
    for (int32_t j = count - 1; j >= 0; --j) {
      if (!taken[static_cast<size_t>(j)] &&
          Fits(obj, tool->tool.givens[static_cast<size_t>(j)].genus)) {
        slot = j;
        break;
      }
    }
    if (slot >= 0) {
      taken[static_cast<size_t>(slot)] = true;
      match->matched[static_cast<size_t>(slot)] = obj->self;
      continue;
    }
    // An extra object: it must fit exactly one given, the same one as
    // every other extra object.
    int32_t fit = -1;
    int32_t fits = 0;
    // Givens already taken count here too. With two point givens a third point fits both, so it is
    // ambiguous and the whole match fails.
    for (int32_t j = 0; j < count; ++j) {
      if (automatic[static_cast<size_t>(j)]) continue;
      if (Fits(obj, tool->tool.givens[static_cast<size_t>(j)].genus)) {
        fit = j;
        ++fits;
      }
    }
    if (fits != 1 || (match->repeatGiven >= 0 && match->repeatGiven != fit)) {
      *match = ToolMatch{};
      return 0;
    }
    match->repeatGiven = fit;
    match->extra.push_back(obj->self);
  }
  // Each ordinary given needs an object. A tool that has none passes with an empty selection and
  // is applied once.
  if (std::find(taken.begin(), taken.end(), false) != taken.end()) {
    *match = ToolMatch{};
    return 0;
  }
  return static_cast<int32_t>(match->extra.size()) + 1;
}

// Finds the defined object with the given's label and a fitting genus, searching from the last
// object backwards. Both labels must be of level 3 or more.
GObj* FindObjectByLabel(const Sketch& sketch, const GObj* given, int32_t genus) {
  if (given == nullptr || given->label.level < 3) return nullptr;
  const std::u16string label = OwnLabel(given);
  if (label.empty() || label.size() > kLongestMatchedLabel) return nullptr;
  GObj* best = nullptr;
  int32_t bestScore = -1;
  for (ObjRef ref = sketch.lastObject; ref > 0;) {
    GObj* obj = sketch.At(ref);
    if (obj == nullptr) break;
    ref = obj->prev;
    if (obj->defined == 0 || obj->label.level <= 2 || !GenusIsA(obj->genus, genus)) continue;
    if (LabelTextOf(obj) != label) continue;
    // A shown label weighs more than a visible object: a hidden object with its label shown scores
    // 2 and beats a visible one with its label off, at 1. A score of 3 cannot be beaten and ends
    // the search; on a tie the object met first stays.
    const int32_t score = (obj->label.shown != 0 ? 2 : 0) + (obj->hidden == 0 ? 1 : 0);
    if (score == 3) return obj;
    if (score > bestScore) {
      best = obj;
      bestScore = score;
    }
  }
  return best;
}

// Fills the mapping of automatic givens that have no object yet and answers how many it filled.
// Those not found are counted in *missing, which is reset on entry.
int32_t AutoMatchGivens(Sketch& target, ToolInstantiation* record, int32_t* missing, bool stop) {
  *missing = 0;
  Sketch* tool = record->source;
  if (tool == nullptr) return 0;
  int32_t mapped = 0;
  std::vector<int32_t> coordSystems;
  for (int32_t j = 0; j < tool->tool.GivenCount(); ++j) {
    const ToolGiven& given = tool->tool.givens[static_cast<size_t>(j)];
    GObj* obj = ToolObject(tool, given.object);
    // Automatic givens stand first in the array, so the first ordinary one ends the search.
    if (!UsesLabel(obj)) break;
    const int32_t step = obj->givenIndex;
    if (step < 0 || step >= static_cast<int32_t>(record->mapping.size())) continue;
    if (record->mapping[static_cast<size_t>(step)].object != kNoObject) continue;
    if (GenusIsA(given.genus, Genus::CoordSystem)) {
      // Coordinate systems wait until the label search is done, because serving them sets a mark
      // in the target. With `stop`, a given missing by then ends the call before the target is
      // touched.
      coordSystems.push_back(j);
      continue;
    }
    if (GObj* found = FindObjectByLabel(target, obj, given.genus)) {
      record->mapping[static_cast<size_t>(step)] = StepMapping{found->self, kStepReused, 0};
      ++mapped;
    } else {
      ++*missing;
    }
  }
  if (coordSystems.empty() || (stop && *missing > 0)) return mapped;
  for (int32_t j : coordSystems) {
    const int32_t step = GivenStep(tool, j);
    bool created = false;
    GObj* system = FindDefaultCoordSystem(target, 0, 0, 0, true, &created, true, nullptr, nullptr);
    if (system == nullptr) {
      ++*missing;
      continue;
    }
    SetMark(target, kSlotCoordSystem, system, nullptr, false);
    record->mapping[static_cast<size_t>(step)] = StepMapping{system->self, kStepReused, 0};
    ++mapped;
  }
  return mapped;
}

int32_t ShowMissingToolGivens(Sketch* tool, const ToolInstantiation& record) {
  if (tool == nullptr) return 0;
  const ToolGivens view = ToolGivensView(tool);
  // One entry per given, in the same order as the view's givens: 1 where the mapping has an
  // object, else 0.
  std::vector<int32_t> matches(view.givens.size(), 0);
  for (size_t j = 0; j < view.givens.size(); ++j) {
    const int32_t step = GivenStep(tool, static_cast<int32_t>(j));
    if (step >= 0 && step < static_cast<int32_t>(record.mapping.size()) &&
        record.mapping[static_cast<size_t>(step)].object != kNoObject) {
      matches[j] = 1;
    }
  }
  return ShowMissingGivens(view, matches);
}

// Answers 0 on success, 101 when the tool is the sketch itself, null or does not fit the
// selection, 206 when automatic givens are missing, 100 when the setup fails, or else the result
// of the failing step.
int32_t ApplyToolToSelection(Sketch& sketch, Sketch* tool, std::vector<AppliedStep>* applied) {
  if (applied != nullptr) applied->clear();
  if (tool == nullptr || tool == &sketch) return 101;
  ToolMatch match;
  const int32_t n = MatchSelection(sketch, tool, &match);
  if (n == 0) return 101;
  std::vector<AppliedStep> all;
  try {
    // Reserved before the sketch is changed, so running out of memory here leaves it as it was. A
    // tool of 10 steps applied 4 times reserves 40 entries.
    all.reserve(static_cast<size_t>(tool->tool.StepCount()) * static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return 100;
  }
  const std::u16string undoText = FormatToolMenuText(n, tool);
  const int32_t givenCount = tool->tool.GivenCount();
  int32_t result = 0;
  bool selectionCleared = false;
  for (int32_t app = 0; app < n && result == 0; ++app) {
    if (app > 0 && match.repeatGiven >= 0) {
      // Only the repeated given changes between applications: the second one (app 1) takes
      // extra[0], the third extra[1].
      match.matched[static_cast<size_t>(match.repeatGiven)] =
          match.extra[static_cast<size_t>(app - 1)];
    }
    ToolInstantiation record;
    if (!ToolInstantiation::Init(&record, tool, false, true)) {
      result = 100;
      break;
    }
    // Automatic givens are looked up once; the loop below keeps what was found in match.matched
    // for the later applications.
    if (app == 0) {
      int32_t missing = 0;
      AutoMatchGivens(sketch, &record, &missing, true);
      if (missing > 0) {
        ShowMissingToolGivens(tool, record);
        return 206;
      }
    }
    for (int32_t j = 0; j < givenCount; ++j) {
      const int32_t step = GivenStep(tool, j);
      if (step < 0 || step >= static_cast<int32_t>(record.mapping.size())) continue;
      StepMapping& m = record.mapping[static_cast<size_t>(step)];
      ObjRef& chosen = match.matched[static_cast<size_t>(j)];
      if (chosen != kNoObject) {
        m = StepMapping{chosen, kStepReused, 0};
      } else {
        chosen = m.object;  // an automatic given: later applications reuse it
      }
    }
    const int32_t savedMode = sketch.creationContext;
    sketch.creationContext = kToolModeApply;
    // The givens occupy the first step indexes and are mapped already, so building starts right
    // after them.
    for (int32_t k = givenCount; k < record.stepEnd; ++k) {
      GObj* obj = nullptr;
      result = InstantiateToolSteps(sketch, &record, tool->tool.steps[static_cast<size_t>(k)], &obj,
                                    true);
      if (result != 0) break;
      // Cleared only once a step has succeeded, so a failure at the very first step keeps the
      // user's selection. Clearing once also lets the results of later applications join those of
      // earlier ones.
      if (!selectionCleared) {
        ClearSelection(sketch);
        selectionCleared = true;
      }
    }
    // Reached after a failed step as well, since the `break` leaves only the inner loop.
    sketch.creationContext = savedMode;

    std::vector<GObj*> fresh;
    // Also runs when a step failed: what was built before it must still be recomputed and listed
    // for undo. Steps without an object are skipped.
    for (int32_t k = givenCount; k < record.stepEnd; ++k) {
      const StepMapping& m = record.mapping[static_cast<size_t>(k)];
      GObj* obj = sketch.At(m.object);
      if (obj == nullptr) continue;
      if (m.flags != kStepReused) {
        ShortRect bounds = ShortRect::Empty();
        GObj::Recompute(sketch, obj, &bounds, true);
        AddDirtyRect(sketch, bounds);
      }
      if ((m.flags & kStepReused) == 0) fresh.push_back(obj);
      all.push_back(AppliedStep{obj->self, m.flags});
    }
    // Only a complete application selects its results, and of these only defined, visible and
    // pickable objects.
    if (result == 0) {
      for (GObj* obj : fresh) {
        if (obj->defined != 0 && obj->hidden == 0 && obj->unpickable == 0)
          SelectObject(sketch, obj);
      }
    }
    RegeneratePendingDerivatives(sketch, &record);
  }
  // One record covers all applications, including the finished part of a failed one, so a single
  // undo takes back everything.
  RecordToolApplicationUndo(sketch, all, undoText);
  ++sketch.changeCounter;
  if (applied != nullptr) *applied = std::move(all);
  return result;
}

}  // namespace vel
