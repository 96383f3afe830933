#pragma once
// Reproducing the steps of a custom tool (or of a source sketch lending
// its tool arrays) in the target sketch: one record per application,
// build, paste or stepping run.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/handles.h"

namespace vel {

struct Sketch;
struct GObj;
struct TextStyle;

// StepMapping flags.
inline constexpr uint16_t kStepReused = 0x1;    // existed already, or matched by the user
inline constexpr uint16_t kStepReshown = 0x2;   // a hidden identical object shown again
inline constexpr uint16_t kStepReversed = 0x4;  // runs opposite to its template
inline constexpr uint16_t kStepNoNext = 0xFFFF;

struct StepMapping {
  ObjRef object = kNoObject;
  uint16_t flags = 0;
  uint16_t next = 0;
};

struct ToolInstantiation {
  Sketch* source = nullptr;
  int32_t givenCount = 0;
  int32_t stepEnd = 0;
  int32_t mappingEnd = 0;
  std::vector<StepMapping> mapping;
  // Derivatives made by this record, to be derived again at the end.
  std::vector<ObjRef> pendingDerivatives;
  bool collectDerivatives = false;
  // The hidden value the next step is created with instead of its
  // template's; -1 none (builds hide intermediate steps, stepping shows
  // steps as it goes).
  int32_t hiddenOverride = -1;

  // false when the mapping cannot be made. extraSlots: room for the
  // points the user may construct to make a given (2 per segment, ray,
  // line or circle given, 3 per polygon given).
  static bool Init(ToolInstantiation* record, Sketch* source, bool extraSlots, bool derivativeList);
  static void InitSingle(ToolInstantiation* record, int32_t slots);
};

// Creates the object of `templateStep` (an object of the source sketch,
// which must not be the target) in the target sketch, which must be
// current; 0, 100 or 202.
int32_t InstantiateToolSteps(Sketch& target, ToolInstantiation* record, ObjRef templateStep,
                             GObj** out, bool application);
// Creates the object of given i; 0 or 100. freeCopy: a free object of the
// given's class with its state, label and style; else a default free point
// (a free calculation for value givens), not defined.
int32_t CreateGivenObject(Sketch& target, ToolInstantiation* record, int32_t given, GObj** out,
                          bool freeCopy);

// The label formula of a step ("=" then text with {n} given references)
// with each reference replaced by the label of the object of given n
// ("?" without one). Out-of-range, empty or non-decimal references stay as
// written; at most 255 characters.
std::u16string ExpandGivenReferences(Sketch& target, const std::u16string& formula,
                                     const ToolInstantiation& record);

// What the text library does for the objects the steps create, a service
// of the program's modules; the defaults keep no style and lay nothing out.
class StepText {
 public:
  virtual ~StepText() = default;
  // The text style a caption, measurement or calculation keeps with its
  // text (what its value-text operations read); false when it keeps none.
  virtual bool ReadValueTextStyle(GObj* /*obj*/, TextStyle* /*out*/) { return false; }
  // Gives the object (of the sketch) that style and lays its text out again.
  virtual void WriteValueTextStyle(Sketch& /*sketch*/, GObj* /*obj*/, const TextStyle& /*style*/) {}
  // Lays the object's text out again by its text category.
  virtual void RelayoutText(Sketch& /*sketch*/, GObj* /*obj*/) {}
};

// Derives the pending derivatives again and forgets them.
void RegeneratePendingDerivatives(Sketch& target, ToolInstantiation* record);

}  // namespace vel
