#pragma once
// What the Graph menu's plot commands and their dialogs share: the record
// each command fills before its dialog runs and reads when it closes. The
// commands own the records and the rules; the dialogs only show and edit
// them, so both libraries see the records here.
#include <cstdint>
#include <vector>

#include "engine/base/handles.h"

namespace vel {

struct TextNode;

enum PlotPointMode : int32_t {
  kPlotPolar = 0,
  kPlotRectangular = 1,
};

// Plot Points: two coordinates (x and y, or r and theta), each typed or
// taken from a value object.
struct PlotPointRecord {
  int32_t mode = kPlotRectangular;
  double firstValue = 1.0;
  ObjRef firstObject = kNoObject;
  double secondValue = 1.0;
  ObjRef secondObject = kNoObject;
  // The mode the typed values were last converted for.
  int32_t previousMode = kPlotRectangular;
  // Set by the Plot button: the next field change plots the point.
  int32_t plotNow = 0;
};

// The coordinate fields of a plot-points record, as the pick rules name them.
inline constexpr int32_t kPlotFirstField = 0;
inline constexpr int32_t kPlotSecondField = 1;

// What the range under the value field says.
enum PlotRangeState : int32_t {
  kPlotRangeNone = 0,         // no path, or a path without a bounded range
  kPlotRangeInside = 1,       // the value lies in [rangeMin, rangeMax]
  kPlotRangeOutside = 2,      // it does not
  kPlotRangeUnavailable = 3,  // the value object has no value now
};

// The fields of a plot-value record that a pick fills.
inline constexpr int32_t kPlotValueField = 0;
inline constexpr int32_t kPlotPathField = 1;

// The Plot button's states.
inline constexpr int32_t kPlotButtonDisabled = 2;
inline constexpr int32_t kPlotButtonEnabled = 3;

// Plot Point at Value: a typed value or a value object, and the path the
// point rides on.
struct PlotValueRecord {
  double value = 0.5;
  ObjRef valueObject = kNoObject;
  ObjRef path = kNoObject;
  int32_t rangeState = kPlotRangeNone;
  double rangeMin = 0.0;
  double rangeMax = 0.0;
  // A range bounded below only: the maximum is infinite.
  int32_t rangeOpenAbove = 0;
  // The value, its availability and the path the range was built for.
  double lastValue = 0.0;
  int32_t lastAvailable = -1;
  ObjRef lastPath = kUnlinked;
  int32_t plotState = kPlotButtonDisabled;
};

// The parametric curve: two functions, the coordinate form and the domain
// of their variable.
struct PlotCurveRecord {
  ObjRef first = kNoObject;
  ObjRef second = kNoObject;
  int32_t polar = 0;
  double domainMin = 0.0;
  double domainMax = 1.0;
};

// Plot Table Data: which table columns give the points' two coordinates.
// Columns count as the table does (column 1 is the first shown one); 0 is
// none. The headers and flags are the command's, indexed by column.
struct PlotDataRecord {
  int32_t xColumn = 0;
  int32_t yColumn = 0;
  int32_t polar = 0;
  // Each shown column's header text (may be null) and whether it holds a
  // number in an entry row; index 0 is unused.
  std::vector<TextNode*> headers;
  std::vector<uint8_t> numeric;
};

}  // namespace vel
