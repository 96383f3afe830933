#pragma once
// What a dialog's formatted-text field shows: the dialog's own text, one of
// the marked objects of the transformation dialogs, or a line, example,
// name or label about the dialog's object.
#include <cstdint>

namespace vel {

enum class FieldTextKind : int32_t {
  OwnText = 0,           // the dialog's own text (copied)
  MarkedVectorHead = 1,  // the marked vector's end point
  MarkedVectorTail = 2,  // the marked vector's start point
  MarkedAngle = 3,       // the marked angle: a value, a marker or three points
  MarkedRatio = 4,       // the marked ratio: a value, two segments or three points
  MarkedDistance = 5,
  MarkedVertical = 6,      // the marked vertical distance
  AboutCentre = 7,         // "about the centre" and the marked centre
  ObjectLine = 8,          // the line of StringList::DialogText about the object
  LabelExample = 9,        // the label-multiple example from the start label typed
  ValueName = 10,          // the name of the dialog's value object
  ValueNameSecond = 11,    // the same, for a second field
  ObjectLabel = 12,        // the object's label (MakeObjectLabelText)
  ObjectLabelSecond = 13,  // the same, for a second field
};

}  // namespace vel
