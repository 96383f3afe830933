#pragma once
// A dialog field that holds either a typed value (an expression edit) or a
// sketch object chosen by a click (an object field on a light red ground),
// showing one of them in the same place. The first key typed over a chosen
// object starts a number in its place; Delete or Backspace drops the
// object. The edit turns light red while it has the focus, so that the
// field looks the same whichever of the two shows.
#include <QSize>
#include <QWidget>
#include <cstdint>

#include "engine/base/handles.h"

namespace vel {

class ChosenObjectField;
class SmartEdit;
struct Sketch;

class ValueOrObjectField : public QWidget {
  Q_OBJECT

 public:
  // typing: the edit takes a value; otherwise only an object can fill the
  // field (the edit stays empty and read-only). mode: how the object is
  // named (kObjectFieldName, ...).
  ValueOrObjectField(Sketch* sketch, bool typing, int32_t mode, QWidget* parent = nullptr);

  SmartEdit* Edit() const { return edit_; }
  ChosenObjectField* ObjectWindow() const { return object_; }
  // The one of the two that shows.
  QWidget* VisibleControl() const;
  // Whether the widget is the field or one of its two controls (with the
  // dialog's focusWidget(): which field a click on the sketch fills).
  bool Holds(const QWidget* widget) const;

  ObjRef Object() const { return chosen_; }
  // Chooses the object (kNoObject: none) and shows it.
  void SetObject(ObjRef object);
  bool HasObject() const { return chosen_ != kNoObject; }
  // An object, or a typed text that evaluates.
  bool HasContent() const;
  // The typed value; false when an object is chosen or the text is not one.
  bool TypedValue(double* value) const;
  // Shows the value in the edit unless its text already says it; a value
  // that is not finite empties it.
  void SetTypedValue(double value);
  void ClearTyped();

  // Shows the object when one is chosen, else the edit; the focus follows
  // to the one that shows when either had it.
  void Update();
  // Forgets the chosen object and empties the edit.
  void ClearObject();
  // The object field when an object is chosen, else the edit, all selected.
  void Focus();
  // Over a chosen object: drops it and starts the edit with the character
  // when the edit takes it.
  void SetText(QChar character);
  // The larger of the field's own minimum and the object's content.
  QSize GetMinSize() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // The user typed, or dropped the object.
  void Edited();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PaintEdit(bool focused);

  Sketch* sketch_;
  bool typing_;
  ObjRef chosen_ = kNoObject;
  SmartEdit* edit_ = nullptr;
  ChosenObjectField* object_ = nullptr;
};

}  // namespace vel
