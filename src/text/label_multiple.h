#pragma once
// Labelling several objects at once: the user types a start label in the
// label-multiple dialog and the selected objects take it and the labels
// after it (A, B, C ...; P[1], P[2] ...), with the dialog's example line of
// the labels to come. Portable; the dialog itself is the dialogs library's,
// reached through the engine's dialog seam.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/dialog_services.h"

namespace vel {

struct GObj;
struct Sketch;
struct TextNode;

// The selected objects of the sketch, the first selected first.
std::vector<GObj*> SelectionInSelectedOrder(const Sketch& sketch);

// Whether every object already shows its name: its label for classes that
// show labels, display mode 3 (the label) for measurements and calculations.
bool AllShowTheirNames(const Sketch& sketch, const std::vector<GObj*>& objects);

// The label the dialog suggests for the first object: its own label when
// the user or a display gave it one (level above 2), else its next
// sequence label, worked out without taking it from the sketch's counters.
std::u16string SuggestedStartLabel(Sketch& sketch, GObj* first);

// The dialog's change callback: expands symbol names in the typed text,
// allows OK only for a text that is not all blanks, and answers 1 when the
// text differs from the one seen last.
int32_t LabelMultipleFieldChanged(LabelMultipleRecord* record);

// Labels the objects in order from the pattern (symbol names expanded
// first); with showAll each shows its label, or a value its label as its
// text. A label equal to the object's next automatic label takes it from
// the sketch's counters. The objects are the sketch's.
void ApplyLabelPattern(Sketch& sketch, const std::vector<GObj*>& objects,
                       const std::u16string& text, bool showAll);

// The label-multiple command's apply step on the sketch (the current one;
// null: nothing): suggest, run the dialog with an active dialog underneath
// disabled, and label the selection on OK.
void LabelMultipleDialogApply(Sketch* sketch);

// "示例： A， B， C， D， E …": the next five labels of the pattern as
// subscripted names (italic as the sketch prefers; null: the application's
// default); an empty node for a blank text. Null when memory runs out.
TextNode* BuildLabelExampleText(const Sketch* sketch, const std::u16string& label);

}  // namespace vel
