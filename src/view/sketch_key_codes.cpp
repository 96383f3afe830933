#include "view/sketch_key_codes.h"

#include "interaction/keyboard_host.h"
#include "interaction/sketch_keyboard.h"

namespace vel {
namespace {

uint32_t g_heldArrows = 0;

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
  const bool alt = (modifiers & Qt::AltModifier) != 0;
  const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
  switch (qtKey) {
    case Qt::Key_Escape:
      return kKeyEscape;
    case Qt::Key_Left:
      return alt ? kKeyAltLeft : ctrl ? kKeyCtrlLeft : kKeyLeft;
    case Qt::Key_Right:
      return alt ? kKeyAltRight : ctrl ? kKeyCtrlRight : kKeyRight;
    case Qt::Key_Up:
      return alt ? kKeyAltUp : kKeyUp;
    case Qt::Key_Down:
      return alt ? kKeyAltDown : kKeyDown;
    case Qt::Key_Backspace:
      return kKeyBackspace;
    case Qt::Key_Delete:
      return kKeyDelete;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kKeyEnter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return kKeyTab;
    case Qt::Key_Home:
      return kKeyHome;
    case Qt::Key_End:
      return kKeyEnd;
    case Qt::Key_PageUp:
      return kKeyPageUp;
    case Qt::Key_PageDown:
      return kKeyPageDown;
    default:
      return 0;
  }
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
  g_heldArrows = 0;
}

}  // namespace vel
