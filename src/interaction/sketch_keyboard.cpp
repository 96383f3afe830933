/*
 * Turns typed characters and key codes into actions on one sketch. Both entry points first land
 * texts that are still gliding, then pass the key to the open text editor or, without one, to
 * stepping, nudging, tool cycling, stacking and button actions, and afterwards make the pointer
 * machine forget its last position. Commands that need a quiet pointer ask ReadyForKeyCommand,
 * which may end a pending gesture to get there. Nudges and gliding texts outlive the key that
 * began them: the keyboard timer advances them, and the destruction of their sketch ends them.
 */
#include "interaction/sketch_keyboard.h"

#include <string>

#include "engine/base/string_list.h"
#include "engine/runtime/touch_contacts.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "interaction/action_button.h"
#include "interaction/current_tool.h"
#include "interaction/key_nudge.h"
#include "interaction/key_stepping.h"
#include "interaction/keyboard_host.h"
#include "interaction/motion_list.h"
#include "interaction/object_pick.h"
#include "interaction/pointer_input.h"
#include "interaction/pointer_state.h"
#include "interaction/tab_selection.h"
#include "interaction/text_stacking.h"
#include "interaction/tool_cycling.h"

namespace vel {
namespace {

constexpr int32_t kGreekPairsEntry = 55;
constexpr char16_t kGreekPairsFallback[] = u"pπPπtθTθ";

std::u16string GreekPairs() {
  char16_t buffer[64] = {};
  const int32_t n =
      CommandSvc().LoadListString(StringList::ShortText, kGreekPairsEntry, buffer, 64);
  // No list text loaded: the built-in pairs keep the shortcuts working.
  if (n <= 0) return kGreekPairsFallback;
  return std::u16string(buffer, static_cast<size_t>(n));
}

bool CharAction(Sketch& sketch, char16_t ch) {
  KeyboardHost& host = KeyboardHostSvc();
  // An open editor takes every character, so "+", "-" and "!" are typed as text there and step
  // nothing. In symbol mode a character without a pair is inserted unchanged.
  if (host.EditorOpen()) {
    if (host.EditorSymbolMode()) MapGreekShortcutChar(&ch);
    host.EditorInsert(ch);
    return true;
  }
  if (ch == u'!') return StepIterationsByKey(sketch);
  if (ch == u'+' || ch == u'-') return StepSelectionByKey(sketch, ch == u'+');
  return PerformShortcutKey(sketch, ch);
}

// Exactly one object selected, and it is an action button.
GObj* SoleSelectedButton(const Sketch& sketch) {
  GObj* first = sketch.At(sketch.selectionHead);
  if (first == nullptr || first->nextSelected != kNoObject) return nullptr;
  return AsButton(first) != nullptr ? first : nullptr;
}

bool KeyAction(PointerStateMachine& machine, Sketch& sketch, bool shift, int32_t code) {
  KeyboardHost& host = KeyboardHostSvc();
  // Tested before the editor gets its keys: otherwise an open editor would swallow Esc and
  // EscapeCommand could not close it.
  if (code == kKeyEscape) {
    EscapeCommand(machine, &sketch);
    return true;
  }
  if (host.EditorOpen()) {
    host.EditorKey(shift, code);
    return true;
  }
  switch (code) {
    case kKeyLeft:
    case kKeyRight:
    case kKeyUp:
    case kKeyDown:
      if (NudgeRunning()) return true;  // the running nudge reads the held keys
      if (!ReadyForKeyCommand(machine, &sketch)) return false;
      if (shift) {
        // Left and right stay in the pop-out group; right and down go on.
        return CycleTool(machine, code == kKeyLeft || code == kKeyRight,
                         code == kKeyRight || code == kKeyDown);
      }
      return NudgeSelectionByKeys(sketch, code);
    case kKeyBackspace:
    case kKeyDelete:
      if (!ReadyForKeyCommand(machine, &sketch)) return false;
      // Refused only when neither command can run; one of the two is enough to delete.
      if (!host.CanRunCommandRow(kDeleteCommandRecord) &&
          !host.CanRunCommandRow(kClearCommandRecord)) {
        return false;
      }
      host.DeleteSelectionOrText();
      return true;
    case kKeyEnter:
      if (shift) {
        if (!ReadyForKeyCommand(machine, &sketch)) return false;
        StackSelectedTexts(sketch);
        return true;
      }
      // Text editing has the first claim on Enter. A button is performed only when that declines
      // and the button is the whole selection; otherwise the key counts as not handled.
      if (host.EditSelectionText()) return true;
      if (GObj* button = SoleSelectedButton(sketch)) {
        PerformButtonAction(sketch, button, nullptr);
        return true;
      }
      return false;
    case kKeyTab:
      SelectNextByTab(sketch, shift);
      return true;
    case kKeyHome:
      host.GoToPage(3);
      return true;
    case kKeyEnd:
      host.GoToPage(2);
      return true;
    case kKeyPageUp:
      host.GoToPage(1);
      return true;
    case kKeyPageDown:
      host.GoToPage(0);
      return true;
    default:
      return false;
  }
}

// The keys act with the machine of the workspace they were installed for.
class SketchKeys : public SketchKeyInput {
 public:
  // Set by InstallSketchKeys before the object is handed out as the key service; both methods
  // dereference it unchecked.
  PointerStateMachine* machine = nullptr;
  void OnSketchChar(Sketch* sketch, char16_t ch) override {
    vel::OnSketchChar(*machine, sketch, ch);
  }
  bool HandleSketchKey(Sketch* sketch, bool shift, int32_t code) override {
    return vel::HandleSketchKey(*machine, sketch, shift, code);
  }
};
SketchKeys g_keys;

// A sketch that goes away takes the keyboard's running steps with it.
class SketchGone : public SketchNoticeSubscriber {
 public:
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override {
    if (notice != SketchNotice::kDestroying) return;
    // The sketches are compared so that closing one sketch leaves a nudge or a glide in another
    // running.
    if (NudgeSketch() == sketch) EndNudge();
    if (StackingSketch() == sketch) AbandonStacking();
  }
};
SketchGone g_keyboardSketchGone;

// A key while the texts glide lands them first.
void SettleAnimations() {
  if (StackingRunning()) FinishStacking();
}

}  // namespace

bool MapGreekShortcutChar(char16_t* ch) {
  if (ch == nullptr) return false;
  const std::u16string pairs = GreekPairs();
  // The string holds key and symbol in turn: in the fallback, 'P' at index 2 is replaced by the π
  // at index 3. Only even positions are compared, so a π that is typed is not taken for a key, and
  // an odd character left at the end is ignored.
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == *ch) {
      *ch = pairs[i + 1];
      return true;
    }
  }
  return false;
}

