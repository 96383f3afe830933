#pragma once
// The constraint table: 123 rows describing how an object is defined from
// its parents. Memory holds rows; documents store file codes (see
// file_code_maps.h).
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel {

struct TransferContext;

// Row flags (rowFlags column).
enum RowFlag : uint32_t {
  kRowNeedsDefinedParents = 0x1,
  kRowNotIterated = 0x2,
  kRowFreeParameter = 0x4,
  kRowRedefine8 = 0x8,
  kRowRedefine20 = 0x20,
  kRowUnitsChange = 0x40,
  kRowValueTransparent = 0x80,
  kRowColorFromParent0 = 0x100,
  kRowMotion200 = 0x200,
  kRowLabel4000 = 0x4000,
  kRowCustomTool40000 = 0x40000,
  kRowLocusRecompute80000 = 0x80000,
  kRowUsesParentValues = 0x100000,
  kRowColorFromParent1 = 0x200000,
  kRowLocusClone400000 = 0x400000,
  kRowTextBelow = 0x800000,
  kRowPointMap = 0x1000000,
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

inline constexpr int32_t kConstraintCount = 123;
inline constexpr int32_t kRowInvalid = 124;  // unknown file code
inline constexpr int32_t kNoTemplate = 62;

// Named rows used across the engine.
enum ConstraintRow : int32_t {
  kRowFree = 0,
  kRowMidpoint = 1,
  kRowSegment = 2,
  kRowCircleCenterPoint = 3,
  kRowCircleCenterRadius = 4,
  kRowPolygon = 8,
  kRowPointOnPath = 15,
  kRowIteratedImage = 18,
  kRowLocus = 42,
  kRowCalculation = 56,
  kRowActionButton = 70,
  kRowHyperlinkText = 87,
  kRowDynamicColor = 89,
  kRowDerivative = 90,
  kRowArcOnCircle = 91,
  kRowArcCenterPoints = 92,
  kRowPictureAffine = 100,
  kRowPeggedText = 104,
  kRowValueLocus = 108,
  kRowTransformLocus = 115,
};

namespace detail {
extern std::array<ConstraintDesc, kConstraintCount> g_constraintTable;
}  // namespace detail

std::array<ConstraintDesc, kConstraintCount>& ConstraintTable();
// Row descriptor, or null outside 0..122. Inline: every recompute asks it
// for every object.
inline const ConstraintDesc* GetConstraint(int32_t row) {
  if (row < 0 || row >= kConstraintCount) return nullptr;
  return &detail::g_constraintTable[static_cast<size_t>(row)];
}
ConstraintDesc* MutableConstraint(int32_t row);

// True for rows 87 (hyperlink text) and 104 (text merged to a point).
bool IsAttachedTextRow(int32_t row);

}  // namespace vel
