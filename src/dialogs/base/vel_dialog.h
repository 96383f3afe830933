#pragma once
// Base of the program's modal dialogs. The caller owns a context record and
// passes a completion callback; every read of the controls calls it (also
// after a failed validation) so the sketch previews the edit while the
// dialog is open, and a non-zero answer reloads the controls from the
// context. Also: bound field records, a help topic, a remembered position,
// the leave-without-validating flag, field focus notices, a resizable
// layout with a size grip, and the sketch-interactive mode in which clicks
// on the sketch reach the dialog as object picks.
#include <QDialog>
#include <QEvent>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "dialogs/base/control_layout.h"
#include "dialogs/base/dialog_pick_action.h"
#include "dialogs/base/dialog_position.h"
#include "engine/base/dialog_field.h"

class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QDialogButtonBox;
class QEventLoop;
class QSizeGrip;

namespace vel {

struct GObj;
struct Sketch;

// Applies the context to the dialog's sketch (null: none); non-zero when
// it changed the context.
using CompletionCallback = int32_t (*)(Sketch* sketch, void* context);

class SketchView;

// The sketch view whose client area the widget is, or null.
SketchView* SketchViewOfClientArea(QWidget* widget);

class VelDialog : public QDialog {
  Q_OBJECT

 public:
  enum Result : int32_t { kResultOk = 1, kResultCancel = 2, kResultFailed = -1 };

  // Set on a dialog while it runs a modal loop of its own without Qt's
  // modality, so that code watching for modal loops counts it.
  static constexpr char kOwnModalLoopProperty[] = "velOwnModalLoop";

  // Posted or sent by a field whose text changed.
  static QEvent::Type FieldChangedEventType();

  explicit VelDialog(QWidget* parent = nullptr);
  // The dialog acts on `sketch`, the one it was opened on: its callback
  // applies to it and its picks run on it.
  VelDialog(Sketch* sketch, CompletionCallback callback, void* context, bool sketchInteractive,
            QWidget* parent = nullptr);
  ~VelDialog() override;

  // 1 OK, 2 Cancel; 1 at once, without showing anything, when the main
  // window is missing or hidden.
  virtual int32_t RunModal();

  void SetHelpTopic(int32_t topic) { helpTopic_ = topic; }
  virtual int32_t GetHelpTopic() const { return helpTopic_; }
  virtual void ShowHelp();
  void SetTitle(const QString& title) { title_ = title; }

  // Guarded exchange: read (controls to context, validating) or write.
  // After a read the callback runs whatever the validation gave; when it
  // answers non-zero the controls are reloaded. The first exchange's result.
  virtual int32_t ExchangeData(bool read);
  // A read, the action on the context, and a reload when it asks for one.
  virtual int32_t ApplyToSketch(const DialogPickAction& action);
  // A field changed: apply the dialog to the sketch when it has a callback.
  int32_t FieldChanged();

  // Binding of field records to controls; the records stay the caller's.
  void BindField(DialogField* field, QWidget* control);
  void BindRadioGroup(DialogField* field, const std::vector<QAbstractButton*>& buttons);

  // Clicks on these (Cancel and Help always) leave the dialog without
  // field validation. Ids: a list ending with 0.
  void SetNonCommittingControls(const std::vector<QWidget*>& controls);
  void SetNonCommittingControls(const uint16_t* ids);
  // While set, expression fields do not validate when they lose the focus.
  bool SuppressCommit() const { return suppressCommit_; }
  void SetSuppressCommit(bool on) { suppressCommit_ = on; }
  // The dialog whose window holds the control, or null.
  static VelDialog* DialogOf(const QWidget* control);

  // OK, Cancel and (with a help topic) Help, wired to the dialog.
  QDialogButtonBox* AddStandardButtons();

  // Resizable layout: the table (ending with an entry whose id is 0) is
  // copied; the grip shows only with a table. Controls that a QLayout
  // manages must not be listed.
  void SetResizeLayout(bool showGrip, const ControlLayoutEntry* table);
  // The client size the layout was last computed for.
  LayoutSize LastClientSize() const { return lastClientSize_; }
  QSizeGrip* SizeGrip() const { return grip_; }

  // The sketch the dialog was opened on (null: none).
  Sketch* DialogSketch() const { return sketch_; }

