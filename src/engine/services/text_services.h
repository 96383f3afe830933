#pragma once
// What the engine needs of the formatted text and labels library.
#include <cstdint>

namespace vel {

struct Sketch;
struct GObj;
struct DrawContext;
struct ShortRect;
struct TextStyle;

class TextServices {
 public:
  virtual ~TextServices() = default;
  virtual void InitLabelCounters(Sketch* /*sketch*/) {}
  // NewDefaultCustomColors + SetCustomColors; false on failure.
  virtual bool InstallDefaultCustomColors() { return true; }
  virtual void ReleaseCustomColors() {}
  virtual void LoadGenusNames() {}
  // Font-table index of a face list ("A|B" names alternatives); 0 when unknown.
  virtual int32_t FontTableIndex(const char16_t* /*faces*/) { return 0; }
  // Caret blink of an open in-place edit; nonzero while it keeps the timer busy.
  virtual int32_t BlinkInPlaceCaret(Sketch* /*sketch*/) { return 0; }
  // Shows the label of a new visible point when points are labelled automatically.
  virtual void AutoShowPointLabel(GObj* /*obj*/) {}
  // The screen rectangle of the object's label; false when it shows none.
  virtual bool GetLabelRect(const GObj* /*obj*/, ShortRect* /*out*/) { return false; }
  // Paints a shown label of the object.
  virtual void PaintLabel(DrawContext* /*dc*/, GObj* /*obj*/) {}
  // Rebuilds and repositions the label after the object was recomputed.
  virtual void RefreshLabel(GObj* /*obj*/) {}
  // A new object without a label block of its own gets its label set up.
  virtual void InitLabel(GObj* /*obj*/) {}
  // Hides the label and frees its formatted node (the text buffer is the engine's).
  virtual void ReleaseLabel(GObj* /*obj*/) {}
  // Applies a text style to the object's text (the selection's style commands).
  virtual void ApplyTextStyle(GObj* /*obj*/, const TextStyle& /*style*/) {}
  // The screen rectangle of the open in-place editor; false when none is open.
  virtual bool GetEditorRect(Sketch* /*sketch*/, ShortRect* /*out*/) { return false; }
  // Frees the in-place text editor state of a sketch being destroyed.
  virtual void ReleaseInPlaceEditor(Sketch* /*sketch*/) {}
};

TextServices& TextSvc();
void InstallTextServices(TextServices* services);

}  // namespace vel
