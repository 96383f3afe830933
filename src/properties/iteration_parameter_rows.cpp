/*
 * Supplies the handlers behind two pages. The Iteration page edits its rule live: Load saves the
 * rule's values in spare words of the block, the live handler writes changed controls into the
 * rule and rebuilds the images, and Release writes the saved words back, so Load must have run
 * first. The Parameter page has no live handler: Load copies the motion settings into the block
 * and Store writes them back in one call.
 */
#include "properties/iteration_parameter_rows.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "engine/base/constraint_row.h"
#include "engine/base/object_class.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "properties/properties_run.h"
#include "values/calculation.h"
#include "values/iteration.h"

namespace vel {
namespace {

constexpr int32_t kFieldLive = kFieldEnabled | kFieldShown | 0x4;
// Lacks the enabled bit, which LiveIterationPage tests before it takes a depth from the block.
constexpr int32_t kFieldGreyed = kFieldShown;
// With two maps a depth of 20 already means 2 + 4 + ... + 2^20 = 2,097,150 images.
// IterationDepthLimit starts its search here, so a rule with several maps gets no deeper limit,
// however large the image limit is.
constexpr int32_t kDeepestMultiMapDepth = 20;

// What Cancel puts back lives in the block's spare words: the final-only
// flag in field 1's lower word, the random mode in field 2's, the depth
// and the seed in field 3's upper and lower words (field 3 has no control).
int32_t& SavedFinalOnly(DialogField* block) {
  // A reference, so that Load can save and Release can read through the same accessor. These words
  // must stay free of real bounds.
  return block[kIterationFieldFinalOnly].lower;
}
int32_t& SavedRandomMode(DialogField* block) {
  return block[kIterationFieldRandom].lower;
}
int32_t& SavedDepth(DialogField* block) {
  return block[kIterationFieldNewSeed].upper;
}
int32_t& SavedSeed(DialogField* block) {
  return block[kIterationFieldNewSeed].lower;
}

// Load sets the shown bit only when the rule has points on paths, and only then saves the seed and
// the mode. Release relies on this test so as not to restore words that were never saved.
bool RandomApplies(const DialogField* block) {
  return (block[kIterationFieldRandom].flags & kFieldShown) != 0;
}

// Whether any image of the rule is a point on a path (what random
// placement moves).
bool HasPointsOnPaths(const Sketch& sketch, const GObj* rule) {
  IterationLayout layout;
  // A rule whose layout cannot be read counts as having no such points, which hides the random
  // fields.
  if (!ReadIterationLayout(sketch, rule, &layout)) return false;
  for (int32_t map = 0; map < layout.maps; ++map) {
    for (int32_t j = 0; j < layout.preImages; ++j) {
      const GObj* image = layout.Image(sketch, rule, map, j);
      if (image != nullptr && RowOf(*image) == ConstraintRow::PointOnPath &&
          ClassOf(image) == ObjectClass::Point) {
        return true;
      }
    }
  }
  return false;
}

// Two 16-bit random numbers joined.
int32_t NewRandomSeed() {
  // Seeded once, on the first call. Later calls carry on the same sequence, so two requests close
  // together do not start again from nearly the same clock value.
  static std::minstd_rand engine(
      static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<uint32_t> half(0, 0xFFFF);
  const uint32_t high = half(engine);
  const uint32_t low = half(engine);
  // Joined as unsigned so that the shift cannot overflow a signed number: 0x1234 and 0xABCD give
  // 0x1234ABCD. A high half of 0x8000 or more gives a negative seed.
  return static_cast<int32_t>((high << 16) | low);
}

void InitIterationPageFields(DialogField* block) {
  // Relies on the four field numbers being consecutive, from 0 to 3.
  for (int32_t i = kIterationFieldDepth; i <= kIterationFieldNewSeed; ++i) {
    block[i].flags = kFieldLive;
  }
  block[kIterationFieldDepth].kind = kFieldInteger;
  block[kIterationFieldDepth].lower = 1;
  // Only a starting bound: Load replaces it with the limit for the rule's own number of maps.
  block[kIterationFieldDepth].upper = kDefaultMaxIterationImages;
  block[kIterationFieldFinalOnly].kind = kFieldRadioGroup;
  block[kIterationFieldFinalOnly].upper = 1;
  block[kIterationFieldRandom].kind = kFieldRadioGroup;
  block[kIterationFieldRandom].upper = 1;
  block[kIterationFieldNewSeed].kind = kFieldCheckBox;
}

void Refresh(PropertiesRun& run, GObj* rule) {
  // For a tool given the new settings are kept in the rule, but its images are not refreshed.
  if (!IsToolGiven(run.RunSketch(), rule)) Iteration::RefreshImages(run.RunSketch(), rule, true);
}

void TransferIterationPage(PropertiesRun& run, PageTransfer mode, GObj* obj, DialogField* block) {
  Sketch& sketch = run.RunSketch();
  // The sheet may be open on an image or a table, so each call finds the rule again. When the
  // result is no rule, the block and the sketch are left as they are.
  GObj* ruleObj = IterationPageRule(sketch, obj);
  if (!IsIterationRule(ruleObj)) return;
  IterationRule* rule = AsIterationRule(ruleObj);
  switch (mode) {
    case PageTransfer::Load: {
      // The page previews live: OK's step keeps what the rule had now.
      run.KeepField(rule, &rule->finalOnly, sizeof rule->finalOnly);
      run.KeepField(rule, &rule->depth, sizeof rule->depth);
      run.KeepField(rule, &rule->randomMode, sizeof rule->randomMode);
      run.KeepField(rule, &rule->randomSeed, sizeof rule->randomSeed);
      // Folded to 0 or 1 to match the radio group's range.
      SavedFinalOnly(block) = rule->finalOnly != 0 ? 1 : 0;
      SavedDepth(block) = rule->depth;
      block[kIterationFieldFinalOnly].value.i = SavedFinalOnly(block);
      DialogField& depth = block[kIterationFieldDepth];
      depth.value.i = rule->depth;
      // Only an Iterate rule lets the user change the depth; for other rules it is shown greyed.
      depth.flags = RowOf(*rule) == ConstraintRow::Iterate ? kFieldLive : kFieldGreyed;
      depth.upper = IterationDepthLimit(rule->mapCount, MaxIterationImages());
      // Both random fields appear or vanish together, since a seed matters only where there are
      // points to place.
      const int32_t state = HasPointsOnPaths(sketch, rule) ? kFieldLive : 0;
      block[kIterationFieldRandom].flags = state;
      block[kIterationFieldNewSeed].flags = state;
      if (state != 0) {
        SavedSeed(block) = rule->randomSeed;
        SavedRandomMode(block) = rule->randomMode != 0 ? 1 : 0;
        // Starts clear, so opening the page does not ask for a new seed.
        block[kIterationFieldNewSeed].value.i = 0;
        block[kIterationFieldRandom].value.i = SavedRandomMode(block);
      }
      break;
    }
    // Nothing is left to store: the live handler has already written the values to the rule.
    case PageTransfer::Store:
      break;
    case PageTransfer::Release: {
      rule->finalOnly = SavedFinalOnly(block);
      // A local copy, because SetDepthWithinLimit takes a pointer and may change the number.
      int32_t depth = SavedDepth(block);
      if (depth != rule->depth) Iteration::SetDepthWithinLimit(sketch, rule, &depth);
      if (RandomApplies(block)) {
        rule->randomSeed = SavedSeed(block);
        rule->randomMode = SavedRandomMode(block);
      }
      // Comes after all fields are back, so the images are rebuilt once and from the restored
      // settings.
      Refresh(run, rule);
      break;
    }
  }
}

// Copies changed controls into the rule and returns 1 only when the depth in the block had to be
// corrected, so that the control can be made to show the depth really used.
int32_t LiveIterationPage(PropertiesRun& run, GObj* obj, DialogField* block) {
  Sketch& sketch = run.RunSketch();
  GObj* ruleObj = IterationPageRule(sketch, obj);
  if (!IsIterationRule(ruleObj)) return 0;
  IterationRule* rule = AsIterationRule(ruleObj);
  bool changed = false;
  int32_t reload = 0;
  const int32_t finalOnly = block[kIterationFieldFinalOnly].value.i != 0 ? 1 : 0;
  if (finalOnly != rule->finalOnly) {
    rule->finalOnly = finalOnly;
    changed = true;
  }
  DialogField& depthField = block[kIterationFieldDepth];
  if ((depthField.flags & kFieldEnabled) != 0 && depthField.value.i != rule->depth) {
    // The bounds are in order because Load sets the upper one from IterationDepthLimit, which
    // returns at least 1. A typed 0 becomes 1 here; the next call may still change the depth,
    // hence the comparison after it.
    int32_t depth = std::clamp(depthField.value.i, depthField.lower, depthField.upper);
    Iteration::SetDepthWithinLimit(sketch, rule, &depth);
    if (depth != depthField.value.i) {
      depthField.value.i = depth;
      reload = 1;
    }
    changed = true;
  }
  if (RandomApplies(block)) {
    const int32_t random = block[kIterationFieldRandom].value.i != 0 ? 1 : 0;
    if (random != rule->randomMode) {
      rule->randomMode = random;
      changed = true;
    }
    if (block[kIterationFieldNewSeed].value.i != 0) {
      // Cleared as soon as it is read, so one request draws one seed and the next live call does
      // not draw another.
      block[kIterationFieldNewSeed].value.i = 0;
      rule->randomSeed = NewRandomSeed();
      changed = true;
    }
  }
  if (changed) Refresh(run, rule);
  return reload;
}

// ---------------------------------------------------------------------------

void InitParameterPageFields(DialogField* block) {
  for (int32_t i = kParameterFieldFrom; i <= kParameterFieldDiscrete; ++i) {
    block[i].kind = kFieldReal;
    block[i].flags = kFieldLive;
  }
  // Overrides the real kind the loop gave this last field; its flags stay as set.
  block[kParameterFieldDiscrete].kind = kFieldRadioGroup;
  block[kParameterFieldDiscrete].upper = 1;
}

void TransferParameterPage(PropertiesRun& run, PageTransfer mode, GObj* obj, DialogField* block) {
  const Sketch* sketch = &run.RunSketch();
  double seconds = 0;
  double from = 0;
  double to = 0;
  double step = 0;
  double keyStep = 0;
  int32_t continuous = 0;
  int32_t direction = 0;
  // Read for every mode, because Store needs the direction too: the page has no field for it, so
  // the current one is passed back unchanged.
  Parameter::GetMotionSettings(sketch, obj, &seconds, &from, &to, &step, &keyStep, &continuous,
                               &direction, false);
  if (mode == PageTransfer::Load) {
    block[kParameterFieldSeconds].value.d = seconds;
    block[kParameterFieldFrom].value.d = from;
    block[kParameterFieldTo].value.d = to;
    block[kParameterFieldStep].value.d = step;
    block[kParameterFieldKeyStep].value.d = keyStep;
    // The field means the opposite of the setting: continuous 1 loads as 0, and Store turns that 0
    // back into 1.
    block[kParameterFieldDiscrete].value.i = continuous != 0 ? 0 : 1;
  } else if (mode == PageTransfer::Store) {
    // The settings put the range in order and keep every number in bounds.
    run.KeepField(obj, &AsCalculation(obj)->motion, sizeof AsCalculation(obj)->motion);
    Parameter::SetMotionSettings(
        sketch, obj, direction, block[kParameterFieldFrom].value.d,
        block[kParameterFieldTo].value.d, block[kParameterFieldStep].value.d,
        block[kParameterFieldSeconds].value.d, block[kParameterFieldKeyStep].value.d,
        block[kParameterFieldDiscrete].value.i == 0 ? 1 : 0);
  }
}

}  // namespace

// Tries depths from the deepest down and returns the first that fits. For 3 maps and a limit of
// 100, depth 4 needs 3 + 9 + 27 + 81 = 120 images and fails, while depth 3 needs 39 and is
// returned.
int32_t IterationDepthLimit(int32_t maps, int32_t limit) {
  // One map adds one image per level, so the depth may equal the limit. The maximum keeps the
  // result at 1 or more when the limit is zero or negative.
  if (maps < 2) return std::max(limit, 1);
  for (int32_t depth = kDeepestMultiMapDepth; depth >= 1; --depth) {
    // Stop adding once the sum passes the limit: k^20 does not fit in 64
    // bits for k >= 10.
    int64_t total = 0;
    int64_t power = 1;
    bool fits = true;
    for (int32_t level = 1; level <= depth && fits; ++level) {
      // Cannot overflow: the loop goes on only while the total is within a 32-bit limit, so the
      // product of two 32-bit values fits in 64 bits.
      power *= maps;
      total += power;
      fits = total <= limit;
    }
    if (fits) return depth;
  }
  // Reached when even one level is too much, as with 5 maps and a limit of 4.
  return 1;
}

// The result need not be a rule, since other objects come back unchanged; callers check it with
// IsIterationRule.
GObj* IterationPageRule(const Sketch& sketch, GObj* obj) {
  if (obj == nullptr) return nullptr;
  if (ClassOf(obj) == ObjectClass::IteratedImage) return ParentAt(sketch, obj, 1);
  if (RowOf(*obj) == ConstraintRow::TableTrace) return ParentAt(sketch, obj, 0);
  return obj;
}

PropertyPageRow IterationPageRow() {
  return {&TransferIterationPage, &InitIterationPageFields, &LiveIterationPage};
}

PropertyPageRow ParameterPageRow() {
  // Without a live handler, edits reach the parameter only through Store.
  return {&TransferParameterPage, &InitParameterPageFields, nullptr};
}

}  // namespace vel
