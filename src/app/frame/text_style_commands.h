#pragma once
// The text style commands as the main frame runs them: the Text popup's
// style items and fonts (commands/display/text_style_menu.h) on the text
// edited in place or the selected texts of the active sketch, the keys
// that run them, and stopping the motions of every document.
#include <cstdint>
#include <functional>

class QMenu;
class QWidget;

namespace vel {

class SketchView;
struct Sketch;

// A text style command (32881..32893) on the sketch: the style change is
// made from the current text style; false (nothing done) when there is
// none. The view's hover is recomputed afterwards.
bool RunTextStyleCommand(Sketch* sketch, uint32_t id, SketchView* view);
// A font item (32900..33899): its face goes to the texts and heads the
// recent fonts. False for an id that names no face.
bool RunFontFaceCommand(Sketch* sketch, uint32_t id, SketchView* view);
// The states of the text style items of the menu (and its submenus) for
// the current text style of the sketch.
void UpdateTextMenuItems(QMenu* menu, Sketch* sketch);

// The pointer forgets where it was and the cursor moves onto its own place
// again over the view, so that hover feedback follows what the command
// changed.
void ReplayHover(SketchView* view);

// The keys of the text style commands and of stopping every motion:
// Ctrl+B, Ctrl+I, Ctrl+U, Alt+, and Alt+< (smaller), Alt+. and Alt+>
// (larger), Ctrl+\. Made once per window; each runs its command id.
void InstallDocumentKeys(QWidget* window, const std::function<void(uint32_t)>& run);

}  // namespace vel
