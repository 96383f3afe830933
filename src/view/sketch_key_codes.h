#pragma once
// The view's key translation: Qt keys to the sketch key codes the keyboard
// module reads, and the arrow keys held down right now (Qt reports key
// state only through events, so the view keeps it from presses and
// releases).
#include <Qt>
#include <cstdint>

namespace vel {

// A key of the table that the held Ctrl or Alt refuses: it does nothing.
inline constexpr int32_t kRefusedSketchKey = -1;

// 0 for a key the sketch has no code for, kRefusedSketchKey for a refused one.
int32_t SketchKeyCodeOf(int qtKey, Qt::KeyboardModifiers modifiers);

// Arrow keys held (kArrowLeft | kArrowRight | kArrowUp | kArrowDown).
uint32_t HeldArrowKeys();
void NoteArrowKey(int qtKey, bool down);
void ClearHeldArrowKeys();

}  // namespace vel
