/*
 * Translates Qt keys through a fixed table and keeps a bit mask of the arrow keys held down. The
 * two are independent: the view calls the translation for each key press, and reports presses,
 * releases and the loss of focus to keep the mask true.
 */
#include "view/sketch_key_codes.h"

#include "interaction/keyboard_host.h"
#include "interaction/sketch_keyboard.h"

namespace vel {
namespace {

uint32_t g_heldArrows = 0;

// Other keys give 0, so NoteArrowKey can be called for any key and leaves the mask alone.
uint32_t ArrowBit(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Left:
      return kArrowLeft;
    case Qt::Key_Right:
      return kArrowRight;
    case Qt::Key_Up:
      return kArrowUp;
    case Qt::Key_Down:
      return kArrowDown;
    default:
      return 0;
  }
}

}  // namespace

int32_t SketchKeyCodeOf(int qtKey, Qt::KeyboardModifiers modifiers) {
  // One row per key: the plain action, then the actions with Ctrl and with
  // Alt (Alt wins when both are held); a refused key reaches the sketch as
  // nothing rather than as its plain action.
  struct Row {
    int key;
    int32_t plain;
    int32_t ctrl;
    int32_t alt;
  };
  static constexpr Row kRows[] = {
      {Qt::Key_Backspace, kKeyBackspace, kRefusedSketchKey, kRefusedSketchKey},
      {Qt::Key_Tab, kKeyTab, kRefusedSketchKey, kRefusedSketchKey},
      {Qt::Key_Backtab, kKeyTab, kRefusedSketchKey, kRefusedSketchKey},
      {Qt::Key_Return, kKeyEnter, kRefusedSketchKey, kRefusedSketchKey},
      {Qt::Key_Enter, kKeyEnter, kRefusedSketchKey, kRefusedSketchKey},
      {Qt::Key_Escape, kKeyEscape, kRefusedSketchKey, kRefusedSketchKey},
      {Qt::Key_PageUp, kKeyPageUp, kRefusedSketchKey, kRefusedSketchKey},
      {Qt::Key_PageDown, kKeyPageDown, kRefusedSketchKey, kRefusedSketchKey},
      {Qt::Key_End, kKeyEnd, kRefusedSketchKey, kRefusedSketchKey},
      {Qt::Key_Home, kKeyHome, kRefusedSketchKey, kRefusedSketchKey},
      {Qt::Key_Left, kKeyLeft, kKeyCtrlLeft, kKeyAltLeft},
      {Qt::Key_Up, kKeyUp, kRefusedSketchKey, kKeyAltUp},
      {Qt::Key_Right, kKeyRight, kKeyCtrlRight, kKeyAltRight},
      {Qt::Key_Down, kKeyDown, kRefusedSketchKey, kKeyAltDown},
      {Qt::Key_Delete, kKeyDelete, kRefusedSketchKey, kRefusedSketchKey},
  };
  for (const Row& row : kRows) {
    // Each key has one row, so the first match decides. Ctrl+Alt+Up gives kKeyAltUp, while Ctrl+Up
    // is refused. Shift is not looked at: the caller passes it on separately.
    if (row.key != qtKey) continue;
    if ((modifiers & Qt::AltModifier) != 0) return row.alt;
    if ((modifiers & Qt::ControlModifier) != 0) return row.ctrl;
    return row.plain;
  }
  return 0;
}

uint32_t HeldArrowKeys() {
  return g_heldArrows;
}

void NoteArrowKey(int qtKey, bool down) {
  const uint32_t bit = ArrowBit(qtKey);
  if (down) {
    g_heldArrows |= bit;
  } else {
    g_heldArrows &= ~bit;
  }
}

void ClearHeldArrowKeys() {
  // For when releases can no longer be seen; otherwise an arrow would seem held until its next
  // release.
  g_heldArrows = 0;
}

}  // namespace vel
