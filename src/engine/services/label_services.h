#pragma once
// What the engine and the value classes ask of the labels module: setting
// up, painting, refreshing and releasing the labels of objects.
#include <cstdint>

namespace vel {

struct Sketch;
struct GObj;
struct DrawContext;
struct ShortRect;
struct TextStyle;

class LabelServices {
 public:
  virtual ~LabelServices() = default;
  // Methods taking a sketch work on the object's sketch (its counters,
  // preferences, parents and dirty area); null: none.
  virtual void InitLabelCounters(Sketch* /*sketch*/) {}
  // Shows the label of a new visible point when points are labelled automatically.
  virtual void AutoShowPointLabel(Sketch* /*sketch*/, GObj* /*obj*/) {}
  // The screen rectangle of the object's label; false when it shows none.
  virtual bool GetLabelRect(const Sketch* /*sketch*/, const GObj* /*obj*/, ShortRect* /*out*/) {
    return false;
  }
  // Paints a shown label of the object.
  virtual void PaintLabel(DrawContext* /*dc*/, GObj* /*obj*/) {}
  // Rebuilds and repositions the label after the object was recomputed.
  virtual void RefreshLabel(Sketch* /*sketch*/, GObj* /*obj*/) {}
  // A new object without a label block of its own gets its label set up.
  virtual void InitLabel(Sketch* /*sketch*/, GObj* /*obj*/) {}
  // Hides the label and frees its formatted node (the text buffer is the engine's).
  virtual void ReleaseLabel(GObj* /*obj*/) {}
  // Applies a text style to the object's text (the selection's style commands).
  virtual void ApplyTextStyle(Sketch& /*sketch*/, GObj* /*obj*/, const TextStyle& /*style*/) {}
  // The same with the size moved a number of size steps up (positive) or
  // down (the Larger and Smaller commands).
  virtual void ApplyTextStyleStepped(Sketch& sketch, GObj* obj, const TextStyle& style,
                                     int32_t /*sizeStep*/) {
    ApplyTextStyle(sketch, obj, style);
  }
  // Sets a label typed by the user (GObj::SetLabelByUser).
  virtual void SetLabelByUser(Sketch* /*sketch*/, GObj* /*obj*/, const char16_t* /*text*/,
                              int32_t /*length*/) {}
  // Regenerates the derived labels of dependents after a name change.
  virtual void PropagateNameChange(Sketch* /*sketch*/, GObj* /*obj*/) {}
  // Shows or hides the label (GObj::ShowLabel); with a point (x, y) the
  // label box ends one pixel above and left of it.
  virtual void ShowLabel(Sketch* /*sketch*/, GObj* /*obj*/, bool /*show*/, const int32_t* /*point*/,
                         bool /*invalidate*/) {}
  // Whether the label counts as shown (a polygon may show its vertices').
  virtual bool IsLabelShown(const Sketch* /*sketch*/, const GObj* /*obj*/) { return false; }
  // Shows the labels the object's name is made of.
  virtual void ShowParentLabels(Sketch* /*sketch*/, GObj* /*obj*/) {}
  // After a label rose above its placeholder: shows the labels it is made
  // of, or its own.
  virtual void RefreshDerivedLabels(Sketch* /*sketch*/, GObj* /*obj*/) {}
  // Labels the selected objects in turn from a start label the user types
  // in the label-multiple dialog.
  virtual void LabelMultipleDialogApply(Sketch* /*sketch*/) {}
};

LabelServices& LabelSvc();

}  // namespace vel
