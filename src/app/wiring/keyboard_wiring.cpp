/*
 * Supplies the sketch's keyboard handling with what it needs from the program: a clock and timer,
 * the in-place editor, command rows, pages, table entries and trace erasing. Most requests look up
 * the active sketch at the moment of the call. The timer instead remembers the sketch it was
 * started for, so a tick that arrives after a switch of documents still updates the right views. A
 * single host object is made at the first installation and serves later ones too.
 */
#include "app/wiring/keyboard_wiring.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

#include "app/shell/live_sketch.h"
#include "app/shell/open_documents.h"
#include "commands/command_host.h"
#include "commands/command_rows.h"
#include "commands/number/table_commands.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "engine/base/object_class.h"
#include "engine/base/refresh_class.h"
#include "engine/objects/table_object.h"
#include "engine/objects/tool_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/sketch.h"
#include "interaction/keyboard_host.h"
#include "interaction/sketch_keyboard.h"
#include "text/in_place_edit.h"
#include "values/table.h"
#include "view/sketch_key_codes.h"
#include "view/sketch_view.h"
#include "view/view_registry.h"
#include "view/view_text_input.h"
#include "view/view_updates.h"

namespace vel {
namespace {

class AppKeyboardHost final : public KeyboardHost {
 public:
  AppKeyboardHost() {
    clock_.start();
    // One start gives one tick; a repeating step has to start the timer again.
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // The nudge and the stacking step the sketch they started on.
      OnKeyboardTimer();
      RequestViewUpdate(timerSketch_ != nullptr ? timerSketch_->Get() : nullptr, false);
    });
  }
  int64_t NowMs() override { return clock_.elapsed(); }
  // Keys reach the view of the active document: its sketch is the one
  // the timer steps.
  void StartKeyboardTimer(int32_t ms) override {
    Sketch* sketch = ActiveSketch();
    // The holder is replaced only when the active sketch has changed. Starting a running timer
    // restarts it, so only the latest delay counts.
    if (timerSketch_ == nullptr || timerSketch_->Get() != sketch) {
      timerSketch_ = std::make_unique<LiveSketch>(sketch);
    }
    timer_.start(ms);
  }
  void StopKeyboardTimer() override { timer_.stop(); }
  // Without the qualifier the name would find this member and call itself forever.
  uint32_t HeldArrowKeys() override { return vel::HeldArrowKeys(); }
  void Beep() override { QApplication::beep(); }

  bool EditorOpen() override {
    // An edit open in another sketch does not count, so keys typed here are not sent to it.
    return InPlaceTextEdit::IsOpen() && InPlaceTextEdit::EditSketch() == ActiveSketch();
  }
  bool EditorSymbolMode() override { return InPlaceTextEdit::Mode() == kEditParameterValue; }
  void EditorInsert(char16_t ch) override { InPlaceTextEdit::TypeText(&ch, 1); }
  bool EditSelectionText() override {
    Sketch* sketch = ActiveSketch();
    return sketch != nullptr && ProgramModules().Service<ViewTextInput>().Get().EnterKey(sketch);
  }

  // Takes a command record, not a row; a record without a row cannot run. The row is updated
  // before its state is read, and both its enabled flag and CanRunCommand must agree.
  bool CanRunCommandRow(int32_t record) override {
    // A refresh still pending would answer from an old state.
    FlushCommandRefresh();
    const int32_t row = GetCommandRow(record);
    if (row < 0) return false;
    Sketch* sketch = CommandHostSvc().ActiveDocumentSketch();
    UpdateCommandRow(sketch, row);
    const CommandRow* state = GetCommandRowState(row);
    return state != nullptr && state->enabled != 0 && CanRunCommand(sketch, record);
  }
  void DeleteSelectionOrText() override {
    // Delete is tried first and Clear only when Delete cannot run, so at most one of them runs. If
    // neither can, nothing happens.
    for (int32_t record : {kDeleteCommandRecord, kClearCommandRecord}) {
      if (CanRunCommandRow(record)) {
        Sketch* sketch = CommandHostSvc().ActiveDocumentSketch();
        const LiveSketch live(sketch);
        RunCommandRow(sketch, GetCommandRow(record));
        // After the command the sketch is asked from the holder again rather than taken from the
        // raw pointer.
        RequestViewUpdate(live.Get(), false);
        return;
      }
    }
  }
  // Takes 0 for the next page, 1 for the previous, 2 for the last and 3 for the first. Other
  // values leave the target on the current page, which ends in a beep.
  void GoToPage(int32_t how) override {
    Sketch* sketch = ActiveSketch();
    SketchDocument* document =
        sketch != nullptr && sketch->page != nullptr ? sketch->page->document : nullptr;
    const int32_t count = document != nullptr ? SketchDocument::PageCount(document) : 0;
    const int32_t current = document != nullptr ? SketchDocument::CurrentPageIndex(document) : -1;
    int32_t target = current;
    switch (how) {
      case 0:
        target = current + 1;
        break;
      case 1:
        target = current - 1;
        break;
      case 2:
        target = count - 1;
        break;
      case 3:
        target = 0;
        break;
      default:
        break;
    }
    // There is no wrapping: on the last of five pages, index 4, the next page would be 5 and only
    // beeps. Having no document gives a count of 0 and ends here too.
    if (count <= 0 || target < 0 || target >= count || target == current ||
        PageAt(document, target) == nullptr) {
      Beep();
      return;
    }
    SketchDocument::ShowPage(document, target);
  }
  bool CanSelectCustomTool() override { return CurrentCustomToolRef().list != nullptr; }
  bool ChangeTableEntries(Sketch& sketch, GObj* table, int32_t delta) override {
    if (table == nullptr || ClassOf(table) != ObjectClass::Table) return false;
    if (delta > 0) return AddTableEntry(sketch, AsTable(table));
    // A delta of -2 asks for two entries to be removed and succeeds if at least one was.
    return RemoveTableEntries(sketch, AsTable(table), -delta) > 0;
  }
  void EraseTraces() override {
    Sketch* sketch = ActiveSketch();
    // A sketch can be shown in several views, and each one's overlays are cleared through its own
    // context.
    for (SketchView* view : ViewsOf(sketch)) {
      view->Context()->ClearOverlays();
      view->viewport()->update();
    }
    // The sketch forgets the traces' area too, as Erase Traces does, so
    // that its item greys and the fade stops.
    if (sketch == nullptr) return;
    FlushPendingRedraw(sketch);
    MarkCommandClassDirty(RefreshClass::Traces);
  }

 private:
  QElapsedTimer clock_;
  QTimer timer_;
  std::unique_ptr<LiveSketch> timerSketch_;
};

AppKeyboardHost* g_keyboardHost = nullptr;

}  // namespace

void InstallKeyboardWiring(Modules& modules, Workspace& workspace) {
  // Nothing here deletes the host. A repeated installation reuses it, so its clock runs on and a
  // pending timer is kept.
  if (g_keyboardHost == nullptr) g_keyboardHost = new AppKeyboardHost;
  modules.Service<KeyboardHost>().Install(g_keyboardHost);
  InstallSketchKeys(modules, workspace);
}

}  // namespace vel
