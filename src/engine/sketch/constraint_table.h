#pragma once
// The constraint table: 123 rows describing how an object is defined from
// its parents. Memory holds rows; documents store file codes (see
// file_code_maps.h).
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/base/constraint_row.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct TransferContext;

// Row flags (rowFlags column).
enum RowFlag : uint32_t {
  kRowNeedsDefinedParents = 0x1,
  kRowNotIterated = 0x2,
  kRowFreeParameter = 0x4,
  // Redefinition may split the object from its parents.
  kRowSplitsFromParents = 0x8,
  // When a point is split, dependents of the row that share another parent
  // stay together.
  kRowSplitsWithSiblings = 0x20,
  kRowUnitsChange = 0x40,
  kRowValueTransparent = 0x80,
  kRowColorFromFirstParent = 0x100,
  // Recomputed with its own invalidation while in motion.
  kRowOwnInvalidation = 0x200,
  kRowSkipFirstParentInLabel = 0x2000,
  // A derived label is made of the parents' labels.
  kRowLabelFromParents = 0x4000,
  // Custom tools take the object as implied by its parents.
  kRowImpliedInTool = 0x40000,
  // Reads the samples of a locus parent, which must be resampled for it.
  kRowReadsLocusSamples = 0x80000,
  kRowUsesParentValues = 0x100000,
  kRowColorFromSecondParent = 0x200000,
  // Loci copy the object into their construction chains.
  kRowCopiedInLocus = 0x400000,
  kRowTextBelow = 0x800000,
  // An image under a point mapping; its label is its pre-image's, primed.
  kRowPointMapImage = 0x1000000,
};
inline constexpr uint32_t kRowUndoFieldShift = 15;  // bits 15-17: 3-bit field read by undo
inline constexpr uint32_t kRowUndoFieldMask = 0x7u << kRowUndoFieldShift;

// TransferParams column kinds.
enum ParamTransferKind : int32_t {
  kParamsNone = 0,
  kParamsPlain = 1,      // plain block of `paramBytes` bytes
  kParamsTransform = 2,  // transformation transfer of `transformKind`
  kParamsPath = 3,       // point parameter of the parent path
  kParamsOwn = 4,        // row-specific routine
};

using EvaluateFn = void (*)(Sketch& sketch, GObj* obj, GObj** parents);
// Evaluates two objects of the same parents at once, each as its row's
// EvaluateFn would (both crossings of one line and one circle).
using EvaluatePairFn = void (*)(Sketch& sketch, GObj* first, GObj* second, GObj** parents);
using TransferParamsFn = int32_t (*)(TransferContext*);

struct ConstraintDesc {
  int32_t fileCode = 0;
  int32_t classIndex = 0;
  int32_t genus = 0;
  int32_t dedupKind = 0;
  uint16_t distinctRule = 0;
  uint16_t parentTemplate = 62;
  uint16_t transformKind = 27;  // 27 = none
  uint16_t measureKind = 22;    // 22 = none
  uint16_t relationText = 0;
  uint16_t coordSysParent = 0;  // 1-based, 0 none
  EvaluateFn Evaluate = nullptr;
  // Set on rows whose objects often come in pairs on the same parents, one
  // right after the other in the sketch list; a full recompute hands such a
  // pair (rows with the same EvaluatePair) to it whole.
  EvaluatePairFn EvaluatePair = nullptr;
  TransferParamsFn TransferParams = nullptr;
  uint32_t rowFlags = 0;
  uint16_t shapeParent = 0xffff;
  uint16_t valueFormatKind = 0;
  uint16_t undefinedText = 0;
  uint16_t incidence = 0;
  int32_t coincidenceKind = 4;  // 4 = none
  int32_t dragBehavior[15] = {};
  // How the parameter block transfers, and its plain byte size.
  int32_t paramTransferKind = kParamsNone;
  int32_t paramBytes = 0;
  const char* name = "";
};

inline constexpr int32_t kNoTemplate = 62;

namespace detail {
extern std::array<ConstraintDesc, kConstraintCount> g_constraintTable;
}  // namespace detail

std::array<ConstraintDesc, kConstraintCount>& ConstraintTable();
// Row descriptor, or null outside the table. Inline: every recompute asks
// it for every object.
inline const ConstraintDesc* GetConstraint(int32_t row) {
  if (row < 0 || row >= kConstraintCount) return nullptr;
  return &detail::g_constraintTable[static_cast<size_t>(row)];
}
inline const ConstraintDesc* GetConstraint(ConstraintRow row) {
  return GetConstraint(ToIndex(row));
}
ConstraintDesc* MutableConstraint(int32_t row);
inline ConstraintDesc* MutableConstraint(ConstraintRow row) {
  return MutableConstraint(ToIndex(row));
}

// True for captions that refer to objects and captions merged to a point.
bool IsAttachedTextRow(int32_t row);

}  // namespace vel
