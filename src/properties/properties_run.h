#pragma once
// One run of an object's Properties sheet: which pages apply, their data
// blocks, the page shown first, the live preview, storing on OK, undoing on
// Cancel, and moving the sheet to another object. The sheet itself is the
// dialogs library's; it reaches the program through PropertiesSheetRunner.
// One run at a time.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/dialog_field.h"
#include "engine/base/handles.h"
#include "properties/page_rows.h"
#include "properties/properties_ports.h"

namespace vel {

class Modules;
class UndoStepCapture;
struct GObj;
struct Sketch;
struct UndoRecord;

// Whether a page of `kind` is meant for the object, by the class table and
// the rules for tool givens, calculations, buttons, loci, opacity,
// iteration tables, parameters, tables and function plots.
bool ObjectHasPropertyPage(const Sketch& sketch, int32_t kind, const GObj* obj);

// The sketch is a custom tool's definition (it holds the tool's steps).
bool IsToolSketch(const Sketch& sketch);
// The object stands among the givens of that tool.
bool IsToolGiven(const Sketch& sketch, const GObj* obj);

class PropertiesRun {
 public:
  PropertiesRun(Modules& modules, Sketch& sketch);
  ~PropertiesRun();
  PropertiesRun(const PropertiesRun&) = delete;
  PropertiesRun& operator=(const PropertiesRun&) = delete;

  Sketch& RunSketch() const { return sketch_; }
  // What the run was handed of the modules above it.
  PropertiesPorts Ports() const { return PropertiesPorts(modules_); }
  Modules& RunModules() const { return modules_; }
  GObj* Object() const { return object_; }
  bool InToolSketch() const { return toolSketch_; }
  // Changes to this object record no undo (it was just created).
  GObj* UndoExempt() const { return undoExempt_; }
  void SetUndoExempt(GObj* obj) { undoExempt_ = obj; }
  bool Cancelled() const { return cancelled_; }
  void SetCancelled(bool on) { cancelled_ = on; }

  // The page is meant for the object and has a row.
  bool Applies(int32_t kind, const GObj* obj) const;
  // Allocates, fills and loads the blocks of the pages that apply, frees
  // the others, and selects the object alone. False when a block cannot
  // be allocated.
  bool Begin(GObj* obj, int32_t startKind);
  // Every applicable page into the object (OK) or released (Cancel).
  void Sync(bool ok);
  void FreeBlocks();
  // The page's block, or null when the page does not apply.
  DialogField* Block(int32_t kind) const { return blocks_[Index(kind)].get(); }
  int32_t StartKind() const { return startKind_; }

  // A plain field of an object that a page is about to store without an
  // undo step of its own: OK's step puts back what it held now when it
  // changed. Not kept in a tool's sketch or for the undo-exempt object.
  void KeepField(GObj* obj, void* field, size_t size);
  // The same for a text the object owns (a null or terminated buffer that
  // the object frees with delete[]), for a function's smoothing level and
  // for a field of the sketch's defaults (units and the like).
  void KeepText(GObj* obj, char16_t** slot);
  void KeepSmoothing(GObj* obj);
  void KeepDefault(void* field, size_t size);
  // Pushes one step that gives the kept fields that changed their old
  // bytes back (and the new ones again on redo); false when none changed.
  bool RecordKeptFields();

  // What the sheet changes from now on is kept: every object's looks and
  // names, the label counters and the steps the pages push (not in a
  // tool's sketch, nor for a new object).
  void StartRecording(bool newObject);
  // OK: all of it becomes one step. Cancel: it is put back, steps a live
  // preview pushed undone.
  void FinishRecording(bool ok);

  // The object the sheet is asked to move to (a click in the sketch).
  void SetSwitchTarget(GObj* obj) { switchTo_ = obj; }
  GObj* SwitchTarget() const { return switchTo_; }
  // Stores every page into the current object and loads the switch
  // target; on its page `lastShown` when Shift is held and it has it,
  // else on the Object page. False when there is no target or a block
  // cannot be allocated.
  bool Reopen(bool shift, int32_t lastShown);

  // "^A的属性" for the object, shortened as the sheet needs it.
  std::u16string Title() const;
  // The sheet read a page: apply what previews at once. Nonzero when the
  // pages must be written again from the blocks.
  int32_t LiveApply();
  // The page text last seen by the live preview.
  const std::u16string& LastLabelText() const { return lastLabelText_; }

 private:
  static size_t Index(int32_t kind) {
    return kind >= 0 && kind < kPropertyPageKinds ? static_cast<size_t>(kind) : 0;
  }
  void Transfer(int32_t kind, PageTransfer mode);
  bool Keeps(GObj* obj) const;
  void Keep(uint32_t kind, GObj* obj, uint32_t offset, std::vector<uint8_t> before);

  Modules& modules_;
  Sketch& sketch_;
  bool toolSketch_;
  GObj* object_ = nullptr;
  GObj* switchTo_ = nullptr;
  GObj* undoExempt_ = nullptr;
  bool cancelled_ = false;
  int32_t startKind_ = 0;
  std::u16string lastLabelText_;
  struct KeptField {
    uint32_t kind = 0;
    ObjRef ref = 0;
    uint32_t serial = 0;
    uint32_t offset = 0;
    std::vector<uint8_t> before;
  };
  std::vector<KeptField> kept_;
  bool recording_ = false;
  std::unique_ptr<UndoStepCapture> capture_;
  std::vector<uint8_t> counters_;
  UndoRecord* mark_ = nullptr;
  uint32_t pushes_ = 0;
  std::array<std::unique_ptr<DialogField[]>, kPropertyPageKinds> blocks_;
};

// The longest title the sheet shows before it falls back to a shorter
// form, and the most it ever shows.
inline constexpr int32_t kPropertiesTitleFallback = 45;
inline constexpr int32_t kPropertiesTitleRoom = 256;

// A whole run on the object, starting on `startKind` when the object has
// that page. newObject: the object was just made, and its changes record
// no undo. True when the user pressed OK; *cancelled (when given) tells
// whether the run ended cancelled. False without touching anything while
// another run is open, or when the blocks cannot be allocated.
bool ShowObjectProperties(Modules& modules, Sketch& sketch, bool newObject, GObj* obj,
                          int32_t startKind, bool* cancelled);
// The run on the first selected object, on the page shown last.
bool ShowPropertiesOfSelection(Modules& modules, Sketch& sketch);
// A run is open (a second one is refused).
bool PropertiesRunOpen();
// The page the next run on a selection starts on.
int32_t LastShownPropertyPage();

}  // namespace vel
