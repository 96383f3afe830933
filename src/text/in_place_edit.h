#pragma once
// Typing a caption or a parameter's value directly in the sketch: one edit
// at a time (process-wide). The edit owns a TextEditor on a copy of the
// text, draws it through a paint overlay in the edited object's place, and
// on closing hands the text back to the object as one step of the history.
// The view forwards keys, input-method text and pointer events while an
// edit is open (the program's wiring does that).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/base/handles.h"
#include "engine/base/text_style.h"
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;
struct Sketch;
struct TextNode;
class RenderContext;
class TextEditor;

enum InPlaceEditMode : int32_t {
  kEditCaption = 0,
  kEditParameterValue = 1,
  kEditNone = 2,
};

// Answers of BeginInPlaceTextEdit.
inline constexpr int32_t kInPlaceNoBox = 100;     // no value box, or out of memory
inline constexpr int32_t kInPlaceNoEditor = 101;  // the editor could not be made

// The command that ends editing (in value mode it cancels).
inline constexpr int32_t kInPlaceEndCommand = 1;
// The frame is drawn this far outside the edit box.
inline constexpr int32_t kEditFrameX = 5;
inline constexpr int32_t kEditFrameY = 3;

// Starts editing the object (a caption in mode kEditCaption, a parameter's
// value in kEditParameterValue). 0 when an edit is open afterwards (also
// when one was already open on the object).
// The edit works on that sketch until it ends.
int32_t BeginInPlaceTextEdit(Sketch& sketch, GObj* obj, bool newCaption, int32_t mode,
                             int32_t minHeight);
// Ends the open edit: commit hands the text to the object, otherwise the
// object keeps what it had (a new caption goes away). Nothing without an
// edit.
void EndInPlaceTextEdit(bool commit);

struct InPlaceTextEdit {
  static bool IsOpen();
  static int32_t Mode();
  static GObj* Object();
  static Sketch* EditSketch();
  static TextEditor* Editor();
  // The edit box in sketch screen coordinates (empty when none is open).
  static ShortRect Box();
  // Whether the point lies in the box grown by the frame margins; *corner
  // (may be null) becomes true in the lower-right handle area.
  static bool ContainsPoint(ScreenPoint point, bool* corner);
  static void ScrollCaretIntoView();
  // Typed UTF-16 text; in value mode a single "p" or "t" becomes π or θ.
  static void TypeText(const char16_t* text, int32_t count);
  // kInPlaceEndCommand ends editing; in value mode Enter (8) commits and
  // Tab (9) commits and moves to the next parameter; everything else is
  // the editor's command.
  static void Command(int32_t command, bool extend);
};

// How far the view scrolls so that the caret box lies inside it: a side
// beyond the view's left (top) scrolls back by the overshoot; beyond its
// right (bottom) by the overshoot, but no further than the box's left
// (top) is from the view's.
void CaretScrollShift(const ShortRect& caret, const ShortRect& view, int32_t* dx, int32_t* dy);

// When no edit is open and the only selected object is a parameter that
// shows its value, starts editing its value with everything selected.
bool EditSelectedParameterValue(Sketch* sketch);

// --- references typed by clicking objects ---

// A press on the sketch while a caption is edited: starts picking the
// object under the point (or, when the press is on empty space, making a
// point there). False when no caption is being edited.
bool BeginReferencePick(ScreenPoint point);
// The pick follows the pointer (the object under it is highlighted).
void TrackReferencePick(ScreenPoint point);
// Releasing inserts a reference to the object under the point; false when
// none was inserted.
bool EndReferencePick(ScreenPoint point);
bool ReferencePickActive();
// Inserts a reference of the kind (captions.h: name, value, text) to the
// object at the caret, then flies a box from the object to the caret.
bool InsertObjectReference(int32_t kind, ScreenPoint point, GObj* object);

// What a reference to an object can show, as the property chooser offers
// it: the kind and the text the reference would show.
struct ReferenceProperty {
  int32_t kind = 0;
  std::u16string text;
};
// The properties an object offers (none for objects that show only one
// thing, which a click names at once).
std::vector<ReferenceProperty> ObjectReferenceProperties(Sketch& sketch, GObj* obj);

