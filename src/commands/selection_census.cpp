/*
 * Reduces the selected objects of a sketch to one shared record that menu-state code can query
 * cheaply. An update throws the old record away, walks the selection list once to gather counts,
 * common genera, styles and flags, then derives the flags that need finished totals. The accessors
 * only read that record, so their answers are as old as the last update. CensusStatusGenus alone
 * checks for this, by sketch pointer and change counter. The status text is notified last, because
 * it reads the finished record back through these accessors.
 */
#include "commands/selection_census.h"

#include <cmath>

#include "commands/census_host.h"
#include "commands/command_rows.h"
#include "commands/selection_status_text.h"
#include "constructions/class_access.h"
#include "constructions/point.h"
#include "engine/base/mark_slots.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr int32_t kMarkKindCoordSystem = 3;

// The one record shared by the accessors here and by the state predicates, which also store their
// measured results in it through MutableCensus.
SelectionCensus g_census;

// Values outside the group's own slot count are dropped, so group 0 ignores the value 3 although
// its row has room for four. The group itself is not checked and must be 0 to 2.
void SetStyleSlot(SelectionCensus& c, int32_t group, int32_t value) {
  if (value < 0 || value >= kStyleSlotCounts[static_cast<size_t>(group)]) return;
  c.styleSlots[static_cast<size_t>(group)][static_cast<size_t>(value)] = true;
}

// An object whose class is unknown or has no style hook answers 0: it counts as untraceable and
// adds no colour and no style slot.
uint32_t StyleAttributes(const Sketch& sketch, GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  return cls != nullptr && cls->GetStyleAttributes != nullptr ? cls->GetStyleAttributes(sketch, obj)
                                                              : 0;
}

// A dependents handle of 0 means no heap block was made. An existing block may still be empty, so
// its count is tested too.
bool HasChildren(const Sketch& sketch, const GObj* obj) {
  if (obj->dependents == 0) return false;
  uint32_t count = 0;
  return sketch.heap.GetBlockData(obj->dependents, &count) != nullptr && count > 0;
}

bool ValueFinite(const Sketch& sketch, const GObj* obj) {
  if (!obj->defined) return false;
  double value = 0.0;
  // A value whose class has no reader yet counts by its defined flag.
  if (!ReadObjectValue(sketch, obj, &value)) return true;
  return std::isfinite(value);
}

// The eleven text-style attributes in their order.
constexpr std::array<int16_t TextStyle::*, 11> kTextAttributes{
    &TextStyle::font,      &TextStyle::size,       &TextStyle::weight,   &TextStyle::slant,
    &TextStyle::underline, &TextStyle::decoration, &TextStyle::width,    &TextStyle::red,
    &TextStyle::green,     &TextStyle::blue,       &TextStyle::sizeSteps};

// Merges a later text-carrying object's style into the common one; the
// three colour attributes only stand together.
void MergeTextStyle(TextStyle& common, const TextStyle& other) {
  bool colourDiffers = false;
  for (size_t i = 0; i < kTextAttributes.size(); ++i) {
    int16_t TextStyle::*attribute = kTextAttributes[i];
    if (common.*attribute == other.*attribute) continue;
    // Zero stands for "differs" and sticks: sizes 12, 14, 12 give 0 after the second object and
    // still 0 after the third.
    common.*attribute = 0;
    // Positions 7 to 9 are red, green and blue in kTextAttributes, so reordering that list means
    // changing this range.
    if (i >= 7 && i <= 9) colourDiffers = true;
  }
  // Colours (255, 0, 0) and (255, 128, 0) differ in green only, yet all three parts are cleared; a
  // leftover red of 255 would read as a colour that no object has.
  if (colourDiffers) common.red = common.green = common.blue = 0;
}

// The coordinates are compared exactly, without a tolerance, so points a tiny distance apart count
// as distinct.
bool TwoDistinctPoints(const std::vector<GObj*>& selection) {
  if (selection.size() != 2) return false;
  const GObj* a = selection[0];
  const GObj* b = selection[1];
  if (ClassOf(a) != ObjectClass::Point || ClassOf(b) != ObjectClass::Point) return false;
  const Point* pa = AsPoint(a);
  const Point* pb = AsPoint(b);
  return pa->x != pb->x || pa->y != pb->y;
}

