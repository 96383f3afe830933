// The constraint table: the 123 rows of constructions.
// The data is a constexpr array; the live table is a mutable copy into which
// the class Parts install `Evaluate` and `TransferParams`.
#include "engine/sketch/constraint_table.h"

#include <cstddef>

namespace vel {
namespace {

// One above the highest transformKind in the rows, which is 26.
constexpr uint16_t kNoTransform = 27;
// Not the top of its column: row 0 holds 23. Test for "no measure" by equality and not with a
// range check such as "below 22".
constexpr uint16_t kNoMeasure = 22;
// The rows use 0 to 3, so 4 is the first free number.
constexpr int32_t kNoCoincidence = 4;

// "None" in the transformKind, measureKind, coincidenceKind and
// TransferParams columns.
constexpr int32_t NO = -1;
// TransferParams column: a positive number is the byte size of a plain block.
constexpr int32_t TP = -2;    // Tn: transformation transfer of row transformKind
// Used by row 15 alone.
constexpr int32_t PATH = -3;  // point parameter of the parent path
// Used by rows 70 and 89. Row 89 also has a transformKind, yet it does not use the shared
// transformation transfer.
constexpr int32_t OWN = -4;   // row-specific routine

// Turns one line of the table into a descriptor at compile time. A row is known by its position,
// and the drag and relation lists below name rows by that position, so inserting a row in the
// middle renumbers all later ones and both lists must follow. Most parameters are plain integers,
// so swapped columns still compile.
constexpr ConstraintDesc R(const char* name, int32_t fileCode, int32_t classIndex, int32_t genus,
                           int32_t dedupKind, uint16_t distinctRule, uint16_t parentTemplate,
                           uint32_t rowFlags, int32_t transformKind, int32_t measureKind,
                           uint16_t undefinedText, uint16_t incidence, int32_t coincidenceKind,
                           int32_t transferParams) {
  ConstraintDesc d{};
  // Separate from the row number: the two agree for rows 0 to 15 and then part, as row 16 has code
  // 76 and row 20 has code 16. Never index the table with a file code.
  d.fileCode = fileCode;
  // The transformation rows 20 to 41 and row 89 hold 22 here, which is outside the class table's 0
  // to 19. GetClass gives null for it, so the class of such an object cannot be looked up from
  // this column.
  d.classIndex = classIndex;
  d.genus = genus;
  d.dedupKind = dedupKind;
  d.distinctRule = distinctRule;
  d.parentTemplate = parentTemplate;
  d.rowFlags = rowFlags;
  // NO is -1, and a plain cast to uint16_t would store 65535, so it is replaced by 27 before the
  // cast. measureKind is treated the same way with 22.
  d.transformKind = transformKind == NO ? kNoTransform : static_cast<uint16_t>(transformKind);
  d.measureKind = measureKind == NO ? kNoMeasure : static_cast<uint16_t>(measureKind);
  d.undefinedText = undefinedText;
  d.incidence = incidence;
  // The field is signed and could hold -1, but readers of the table get 4 for "none" and never see
  // NO.
  d.coincidenceKind = coincidenceKind == NO ? kNoCoincidence : coincidenceKind;
  // The column carries two things: a negative code names the kind of transfer, and a positive
  // number is a size. Each code needs its own case, since a value without one ends in default and
  // is stored as a byte count.
  switch (transferParams) {
    case NO:
      d.paramTransferKind = kParamsNone;
      break;
    case TP:
      // The routine is chosen by transformKind, so a row marked TP needs a real one; all ten such
      // rows, from 21 to 37, have it.
      d.paramTransferKind = kParamsTransform;
      break;
    case PATH:
      d.paramTransferKind = kParamsPath;
      break;
    case OWN:
      // Only the kind is recorded here. The routine itself is a function slot, empty in this data
      // and filled at start-up.
      d.paramTransferKind = kParamsOwn;
      break;
    default:
      d.paramTransferKind = kParamsPlain;
      // Set for plain blocks only. Row 77 passes 16 and becomes kParamsPlain with 16 bytes; row
      // 112 passes 4 and gets 4 bytes. For the other kinds the field keeps its ConstraintDesc
      // default and says nothing about a size.
      d.paramBytes = transferParams;
      break;
  }
  d.name = name;
  // dragBehavior and relationText are not filled yet. WithDragBehavior and WithRelationTexts add
  // them from the group tables, so a descriptor straight from R is incomplete.
  return d;
}

// Columns: name, code, class, genus, dedupKind,
// distinctRule, parentTemplate, rowFlags, transformKind, measureKind,
// undefinedText, incidence, coincidenceKind, TransferParams; the row number
// is in the comment.
// clang-format off
constexpr std::array<ConstraintDesc, kConstraintCount> kConstraintRows = {{
    R("ConstraintFree",                                  0,  1,  4,  0,   0x0,  0, 0x400002, NO, 23,  0,  0x0, NO,   NO),  // 0
    R("ConstraintMidpoint",                              1,  1, 11,  1,   0x0,  1, 0x400009, NO, NO,  1,  0x1, NO,   NO),  // 1
    R("ConstraintSegment",                               2,  2, 14,  4,  0xff,  2, 0x404011, NO, NO,  6, 0x30,  0,   NO),  // 2
    R("ConstraintCircleCenterPoint",                     3,  3, 22,  1,  0xff,  2, 0x404001, NO, NO,  6, 0x20, NO,   NO),  // 3
    R("ConstraintCircleCenterRadius",                    4,  3, 22,  1,   0x0,  3,     0x41, NO, NO,  4,  0x0, NO,   NO),  // 4
    R("ConstraintPerpendicular",                         5,  2, 42,  1,   0x0,  4, 0x400001, NO, NO,  1, 0x10, NO,   NO),  // 5
    R("ConstraintParallel",                              6,  2, 41,  1,   0x0,  4, 0x400001, NO, NO,  1, 0x10, NO,   NO),  // 6
    R("ConstraintAngleBisector",                         7,  2, 39,  1, 0x60c,  2,      0x1, NO, NO, 11, 0x20, NO,   NO),  // 7
    R("ConstraintPolygon",                               8,  4, 15,  1,   0x1,  2,      0x1, NO, NO,  1, 0x70, NO,   NO),  // 8
    R("ConstraintIntersectStraights",                    9,  1, 40,  5,  0xff,  5, 0x400009, NO, NO,  5,  0x3, NO,   NO),  // 9
    R("ConstraintCircleInterior",                       10,  5, 16,  1,   0x0,  6,   0x4001, NO, NO,  1,  0x0, NO,   NO),  // 10
    R("ConstraintIntersectLineCircle1",                 11,  1, 40,  6,   0x0,  7, 0x400009, NO, NO,  5,  0x3, NO,   NO),  // 11
    R("ConstraintIntersectLineCircle2",                 12,  1, 40,  6,   0x0,  7, 0x400009, NO, NO,  5,  0x3, NO,   NO),  // 12
    R("ConstraintIntersectCircles1",                    13,  1, 40,  7,  0xff,  8,      0x9, NO, NO,  5,  0x3, NO,   NO),  // 13
    R("ConstraintIntersectCircles2",                    14,  1, 40,  7,  0xff,  8,      0x9, NO, NO,  5,  0x3, NO,   NO),  // 14
    R("ConstraintPointOnPath",                          15,  1, 10,  0,   0x0,  9, 0x40000d, NO, NO,  7,  0x1, NO, PATH),  // 15
    R("ConstraintIterate",                              76, 14, 51,  0,   0x0, 62,  0x40020, NO, NO,  1,  0x0, NO,   NO),  // 16
    R("ConstraintIterateToDepth",                       89, 14, 51,  0,   0x0, 62,  0x40020, NO, NO,  1,  0x0, NO,   NO),  // 17
    R("ConstraintIteratedImage",                        77, 15, 52,  1,   0x0, 26,  0x18100, NO, NO,  1,  0x0, NO,   NO),  // 18
    R("ConstraintIterationTerminalPoint",               88,  1,  4,  1,   0x0, 26,    0x108, NO, NO,  1,  0x1, NO,   NO),  // 19
    R("ConstraintTranslateByVector",                    16, 22, 92, 10,   0x0, 11, 0x400101,  0, NO,  1,  0x0, NO,   NO),  // 20
    R("ConstraintTranslateRectFixed",                   17, 22, 92,  2,   0x0, 12, 0x400101,  1, NO,  1,  0x0, NO,   TP),  // 21
    R("ConstraintTranslateRectFixedMarked",             18, 22, 92,  2,   0x0, 13, 0x400141,  2, NO,  4,  0x0, NO,   TP),  // 22
    R("ConstraintTranslateRectMarkedFixed",             19, 22, 92,  2,   0x0, 13, 0x400141,  3, NO,  4,  0x0, NO,   TP),  // 23
    R("ConstraintTranslateRectMarked",                  20, 22, 92,  1,   0x0, 13, 0x400141,  4, NO,  4,  0x0, NO,   NO),  // 24
    R("ConstraintTranslatePolarFixed",                  21, 22, 92,  2,   0x0, 12, 0x400101,  5, NO,  1,  0x0, NO,   TP),  // 25
    R("ConstraintTranslateFixedDistance3PtAngle",       22, 22, 92,  2,   0xe, 11, 0x400101,  6, NO, 14,  0x0, NO,   TP),  // 26
    R("ConstraintTranslateFixedDistanceMarkedAngle",    23, 22, 92,  2,   0x0, 14, 0x400141,  8, NO,  4,  0x0, NO,   TP),  // 27
    R("ConstraintTranslateFixedDistanceMarkedAngle2",  117, 22, 92,  2,   0x0, 15, 0x400141,  9, NO,  4,  0x0, NO,   TP),  // 28
    R("ConstraintTranslateMarkedDistanceFixedAngle",    24, 22, 92,  2,   0x0, 13, 0x400141, 10, NO,  4,  0x0, NO,   TP),  // 29
    R("ConstraintTranslateMarkedDistance3PtAngle",      25, 22, 92,  1,  0x1c, 16, 0x400141, 11, NO, 13,  0x0, NO,   NO),  // 30
    R("ConstraintTranslateMarkedDistanceMarkedAngle",   26, 22, 92,  1,   0x0, 17, 0x400141, 13, NO,  4,  0x0, NO,   NO),  // 31
    R("ConstraintTranslateMarkedDistanceMarkedAngle2", 118, 22, 92,  1,   0x0, 18, 0x400141, 14, NO,  4,  0x0, NO,   NO),  // 32
    R("ConstraintRotateFixed",                          27, 22, 92,  8,   0x0, 11,    0x101, 15, NO,  1,  0x0, NO,   TP),  // 33
    R("ConstraintRotate3PtAngle",                       28, 22, 92,  1,  0x38, 11,    0x101, 16, NO, 14,  0x0, NO,   NO),  // 34
    R("ConstraintRotateMarkedAngle",                    29, 22, 92,  1,   0x0, 19, 0x400141, 18, NO,  4,  0x0, NO,   NO),  // 35
    R("ConstraintRotateMarkedAngle2",                  119, 22, 92,  1,   0x0, 20, 0x400101, 19, NO,  4,  0x0, NO,   NO),  // 36
    R("ConstraintDilateFixed",                          30, 22, 92,  2,   0x0, 11, 0x400101, 20, NO,  1,  0x0, NO,   TP),  // 37
    R("ConstraintDilateSegmentRatio",                   31, 22, 92,  1,  0x18, 22, 0x400101, 21, NO,  1,  0x0, NO,   NO),  // 38
    R("ConstraintDilate3PtRatio",                       32, 22, 92,  1,  0x38, 11, 0x400101, 22, NO, 15,  0x0, NO,   NO),  // 39
    R("ConstraintDilateMarkedRatio",                    33, 22, 92,  1,   0x0, 23, 0x400141, 23, NO,  4,  0x0, NO,   NO),  // 40
    R("ConstraintReflect",                              34, 22, 92,  9,   0x0, 24, 0x400101, 24, NO,  1,  0x0, NO,   NO),  // 41
    R("ConstraintLocus",                                35,  6, 93,  1,   0x0, 25,      0x0, NO, NO,  1,  0x0, NO,   NO),  // 42
    R("ConstraintMeasureLength",                        36,  7, 43, 13,   0x0,  1,      0x0, NO,  0,  1,  0x0, NO,   NO),  // 43
    R("ConstraintMeasureDistance",                      37,  7, 43, 13,   0x0,  2, 0x400001, NO,  1,  1,  0x0, NO,   NO),  // 44
    R("ConstraintMeasurePointLineDistance",             38,  7, 43, 13,   0x0,  4,      0x1, NO,  2,  1,  0x0, NO,   NO),  // 45
    R("ConstraintMeasurePerimeter",                     39,  7, 43, 13,   0x0, 47,      0x1, NO,  3,  1,  0x0, NO,   NO),  // 46
    R("ConstraintMeasureCircumference",                 40,  7, 43, 13,   0x0, 36,      0x1, NO,  4,  1,  0x0, NO,   NO),  // 47
    R("ConstraintMeasureAngle",                         41,  7, 44, 13, 0x60c,  2, 0x400001, NO,  5,  1,  0x0, NO,   NO),  // 48
    R("ConstraintMeasureMarkedAngle",                  120,  7, 44, 13,   0x0, 10, 0x400001, NO, 21,  1,  0x0, NO,   NO),  // 49
    R("ConstraintMeasureArea",                          42,  7, 45, 13,   0x0, 48,      0x1, NO,  6,  1,  0x0, NO,   NO),  // 50
    R("ConstraintMeasureArcAngle",                      43,  7, 44, 13,   0x0, 28,      0x1, NO,  7,  1,  0x0, NO,   NO),  // 51
    R("ConstraintMeasureArcLength",                     44,  7, 43, 13,   0x0, 28,      0x1, NO,  8,  1,  0x0, NO,   NO),  // 52
    R("ConstraintMeasureSlope",                         45,  7, 46, 13,   0x0, 29, 0x400001, NO,  9,  1,  0x0, NO,   NO),  // 53
    R("ConstraintMeasureRadius",                        46,  7, 43, 13,   0x0, 46, 0x400001, NO, 10,  1,  0x0, NO,   NO),  // 54
    R("ConstraintMeasureRatio",                         47,  7, 46, 13,   0x0, 35, 0x400001, NO, 11,  1,  0x0, NO,   NO),  // 55
    R("ConstraintCalculation",                          48, 11, 28, 14,   0x0, 30, 0x400041, NO, 12,  1,  0x0, NO,   NO),  // 56
    R("ConstraintCoordinates",                          49,  0, 29,  0,   0x0, 31,      0x1, NO, NO,  1,  0x0, NO,   NO),  // 57
    R("ConstraintLinearEquation",                       50,  0, 31,  0,   0x0, 32,      0x1, NO, NO,  1,  0x0, NO,   NO),  // 58
    R("ConstraintCircleEquation",                       51,  0, 32,  0,   0x0, 33,      0x1, NO, NO,  1,  0x0, NO,   NO),  // 59
    R("ConstraintUnitPointX",                           52,  1, 35,  1,   0x0,  2,  0x10005, NO, NO,  1,  0x0, NO,    8),  // 60
    R("ConstraintUnitPointY",                           53,  1, 35,  1,   0x0,  2,  0x10005, NO, NO,  1,  0x0, NO,    8),  // 61
    R("ConstraintUnitPointSquare",                      54,  1, 35,  1,   0x0,  2,   0x8001, 25, NO,  1,  0x0, NO,    8),  // 62
    R("ConstraintUnitPointRect",                        55,  1, 35,  1,   0x0,  2,   0x8005, NO, NO,  1,  0x0, NO,    8),  // 63
    R("ConstraintUnitPointSquare2",                     56,  1, 35,  1,   0x0, 34,   0x8001, NO, NO,  1,  0x0, NO,    8),  // 64
    R("ConstraintUnitPointRect2",                       57,  1, 35,  1,   0x0, 34,   0x8005, NO, NO,  1,  0x0, NO,    8),  // 65
    R("ConstraintAxis",                                 58,  9, 33,  0,   0x0,  2,  0x20021, NO, NO,  1, 0x30, NO,   NO),  // 66
    R("ConstraintAxis2",                                59,  9, 33,  0,   0x0,  3,     0x61, NO, NO,  9, 0x10, NO,   NO),  // 67
    R("ConstraintUnitCircleAxis",                       60,  9, 33,  0,   0x0,  6,     0x21, NO, NO, 10,  0x0, NO,   NO),  // 68
    R("ConstraintCoordinateSystem",                     61,  8, 34,  1,   0x0, 34,   0x8020, NO, NO,  1,  0x0, NO,   NO),  // 69
    R("ConstraintActionButton",                         62, 10, 20,  0,  0xff, 62,      0x0, NO, NO,  0,  0x0, NO,  OWN),  // 70
    R("ConstraintLine",                                 63,  2, 12,  4,  0xff,  2, 0x404011, NO, NO,  6, 0x30, NO,   NO),  // 71
    R("ConstraintRay",                                  64,  2, 13,  1,  0xff,  2, 0x404001, NO, NO,  6, 0x30,  1,   NO),  // 72
    R("ConstraintMeasureAbscissa",                      65,  7, 46, 13,   0x0, 31, 0x400001, NO, 13,  1,  0x0, NO,   NO),  // 73
    R("ConstraintMeasureOrdinate",                      66,  7, 46, 13,   0x0, 31, 0x400001, NO, 14,  1,  0x0, NO,   NO),  // 74
    R("ConstraintMeasurePolarDistance",                124,  7, 46, 13,   0x0, 31, 0x400001, NO, 15,  1,  0x0, NO,   NO),  // 75
    R("ConstraintMeasurePolarAngle",                   125,  7, 44, 13,   0x0, 31, 0x400001, NO, 16,  1,  0x0, NO,   NO),  // 76
    R("ConstraintPlotFixedXY",                          67,  1, 53,  3,   0x0, 38, 0x400009, NO, NO,  1,  0x0, NO,   16),  // 77
    R("ConstraintPlotFixedXValueY",                    109,  1, 53,  3,   0x0, 39, 0x400009, NO, NO,  4,  0x0, NO,    8),  // 78
    R("ConstraintPlotValueXFixedY",                    110,  1, 53,  3,   0x0, 39, 0x400009, NO, NO,  4,  0x0, NO,    8),  // 79
    R("ConstraintPlotXY",                               69,  1, 53,  1,   0x0, 40, 0x400009, NO, NO,  4,  0x0, NO,   NO),  // 80
    R("ConstraintPlotFixedPolar",                       68,  1, 53,  3,   0x0, 38, 0x400009, NO, NO,  4,  0x0, NO,   16),  // 81
    R("ConstraintPlotFixedRValueTheta",                111,  1, 53,  3,   0x0, 39, 0x400049, NO, NO,  4,  0x0, NO,    8),  // 82
    R("ConstraintPlotValueRFixedTheta",                112,  1, 53,  3,   0x0, 39, 0x400009, NO, NO,  4,  0x0, NO,    8),  // 83
    R("ConstraintPlotPolar",                            70,  1, 53,  1,   0x0, 40, 0x400049, NO, NO,  4,  0x0, NO,   NO),  // 84
    R("ConstraintFunction",                             71, 11, 54, 14,   0x0, 30,    0x201, NO, 17,  1,  0x0, NO,   NO),  // 85
    R("ConstraintFunctionPlot",                         72,  6, 55,  1,   0x0, 41,      0x1, NO, NO,  1,  0x0, NO,   NO),  // 86
    R("ConstraintHyperlinkText",                        73,  0, 56,  0,   0x0, 42,     0x80, NO, NO,  1,  0x0, NO,   NO),  // 87
    R("ConstraintPolarCoordinates",                     74,  0, 29,  0,   0x0, 31,      0x1, NO, NO,  1,  0x0, NO,   NO),  // 88
    R("ConstraintDynamicColor",                         75, 22, 92,  1,   0x0, 43, 0x400101, 26, NO,  4,  0x0, NO,  OWN),  // 89
    R("ConstraintDerivative",                           78, 11, 59, 12,   0x0, 44,    0x201, NO, 17,  1,  0x0, NO,   NO),  // 90
    R("ConstraintArcOnCircle",                          79, 12, 24,  1,   0x6, 45,   0x6001, NO, NO, 10, 0x60,  3,   NO),  // 91
    R("ConstraintArcCenterPoints",                      80, 12, 24,  1,   0xe,  2,   0x6001, NO, NO,  1, 0x60,  3,   NO),  // 92
    R("ConstraintArcThreePoints",                       81, 12, 24,  1,   0xe,  2,   0x4001, NO, NO, 12, 0x70,  2,   NO),  // 93
    R("ConstraintSector",                               82, 13, 26,  1,   0x0, 49,   0x4001, NO, NO,  8,  0x0, NO,   NO),  // 94
    R("ConstraintArcSegment",                           83, 13, 27,  1,   0x0, 49,   0x4001, NO, NO,  8,  0x0, NO,   NO),  // 95
    R("ConstraintPictureFree",                          84, 16, 91,  0,   0x0,  2,      0x1, NO, NO,  1, 0x10, NO,   NO),  // 96
    R("ConstraintPictureAtPoint",                       99, 16, 91,  0,   0x0,  2,      0x9, NO, NO,  1, 0x10, NO,   24),  // 97
    R("ConstraintPictureTwoPoints",                     85, 16, 91,  0,   0x6,  2,      0x1, NO, NO,  6, 0x30, NO,   NO),  // 98
    R("ConstraintPictureThreePoints",                  100, 16, 91,  0,   0xe,  2,      0x1, NO, NO,  6, 0x70, NO,   NO),  // 99
    R("ConstraintPictureAffine",                       108, 16, 91,  1,   0x6, 59,    0x101, NO, NO,  1,  0x0, NO,   NO),  // 100
    R("ConstraintHeightFunction",                      122, 11, 60,  0,   0x0, 60, 0x400201, NO, 17,  1,  0x0, NO,   12),  // 101
    R("ConstraintMeasureCoordinateDistance",            86,  7, 46, 13,   0x0, 50, 0x400001, NO, 18,  1,  0x0, NO,   NO),  // 102
    R("ConstraintMeasureCoordinateSlope",               87,  7, 46, 13,   0x0, 51, 0x400001, NO, 19,  1,  0x0, NO,   NO),  // 103
    R("ConstraintPeggedText",                           90,  0, 56,  0,   0x0, 52, 0x800081, NO, NO,  1, 0x10, NO,   NO),  // 104
    R("ConstraintTable",                                91, 17, 68,  1,   0x0, 26, 0x100000, NO, NO,  0,  0x0, NO,   NO),  // 105
    R("ConstraintTableTrace",                           92, 17, 69,  1,   0x0, 26, 0x100000, NO, NO,  0,  0x0, NO,   NO),  // 106
    R("ConstraintFirstBoundaryIntersection",            93,  1, 40,  1,  0xff, 53, 0x400009, NO, NO,  5,  0x3, NO,   NO),  // 107
    R("ConstraintValueLocus",                           97,  6, 93,  1,   0x0, 26,      0x0, NO, NO,  1,  0x0, NO,   NO),  // 108
    R("ConstraintMeasurePointValue",                    94,  7, 46, 13,   0x0, 54, 0x480001, NO, 20,  1,  0x0, NO,   NO),  // 109
    R("ConstraintPointAtValue",                         95,  1, 53,  1,   0x0, 55,      0x9, NO, NO, 21,  0x2, NO,   NO),  // 110
    R("ConstraintPointAtFixedValue",                   123,  1, 53,  3,   0x0,  9,      0x9, NO, NO, 21,  0x1, NO,    8),  // 111
    R("ConstraintIntersectGeneral",                     98,  1, 40,  3,   0x0, 56,  0x80009, NO, NO,  5,  0x3, NO,    4),  // 112
    R("ConstraintTransformPicture",                     96,  6, 72,  1,   0x0, 57, 0x1000000, NO, NO,  1,  0x0, NO,    8),  // 113
    R("ConstraintTransformPoint",                      101,  1, 70, 11,   0x0, 58, 0x1200000, NO, NO,  1,  0x0, NO,   NO),  // 114
    R("ConstraintTransformLocus",                      102,  6, 71,  1,   0x0, 25, 0x1000000, NO, NO,  1,  0x0, NO,   NO),  // 115
    R("ConstraintMarkMinorAngle",                      113, 18, 74,  1, 0x60c,  2, 0x404001, NO, NO,  1,  0x0, NO,   NO),  // 116
    R("ConstraintMarkMajorAngle",                      114, 18, 74,  1, 0x60c,  2, 0x404001, NO, NO,  1,  0x0, NO,   NO),  // 117
    R("ConstraintMarkAngleCcw",                        115, 18, 74,  1, 0x60c,  2, 0x404001, NO, NO,  1,  0x0, NO,   NO),  // 118
    R("ConstraintMarkAngleCw",                         116, 18, 74,  1, 0x60c,  2, 0x404001, NO, NO,  1,  0x0, NO,   NO),  // 119
    R("ConstraintTickMark",                            121, 19, 75, 15,   0x0,  9, 0x400001, NO, NO,  7,  0x0, NO,   NO),  // 120
    R("ConstraintParametricPlot",                      126,  6, 76,  1,   0x0, 61, 0x400001, NO, NO,  1,  0x0, NO,   NO),  // 121
    R("ConstraintPolarParametricPlot",                 127,  6, 76,  1,   0x0, 61, 0x400001, NO, NO,  1,  0x0, NO,   NO),  // 122
}};
// clang-format on

// Drag behaviour: five codes (parent positions 0 to 4) per drag mode. A
// group with one code string applies to all three modes; otherwise the
// strings are translate / rotate / dilate. Rows are listed with ranges.
struct DragRowGroup {
  // Digits 0 to 7, one per parent position. "02000/00000/02000" gives parent 1 code 2 when
  // translating and dilating and code 0 when rotating; the other four parents get 0 in all modes.
  const char* codes;
  // Row numbers and ranges, separated by spaces. A list split over two string literals needs the
  // space at the end of the first: without it "99" and "100" would join into 99100, which is
  // outside the table and stops the build.
  const char* rows;
};

// clang-format off
constexpr DragRowGroup kDragGroups[] = {
    {"00000", "0 1 2 3 7 8 9 10 11 12 13 14 18 19 66 68 69 71 72 77 81 91 92 93 94 95 96 97 98 99 "
              "100 107 111 112 116 117 118 119 120"},
    {"02000/02000/00000", "4"},
    {"02000/00000/02000", "5 6"},
    {"20000", "15"},
    {"55555", "16 17 43-59 73 74 75 76 85 87 88 90 101 102 103 105 106 109"},
    {"12200/13300/13300", "20"},
    {"10000", "21 25"},
    {"14000", "22 23 27 28 29"},
    {"14400", "24 31 32"},
    {"12220", "26"},
    {"12224", "30"},
    {"13000", "33 37 41"},
    {"13222", "34 39"},
    {"13400", "35 40"},
    {"13300", "36"},
    {"13440", "38"},
    {"02222", "42 108"},
    {"24444", "60 61 63 65"},
    {"14444", "62"},
    {"04444", "64"},
    {"04000/00000/00000", "67"},
    {"77777", "70"},
    {"40000", "78 79 82 83 86 110"},
    {"44000", "80 84 121 122"},
    {"06666", "89"},
    {"02555", "104"},
    {"20222", "113 114 115"},
};
// clang-format on

constexpr bool IsDigit(char c) {
  // Written out because the library's isdigit cannot be used in constant evaluation. It is false
  // for the closing '\0', which is what ends the number loops at the end of a list.
  return c >= '0' && c <= '9';
}

// Calls visit(row) for every row of a list such as "3 7 43-59"; false on a
// malformed list or a row outside the table.
template <typename Visit>
constexpr bool ForEachListedRow(const char* list, Visit visit) {
  // Reads the list once from left to right and visits rows as it goes, so a false result does not
  // mean that nothing was visited: "12 7x" visits 12 and 7 before it fails at the x. The callers
  // that write to rows rely on lists already checked by the static_asserts.
  const char* at = list;
  while (*at != '\0') {
    if (*at == ' ') {
      ++at;
      continue;
    }
    // Only a number may start an entry. A range therefore takes no spaces around its dash: "43
    // -59" visits 43 and then fails at the dash.
    if (!IsDigit(*at)) return false;
    int32_t first = 0;
    while (IsDigit(*at)) first = first * 10 + (*at++ - '0');
    // A single number is a range of one: "7" gives first 7 and last 7.
    int32_t last = first;
    if (*at == '-') {
      ++at;
      // Without this test "43-" would be read as the range 43 to 0.
      if (!IsDigit(*at)) return false;
      // Cleared before the second number is read; otherwise its digits would be added to the
      // first, and "43-59" would end at 4359.
      last = 0;
      while (IsDigit(*at)) last = last * 10 + (*at++ - '0');
    }
    // Checked before the visit because the visitors index their arrays with the row and have no
    // test of their own. A reversed range such as "59-43" fails here, and 122 is the highest row
    // let through.
    if (first < 0 || last < first || last >= kConstraintCount) return false;
    // Both ends are included: "43-59" visits 17 rows.
    for (int32_t row = first; row <= last; ++row) visit(row);
  }
  // An empty list also ends here with true and no visits. A row missing from the lists is found by
  // the callers' counts and not by this function.
  return true;
}

// The fifteen words of a code string: "ddddd" or "ddddd/ddddd/ddddd".
constexpr bool ParseDragCodes(const char* codes, int32_t (&out)[15]) {
  // Fills out as three blocks of five, translate, rotate and dilate, so the code of parent k in a
  // mode is at mode * 5 + k. On false, out may be partly written.
  int32_t length = 0;
  while (codes[length] != '\0') ++length;
  // 17 is three groups of five digits and two slashes. Testing the length first keeps all the
  // reads below inside the string.
  if (length != 5 && length != 17) return false;
  for (int32_t mode = 0; mode < 3; ++mode) {
    // A single group starts at 0 for every mode, so its five digits are copied three times. Three
    // groups start at 0, 6 and 12, one past each slash.
    const int32_t start = length == 5 ? 0 : mode * 6;
    // Checks the slashes at positions 5 and 11. The test for length 17 must come first: with a
    // single group start is 0, and codes[start - 1] would be read before the string.
    if (mode > 0 && length == 17 && codes[start - 1] != '/') return false;
    for (int32_t k = 0; k < 5; ++k) {
      const char c = codes[start + k];
      // Besides 8, 9 and letters, this refuses a slash in a digit's place, so a string of the
      // right length with its groups cut wrongly still fails.
      if (c < '0' || c > '7') return false;
      // From "12200/13300/13300", mode 1 and k 1 read the character at 7, a 3, and store it in
      // out[6]: the rotate code of parent 1.
      out[mode * 5 + k] = c - '0';
    }
  }
  return true;
}

// Every row is listed exactly once and every code string is well formed.
constexpr bool DragGroupsCoverEveryRowOnce() {
  // One counter per row, raised each time a list names it; the groups may therefore stand in any
  // order.
  int32_t seen[kConstraintCount] = {};
  for (const DragRowGroup& group : kDragGroups) {
    int32_t codes[15] = {};
    // The parsed codes are thrown away: the call is made only to prove the string well formed,
    // since WithDragBehavior parses it again without looking at the result.
    if (!ParseDragCodes(group.codes, codes)) return false;
    if (!ForEachListedRow(group.rows, [&seen](int32_t row) { ++seen[row]; })) return false;
  }
  for (int32_t count : seen) {
    // 0 means the row was forgotten, 2 or more that it was listed again. Adding 51 to another
    // group would count it twice, as "43-59" already covers it.
    if (count != 1) return false;
  }
  return true;
}
// Runs during compilation and costs nothing at run time. After kConstraintCount grows, the build
// stops here until the new row is put in a drag group.
static_assert(DragGroupsCoverEveryRowOnce(), "drag behaviour groups must list each row once");

// Takes the rows by value, fills in the copy and returns it, because the constexpr rows themselves
// cannot be written to.
constexpr std::array<ConstraintDesc, kConstraintCount> WithDragBehavior(
    std::array<ConstraintDesc, kConstraintCount> rows) {
  for (const DragRowGroup& group : kDragGroups) {
    int32_t codes[15] = {};
    // The result can be ignored here and in the call below: the static_assert above has already
    // run both parsers over the same groups.
    ParseDragCodes(group.codes, codes);
    // Capturing by reference is sound because ForEachListedRow calls the visitor before it returns
    // and does not keep it.
    ForEachListedRow(group.rows, [&rows, &codes](int32_t row) {
      // Keeps the layout of ParseDragCodes. Row 20 gets 1 2 2 0 0 for translate and 1 3 3 0 0 for
      // both rotate and dilate, so its parent 1 has 2 at index 1 and 3 at indexes 6 and 11.
      for (int32_t i = 0; i < 15; ++i)
        rows[static_cast<std::size_t>(row)].dragBehavior[i] = codes[i];
    });
  }
  return rows;
}

// Relation sentence (StringList::RelationSentence and StringList::ScriptStep) of each row: the
// entry itself below 151; from 152 on a choice made from the object (its parent count, class or
// shape), see GetDescriptionTemplateId.
struct RelationRowGroup {
  // Several rows may share one entry: rows 60 to 65 all use 42. Row 71 takes entry 3 as it stands,
  // while row 55 has 152 and needs the object before its sentence is known, so the number must not
  // be used as a string index without that test.
  uint16_t relationText;
  // The same syntax as the drag lists. Ranges would work here too, though these lists name each
  // row singly.
  const char* rows;
};

// clang-format off
constexpr RelationRowGroup kRelationGroups[] = {
    {1, "1"},
    {2, "2"},
    {3, "71"},
    {4, "72"},
    {5, "3"},
    {6, "4"},
    {7, "5"},
    {8, "6"},
    {9, "7"},
    {10, "8"},
    {11, "9"},
    {12, "10"},
    {13, "11 12 13 14 112"},
    {18, "15"},
    {19, "18"},
    {20, "19"},
    {21, "20"},
    {22, "21 25"},
    {23, "22 23 24 26 27 28 29 30 31 32"},
    {24, "33 34 35 36"},
    {25, "37 38 39 40"},
    {26, "41"},
    {27, "42"},
    {28, "108 115"},
    {29, "43"},
    {30, "44"},
    {31, "45"},
    {32, "46 47"},
    {33, "48"},
    {34, "49"},
    {35, "50"},
    {36, "53 103"},
    {37, "54"},
    {38, "56"},
    {39, "57"},
    {40, "88"},
    {41, "58 59"},
    {42, "60 61 62 63 64 65"},
    {43, "66"},
    {44, "67 68"},
    {45, "69"},
    {46, "70"},
    {47, "73"},
    {48, "74"},
    {49, "75"},
    {54, "76"},
    {55, "77 81"},
    {59, "78 79 82 83"},
    {60, "80"},
    {61, "84"},
    {62, "85"},
    {63, "86"},
    {64, "87"},
    {65, "89"},
    {66, "90"},
    {67, "91"},
    {68, "92"},
    {69, "93"},
    {70, "94"},
    {71, "95"},
    {72, "101"},
    {73, "102"},
    {74, "104"},
    {75, "105 106"},
    {76, "107"},
    {77, "109"},
    {78, "110"},
    {80, "111"},
    {81, "113 114"},
    {82, "116 117 118 119"},
    {83, "120"},
    {104, "121"},
    {105, "122"},
    {152, "55"},
    {153, "52"},
    {154, "51"},
    {156, "0"},
    {159, "16 17"},
    {161, "96 97 98 99 100"},
};
// clang-format on

constexpr bool RelationGroupsCoverEveryRowOnce() {
  // The same count as for the drag groups, with its own counters: a new row must be entered in
  // both tables. Only the coverage is proved; a wrong relationText still compiles.
  int32_t seen[kConstraintCount] = {};
  for (const RelationRowGroup& group : kRelationGroups) {
    if (!ForEachListedRow(group.rows, [&seen](int32_t row) { ++seen[row]; })) return false;
  }
  for (int32_t count : seen) {
    // As with the drag groups, 0 is a forgotten row and more than 1 a repeated one, which would
    // let a later group overwrite an earlier sentence.
    if (count != 1) return false;
  }
  return true;
}
// Lets WithRelationTexts below ignore the result of ForEachListedRow and leaves no row with an
// unset sentence.
static_assert(RelationGroupsCoverEveryRowOnce(),
              "relation sentence groups must list each row once");

// Works on a copy like WithDragBehavior and writes relationText alone, so drag codes already
// filled in pass through unchanged.
constexpr std::array<ConstraintDesc, kConstraintCount> WithRelationTexts(
    std::array<ConstraintDesc, kConstraintCount> rows) {
  for (const RelationRowGroup& group : kRelationGroups) {
    ForEachListedRow(group.rows, [&rows, &group](int32_t row) {
      // Each row is written exactly once, so the order of the groups does not affect the result.
      // Row 112, for example, gets 13, the same as rows 11 to 14.
      rows[static_cast<std::size_t>(row)].relationText = group.relationText;
    });
  }
  return rows;
}

// The finished data, worked out during compilation. The two steps fill different fields and could
// run in either order, but both are needed: kConstraintRows alone has neither drag codes nor
// sentences.
constexpr std::array<ConstraintDesc, kConstraintCount> kConstraintData =
    WithRelationTexts(WithDragBehavior(kConstraintRows));

}  // namespace

namespace detail {
// Its initializer is a constant, so the table is complete before any start-up code runs, and
// routines can be installed from other source files without regard to the order of initialization.
std::array<ConstraintDesc, kConstraintCount> g_constraintTable = kConstraintData;
}  // namespace detail

using detail::g_constraintTable;

// Gives the live array itself, so a change through it is seen by all later readers. The index is
// the row number: element 76 has file code 125, while file code 76 belongs to element 16.
std::array<ConstraintDesc, kConstraintCount>& ConstraintTable() {
  return g_constraintTable;
}

// Gives null outside 0 to 122, so a row number read from data must have its result tested before a
// slot is written.
ConstraintDesc* MutableConstraint(int32_t row) {
  if (row < 0 || row >= kConstraintCount) return nullptr;
  return &g_constraintTable[static_cast<std::size_t>(row)];
}

// In the table the rows of these names are 87 and 104, the only two of genus 56. Other rows of
// class 0, such as 57 to 59, give false. The argument is only compared and never used as an index,
// so a row outside the table also gives false.
bool IsAttachedTextRow(int32_t row) {
  return row == ToIndex(ConstraintRow::HyperlinkText) || row == ToIndex(ConstraintRow::PeggedText);
}

}  // namespace vel