  // Object picking while the dialog is open.
  bool IsSketchInteractive() const { return sketchInteractive_; }
  bool PickingEnabled() const { return pickingEnabled_; }
  void SetPickingEnabled(bool on) { pickingEnabled_ = on; }
  // Applies an accepted pick; false when picking is off.
  bool OfferPick(const DialogPickAction& action);
  // The newest open sketch-interactive dialog.
  static VelDialog* InteractiveChainHead();
  // Installs (true) or removes the mouse hook for this dialog; nothing
  // unless the dialog is sketch-interactive.
  void SetMouseHook(bool install);
  bool MouseHookInstalled() const;
  // Pointer input over a client area outside the dialog, passed on by the
  // mouse hook: over the sketch view it goes to the object pick, elsewhere
  // it is refused.
  virtual void RouteHookedMouse(QEvent::Type type, Qt::MouseButton button, QWidget* target,
                                QPoint globalPos);
  // Leaving: when the mouse hook serves this dialog and a chain head is
  // set, the chain head and its in-use flag are cleared.
  void ReleaseSketchDialogChain();
  // The pointer left the sketch: no object is offered for picking.
  void DropPickCandidate();

  // The window dialogs centre on and require; the first QMainWindow when
  // none has been set.
  static void SetMainWindow(QWidget* window);
  static QWidget* MainWindow();

  void* Context() const { return context_; }
  CompletionCallback Callback() const { return callback_; }

  // OK keeps the dialog open when the final read fails; Cancel leaves
  // without validating.
  void accept() override;
  void reject() override;

 protected:
  // The row of "确定" (the default button) and "取消" at the end of a
  // layout, with their control ids; further buttons go on the row.
  QHBoxLayout* AddOkCancelRow(QBoxLayout* layout, QPushButton** ok, QPushButton** cancel);
  // The Help button (control kControlIdHelp, never the default) at the end
  // of the row, opening the dialog's help topic.
  QPushButton* AddHelpButton(QBoxLayout* row, const QString& text = QStringLiteral("帮助"));
  // Moves the bound fields; false when a read failed validation.
  virtual bool ExchangeFields(bool read);
  // Enabled, shown and text state of controls from the dialog's state.
  virtual void UpdateControls() {}
  // A button or edit field got (true) or lost the focus; dialogs switch
  // the object kinds they pick with it.
  virtual void OnFieldFocus(bool /*gained*/, QWidget* /*control*/) {}
  // What a click on the sketch object (null: on empty space) does when no
  // pick session is installed; an empty action refuses it.
  virtual DialogPickAction PickActionFor(GObj* /*object*/) { return {}; }
  // The object offered for picking under the pointer changed (another
  // one, or none).
  virtual void PickCandidateChanged() {}
  // The cursor kind over the sketch while picking, whether a candidate is
  // under the pointer (the object, when the pick knows it): the group
  // cursor, or the plain one without.
  virtual int32_t PickCursorKind(bool hasCandidate, GObj* candidate);
  // The position slot of this dialog class.
  virtual DialogPositionSlot& PositionSlot() { return SharedDialogPositionSlot(); }
  // Store or fetch the remembered top-left corner; fetch answers validity.
  bool RememberPosition(bool store, QPoint* point);

  void done(int result) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Binding {
    DialogField* field;
    std::vector<QWidget*> controls;
  };

  void Initialise();
  int32_t RunSketchInteractive();
  void OnActivate(bool active);
  // A left press on a control of the dialog decides whether leaving now
  // validates.
  void NotePressOn(QWidget* control);
  void PlaceSizeGrip();
  void Leave();

  int32_t helpTopic_ = 0;
  bool pickingEnabled_ = false;
  QString title_;
  std::vector<ControlLayoutEntry> layoutTable_;
  bool gripShown_ = false;
  QSizeGrip* grip_ = nullptr;
  LayoutSize lastClientSize_;
  Sketch* sketch_ = nullptr;
  void* context_ = nullptr;
  CompletionCallback callback_ = nullptr;
  bool exchangeGuard_ = false;
  bool suppressCommit_ = false;
  bool sketchInteractive_ = false;
  bool initialised_ = false;
  QEventLoop* loop_ = nullptr;
  std::vector<QWidget*> nonCommitting_;
  std::vector<uint16_t> nonCommittingIds_;
  std::vector<Binding> bindings_;
};

}  // namespace vel