// Answers false when no coordinate system is marked or the marked one is undefined, so
// kFlagNotPolar is up in those cases as well.
bool MarkedSystemPolar(const Sketch* sketch) {
  const MarkSlot& slot = sketch->markSlots[kMarkSlotCoordSystem];
  if (slot.state != kMarkKindCoordSystem) return false;
  const GObj* system = sketch->At(slot.object);
  return system != nullptr && system->defined && CensusHostSvc().IsPolarCoordSystem(system);
}

}  // namespace

bool IsFreePointObject(const GObj* obj) {
  return ClassOf(obj) == ObjectClass::Point &&
         (RowOf(*obj) == ConstraintRow::Free || RowOf(*obj) == ConstraintRow::PointOnPath);
}

// The Free row alone is not enough: the calculation must also descend from one of the three
// parameter genera.
bool IsFreeParameterObject(const GObj* obj) {
  return ClassOf(obj) == ObjectClass::Calculation && RowOf(*obj) == ConstraintRow::Free &&
         (GenusIsA(obj->genus, Genus::Parameter) ||
          GenusIsA(obj->genus, Genus::DistanceParameter) ||
          GenusIsA(obj->genus, Genus::AngleParameter));
}

// Counts the different values in use, not the objects: three objects with line widths 1, 1 and 2
// give 2.
int32_t SelectionCensus::SetSlotCount(int32_t group) const {
  if (group < 0 || group >= 3) return 0;
  int32_t n = 0;
  for (int32_t s = 0; s < kStyleSlotCounts[static_cast<size_t>(group)]; ++s)
    n += styleSlots[static_cast<size_t>(group)][static_cast<size_t>(s)] ? 1 : 0;
  return n;
}

// The walk starts at the selection head and ends at the first link that resolves to no object.
std::vector<GObj*> SelectedObjects(const Sketch& sketch) {
  std::vector<GObj*> out;
  // The list is bounded by the object table; a damaged link cannot loop.
  const size_t limit = sketch.objects.size();
  for (GObj* obj = sketch.At(sketch.selectionHead); obj != nullptr && out.size() < limit;
       obj = sketch.At(obj->nextSelected))
    out.push_back(obj);
  return out;
}

