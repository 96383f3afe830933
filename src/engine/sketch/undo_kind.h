#pragma once
// The kinds of the history's sub-records.
#include <cstdint>

namespace vel {

// The kinds of sub-records, by the number their header carries. A new kind
// takes the next number; the history applies some itself and hands the
// others to the routines their owners register (RegisterUndoKind).
enum class UndoKind : uint8_t {
  Created = 1,
  Deleted = 2,
  MergePoints = 3,
  MergeInto = 4,
  SplitPoint = 5,
  Split = 6,
  Hidden = 7,
  Shown = 8,
  PlotDomain = 9,
  PolarGrid = 10,
  SquareGrid = 11,
  RectGrid = 12,
  AxisChange = 13,
  CaptionEdit = 14,
  CalcEdit = 15,
  GridForm = 16,
  StateSwap = 17,
  PictureState = 18,
  PictureImage = 19,
  CaptionWidth = 20,
  MotionSwap = 21,
  ClassStates = 22,
  ParamWords = 23,
  ParamValues = 24,
  MergeData = 25,
  Reselect = 26,
  Callback = 27,
  Selection = 28,
  GroupRelink = 29,
  End = 30,
  Header = 31,
  Name = 32,
  // Looks of objects that a step changed beside its own (undo_capture.h):
  // appearance apart from the hidden state, label and text style.
  Looks = 33,
  // The sketch's automatic label counters before and after a step that
  // handed out labels, so that undo gives those labels back.
  LabelCounters = 34,
  // The sketch's next interior colour (default colour slot 3) before and
  // after a step whose new interiors drew random colours.
  InteriorColor = 35,
  // Captions' texts and whole-text styles as a style change found them.
  CaptionStyle = 36,
  // (object, state) pairs, 32-bit each: objects of the step's Hidden and
  // Shown lists that were hidden otherwise than by the user (a button, a
  // new object built on them). Those lists hide them with that state.
  HiddenStates = 37,
};

}  // namespace vel
