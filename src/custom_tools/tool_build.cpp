/*
 * Turns selected objects of a sketch into a tool sketch by way of a ToolTable, whose rows hold the
 * givens first and then the steps. In the tool-making route, ClassifySelectionForTool fills the
 * table, InferGivenGenera writes the genera into its rows and BuildToolSketch reproduces the rows
 * in a new sketch. BuildSelectionScript instead fills a table by its own rules and hands it to
 * BuildToolSketch with keepStates set. The passes share GObj::generation as scratch space with
 * different meanings, so each clears it before and after use. They also rely on the object list
 * holding parents before their dependents.
 */
#include "custom_tools/tool_build.h"

#include <algorithm>
#include <new>

#include "custom_tools/custom_tool.h"
#include "custom_tools/new_tool_command.h"
#include "custom_tools/tool_instantiation.h"
#include "engine/base/status.h"
#include "engine/geometry/extent.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/parent_templates.h"
#include "engine/objects/row_parent_genus.h"
#include "engine/objects/tool_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"
#include "text/labels.h"

namespace vel {

namespace {

// Classification stamps; every object's stamp is cleared first, so small
// fixed values are fresh.
constexpr uint32_t kSelected = 1;      // G1
// Unselected, but it follows from marked objects. It stays out of the table unless a result turns
// out to need it.
constexpr uint32_t kImplied = 2;       // G2
// A G1 object that a result or an intermediate step has as a parent.
constexpr uint32_t kGiven = 3;         // G3
// A G2 object promoted because a result depends on it, directly or through other G2 objects.
constexpr uint32_t kIntermediate = 4;  // G4
constexpr uint32_t kResult = 5;        // G5

// Passes from NarrowGenus to JoinGenusDemands to say that two demands have nothing in common; the
// latter then falls back on the object's own genus.
constexpr int32_t kNoJoinedGenus = 98;
constexpr int32_t kLabelUserLevel = 7;
constexpr int32_t kLabelNamedLevel = 6;

// The next link is read before f runs, so f may change the links of the object it is given. The
// walk ends at the first reference that does not resolve.
template <typename F>
void ForEachObject(const Sketch& sketch, F&& f) {
  for (ObjRef ref = sketch.firstObject; ref > 0;) {
    GObj* obj = sketch.At(ref);
    if (obj == nullptr) break;
    const ObjRef next = obj->next;
    f(obj);
    ref = next;
  }
}

void ClearStamps(const Sketch& sketch) {
  ForEachObject(sketch, [](GObj* obj) { obj->generation = 0; });
}

// All parents stamped G1 or above; the parent at the row's
// coordinate-system position may be unstamped once, and is then stamped
// G1 (it becomes a given when a result uses it). A free object has no
// parents and never qualifies.
bool AllParentsMarked(const Sketch& sketch, GObj* obj) {
  const int32_t n = ParentCount(sketch, obj);
  if (RowOf(*obj) == ConstraintRow::Free || n == 0) return false;
  const ConstraintDesc* desc = GetConstraint(obj->row);
  // coordSysParent counts from 1, so a row without such a parent (0) gives -1 here, which matches
  // no k.
  const int32_t coordSys = desc != nullptr ? desc->coordSysParent - 1 : -1;
  GObj* tolerated = nullptr;
  for (int32_t k = 0; k < n; ++k) {
    GObj* parent = ParentAt(sketch, obj, k);
    if (parent == nullptr) return false;
    if (parent->generation >= kSelected) continue;
    if (k == coordSys && tolerated == nullptr) {
      tolerated = parent;
      continue;
    }
    return false;
  }
  // The stamp waits until every other parent has passed, so an object that fails the test leaves
  // no mark on its coordinate system.
  if (tolerated != nullptr) tolerated->generation = kSelected;
  return true;
}

// Walks upwards from a result. A G1 parent becomes a given; a G2 parent becomes a step and its own
// parents are walked in turn. Parents already at G3 or above are passed over, so each object is
// counted once. Example: a selected circle built on an implied midpoint of two selected points
// makes the midpoint a step and the points givens, which adds 2 givens and 1 step to the circle's
// own.
void MarkToolParents(const Sketch& sketch, GObj* obj, int32_t* givens, int32_t* steps) {
  const int32_t n = ParentCount(sketch, obj);
  for (int32_t k = 0; k < n; ++k) {
    GObj* parent = ParentAt(sketch, obj, k);
    if (parent == nullptr) continue;
    if (parent->generation == kSelected) {
      parent->generation = kGiven;
      ++*givens;
    } else if (parent->generation == kImplied) {
      parent->generation = kIntermediate;
      ++*steps;
      MarkToolParents(sketch, parent, givens, steps);
    }
  }
}

bool AskUndefined(const Sketch& sketch) {
  return sketch.modules.Service<NewToolShell>().Get().IncludeUndefined();
}

// A compound genus lies within g when both its alternatives descend from g.
bool GenusWithin(int32_t a, int32_t g) {
  if (a < kFirstCompoundGenus) return GenusIsA(a, g) != 0;
  const GenusDesc* d = GetGenus(a);
  return d != nullptr && GenusIsA(d->parent, g) && GenusIsA(d->nameGenus, g);
}

// Joins a simple demand with a compound one, whose two alternatives sit in the fields parent and
// nameGenus. A simple genus already within the compound is the narrower and wins. Otherwise the
// alternatives that descend from the simple genus survive: both leave the compound as it is, one
// leaves that alternative alone, and none gives kNoJoinedGenus.
int32_t NarrowGenus(int32_t simple, int32_t compound) {
  if (GenusIsA(simple, compound)) return simple;
  const GenusDesc* d = GetGenus(compound);
  if (d == nullptr) return kNoJoinedGenus;
  const bool left = GenusIsA(d->parent, simple) != 0;
  const bool right = GenusIsA(d->nameGenus, simple) != 0;
  if (left && right) return compound;
  if (left) return d->parent;
  if (right) return d->nameGenus;
  return kNoJoinedGenus;
}

// In a compound genus the field nameGenus holds an alternative, not a display genus, so compound
// genera come back unchanged.
int32_t DisplayGenus(int32_t genus) {
  const GenusDesc* d = GetGenus(genus);
  return d != nullptr && genus < kFirstCompoundGenus ? d->nameGenus : genus;
}

// The demand a step's row makes on the step itself.
int32_t OwnDemand(const Sketch& sketch, GObj* obj) {
  // The genus field of a row can hold a special code instead of a genus, and these are resolved
  // here. A result of 0 means no demand, which JoinGenusDemands treats as neutral.
  const ConstraintDesc* desc = GetConstraint(obj->row);
  if (desc == nullptr) return 0;
  const int32_t g = desc->genus;
  if (g == kGenusAsRequested) return obj->genus;
  // The exact genus depends on the first parent, so only the general one is demanded here.
  // InferGivenGenera passes the step's joined demand on to that parent.
  if (g == kGenusOfFirstParent) return ToIndex(Genus::Transformable);
  if (g == kGenusLocusByFirstParent) {
    const GObj* first = ParentAt(sketch, obj, 0);
    return first != nullptr && GenusIsA(first->genus, Genus::Point) ? ToIndex(Genus::Locus)
                                                                    : ToIndex(Genus::LocusSet);
  }
  return g > 0 && g < kFirstCompoundGenus ? g : 0;
}

}  // namespace

// A demand of 0 yields to the other one. `own` matters only when the two demands cannot be
// reconciled.
int32_t JoinGenusDemands(int32_t a, int32_t b, int32_t own) {
  if (a == 0) return b;
  if (b == 0 || a == b) return a;
  int32_t result = kNoJoinedGenus;
  const bool compoundA = a >= kFirstCompoundGenus;
  const bool compoundB = b >= kFirstCompoundGenus;
  if (!compoundA && !compoundB) {
    // Two simple genera are not tested for descent: the higher number is taken as the narrower, so
    // 5 and 9 would join to 9. The result therefore depends on how the genera are numbered.
    result = std::max(a, b);
  } else if (!compoundA) {
    result = NarrowGenus(a, b);
  } else if (!compoundB) {
    result = NarrowGenus(b, a);
  } else if (GenusWithin(a, b)) {
    result = a;
  } else if (GenusWithin(b, a)) {
    result = b;
  }
  if (result == kNoJoinedGenus) result = DisplayGenus(own);
  return result;
}

// Stamps the selection, then decides every object in one pass in sketch order, so that the parents
// of an object have their final say before it is tested. The counts serve only to tell whether
// anything was found; the rows are collected afterwards from the stamps.
int32_t ClassifySelectionForTool(const Sketch& sketch, ToolTable* table) {
  table->rows.clear();
  table->givenCount = 0;
  ClearStamps(sketch);
  for (ObjRef ref = sketch.selectionHead; ref > 0;) {
    GObj* obj = sketch.At(ref);
    if (obj == nullptr) break;
    obj->generation = kSelected;
    ref = obj->nextSelected;
  }
  int32_t givens = 0;
  int32_t steps = 0;
  int32_t includeUndefined = -1;  // not asked yet
  ForEachObject(sketch, [&](GObj* obj) {
    // A selected object whose parents are all marked is a result. Any other stays at G1 and enters
    // the table only if a result uses it as a parent.
    if (obj->generation == kSelected) {
      if (AllParentsMarked(sketch, obj)) {
        obj->generation = kResult;
        ++steps;
        MarkToolParents(sketch, obj, &givens, &steps);
      }
      return;
    }
    if (obj->generation != 0) return;
    const ConstraintDesc* desc = GetConstraint(obj->row);
    // Hidden, currently defined or specially flagged objects are stamped quietly, without asking
    // the user. What remains is visible and undefined, and that needs the user's decision.
    const bool implied = obj->hidden != 0 || obj->defined != 0 ||
                         (desc != nullptr && (desc->rowFlags & kRowImpliedInTool) != 0);
    if (implied) {
      if (AllParentsMarked(sketch, obj)) obj->generation = kImplied;
      return;
    }
    if (!AllParentsMarked(sketch, obj)) return;
    // The question is put when the first such object turns up and the answer holds for the whole
    // pass. On a no, the object stays unstamped and counts as an unmarked parent for whatever is
    // built on it.
    if (includeUndefined < 0) includeUndefined = AskUndefined(sketch) ? 1 : 0;
    if (includeUndefined == 1) {
      obj->generation = kResult;
      ++steps;
      MarkToolParents(sketch, obj, &givens, &steps);
    }
  });

  // Givens are counted only while marking a result's parents, so both counts are 0 exactly when
  // there is no result. Three selected free points, for example, define no tool.
  if (givens == 0 && steps == 0) {
    ClearStamps(sketch);
    return kToolNoTool;
  }
  try {
    // Givens: the selected ones newest first, then those pulled in, in
    // sketch order.
    for (ObjRef ref = sketch.selectionHead; ref > 0;) {
      GObj* obj = sketch.At(ref);
      if (obj == nullptr) break;
      if (obj->generation == kGiven) {
        table->rows.push_back(ToolTableRow{obj->self, obj->genus, kToolRowGiven, 0, obj->hidden});
      }
      ref = obj->nextSelected;
    }
    // An unselected given can only be a coordinate system that AllParentsMarked stamped on behalf
    // of one of its dependents.
    ForEachObject(sketch, [&](GObj* obj) {
      if (obj->generation == kGiven && !IsSelected(obj)) {
        table->rows.push_back(ToolTableRow{obj->self, obj->genus, kToolRowGiven, 0, obj->hidden});
      }
    });
    table->givenCount = static_cast<int32_t>(table->rows.size());
    // Sketch order puts the steps after the steps they depend on. BuildToolSketch needs that to
    // create them forwards, and InferGivenGenera to walk them backwards.
    ForEachObject(sketch, [&](GObj* obj) {
      if (obj->generation == kResult) {
        table->rows.push_back(ToolTableRow{obj->self, obj->genus, kToolRowResult, 0, obj->hidden});
      } else if (obj->generation == kIntermediate) {
        // An intermediate step gets a nonzero hidden value even when its source is visible: 2
        // then, and 3 when the source is hidden.
        table->rows.push_back(
            ToolTableRow{obj->self, obj->genus, kToolRowIntermediate, 0, obj->hidden != 0 ? 3 : 2});
      }
    });
  } catch (const std::bad_alloc&) {
    // The table may hold part of the rows at this point, so its contents count only when kToolOk
    // is returned.
    ClearStamps(sketch);
    return kToolNoMemory;
  }
  ClearStamps(sketch);
  return kToolOk;
}

// Carries demands from the last step back to the givens. By the time a row is reached, all later
// steps that use it have added their demands, so it can pass the joined result to its own parents.
void InferGivenGenera(const Sketch& sketch, ToolTable* table) {
  // Each object is stamped with its row number (from 1) meanwhile.
  ClearStamps(sketch);
  std::vector<int32_t> demand(table->rows.size(), 0);
  for (size_t i = 0; i < table->rows.size(); ++i) {
    if (GObj* obj = sketch.At(table->rows[i].object))
      obj->generation = static_cast<uint32_t>(i + 1);
  }
  // Finds the row of an object from its stamp, or -1 for a parent outside the table. Row 0 carries
  // stamp 1, since 0 means unstamped.
  auto rowOf = [&](const GObj* obj) -> int32_t {
    if (obj == nullptr || obj->generation == 0 || obj->generation > table->rows.size()) return -1;
    const auto row = static_cast<int32_t>(obj->generation - 1);
    return table->rows[static_cast<size_t>(row)].object == obj->self ? row : -1;
  };
  auto join = [&](int32_t row, int32_t genus) {
    const GObj* obj = sketch.At(table->rows[static_cast<size_t>(row)].object);
    demand[static_cast<size_t>(row)] =
        JoinGenusDemands(demand[static_cast<size_t>(row)], genus, obj != nullptr ? obj->genus : 0);
  };
  for (auto i = static_cast<int32_t>(table->rows.size()) - 1; i >= table->givenCount; --i) {
    GObj* obj = sketch.At(table->rows[static_cast<size_t>(i)].object);
    if (obj == nullptr) continue;
    join(i, OwnDemand(sketch, obj));
    const int32_t n = ParentCount(sketch, obj);
    std::vector<int32_t> genera;
    for (int32_t k = 0; k < n; ++k) {
      const GObj* parent = ParentAt(sketch, obj, k);
      genera.push_back(parent != nullptr ? parent->genus : 0);
    }
    const ConstraintDesc* desc = GetConstraint(obj->row);
    for (int32_t k = 0; k < n; ++k) {
      const int32_t row = rowOf(ParentAt(sketch, obj, k));
      if (row < 0) continue;
      // Iteration rules and buttons read their demands from their own
      // data; the other rows from their parent templates.
      const bool ownData = RowOf(*obj) == ConstraintRow::Iterate ||
                           RowOf(*obj) == ConstraintRow::IterateToDepth ||
                           RowOf(*obj) == ConstraintRow::ActionButton;
      const RowParentGenusFn byRow = ownData ? GetRowParentGenus(sketch, obj->row) : nullptr;
      int32_t genus = ownData ? (byRow != nullptr ? byRow(sketch, obj, k) : 0)
                              : TemplateParentDemand(obj->row, genera.data(), n, k);
      // A step that takes its genus from its first parent hands its own demand up: what later
      // steps require of a transformed image is also required of the object it was made from.
      if (k == 0 && desc != nullptr && desc->genus == kGenusOfFirstParent) {
        genus = JoinGenusDemands(genus, demand[static_cast<size_t>(i)], genera[0]);
      }
      // Drops 0 and any value outside the genus table, so that special codes do not reach the
      // join.
      if (genus > 0 && genus < kGenusCount) join(row, genus);
    }
  }
  for (size_t i = 0; i < table->rows.size(); ++i) {
    ToolTableRow& row = table->rows[i];
    const GObj* obj = sketch.At(row.object);
    const int32_t own = obj != nullptr ? obj->genus : 0;
    // With a demand, the row takes the required genus, which may differ from the source object's.
    // Without one, a given falls back on the display genus and a step keeps its own.
    if (demand[i] != 0) {
      row.genus = demand[i];
    } else {
      row.genus = static_cast<int32_t>(i) < table->givenCount ? DisplayGenus(own) : own;
    }
  }
  ClearStamps(sketch);
}

namespace {

// Labels for the givens copied without a user label: the automatic labels
// of the source object's class, skipping the labels givens already carry;
// the last coordinate-system given is matched automatically.
void NameToolGivens(Sketch& tool, const Sketch& source, const ToolTable& table,
                    const ToolInstantiation& record) {
  // The labels are gathered from all givens before any is handed out, so that a new label cannot
  // clash with one found on a given further along.
  std::vector<std::u16string> taken;
  for (int32_t i = 0; i < table.givenCount; ++i) {
    GObj* copy = tool.At(record.mapping[static_cast<size_t>(i)].object);
    if (copy != nullptr && copy->label.level > kLabelNamedLevel - 1)
      taken.push_back(LabelTextOf(copy));
  }
  bool coordSysFlagged = false;
  // Selected givens stand newest first, so going backwards hands out labels in the order of
  // selection. It also makes the first coordinate system met the last one in the table.
  for (int32_t i = table.givenCount - 1; i >= 0; --i) {
    GObj* copy = tool.At(record.mapping[static_cast<size_t>(i)].object);
    const GObj* original = source.At(table.rows[static_cast<size_t>(i)].object);
    if (copy == nullptr || original == nullptr) continue;
    if (ClassOf(original) == ObjectClass::CoordSystem && !coordSysFlagged) {
      SetUsesLabel(copy, true);
      coordSysFlagged = true;
    }
    if (copy->label.level >= kLabelNamedLevel) continue;
    const int32_t labelClass = LabelClassOf(original);
    std::u16string label;
    // Each call asks the tool's counters for a further label, so if "A" is taken the next
    // candidate is tried. The bound keeps the search finite, and an empty label ends it and leaves
    // the given as it is.
    for (int32_t guard = 0; guard < 10000; ++guard) {
      label = NextAutoLabel(&tool.labelCounters, labelClass);
      if (label.empty() || std::find(taken.begin(), taken.end(), label) == taken.end()) break;
    }
    if (label.empty()) continue;
    SetLabelByUser(&tool, copy, label, false);
    copy->label.level = kLabelUserLevel;
  }
}

}  // namespace

int32_t BuildToolSketch(Sketch& source, const ToolTable& table, bool keepStates, Sketch** out) {
  *out = nullptr;
  const auto rowCount = static_cast<int32_t>(table.rows.size());
  const int32_t givenCount = table.givenCount;

  // Lend the arrays to the source, so that it reads as a tool.
  ToolRecord lent;
  try {
    lent.steps.reserve(table.rows.size());
    // The table has the selected givens newest first, while a tool lists its givens the other way
    // round. The steps keep the order of the rows, so a row number also indexes steps.
    for (int32_t i = givenCount - 1; i >= 0; --i) {
      const ToolTableRow& row = table.rows[static_cast<size_t>(i)];
      lent.givens.push_back(ToolGiven{row.object, row.genus, false});
    }
    for (const ToolTableRow& row : table.rows) lent.steps.push_back(row.object);
  } catch (const std::bad_alloc&) {
    return kToolNoMemory;
  }
  // From here on the source carries a borrowed tool record, and givenIndex holds row numbers for
  // givens and steps alike. Every later return must run giveBack first.
  std::swap(source.tool, lent);
  for (int32_t i = 0; i < rowCount; ++i) {
    if (GObj* obj = source.At(table.rows[static_cast<size_t>(i)].object)) obj->givenIndex = i;
  }
  // Restores the source's former tool record and resets givenIndex on all its objects, not just
  // those in the table.
  auto giveBack = [&]() {
    std::swap(source.tool, lent);
    ForEachObject(source, [](GObj* obj) { obj->givenIndex = -1; });
  };

  Sketch* tool = CreateSketch(nullptr, source.modules);
  if (tool == nullptr) {
    giveBack();
    return kToolNoMemory;
  }
  ToolInstantiation record;
  int32_t result = kToolOk;
  {
    tool->creationContext = keepStates ? kToolModeCopy : kToolModeBuild;
    if (!ToolInstantiation::Init(&record, &source, false, false)) result = kToolNoMemory;
    for (int32_t i = 0; result == kToolOk && i < rowCount; ++i) {
      // The givens are named once all of them exist and before the first step is made. A table
      // without steps never reaches this index, so the same call follows the loop for that case.
      if (i == givenCount && !keepStates) NameToolGivens(*tool, source, table, record);
      record.hiddenOverride = table.rows[static_cast<size_t>(i)].hidden;
      GObj* obj = nullptr;
      result = i < givenCount
                   ? CreateGivenObject(*tool, &record, i, &obj, keepStates)
                   : InstantiateToolSteps(*tool, &record, source.tool.steps[static_cast<size_t>(i)],
                                          &obj, false);
      // Success without an object is treated as a failure, because the rows after it may need that
      // object as a parent.
      if (result == kToolOk && obj == nullptr) result = kToolNoMemory;
    }
    if (result == kToolOk && rowCount == givenCount && !keepStates) {
      NameToolGivens(*tool, source, table, record);
    }
    tool->creationContext = kToolModeIdle;
    if (result == kToolOk) {
      ToolRecord& own = tool->tool;
      // Mapping, rows and steps run in parallel, so index i means the same object in all three.
      // The copies take the genus from the table in place of the one they were created with.
      own.steps.resize(table.rows.size());
      for (int32_t i = 0; i < rowCount; ++i) {
        const StepMapping& m = record.mapping[static_cast<size_t>(i)];
        own.steps[static_cast<size_t>(i)] = m.object;
        if (GObj* obj = tool->At(m.object)) {
          obj->genus = table.rows[static_cast<size_t>(i)].genus;
          obj->givenIndex = i;
        }
      }
      for (int32_t i = givenCount - 1; i >= 0; --i) {
        const StepMapping& m = record.mapping[static_cast<size_t>(i)];
        own.givens.push_back(ToolGiven{m.object, table.rows[static_cast<size_t>(i)].genus, false});
      }
    }
  }
  giveBack();
  if (result != kToolOk) {
    DestroySketch(tool);
    // The failing step's own cause where it names one.
    return result >= kStatusFailure ? result : kToolNoMemory;
  }
  SortGivensFirst(tool);
  *out = tool;
  return kToolOk;
}

namespace {

// The order of these stamps matters: the walk compares them with < and >=, and 0 means not touched
// by the selection.
constexpr uint32_t kBelowSelected = 1;  // S1: a dependent of something selected
// Copied as a free object. All selected objects start with this stamp and may be raised to S3.
constexpr uint32_t kCopyGiven = 2;      // S2
// Reproduced from its parents, which must therefore be in the copy as well, as givens or as steps.
constexpr uint32_t kCopyStep = 3;       // S3

template <typename F>
void ForEachDependent(const Sketch& sketch, const GObj* obj, F&& f) {
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->dependents, &count);
  if (items == nullptr) return;
  // The references are copied out of the heap block first, so the loop does not depend on the
  // block staying in place while f runs.
  std::vector<ObjRef> refs(items, items + count);
  for (ObjRef ref : refs) {
    if (GObj* d = sketch.At(ref)) f(d);
  }
}

bool AnyParentSelected(const Sketch& sketch, GObj* obj) {
  const int32_t n = ParentCount(sketch, obj);
  for (int32_t k = 0; k < n; ++k) {
    const GObj* parent = ParentAt(sketch, obj, k);
    if (parent != nullptr && IsSelected(parent)) return true;
  }
  return false;
}

}  // namespace

