#pragma once
// In-place text editing in the program: the view's keys, input-method
// text and pointer events reach the open edit, the text tool's click makes
// a caption and types into it, a double click on a caption edits it, a
// click on a parameter's value box edits the value, and the edit box is
// drawn with the view's text-box frame.
#include <optional>
#include <vector>

#include "document/page.h"
#include "text/in_place_edit.h"

class QMenu;
class QWidget;

namespace vel {

class Modules;

void InstallInPlaceWiring(Modules& modules);

// The preferences in force: the sketch's own (or the
// application's where the sketch defers to them); none without a sketch.
std::optional<DocumentPreferences> GetActivePreferences(const Sketch* sketch);

// The property chooser: a popup menu of the texts the object's properties
// would show, the current one checked. FillObjectPropertyMenu builds it;
// TrackObjectPropertyMenu runs it at the pointer and answers the index
// chosen, or -1.
void FillObjectPropertyMenu(QMenu* menu, const std::vector<ReferenceProperty>& entries,
                            int32_t current);
int32_t TrackObjectPropertyMenu(const std::vector<ReferenceProperty>& entries, int32_t current,
                                QWidget* parent);

}  // namespace vel
