#pragma once
// Small services of the shell: showing the text format bar and the math
// symbol panel (each answering what it was before), the lock that keeps
// the format bar as it is, whether the primary button is down, and where
// the cursor is in the window that asks.
#include <QPoint>
#include <cstdint>

namespace vel {

class Modules;

// The calculator's display, the control the cursor is measured in while
// the calculator is the active window.
inline constexpr uint16_t kCalculatorDisplayId = 1155;

// Shows or hides the math symbol panel; whether it was shown before.
bool ShowSymbolPanel(bool show);
// Shows or hides the text format bar; whether it was shown before. Hiding
// also forgets where the symbol panel was placed, so that it is placed by
// the bar again. While the palette is locked: true, and nothing changes.
bool ShowTextPalette(bool show);
void SetTextPaletteLocked(bool locked);
bool TextPaletteLocked();

// The left button as Qt reports it (a swap of the buttons is the system's,
// so Qt's left is the primary one), or a whiteboard contact down.
bool IsPrimaryButtonDown();

// The cursor: in the client coordinates of the calculator's display while
// the calculator is the active window; else in sketch coordinates of the
// view under the cursor when it shows the active document's sketch, else of
// that sketch's active view. False when there is nothing to measure in.
bool GetCursorClientPoint(QPoint* out);

// The Show/Hide Text Palette command.
void InstallTextPaletteCommand(Modules& modules);

}  // namespace vel