bool OnSketchChar(PointerStateMachine& machine, Sketch* sketch, char16_t ch) {
  if (sketch == nullptr) return false;
  SettleAnimations();
  const bool handled = CharAction(*sketch, ch);
  if (handled) machine.ForgetPointerPosition();
  return handled;
}

bool HandleSketchKey(PointerStateMachine& machine, Sketch* sketch, bool shift, int32_t code) {
  if (sketch == nullptr) return false;
  SettleAnimations();
  // Relies on the four arrow codes being consecutive, 2 to 5. A further arrow key lets the nudge
  // go on; Esc (1), Delete (7) or Alt+Left (13) ends it before acting.
  if (NudgeRunning() && (code < kKeyLeft || code > kKeyDown)) EndNudge();
  const bool handled = KeyAction(machine, *sketch, shift, code);
  // Done even when the key was not handled, because landing the texts or ending the nudge may
  // already have changed what lies under the pointer.
  machine.ForgetPointerPosition();
  return handled;
}

// Not a pure query: it may end a tracker or a construction even if the answer is then false, so
// call it only when a command is about to run.
bool ReadyForKeyCommand(PointerStateMachine& machine, Sketch* sketch) {
  if (sketch == nullptr) return false;
  switch (machine.State()) {
    case PointerStateId::Idle:
      break;
    case PointerStateId::TrackerHover:
      machine.CancelPointerInteraction(sketch);
      break;
    case PointerStateId::Constructing:
      // While an object pick is active, the construction is left alone and the command is refused.
      if (ObjectPickActive()) return false;
      StopActivity(kActivityConstruction);
      // Stopping the activity may already have left the state; cancel only what is still
      // constructing.
      if (machine.State() == PointerStateId::Constructing) machine.CancelPointerInteraction(sketch);
      break;
    default:
      return false;
  }
  // The state is read again because the calls above may not have brought the machine to idle.
  if (machine.State() != PointerStateId::Idle) return false;
  // A finger that is in the middle of an action blocks key commands just as a held button does.
  for (TouchContact* c = TouchContactList(); c != nullptr; c = c->next) {
    if (c->action != nullptr) return false;
  }
  return true;
}