// Extends the selection itself, then sorts the objects into givens and steps by a walk over
// dependents and parents. Unlike ClassifySelectionForTool it asks nothing and takes in missing
// parents, so a lone selected segment also yields a copy, with its unselected endpoints as givens.
int32_t BuildSelectionScript(Sketch& sketch, bool allDependents, Sketch** tool, ShortRect* extent) {
  *tool = nullptr;
  // Dependents come along: all of them, or those not defined at present.
  // Parents come before their dependents in the list, so one pass reaches
  // dependents of dependents.
  ForEachObject(sketch, [&](GObj* obj) {
    if (!IsSelected(obj) && (allDependents || obj->defined == 0) &&
        AnyParentSelected(sketch, obj)) {
      SelectObject(sketch, obj);
    }
  });

  ClearStamps(sketch);
  std::vector<GObj*> queue;
  for (ObjRef ref = sketch.selectionHead; ref > 0;) {
    GObj* obj = sketch.At(ref);
    if (obj == nullptr) break;
    obj->generation = kCopyGiven;
    queue.push_back(obj);
    ref = obj->nextSelected;
  }
  // The queue grows during the walk, hence the index instead of an iterator. An object is queued
  // again only when its stamp rises, so the walk ends.
  for (size_t at = 0; at < queue.size(); ++at) {
    GObj* x = queue[at];
    ForEachDependent(sketch, x, [](GObj* d) {
      // A dependent seen for the first time is merely noted as lying below the selection. One that
      // is itself selected becomes a step, since its parent is being copied too.
      if (d->generation < kBelowSelected) {
        d->generation = kBelowSelected;
      } else if (d->generation == kCopyGiven) {
        d->generation = kCopyStep;
      }
    });
    if (x->generation == kCopyGiven) {
      bool parentBelow = false;
      const int32_t n = ParentCount(sketch, x);
      for (int32_t k = 0; k < n; ++k) {
        const GObj* parent = ParentAt(sketch, x, k);
        if (parent != nullptr && parent->generation >= kBelowSelected) parentBelow = true;
      }
      // Free objects, points and pictures can stand alone as givens, so a selected midpoint
      // without a marked parent is copied as a free point. Anything else must be rebuilt as a
      // step.
      const bool givenKind = RowOf(*x) == ConstraintRow::Free || ClassOf(x) == ObjectClass::Point ||
                             ClassOf(x) == ObjectClass::Picture;
      if (!givenKind || parentBelow) {
        x->generation = kCopyStep;
        // Queued again so that the next visit takes the step branch, which brings in the parents.
        queue.push_back(x);
      }
    } else if (x->generation == kCopyStep) {
      const int32_t n = ParentCount(sketch, x);
      for (int32_t k = 0; k < n; ++k) {
        GObj* parent = ParentAt(sketch, x, k);
        if (parent == nullptr) continue;
        if (parent->generation == kBelowSelected) {
          // An unselected step in between needs its own parents too (a
          // measurement between a selected point and a caption needs the
          // other point it measures from): it is walked in turn.
          parent->generation = kCopyStep;
          queue.push_back(parent);
        } else if (parent->generation < kBelowSelected) {
          // A parent with no link to the selection is not traced further up; it becomes a given,
          // whatever it was constructed from.
          parent->generation = kCopyGiven;
        }
      }
    }
  }

  ToolTable table;
  try {
    // Points of every kind get the plain Point genus, because the copy no longer depends on how
    // the original was constructed.
    auto givenRow = [](GObj* obj) {
      return ToolTableRow{obj->self,
                          ClassOf(obj) == ObjectClass::Point ? ToIndex(Genus::Point) : obj->genus,
                          kToolRowGiven, 0, obj->hidden};
    };
    ForEachObject(sketch, [&](GObj* obj) {
      if (obj->generation == kCopyGiven && !IsSelected(obj)) table.rows.push_back(givenRow(obj));
    });
    for (ObjRef ref = sketch.selectionHead; ref > 0;) {
      GObj* obj = sketch.At(ref);
      if (obj == nullptr) break;
      if (obj->generation == kCopyGiven) table.rows.push_back(givenRow(obj));
      ref = obj->nextSelected;
    }
    table.givenCount = static_cast<int32_t>(table.rows.size());
    ForEachObject(sketch, [&](GObj* obj) {
      if (obj->generation == kCopyStep) {
        // Steps that came along without being selected are created hidden; selected ones keep
        // their own hidden value.
        table.rows.push_back(ToolTableRow{obj->self, obj->genus, kToolRowResult, 0,
                                          IsSelected(obj) ? obj->hidden : 1});
      }
    });
  } catch (const std::bad_alloc&) {
    ClearStamps(sketch);
    return kToolNoMemory;
  }
  ClearStamps(sketch);
  if (table.rows.empty()) return kToolNoTool;
  // Taken while the dependents added above are still selected, before the undefined ones are
  // dropped again below.
  if (extent != nullptr) GetSketchExtent(sketch, 1, 0, 0, extent);
  const int32_t result = BuildToolSketch(sketch, table, true, tool);
  if (!allDependents) {
    // What is not defined at present was copied, but stays unselected.
    std::vector<GObj*> undefined;
    // The objects are collected first because deselecting them changes the very chain this loop
    // follows. This runs whether or not the build succeeded.
    for (ObjRef ref = sketch.selectionHead; ref > 0;) {
      GObj* obj = sketch.At(ref);
      if (obj == nullptr) break;
      if (obj->defined == 0) undefined.push_back(obj);
      ref = obj->nextSelected;
    }
    for (GObj* obj : undefined) DeselectObject(sketch, obj);
  }
  return result;
}

}  // namespace vel
