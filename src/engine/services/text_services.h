#pragma once
// What the engine needs of the formatted text and labels library.
#include <cstdint>

namespace vel {

struct Sketch;
struct GObj;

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
  // Frees the in-place text editor state of a sketch being destroyed.
  virtual void ReleaseInPlaceEditor(Sketch* /*sketch*/) {}
};

TextServices& TextSvc();
void InstallTextServices(TextServices* services);

}  // namespace vel
