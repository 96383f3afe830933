#pragma once
// What applying history steps needs of the point, parameter, label and text
// classes, which live in libraries above the engine. Each library installs
// its routines at start-up; an empty slot is skipped, so the engine's own
// state still swaps and relinks without them. Routines about an object get
// the sketch that holds it.
#include <cstdint>

namespace vel {

// The requests a class's value text answers: an entry recorded now (a
// table's Add Table Data) and the second request the history makes with it
// when an object comes back.
inline constexpr int32_t kValueTextRequestEntry = 1;
inline constexpr int32_t kValueTextRequestRestore = 2;

struct GObj;
struct InPlaceEditor;
struct Sketch;
struct UndoRecord;

struct UndoHooks {
  // Point::MoveTo at the point's own coordinates (a point on a path is
  // brought back onto it).
  void (*placeAtOwnPosition)(Sketch& sketch, GObj* point) = nullptr;
  // The value of a parameter; false when the object has none.
  bool (*getParameterValue)(Sketch& sketch, const GObj* parameter, double* value) = nullptr;
  // Parameter::SetValue without undo.
  void (*setParameterValue)(Sketch& sketch, GObj* parameter, double value) = nullptr;
  // Frees the formatted label node of an object coming back.
  void (*freeLabelNode)(Sketch& sketch, GObj* obj) = nullptr;
  // Generates the automatic label up to a level (GObj::GetLabelText).
  void (*generateLabel)(Sketch& sketch, GObj* obj, int32_t level) = nullptr;
  // The class's value-text operations: whether they accept a request kind
  // (kValueTextRequest...), and the refresh they then run.
  bool (*valueTextAccepts)(Sketch& sketch, GObj* obj, int32_t requestKind) = nullptr;
  void (*refreshValueText)(Sketch& sketch, GObj* obj) = nullptr;
  // A step gave the object back another label text: a value whose own
  // text shows its name (a function's "f(x) =") builds it again.
  void (*labelTextSwapped)(Sketch& sketch, GObj* obj) = nullptr;
  // TextEditor::SwapUndo of an open in-place editor.
  void (*swapEditorUndo)(InPlaceEditor* editor, bool redo) = nullptr;
  // The string-template formatter, given the Undo and Redo item fields as
  // ready texts; without it the engine's own placeholder fill serves.
  int32_t (*fillTemplate)(char16_t* out, int32_t capacity, const char16_t* templateText,
                          const char16_t* const* fields, int32_t count) = nullptr;
  // A look capture on the sketch closes: the step it joins (null when the
  // action pushed none), for what an owner kept of its own objects while
  // the capture was open (a caption's text and runs).
  void (*captureClosing)(Sketch& sketch, UndoRecord* step) = nullptr;
};

// The record in force (several libraries fill its fields).
const UndoHooks& GetUndoHooks(const Sketch& sketch);

// The text layout routines, one per text category: each lays out an
// object's text and screen rectangle again, in the sketch that holds it.
// Each category's module sets its own field.
using TextLayoutRoutine = void (*)(Sketch& sketch, GObj* obj);
struct TextLayoutRoutines {
  TextLayoutRoutine caption = nullptr;  // category 1
  TextLayoutRoutine value = nullptr;    // 2: measurements and calculations
  TextLayoutRoutine button = nullptr;   // 3: action buttons
  TextLayoutRoutine table = nullptr;    // 4
  TextLayoutRoutine axis = nullptr;     // 5
};
// Null for a category without a routine (or out of range).
TextLayoutRoutine GetTextLayoutRoutine(const Sketch& sketch, int32_t category);

}  // namespace vel