void EscapeCommand(PointerStateMachine& machine, Sketch* sketch) {
  if (sketch == nullptr) return;
  // Each return below spends the key, so one press of Esc peels off one layer and the next press
  // goes on from there.
  if (ActivityRunning(kActivityTextEdit)) {
    StopActivity(kActivityTextEdit);
    return;
  }
  if (ActivityRunning(kActivityPopups)) {
    StopActivity(kActivityPopups);
    return;
  }
  if (MarkerModeOn(machine) && ActivityRunning(kActivityTracking)) {
    // Ending the tracking commits the stroke; the default tool leaves the
    // marker.
    StopActivity(kActivityTracking);
    SelectDefaultTool(machine);
    return;
  }
  if (NudgeRunning()) EndNudge();
  // Pending tracking (a hover tracker, a drag handle under the pointer)
  // ends; a gesture with the button down keeps the pointer and Esc ends.
  switch (machine.State()) {
    case PointerStateId::TrackerHover:
      machine.CancelPointerInteraction(sketch);
      break;
    case PointerStateId::HandleHover:
    case PointerStateId::HandlePressed:
      machine.EndTrackingSession();
      break;
    case PointerStateId::Idle:
    case PointerStateId::Constructing:
      break;
    default:
      return;
  }
  // Remembered to tell whether choosing the default tool changed anything; if so, Esc stops there.
  // The custom tool is compared too, since every applied custom tool shares id 16 and the id alone
  // could look unchanged.
  const int32_t tool = CurrentTool(machine);
  const void* customTool = CurrentCustomTool(machine);
  SelectDefaultTool(machine);
  if (CurrentTool(machine) != tool || CurrentCustomTool(machine) != customTool) return;
  // Reached when the default tool was current already but a construction still runs. There is no
  // return here, so the same press goes on to the selection.
  if (machine.State() == PointerStateId::Constructing) machine.CancelPointerInteraction(sketch);
  if (sketch->selectionHead != kNoObject) {
    ClearSelection(*sketch);
    return;
  }
  if (StopButtonSounds(sketch)) return;
  if (CountRunningMotions(*sketch) > 0) {
    StopAllMotions(*sketch, kStopReselect);
    return;
  }
  KeyboardHostSvc().EraseTraces();
}

void OnKeyboardTimer() {
  // A nudge goes first; gliding texts do not advance on a tick that a nudge uses.
  if (NudgeRunning()) {
    StepNudge();
  } else if (StackingRunning()) {
    StepStacking();
  }
}

void InstallSketchKeys(Modules& modules, Workspace& workspace) {
  // There is a single key object, so installing for another workspace redirects all keys to that
  // workspace's machine.
  g_keys.machine = &PointerMachineOf(workspace);
  modules.Service<SketchKeyInput>().Install(&g_keys);
  modules.Subscribers<SketchNoticeSubscriber>().Add(&g_keyboardSketchGone);
}

void UninstallSketchKeys() {
  EndNudge();
  AbandonStacking();
}

}  // namespace vel
