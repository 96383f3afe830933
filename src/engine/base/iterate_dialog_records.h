#pragma once
// What the Iterate command and its dialog share: the dialog's controls and
// commands, the status codes of its line, the record it shows and edits,
// and the cells of the map grid as the dialog draws them. The command owns
// the grid and its rules; the dialog only shows them, so both libraries see
// these records here.
#include <array>
#include <cstdint>
#include <string>

#include "engine/base/handles.h"

namespace vel {

// The dialog's controls, each an enabled bit and a value.
enum IterateControl : int32_t {
  kIterAddMap = 0,
  kIterRemoveMap = 1,
  kIterAllImages = 2,
  kIterNonPointOnly = 3,  // "仅保留非点类象(&N)"
  kIterTable = 4,
  kIterSimilar = 5,
  kIterRandom = 6,
  kIterDepthUp = 7,
  kIterDepthDown = 8,
  kIterShowAll = 9,
  kIterFinalOnly = 10,
  kIterDepthText = 11,
  kIterControlCount = 12,
};

// The dialog's commands (IterateDialog::OnCommand).
enum IterateCommand : int32_t {
  kCmdAddMap = 0,
  kCmdRemoveMap = 1,
  kCmdAllImages = 2,
  kCmdNonPointOnly = 3,
  kCmdToggleTable = 4,
  kCmdSimilar = 5,
  kCmdRandom = 6,
  kCmdDepthUp = 7,
  kCmdDepthDown = 8,
  kCmdShowAll = 9,
  kCmdFinalOnly = 10,
  kCmdPreviousPreImage = 11,
  kCmdNextPreImage = 12,
  kCmdMapAbove = 13,
  kCmdMapBelow = 14,
  kCmdNextCell = 15,
  kCmdPreviousCell = 16,
  kCmdClearCell = 17,
};

// Grid status codes (StringList::DialogText); 146 clears the line.
enum IterateStatus : int32_t {
  kIterStatusOnlyPoints = 62,
  kIterStatusNoPoints = 63,
  kIterStatusMixed = 64,
  kIterStatusDepth = 65,
  kIterStatusPointImage = 66,
  kIterStatusValueImage = 67,
  kIterStatusNoMemory = 68,
  kIterStatusIdentity = 69,
  kIterStatusFixedDepth = 70,
  kIterStatusClear = 146,
};

struct IterateControlState {
  bool enabled = true;
  bool value = false;
  bool changed = false;
};

// What the dialog shows and edits.
struct IterateDialogRecord {
  int32_t depth = 3;
  int32_t maxDepth = 0;  // Tmax with one map, 20 with more
  int32_t minDepth = 1;
  std::array<IterateControlState, kIterControlCount> controls{};
};

// The extents of a laid-out cell text (left and right of its alignment
// point) and its height.
struct CellExtent {
  int32_t left = 0;
  int32_t right = 0;
  int32_t height = 0;
};

// One cell as the dialog draws it: a template text, or an object's name.
struct GridCellContent {
  std::u16string text;  // template language
  ObjRef object = kNoObject;
  bool imageCell = false;
  bool current = false;
};

struct GridCell {
  bool valid = false;
  CellExtent extent;
  int32_t fit = 0;  // 0 fits, 1 in the smaller style, 2 clipped
};

// Lays out a cell's content in the normal or the smaller style.
class GridMeasurer {
 public:
  virtual ~GridMeasurer() = default;
  virtual CellExtent Measure(const GridCellContent& cell, bool smaller) = 0;
};

inline constexpr int32_t kGridRowSlots = 8;
inline constexpr int32_t kGridColumnGap = 6;
inline constexpr int32_t kGridRowGap = 10;
inline constexpr int32_t kCellMaxHeight = 75;
inline constexpr int32_t kCellMaxSide = 30;

}  // namespace vel
