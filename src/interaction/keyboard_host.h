#pragma once
// What the keyboard handling of the sketch needs from the program above it:
// a clock and one timer (nudges and text stacking run as timer steps, never
// as waiting loops), the arrow keys held now, the open text editor, the
// commands and the pages. The program installs one host; without it the
// answers below make every key that needs them do nothing.
#include <cstdint>

namespace vel {

struct GObj;
struct Sketch;

// Arrow keys held, as HeldArrowKeys answers them.
inline constexpr uint32_t kArrowLeft = 1;
inline constexpr uint32_t kArrowRight = 2;
inline constexpr uint32_t kArrowUp = 4;
inline constexpr uint32_t kArrowDown = 8;

class KeyboardHost {
 public:
  virtual ~KeyboardHost() = default;
  // Monotonic milliseconds.
  virtual int64_t NowMs() { return 0; }
  // Arms the keyboard's one timer: OnKeyboardTimer runs once after ms
  // (re-arming replaces the pending run). Stop drops a pending run.
  virtual void StartKeyboardTimer(int32_t /*ms*/) {}
  virtual void StopKeyboardTimer() {}
  virtual uint32_t HeldArrowKeys() { return 0; }
  virtual void Beep() {}

  // The in-place text editor of the active sketch.
  virtual bool EditorOpen() { return false; }
  // The editor types symbols (a parameter's value): Greek shortcuts apply.
  virtual bool EditorSymbolMode() { return false; }
  // Inserts at the caret and scrolls the caret into view.
  virtual void EditorInsert(char16_t /*ch*/) {}
  // A sketch key code given to the editor's own key handling.
  virtual void EditorKey(bool /*shift*/, int32_t /*code*/) {}
  // Starts editing the text of the selection; false when none opened.
  virtual bool EditSelectionText() { return false; }

  // Whether the command of the menu number exists and can run now.
  virtual bool CanRunCommandRow(int32_t /*menuNumber*/) { return false; }
  virtual void DeleteSelectionOrText() {}
  // 0 next, 1 previous, 2 last, 3 first.
  virtual void GoToPage(int32_t /*how*/) {}
  // Whether the toolbox's custom tool entry can be selected now.
  virtual bool CanSelectCustomTool() { return false; }
  // One entry more (+1) or less (-1) in a table of values of the sketch, as
  // one step of its history; false when nothing changed.
  virtual bool ChangeTableEntries(Sketch& /*sketch*/, GObj* /*table*/, int32_t /*delta*/) {
    return false;
  }
  // Erases the traces in every view of the active sketch.
  virtual void EraseTraces() {}
};

// The host of the program's modules (doing nothing until one is installed).
KeyboardHost& KeyboardHostSvc();

}  // namespace vel