// Without a sketch the record keeps its defaults, apart from the motion bar flag: noSketch is
// true, the total is 0, and even the "all" flags are down.
void UpdateSelectionSummary(Sketch* sketch) {
  CensusHost& host = CensusHostSvc();
  SelectionCensus& c = g_census;
  // The reset also returns the collinearity and path intersection caches to "not yet computed", so
  // the predicates measure the new selection.
  c = SelectionCensus{};
  c.SetFlag(kFlagMotionBarShown, host.MotionControllerShown());
  host.RematchCustomTools(sketch);
  if (sketch == nullptr) {
    host.DisableColorMenu();
    NoteSelectionStatusSubject(nullptr);
    return;
  }
  c.noSketch = false;
  c.sketch = sketch;
  c.changeCounter = sketch->changeCounter;
  host.RefreshMotionDrivenObjects(sketch);

  // Flags that hold "for every" start true and fall on a counter-example.
  bool allTraced = true;
  bool allLabelsShown = true;
  bool allTakeLabels = true;
  bool allCarryText = true;
  bool allDriven = true;
  bool valuesFinite = true;
  bool anyFree = false;
  bool colorSeen = false;
  bool colorsDiffer = false;
  const int32_t nextLabel = host.NextLabelNumber(sketch);

  const std::vector<GObj*> selection = SelectedObjects(*sketch);
  for (GObj* obj : selection) {
    const int32_t genus = obj->genus;
    // An object whose genus lies outside the tree still adds to the total, but to no per-genus
    // count.
    if (genus >= 0 && genus < kCensusGenusCount) ++c.counts[static_cast<size_t>(genus)];
    ++c.total;
    // The first object sets the genus outright, because the starting value 0 means "nothing
    // selected" and must not be merged in.
    c.commonGenus = c.total == 1 ? genus : CommonGenus(c.commonGenus, genus);

    const uint32_t style = StyleAttributes(*sketch, obj);
    if (style & kStyleAttrTrace) {
      c.SetFlag(kFlagSomeTraceable, true);
      if (obj->traced)
        c.SetFlag(kFlagSomeTraced, true);
      else
        allTraced = false;
    } else {
      c.SetFlag(kFlagSomeUntraceable, true);
    }
    if (style & kStyleAttrColor) {
      c.SetFlag(kFlagSomeColored, true);
      // Only the low 24 bits are compared, so colours that differ just in the top byte count as
      // equal.
      const uint32_t colour = obj->color & 0xFFFFFF;
      // Each colour is compared with that of the coloured object before it. The flag is never
      // lowered again, so the sequence A, B, A still counts as differing.
      if (colorSeen && colour != c.color) colorsDiffer = true;
      colorSeen = true;
      c.color = colour;
    }
    if (style & kStyleAttrLineStyle) SetStyleSlot(c, kStyleLinePattern, obj->lineStyle);
    if (style & kStyleAttrLineWidth) SetStyleSlot(c, kStyleLineWidth, obj->lineWidth);
    if (style & kStyleAttrPointStyle) SetStyleSlot(c, kStylePointSize, obj->pointStyle);

    const int32_t motion = host.MotionState(*sketch, obj);
    // The two thresholds differ: state 2 counts as in motion but still lowers allDriven, while 3
    // and above satisfy both.
    if (motion >= 2) c.SetFlag(kFlagSomeInMotion, true);
    if (motion < 3) allDriven = false;
    if (GenusIsA(genus, Genus::Value) && !ValueFinite(*sketch, obj)) valuesFinite = false;
    if (IsFreePointObject(obj) || IsFreeParameterObject(obj)) anyFree = true;
    if (RowOf(*obj) == ConstraintRow::DynamicColor) c.SetFlag(kFlagSomeColorCopy, true);

    // Any one of three things suffices: a label number below the next one to be given out, a class
    // that takes labels, or a locus in sampling mode 1.
    const bool takesLabel =
        (obj->labelNumber != kLabelNumberUnassigned && obj->labelNumber < nextLabel) ||
        host.ClassTakesLabels(*sketch, obj) ||
        (ClassOf(obj) == ObjectClass::Locus && host.SamplingMode(obj) == 1);
    if (!takesLabel) allTakeLabels = false;
    const bool labelable = host.CanCarryLabel(*sketch, obj);
    const bool shown = labelable && host.LabelShown(obj);
    if (labelable) {
      c.SetFlag(kFlagSomeLabelable, true);
      if (!shown) allLabelsShown = false;
    }
    const int32_t textKind = host.ClassTextKind(obj);
    // A shown label is enough. Otherwise a labelable object needs text kind 1 to 5, and one that
    // cannot be labelled needs exactly 5.
    const bool carriesText = shown || (labelable ? textKind >= 1 && textKind <= 5 : textKind == 5);
    if (carriesText) {
      if (!c.hasTextStyle) {
        // The first style is copied whole, since merging it into the default style would wipe out
        // attributes that all the objects share.
        c.textStyle = obj->textStyle;
        c.hasTextStyle = true;
      } else {
        MergeTextStyle(c.textStyle, obj->textStyle);
      }
      c.SetFlag(kFlagSomeCarryText, true);
    } else {
      allCarryText = false;
    }

    if (ParentCount(*sketch, obj) > 0) c.SetFlag(kFlagSomeHaveParents, true);
    if (HasChildren(*sketch, obj)) c.SetFlag(kFlagSomeHaveChildren, true);
    if (ClassOf(obj) == ObjectClass::Locus) c.SetFlag(kFlagSomeSampled, true);
    if (GObj::IsGeometricOrParameter(*sketch, obj)) {
      ++c.geometricCount;
      // Works like commonGenus, but over the objects that pass this test only, so other objects in
      // the selection do not widen it.
      c.geometricGenus = c.geometricCount == 1 ? genus : CommonGenus(c.geometricGenus, genus);
      c.SetFlag(kFlagSomeGeometric, true);
    }
  }
  c.hasColor = colorSeen && !colorsDiffer;
  // Zero is also black, so readers must test hasColor before using the colour.
  if (!c.hasColor) c.color = 0;

  // Each genus also counts for its ancestors.
  for (int32_t g = kCensusGenusCount - 1; g >= 1; --g) {
    // Going from high numbers to low carries a count through several ancestors in one pass. This
    // relies on each parent having a lower number than its child; otherwise the parent's count
    // would be passed on before it was complete.
    const GenusDesc* desc = GetGenus(g);
    if (desc == nullptr || desc->parent < 0 || desc->parent >= kCensusGenusCount) continue;
    c.counts[static_cast<size_t>(desc->parent)] += c.counts[static_cast<size_t>(g)];
  }

  c.SetFlag(kFlagAllTraced, allTraced);
  c.SetFlag(kFlagAllLabelsShown, allLabelsShown);
  c.SetFlag(kFlagAllTakeLabels, allTakeLabels);
  c.SetFlag(kFlagAllCarryText, allCarryText);
  c.SetFlag(kFlagAllDriven, allDriven);
  c.SetFlag(kFlagValuesFinite, valuesFinite);
  // The flag stays down while the common genus is 0, even if a free object is selected.
  c.SetFlag(kFlagSomeFree, anyFree && c.commonGenus != 0);
  c.SetFlag(kFlagTwoDistinctPoints, TwoDistinctPoints(selection));
  c.SetFlag(kFlagMotionsRunning, host.MotionsRunning(*sketch));
  c.SetFlag(kFlagMotionsPaused, host.MotionsPaused(*sketch));
  c.SetFlag(kFlagOneCalculation,
            selection.size() == 1 && ClassOf(selection[0]) == ObjectClass::Calculation);
  // These sums need the rolled-up counts, in which descendants are included, so they must stay
  // below the loop above.
  const int32_t movable = c.N(3) + c.N(6) + c.N(62);
  // The equality holds when the listed genera account for everything under genus 1. With N(1) = 5,
  // movable = 4 and N(17) = 1 it passes; one more object of another genus under 1 makes it 6
  // against 5 and fails.
  c.SetFlag(kFlagTransformable, c.N(1) == movable + c.N(17) + c.N(73) && movable > 0);
  c.SetFlag(kFlagCustomTransformable, c.N(1) > 0 && c.N(1) == c.N(3) + c.N(5) + c.N(62));
  c.SetFlag(kFlagPointsOrLoci, c.N(3) + c.N(6) > 0);
  c.SetFlag(kFlagAnyDocumentMotion, host.AnyDocumentMotion());
  c.SetFlag(kFlagNotPolar, !MarkedSystemPolar(sketch));
  c.SetFlag(kFlagAlternate, CommandAlternateMode() != 0);

  // The colour menu is left alone while a text editor is open in the sketch.
  if (sketch->editor == nullptr) host.UpdateColorMenu(c.hasColor, c.color);
  // Must come after the counts and genera are final, because the status text is built from them.
  NoteSelectionStatusSubject(sketch);
}

const SelectionCensus& CurrentCensus() {
  return g_census;
}

SelectionCensus& MutableCensus() {
  return g_census;
}

bool CensusAlternateMode() {
  return g_census.Flag(kFlagAlternate);
}

int32_t CensusCommonGenus(int32_t* total) {
  if (total != nullptr) *total = g_census.total;
  return g_census.commonGenus;
}

int32_t CensusGeometricGenus(int32_t* count) {
  if (count != nullptr) *count = g_census.geometricCount;
  return g_census.geometricGenus;
}

// `plural` is cleared first, so it is false on each path that answers 0. A sketch changed since
// the update is refused, because the summary may no longer match its selection.
int32_t CensusStatusGenus(const Sketch* sketch, bool* plural) {
  if (plural != nullptr) *plural = false;
  if (g_census.noSketch || sketch == nullptr || sketch != g_census.sketch ||
      sketch->changeCounter != g_census.changeCounter || g_census.total == 0)
    return 0;
  if (plural != nullptr) *plural = g_census.total > 1;
  return g_census.commonGenus;
}

}  // namespace vel
