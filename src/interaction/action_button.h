#pragma once
// Action buttons (ObjectClass::ActionButton, row ActionButton): sketch objects that hide or show,
// animate, move, scroll, link, run series of other buttons or play sounds
// when pressed. The class data, its file form and the run-time state
// (run counts, runners, the timed list) live here; what a button asks of
// the motions, the document, the views and the sound lives behind
// ButtonEnvironment (action_button_environment.h).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/status.h"
#include "engine/objects/row_parent_genus.h"
#include "engine/runtime/clock.h"
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;

struct Sketch;

// Hide/show flags.
inline constexpr uint16_t kHideShowSelect = 0x1;
inline constexpr uint16_t kHideShowAnimate = 0x2;
inline constexpr uint16_t kHideShowToggle = 0x4;
// Move: word2 bit 0 aims at the destination once.
inline constexpr uint16_t kMoveOnce = 0x1;
inline constexpr uint16_t kMoveSpeedInstant = 3;
// Series flags.
inline constexpr uint16_t kSeriesSequential = 0x1;
inline constexpr uint16_t kSeriesClearSelection = 0x2;
inline constexpr uint16_t kSeriesStopMotions = 0x4;
inline constexpr uint16_t kSeriesEraseTraces = 0x8;
inline constexpr uint16_t kSeriesModeMask = 0x30;
inline constexpr int32_t kSeriesStopOnFirstEnd = 1;
inline constexpr int32_t kSeriesStopAfterDelay = 2;
inline constexpr uint16_t kSeriesDefaultDelay = 600;

inline constexpr int32_t kButtonKindCount = 10;
inline constexpr uint32_t kButtonRecordTag = 0x906;
inline constexpr uint32_t kButtonRecordHeader = 12;
inline constexpr int32_t kMotionParamsBytes = 32;

// The creation record the Init slot takes. Init owns `text` afterwards
// (a null object releases it).
struct ButtonCreation {
  int32_t type = 0;
  int32_t extra = 0;
  uint16_t flags = 0;
  uint16_t word2 = 0;
  char16_t* text = nullptr;
  int32_t left = 0;
  int32_t top = 0;
};

struct ActionButton : GObj {
  int32_t type = 0;
  int32_t extra = 0;  // the button's own number, which page links name
  uint16_t flags = 0;
  uint16_t word2 = 0;
  char16_t* text = nullptr;  // web address, owned
  int32_t storedLeft = 0;
  int32_t storedTop = 0;
  int32_t runCount = 0;
  int16_t faceLeft = 0;
  int16_t faceTop = 0;
  int16_t faceRight = 0;
  int16_t faceBottom = 0;
  int32_t laidOut = 0;
  // Page link: the linked page's id; series: index of the next action.
  uint32_t state = 0;
  void* player = nullptr;  // sound buttons: the tone player
  uint16_t shortcut = 0;
  ObjRef runner = kNoObject;
  int32_t scheduled = 0;
  TimeValue due = 0;
};

// Null for anything but a button.
ActionButton* AsButton(GObj* obj);
const ActionButton* AsButton(const GObj* obj);

// Fills the class slots of ObjectClass::ActionButton and row ActionButton.
void InstallActionButtonClass(Modules& modules);

// The targets in parent order.
std::vector<GObj*> ButtonTargets(const Sketch& sketch, const GObj* button);
int32_t ButtonTargetGenusAt(const Sketch& sketch, const GObj* button, int32_t index);

// Creation (see CreateActionButton in action_button_create.h for the
// command's form). Builds a button of the kind over the targets in the
// sketch; none when it cannot be built (or without a sketch).
struct ButtonCreateOptions {
  bool recordUndo = true;
  // Opens the Properties sheet on the new button's page; a cancelled sheet
  // takes the button away again. The selection comes back afterwards, or,
  // when the button stays, becomes the button alone.
  bool askProperties = false;
  // Gives the new button its caption and face before anything shows it.
  void (*finish)(Sketch& sketch, ActionButton* button) = nullptr;
  // Filled in by the creation's caller for page links: the page count and
  // the current page of the document, and the id of the page to link.
  uint16_t linkedPageId = 0;
  bool singlePageDocument = true;
  char16_t* webAddress = nullptr;  // owned by the button afterwards
};
ActionButton* CreateActionButton(Sketch* sketch, int32_t type, const std::vector<GObj*>& targets,
                                 const ButtonCreateOptions& options);
// What new hide/show buttons do besides toggling: select after showing
// (kHideShowSelect) and fade (kHideShowAnimate); the last choice a
// button's page made.
uint16_t DefaultHideShowFlags();
void SetDefaultHideShowFlags(uint16_t flags);
// The Properties sheet's page of a button kind (the Object page for kinds
// without their own).
int32_t ButtonPropertiesPage(int32_t type);

// Face layout from a caption of the given size (W x H, 0 when the label
// level is below 3).
void LayoutButtonFace(ActionButton* button, int32_t captionWidth, int32_t captionHeight);
bool HitTestButtonFace(const GObj* button, ScreenPoint point);
void SetButtonPressed(Sketch& sketch, GObj* button, bool on);

// The file form: the class-data record (size when out is null).
Status WriteButtonRecord(const ActionButton* button, int32_t codePage, bool olderForm,
                         std::vector<uint8_t>* out);
Status ReadButtonRecord(const uint8_t* bytes, int32_t size, int32_t codePage, ButtonCreation* out);

// Running.
// Buttons act in the sketch that holds them.
Status PerformButtonAction(Sketch& sketch, GObj* button, GObj* runner);
void ClickActionButton(Sketch& sketch, GObj* button);
bool PerformSelectedButtons(Sketch& sketch);
bool IsButtonRunning(const GObj* button);
void AcquireButtonRun(Sketch& sketch, GObj* button);
void ReleaseButtonRun(Sketch& sketch, GObj* button);
void ReleaseActionButton(Sketch& sketch, GObj* obj);
void StopSeries(Sketch& sketch, ActionButton* series);

// The timed list of each sketch.
void ScheduleButton(Sketch& sketch, GObj* button, int32_t tenths);
void UnscheduleButton(Sketch& sketch, GObj* button);
// Nonzero while the sketch's list is not empty.
int32_t PollActionButtons(Sketch* sketch);
// Closes every scheduled sound button of the sketch; whether any played.
bool StopButtonSounds(Sketch* sketch);
// Drops every entry of the sketch (it goes away).
void ForgetButtonSchedule(Sketch* sketch);

// Hide/show toggling.
void SetHideShowButtonMode(Sketch& sketch, int32_t mode, GObj* button);
void SyncHideShowButtonMode(Sketch& sketch, GObj* button);
void SyncDependentHideShowButtons(Sketch& sketch, GObj* obj);

// Keyboard shortcuts.
bool SetButtonShortcutKey(char16_t key, GObj* button);
bool PerformShortcutKey(Sketch& sketch, char16_t key);

// Page links around load and save: toIndexes before saving. pageIndexOf
// answers -1 for an unknown id, pageIdAt 0 for an index outside.
void RemapButtonPageLinks(Sketch* sketch, bool toIndexes, int32_t (*pageIndexOf)(uint16_t, void*),
                          uint16_t (*pageIdAt)(int32_t, void*), void* data);

// The default caption (at most size - 1 characters) and the label level
// it takes (4 or 6), from the button's targets in its sketch.
std::u16string ActionButtonDefaultCaption(Sketch& sketch, GObj* button, int32_t size,
                                          int32_t* level);
// An entry of the button caption list.
std::u16string ButtonCaptionWord(int32_t entry);

}  // namespace vel