// The box flying from a referenced object to the caret.
struct FlyingReferenceBox {
  ShortRect start;
  ShortRect end;
  float progress = 0;
  float step = 0;
};
// The duration in seconds of a flight between the boxes: their centres'
// distance / 1000, between 0.1 and 0.5.
double FlightSeconds(const ShortRect& from, const ShortRect& to);
// The box at a progress (0..1).
ShortRect FlightBoxAt(const FlyingReferenceBox& box, float progress);
// The flights under way (for drawing and tests).
int32_t FlyingBoxCount();

// --- callbacks of the editor (installed with it) ---

void RunEditTimers(TextEditor& editor);
void UpdateEditBox(TextEditor& editor);
void UpdateColorMenuFromStyle(TextEditor& editor, const TextStyle& style);
bool TrackCutReferences(TextEditor& editor, const TextNode* removed);
bool AdoptPastedReferences(TextEditor& editor, const TextNode* pasted);

// --- the text format bar ---

// The style to show: the caret style while a caption is edited, else the
// style common to the sketch's selected objects' texts. False when there
// is none.
bool GetCurrentTextStyle(Sketch* sketch, TextStyle* out);
// Applies to the edited selection (and, at a caret or over the whole text,
// unless keepDefault, makes it the default caption style) or to the
// selected objects; the sketch is marked modified.
void ApplyTextStyle(Sketch* sketch, const TextStyle& style, bool keepDefault);
// The same, with the size moved sizeStep size steps up or down besides:
// each selected object's own size, or the size at the edited text's caret.
void ApplyTextStyle(Sketch* sketch, const TextStyle& style, bool keepDefault, int32_t sizeStep);
void ApplyTextColor(Sketch* sketch, uint32_t rgb);
// Sets the attribute (TextStyle member) to value, or to 1 (off) when the
// current style already has it.
void ToggleTextStyleAttribute(Sketch* sketch, int16_t value, int16_t TextStyle::*attribute);
bool IsEditingCaptionText();

// What the colour menu shows (state 0: disabled, 1: no colour, 2: rgb).
struct ColorMenuState {
  int32_t state = 0;
  uint32_t rgb = 0;
};
const ColorMenuState& CurrentColorMenu();

// --- what the program plugs in ---

struct InPlaceEditHooks {
  // The edit box's frame with its grip (the view's text-box frame).
  void (*drawFrame)(const ShortRect& rect, RenderContext* context) = nullptr;
  // Scrolls the edited sketch's view by (dx, dy) sketch pixels.
  std::function<void(Sketch& sketch, int32_t dx, int32_t dy)> scrollBy;
  // The message of the engine's table, shown once (a paste from another
  // sketch).
  std::function<void(int32_t message)> showMessage;
  std::function<void()> beep;
  // The format bar and Undo follow the edit.
  std::function<void()> commandRefresh;
  // The colour menu changed.
  std::function<void(const ColorMenuState&)> colorMenu;
  // The default caption style changed.
  std::function<void(const TextStyle&)> setDefaultStyle;
  // The user's delete of the sketch's selected objects (an undoable step).
  std::function<void(Sketch& sketch)> deleteSelection;
  // The object of the edited sketch a reference pick would name under the
  // point (null: none).
  std::function<GObj*(Sketch& sketch, ScreenPoint)> objectAt;
  // A caption edit begins: the format bar is shown when the sketch's
  // preferences ask for it.
  std::function<void(Sketch*)> showToolbox;
  // A caption edit ended: the floating text window goes when it is shown.
  std::function<void()> hideTextWindow;
  // The properties an object offers for a reference (the chooser's
  // entries, the current one first checked): the index chosen, or -1.
  std::function<int32_t(const std::vector<ReferenceProperty>&, int32_t current, GObj*)>
      chooseProperty;
  // A point of the edited sketch at the screen point for a reference pick
  // on empty paper (null when the current tool makes none).
  std::function<GObj*(Sketch& sketch, ScreenPoint)> makePoint;
};

// Installs the engine's editor services (value edits from the stepper,
// the edit box in the extent) and the caption starter of the text tool.
void InstallInPlaceEditing(Modules& modules);
void UninstallInPlaceEditing();

// Fills the rectangle with a colour given as three bytes (r, g, b).
void DrawColorSwatch(const ShortRect& rect, RenderContext* context, const uint8_t rgb[3]);

}  // namespace vel
