#pragma once
// The table that maps sketch objects to the applet's construction grammar:
// per row the constraint row an object must have, its class (or any), a
// match condition, the grammar name, the argument codes written between the
// parentheses and the style flags the row allows. Rows are tried in order;
// the first that matches decides.
#include <array>
#include <cstdint>

namespace vel {

struct GObj;
struct Sketch;

inline constexpr int32_t kAnyClass = -1;
inline constexpr int32_t kConstructionRowCount = 75;
inline constexpr int32_t kMaxArgumentCodes = 5;

// Style flags of a row.
inline constexpr uint32_t kRowStyleHidden = 1;
inline constexpr uint32_t kRowStyleColor = 2;
inline constexpr uint32_t kRowStyleLine = 8;
inline constexpr uint32_t kRowStyleTraced = 16;
inline constexpr uint32_t kRowStylePoint = 32;

// Match conditions.
enum MatchKind : int32_t {
  kMatchAlways = 0,
  kMatchParentCount = 1,    // the object has `value` parents
  kMatchKindField = 2,      // a button's type equals `value`
  kMatchAxisDirection = 3,  // value 0: horizontal axis, 1: vertical
  kMatchGenusIs = 4,        // the genus is `value` or descends from it
  kMatchGenusIsNot = 5,     // it is not
  kMatchColorMode = 6,      // the colour-by-value mode equals `value`
  kMatchToggleButton = 7,   // a hide/show button that toggles
  kMatchNotDraggable = 8,   // a point the user cannot drag
};

struct ConstructionRow {
  int32_t constraintRow;
  int32_t classIndex;  // kAnyClass: every class
  int32_t match;
  int32_t value;
  const char* name;
  std::array<int32_t, kMaxArgumentCodes> arguments;  // 0 ends the list
  uint32_t style;
};

const std::array<ConstructionRow, kConstructionRowCount>& ConstructionTable();

// Whether the row's condition holds for the object (its constraint row and
// class are not looked at). The object is the sketch's.
bool ConstructionConditionHolds(const Sketch& sketch, const ConstructionRow& row, const GObj* obj);

// The first row that matches the sketch's object, or null.
const ConstructionRow* FindConstructionRow(const Sketch& sketch, const GObj* obj);

}  // namespace vel
