#pragma once
// What the engine, the drawing and the value classes ask of the in-place
// text editor. Its caret blink is a frame-tick subscription and releasing
// it with its sketch a sketch notice (notices.h).
#include <cstdint>

namespace vel {

struct Sketch;
struct GObj;
struct ShortRect;

class EditorServices {
 public:
  virtual ~EditorServices() = default;
  // The screen rectangle of the open in-place editor; false when none is open.
  virtual bool GetEditorRect(Sketch* /*sketch*/, ShortRect* /*out*/) { return false; }
  // Opens the in-place editor on a parameter's value (BeginInPlaceTextEdit)
  // and lets it track the pointer from the press; false when it cannot.
  virtual bool BeginValueEdit(Sketch& /*sketch*/, GObj* /*obj*/, int32_t /*x*/, int32_t /*y*/,
                              int32_t /*modifier*/) {
    return false;
  }
  // Hands a pointer event (types as the view's pointer actions) to the
  // editor's mouse tracking; its answer, 0 when no editor tracks.
  virtual int32_t EditorPointerEvent(Sketch* /*sketch*/, int32_t /*x*/, int32_t /*y*/,
                                     int32_t /*modifiers*/, int32_t /*event*/) {
    return 0;
  }
  // An open in-place editor on the object follows its rebuilt label.
  virtual void RefreshEditorOf(GObj* /*obj*/) {}
};

EditorServices& EditorSvc();

}  // namespace vel
