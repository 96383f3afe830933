#pragma once
// The rolling credits of the about box: six formatted text blocks, built
// one at a time by the shell, scroll up through the window; when a block
// has left the top, the next one (0..5, then 0 again) enters at the bottom.
#include <cstdint>

namespace vel {

struct DrawContext;

inline constexpr int32_t kAboutTextBlocks = 6;
// The position of a block not yet drawn; its first drawing places it.
inline constexpr int32_t kAboutTextUnplaced = -32767;

// Builds block 0 and marks the about box as showing; false (and nothing
// marked) when the block cannot be built.
bool StartAboutText();
// Draws the current block; one that has scrolled entirely above `top` is
// replaced by the next block, placed at `bottom`.
void DrawAboutText(DrawContext* dc, int32_t top, int32_t windowHeight, int32_t bottom);
// Moves the block up by one unit once it has been placed.
void ScrollAboutText();
// Frees the current block when the about box is showing, and clears the mark.
void StopAboutText();

// The showing mark of the splash and about window; the window clears it
// when it is destroyed.
bool AboutTextShowing();
void ClearAboutTextShowing();
// The current block's position (tests and the window's painting).
int32_t AboutTextPosition();

}  // namespace vel
