/*
 * Keeps the values of a page that edits motion parameters in step with one record per target, and
 * puts a record into words. The 1-based page.current picks the target and its record together.
 * ExchangeMotionTargetParams loads the record when the current target has changed and otherwise
 * stores the page's values back, guided by the field mask. That mask follows from the kind of
 * target and the page's choices, and both the control states and the mode flags are derived from
 * it. Values are converted between record units and shown units on the way in and out.
 */
#include "interaction/motion_page.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "constructions/point.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/services/document_services.h"
#include "engine/services/template_field_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/packed_real.h"
#include "values/calculation.h"
#include "values/number_format.h"

namespace vel {
namespace {

constexpr double kPageRadiansPerDegree = 0.017453292519943334;
constexpr double kDegreesPerRadian = 57.295779513082195;

// The sentences and the words they are made of: StringList::DialogText.
constexpr int32_t kSentenceCapacity = 256;

// The text is built from the returned length, with a negative length taken as empty.
std::u16string Sentence(int32_t entry) {
  char16_t buffer[kSentenceCapacity];
  const int32_t n =
      CommandSvc().LoadListString(StringList::DialogText, entry, buffer, kSentenceCapacity);
  return std::u16string(buffer, static_cast<size_t>(std::max(n, 0)));
}

enum class TargetKind { kNone, kFreePoint, kPathPoint, kUnitPoint, kOtherPoint, kParameter };

// Sorts a target by what can be edited about it. A calculation that is not a parameter counts as
// kNone. A point on any constraint row not tested here becomes kOtherPoint, which gets an empty
// field mask and no target flag.
TargetKind KindOf(const GObj* obj) {
  if (obj == nullptr) return TargetKind::kNone;
  if (ClassOf(obj) == ObjectClass::Calculation) {
    return IsParameterObject(obj) ? TargetKind::kParameter : TargetKind::kNone;
  }
  if (ClassOf(obj) != ObjectClass::Point) return TargetKind::kNone;
  if (RowOf(*obj) == ConstraintRow::Free) return TargetKind::kFreePoint;
  if (RowOf(*obj) == ConstraintRow::PointOnPath) return TargetKind::kPathPoint;
  if (RowOf(*obj) == ConstraintRow::UnitPointX || RowOf(*obj) == ConstraintRow::UnitPointY ||
      RowOf(*obj) == ConstraintRow::UnitPointRect) {
    return TargetKind::kUnitPoint;
  }
  return TargetKind::kOtherPoint;
}

// The sketch of the button whose page this is.
Sketch* PageSketch(const MotionPageState& page) {
  return page.sketch;
}

// Index 1 is the first entry, so 0 or anything past the end gives null. The reference is resolved
// on every call, and callers must still expect null for a valid index.
GObj* Target(const MotionPageState& page, int32_t index) {
  const Sketch* sketch = PageSketch(page);
  if (sketch == nullptr || index < 1 || index > static_cast<int32_t>(page.targets.size())) {
    return nullptr;
  }
  return sketch->At(page.targets[static_cast<size_t>(index - 1)]);
}

// Uses the same 1-based index as Target, so both must be read with the same number. The pointer
// leads into the page's params and must not be kept while their number changes.
MotionParams* Record(MotionPageState* page, int32_t index) {
  if (page->params == nullptr || index < 1 || index > static_cast<int32_t>(page->params->size())) {
    return nullptr;
  }
  return &(*page->params)[static_cast<size_t>(index - 1)];
}
// The cast only lets both forms share one lookup; nothing is written and the result is const
// again.
const MotionParams* Record(const MotionPageState& page, int32_t index) {
  return Record(const_cast<MotionPageState*>(&page), index);
}

bool OnCircle(const Sketch& sketch, const GObj* point) {
  const GObj* path = ParentAt(sketch, point, 0);
  return path != nullptr &&
         (ClassOf(path) == ObjectClass::Circle || ClassOf(path) == ObjectClass::CircleInterior);
}

// Falls back to 1 for no sketch, a unit of 0 or outside the table, or a factor that is not
// positive and finite. Convert divides by the result, so it must never be 0.
double DistanceFactor(const Sketch* sketch) {
  if (sketch == nullptr) return 1.0;
  const int32_t unit = sketch->defaults.lengthUnit;
  const auto& factors = DocumentSvc().Preferences().unitFactors;
  if (unit <= 0 || unit >= static_cast<int32_t>(factors.size())) return 1.0;
  const double f = factors[static_cast<size_t>(unit)];
  return f > 0.0 && std::isfinite(f) ? f : 1.0;
}

// Record units (radians, base lengths) to what the sketch shows, by kind;
// back when toRecord.
double Convert(const Sketch* sketch, int32_t unitKind, double value, bool toRecord) {
  // The factor is record units per shown unit: with 2.5, a record distance of 10 shows as 4, and 4
  // is stored as 10.
  if (unitKind == kUnitDistance) {
    const double f = DistanceFactor(sketch);
    return toRecord ? value * f : value / f;
  }
  if (unitKind == kUnitAngle) {
    // Unit 0 shows the record's radians unchanged, and a missing sketch is treated the same way.
    // Units 1 and 2 show degrees, so 90 is stored as about 1.5708.
    const int32_t unit = sketch != nullptr ? sketch->defaults.angleUnit : 0;
    if (unit == 0) return value;
    if (unit == 1 || unit == 2)
      return value * (toRecord ? kPageRadiansPerDegree : kDegreesPerRadian);
    return 0.0;
  }
  return value;
}

// Must run after each change of fieldMask, or the controls no longer match the fields that get
// stored. The once control is greyed rather than hidden when the direction is both ways, because
// the choice has no effect there.
void SetControlStates(MotionPageState* page) {
  const uint32_t m = page->fieldMask;
  auto state = [](bool shown) { return shown ? kPageControlShown : kPageControlHidden; };
  page->controlStates[kControlDirection] = state((m & kFieldDirection) != 0);
  page->controlStates[kControlSpeedPreset] = state((m & kFieldSpeed) != 0);
  page->controlStates[kControlCustomSpeed] = state((m & kFieldCustomSpeed) != 0);
  page->controlStates[kControlOnce] =
      (m & kFieldDirection) == 0
          ? kPageControlHidden
          : (page->direction == kDirectionBoth ? kPageControlDisabled : kPageControlShown);
  page->controlStates[kControlDiscrete] = state((m & kFieldDiscrete) != 0);
  page->controlStates[kControlStep] = state((m & kFieldStep) != 0);
  page->controlStates[kControlPeriod] = state((m & kFieldPeriod) != 0);
  page->controlStates[kControlLow] = state((m & kFieldRange) != 0);
  page->controlStates[kControlHigh] = state((m & kFieldRange) != 0);
}

std::u16string Number(double value) {
  char16_t buffer[64] = {};
  const int32_t n = FormatNumber(buffer, value, 64, 0);
  return std::u16string(buffer, static_cast<size_t>(n > 0 ? n : 0));
}

std::u16string GenusAndLabel(Sketch& sketch, GObj* obj) {
  char16_t buffer[256] = {};
  const int32_t n = TemplateFieldSvc().FormatGenusAndLabel(&sketch, obj, 0, 0, buffer, 256);
  return std::u16string(buffer, static_cast<size_t>(n > 0 ? n : 0));
}

std::u16string Label(Sketch& sketch, GObj* obj) {
  char16_t buffer[256] = {};
  const int32_t n = TemplateFieldSvc().GetLabelText(&sketch, obj, 0, buffer, 256);
  return std::u16string(buffer, static_cast<size_t>(n > 0 ? n : 0));
}

}  // namespace

// The unit kind comes from the current target's record. Without a record the value passes through
// unchanged.
double ToRecordUnits(const MotionPageState& page, double value) {
  const MotionParams* record = Record(page, page.current);
  return Convert(PageSketch(page), record != nullptr ? record->UnitKind() : kUnitPlain, value,
                 true);
}

double FromRecordUnits(const MotionPageState& page, double value) {
  const MotionParams* record = Record(page, page.current);
  return Convert(PageSketch(page), record != nullptr ? record->UnitKind() : kUnitPlain, value,
                 false);
}

// Works from the stored fieldMask, so the mask has to be up to date before the call.
uint32_t MotionModeFlags(const MotionPageState& page) {
  const uint32_t m = page.fieldMask;
  uint32_t flags = 0;
  if ((m & kFieldSpeed) != 0) flags |= kModeSpeed;
  if ((m & kFieldDirection) != 0) {
    // The range bit is tested first: a parameter gets value directions, a path point on a circle
    // turn directions, and another path point path directions.
    flags |= (m & kFieldRange) != 0         ? kModeValueDirection
             : (m & kFieldCircleWords) != 0 ? kModeTurnDirection
                                            : kModePathDirection;
  }
  if ((m & kFieldOnce) != 0) flags |= kModeOnce;
  if ((m & kFieldRange) != 0) {
    flags |= kModeValue;
    // A range without a step arises only for a random parameter. There the period bit tells
    // repeating from once: random with once set has no period bit and yields kModeRandomOnce.
    if ((m & kFieldStep) != 0) {
      flags |= page.discrete ? kModeDiscreteStep : kModeContinuousStep;
    } else {
      flags |= (m & kFieldPeriod) != 0 ? kModeRandomPeriod : kModeRandomOnce;
    }
  }
  switch (KindOf(Target(page, page.current))) {
    case TargetKind::kFreePoint:
      flags |= kModeFreePoint;
      break;
    case TargetKind::kUnitPoint:
      flags |= kModeUnitPoint;
      break;
    case TargetKind::kPathPoint:
      flags |= kModePointOnParent;
      break;
    default:
      break;
  }
  return flags;
}

// Depends on the target, direction, once and presetIndex, so those must be loaded first. Preset 3
// is the custom speed and adds its edit field for points. Parameters get no speed field, because
// their record's speed holds the step instead.
uint32_t ComputeMotionFieldMask(const MotionPageState& page) {
  GObj* target = Target(page, page.current);
  const bool custom = page.presetIndex == 3;
  switch (KindOf(target)) {
    case TargetKind::kFreePoint:
    case TargetKind::kUnitPoint:
      return kFieldSpeed | (custom ? kFieldCustomSpeed : 0);
    case TargetKind::kPathPoint:
      // The target was found through the page's sketch, so the sketch cannot be null here.
      return kFieldDirection | kFieldSpeed | kFieldOnce | (custom ? kFieldCustomSpeed : 0) |
             (OnCircle(*PageSketch(page), target) ? kFieldCircleWords : 0);
    case TargetKind::kParameter: {
      uint32_t mask = kFieldDirection | kFieldOnce | kFieldRange;
      // Random values need no step, and a period only if they repeat. The other directions take
      // discrete, step and period whatever once says.
      if (page.direction == kDirectionRandom) {
        if (!page.once) mask |= kFieldPeriod;
      } else {
        mask |= kFieldDiscrete | kFieldStep | kFieldPeriod;
      }
      return mask;
    }
    default:
      return 0;
  }
}

// Returns 1 when the mask and control states were refreshed, otherwise 0. A 0 does not mean the
// page is unchanged, since storing may have corrected values such as swapped limits.
int32_t ExchangeMotionTargetParams(MotionPageState* page) {
  MotionParams* record = Record(page, page->current);
  if (record == nullptr) return 0;
  // Loading returns before anything is stored, so edits to the previous target must be exchanged
  // while page.current still names it.
  if (page->current != page->lastExchanged) {
    page->direction = record->Direction();
    page->presetIndex =
        (record->flags & kParamsCustomSpeed) != 0 ? 3 : SpeedPresetIndex(record->speed);
    // The record keeps three times the speed shown: a stored 6 shows as 2.
    page->customSpeed = UnpackReal32(record->speed) / 3.0;
    page->customSpeedEdited = false;
    page->once = record->Once();
    page->discrete = (record->flags & kParamsDiscrete) != 0;
    page->low = FromRecordUnits(*page, UnpackReal32(record->low));
    page->high = FromRecordUnits(*page, UnpackReal32(record->high));
    // Step and custom speed are both read from record->speed; the mask later decides which of them
    // is written back.
    page->step = FromRecordUnits(*page, UnpackReal32(record->speed));
    page->period = UnpackReal32(record->period);
    page->lastExchanged = page->current;
    // Computed last, because it reads the direction, preset and once values loaded above.
    page->fieldMask = ComputeMotionFieldMask(*page);
    SetControlStates(page);
    return 1;
  }
  // The old mask governs this whole pass. A field that appears because of these edits is first
  // stored by the next call.
  const uint32_t mask = page->fieldMask;
  if ((mask & kFieldDirection) != 0) record->SetDirection(page->direction);
  if ((mask & kFieldSpeed) != 0) {
    if (page->presetIndex == 3) {
      record->flags |= kParamsCustomSpeed;
      // Choosing custom without editing the number keeps the record's speed, so the former
      // preset's value becomes the starting point. Reading it back shows what packing actually
      // kept.
      if (page->customSpeedEdited && std::isfinite(page->customSpeed)) {
        record->speed = PackReal32(3.0 * page->customSpeed);
      }
      page->customSpeed = UnpackReal32(record->speed) / 3.0;
    } else if (page->presetIndex >= 0 && page->presetIndex < 3) {
      record->flags &= ~kParamsCustomSpeed;
      record->speed = PackReal32(SpeedPresetValue(page->presetIndex));
    }
  }
  if ((mask & kFieldOnce) != 0) {
    record->flags = page->once ? record->flags | kParamsOnce : record->flags & ~kParamsOnce;
    if ((mask & kFieldSpeed) == 0) page->presetIndex = SpeedPresetIndex(record->speed);
  }
  if ((mask & kFieldDiscrete) != 0) {
    record->flags =
        page->discrete ? record->flags | kParamsDiscrete : record->flags & ~kParamsDiscrete;
  }
  if ((mask & kFieldRange) != 0) {
    // Equal limits are moved apart by one shown unit, before conversion: 5 and 5 become 5 and 6,
    // while 9 and 2 become 2 and 9.
    if (page->low == page->high) page->high = page->low + 1.0;
    if (page->low > page->high) std::swap(page->low, page->high);
    record->low = PackReal32(ToRecordUnits(*page, page->low));
    record->high = PackReal32(ToRecordUnits(*page, page->high));
  }
  if ((mask & kFieldStep) != 0) {
    // A zero step becomes 1 and a sign is dropped, as the direction is stored separately: -0.5 is
    // kept as 0.5.
    if (page->step == 0.0) page->step = 1.0;
    page->step = std::fabs(page->step);
    record->speed = PackReal32(ToRecordUnits(*page, page->step));
  }
  if ((mask & kFieldPeriod) != 0) {
    if (page->period == 0.0) page->period = 1.0;
    record->period = PackReal32(page->period);
  }
  // The edits may have changed which fields apply. Switching a repeating parameter to random, for
  // example, drops discrete and step but keeps the period.
  const uint32_t recomputed = ComputeMotionFieldMask(*page);
  if (recomputed == page->fieldMask) return 0;
  page->fieldMask = recomputed;
  SetControlStates(page);
  return 1;
}

// Reads the record rather than the page's edit fields, so targets other than the current one can
// be described, and unsaved edits do not show. The result is empty if the target or record is
// missing.
std::u16string DescribeMotionTarget(int32_t index, const MotionPageState& page) {
  GObj* target = Target(page, index);
  const MotionParams* record = Record(page, index);
  if (target == nullptr || record == nullptr) return std::u16string();
  Sketch& sketch = *PageSketch(page);  // found the target
  const TargetKind kind = KindOf(target);
  int32_t direction = record->Direction();
  const bool random = direction >= kDirectionRandom;
  // Once is ignored for motion both ways, matching the disabled control.
  const bool once = record->Once() && direction != kDirectionBoth;
  int32_t templateEntry = 74;
  switch (kind) {
    case TargetKind::kFreePoint:
      templateEntry = 71;
      break;
    case TargetKind::kPathPoint:
      templateEntry = 72;
      break;
    case TargetKind::kUnitPoint:
      templateEntry = 73;
      break;
    case TargetKind::kParameter:
      templateEntry = random                            ? 75
                      : direction == kDirectionForward  ? 77
                      : direction == kDirectionBackward ? 78
                                                        : 76;
      break;
    default:
      break;
  }
  const std::u16string text = Sentence(templateEntry);
  // A speed that matches no preset counts as custom even without the flag. That keeps 83 + the
  // preset index below entry 86, the custom word.
  const bool custom =
      (record->flags & kParamsCustomSpeed) != 0 || SpeedPresetIndex(record->speed) == 3;
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A caret at the very end has no key after it and is copied as ordinary text.
    if (text[i] != u'^' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char16_t key = text[++i];
    switch (key) {
      case u'A':
        out += GenusAndLabel(sketch, target);
        break;
      case u'a':
        out += Label(sketch, target);
        break;
      case u'P':
        out += GenusAndLabel(sketch, ParentAt(sketch, target, 0));
        break;
      case u'p': {
        GObj* path = ParentAt(sketch, target, 0);
        const PathClass* row = PathClassOf(path);
        // A path class without a domain function is described as not closed.
        const bool closed = row != nullptr && row->ParameterDomain != nullptr &&
                            row->ParameterDomain(sketch, path) == kDomainClosed;
        out += Sentence(closed ? 81 : 82);
        break;
      }
      case u'd': {
        // Only a path point on a circle uses entries 91 and 92; other targets going forward or
        // backward use 89 and 90. Random keeps 94.
        const bool circle = kind == TargetKind::kPathPoint && OnCircle(sketch, target);
        int32_t word = 94;
        if (!random) {
          if (direction == kDirectionForward) word = circle ? 91 : 89;
          if (direction == kDirectionBackward) word = circle ? 92 : 90;
          if (direction == kDirectionBoth) word = 93;
        }
        out += Sentence(word);
        break;
      }
      case u's':
        // For a path point that moves once at random, the speed word is left out of the sentence.
        if (kind == TargetKind::kPathPoint && random && once) break;
        out += Sentence(custom ? 86 : 83 + SpeedPresetIndex(record->speed));
        break;
      case u'S':
        if (custom) out += Number(UnpackReal32(record->speed) / 3.0);
        break;
      case u'o':
        out += Sentence(once ? 87 : 88);
        break;
      case u'x':
        out += Sentence((record->flags & kParamsDiscrete) != 0 ? 80 : 79);
        break;
      case u'L':
      case u'H': {
        const double v = UnpackReal32(key == u'L' ? record->low : record->high);
        // Converts with this record's own unit kind; FromRecordUnits would use the current
        // target's, which may differ from the one described.
        out += Number(Convert(&sketch, record->UnitKind(), v, false));
        break;
      }
      default:
        // An unknown key is put back with its caret, so the text stays as loaded.
        out += u'^';
        out += key;
        break;
    }
  }
  return out;
}

}  // namespace vel
