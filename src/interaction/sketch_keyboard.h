#pragma once
// Keys pressed over the sketch: typed characters (the open text editor,
// "+"/"-" stepping, "!" for iterations, button shortcuts) and the
// navigation keys by their sketch key code. Each works on the sketch it is
// given (none: nothing happens); the view passes the one it shows, which it
// makes current for the call.
#include <cstdint>

namespace vel {

class PointerStateMachine;
class Workspace;

struct Sketch;

class Modules;

// Sketch key codes (Shift travels separately).
enum SketchKeyCode : int32_t {
  kKeyEscape = 1,
  kKeyLeft = 2,
  kKeyRight = 3,
  kKeyUp = 4,
  kKeyDown = 5,
  kKeyBackspace = 6,
  kKeyDelete = 7,
  kKeyEnter = 8,
  kKeyTab = 9,
  kKeyHome = 11,
  kKeyEnd = 12,
  kKeyAltLeft = 13,
  kKeyAltRight = 14,
  kKeyAltUp = 15,
  kKeyAltDown = 16,
  kKeyCtrlRight = 17,
  kKeyCtrlLeft = 18,
  kKeyPageUp = 19,
  kKeyPageDown = 20,
};

// Menu numbers of the commands the delete keys run.
inline constexpr int32_t kDeleteCommandRecord = 32;
inline constexpr int32_t kClearCommandRecord = 114;

// Each key acts with the pointer machine of the workspace the view is in.
bool OnSketchChar(PointerStateMachine& machine, Sketch* sketch, char16_t ch);
bool HandleSketchKey(PointerStateMachine& machine, Sketch* sketch, bool shift, int32_t code);
// Whether keyboard commands may act now; ends a hover tracker and cancels a
// construction in progress on the way.
bool ReadyForKeyCommand(PointerStateMachine& machine, Sketch* sketch);
// Symbol shortcuts of the editor's symbol mode (p, P: π; t, T: θ).
bool MapGreekShortcutChar(char16_t* ch);
// The Esc key, stopping at the first of: close the text editor, close the
// popups, commit the marker ink and leave the marker, finish a pending
// drag-handle action (any other pointer interaction but a construction
// ends Esc there), select the default tool; then in the sketch: clear the
// selection, else stop button sounds, else stop the motions, else erase
// the traces.
void EscapeCommand(PointerStateMachine& machine, Sketch* sketch);

// The keyboard's timer fired (the host's timer calls this).
void OnKeyboardTimer();

// Installs the keyboard as the sketch's key input, acting with the
// workspace's pointer machine; the uninstall ends its nudges and stacking
// (tests).
void InstallSketchKeys(Modules& modules, Workspace& workspace);
void UninstallSketchKeys();

}  // namespace vel
