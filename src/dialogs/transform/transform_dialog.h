#pragma once
// The Translate, Rotate and Dilate dialogs over a sketch's transform dialog
// state. Each amount is typed or taken from a marked object, whose name the
// dialog shows; every edit goes through the caller's field-change callback
// (the live preview), and clicks on the sketch pick givens through the
// caller's pick callbacks.
#include <array>
#include <cstdint>
#include <map>

#include "dialogs/base/vel_dialog.h"
#include "engine/base/catalogue.h"
#include "engine/base/transform_command_kind.h"
#include "engine/base/transform_dialog_record.h"
#include "engine/services/notices.h"
#include "text/field_text_kind.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace vel {

class FormattedTextButton;
struct GObj;
struct Sketch;

// Each callback acts on the sketch the dialog was opened on.
struct TransformDialogHooks {
  // The state changed (the dialog's completion callback).
  int32_t (*fieldsChanged)(Sketch& sketch, TransformDialogRecord* state) = nullptr;
  // Whether a click may pick the object (and its cursor id).
  bool (*pickFilter)(const Sketch& sketch, GObj* obj, const TransformDialogRecord& state,
                     int32_t* cursor) = nullptr;
  // Marks a picked object as a given.
  void (*pickAccept)(Sketch& sketch, GObj* obj, GObj* through,
                     TransformDialogRecord* state) = nullptr;
  // The object offered for picking changed (another one, or none).
  void (*pickChanged)() = nullptr;
};

class TransformDialog : public VelDialog,
                        private ObjectGoneSubscriber,
                        private SketchNoticeSubscriber {
  Q_OBJECT

 public:
  // Translate, Rotate or Dilate (anything else shows Translate).
  TransformDialog(Sketch& sketch, TransformDialogRecord* state, TransformCommandKind kind,
                  const TransformDialogHooks& hooks, QWidget* parent = nullptr);
  ~TransformDialog() override;

  // The dialog's copy of the state's field records.
  DialogField* Fields() { return fields_.data(); }
  // Copies between the dialog's records and the state; true when the
  // dialog's records changed.
  bool PullFromState();
  void PushToState();

  void accept() override;

 protected:
  void UpdateControls() override;
  bool ExchangeFields(bool read) override;
  DialogPickAction PickActionFor(GObj* object) override;
  void PickCandidateChanged() override;
  DialogPositionSlot& PositionSlot() override;
  void showEvent(QShowEvent* event) override;

 private:
  static int32_t Completion(Sketch* sketch, void* context);
  template <typename W>
  W* Make(W* widget, uint16_t id);
  QWidget* ById(uint16_t id) const;
  QLineEdit* AddAmount(uint16_t id, int32_t field);
  FormattedTextButton* AddMarked(uint16_t id);
  void BuildTranslate(QWidget* body);
  void BuildRotate(QWidget* body);
  void BuildDilate(QWidget* body);
  // Shows and enables the controls for the state's choices and the marks
  // the sketch holds now.
  void ApplyChoices();
  bool RefreshMarkedText(uint16_t id, FieldTextKind fieldKind);
  // First opening: moves the dialog off the objects the preview is about.
  void KeepClearOfPreview();
  // A marked object may leave the sketch while the dialog is open: its
  // text and radio go at once.
  void OnObjectGone(Sketch& sketch, GObj* obj) override;
  // A sketch destroyed whole sends this in place of each object's notice.
  void OnSketchNotice(Sketch* sketch, SketchNotice notice) override;

  TransformDialogRecord* state_;
  TransformCommandKind kind_;
  TransformDialogHooks hooks_;
  std::array<DialogField, kTransformDialogFieldCount> fields_{};
  std::map<uint16_t, QWidget*> controls_;
  bool placeClear_ = false;
  bool applying_ = false;
};

// Runs the dialog on the sketch window-modally over the main window; 1 OK,
// 2 Cancel.
int32_t RunTransformDialogWindow(Sketch& sketch, TransformDialogRecord* state,
                                 TransformCommandKind kind, const TransformDialogHooks& hooks);

}  // namespace vel
