#pragma once
// Base of the program's modal dialogs. The caller owns a context record and
// passes a completion callback; every read of the controls calls it (also
// after a failed validation) so the sketch previews the edit while the
// dialog is open, and a non-zero answer reloads the controls from the
// context. Also: bound field records, a help topic, a remembered position,
// the leave-without-validating flag and the object-pick hook of
// sketch-interactive dialogs.
#include <QDialog>
#include <QEvent>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "dialogs/dialog_field.h"
#include "dialogs/dialog_position.h"

class QAbstractButton;
class QDialogButtonBox;

namespace vel {

// Applies the context to the sketch; non-zero when it changed the context.
using CompletionCallback = int32_t (*)(void* context);
// What a click on an accepted sketch object does to the context; non-zero
// when the controls must be reloaded.
using DialogPickAction = std::function<int32_t(void* context)>;

class VelDialog : public QDialog {
  Q_OBJECT

 public:
  enum Result : int32_t { kResultOk = 1, kResultCancel = 2, kResultFailed = -1 };

  // Posted or sent by a field whose text changed.
  static QEvent::Type FieldChangedEventType();

  explicit VelDialog(QWidget* parent = nullptr);
  VelDialog(CompletionCallback callback, void* context, bool sketchInteractive,
            QWidget* parent = nullptr);
  ~VelDialog() override;

  // 1 OK, 2 Cancel; 1 at once, without showing anything, when the main
  // window is missing or hidden.
  int32_t RunModal();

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

  // Clicks on these leave the dialog without field validation.
  void SetNonCommittingControls(const std::vector<QWidget*>& controls);
  bool SuppressCommit() const { return suppressCommit_; }
  void SetSuppressCommit(bool on) { suppressCommit_ = on; }

  // OK, Cancel and (with a help topic) Help, wired to the dialog.
  QDialogButtonBox* AddStandardButtons();

  // Object picking while the dialog is open. The pick session calls
  // OfferPick for a click that it accepted; false when picking is off.
  bool IsSketchInteractive() const { return sketchInteractive_; }
  bool PickingEnabled() const { return pickingEnabled_; }
  void SetPickingEnabled(bool on) { pickingEnabled_ = on; }
  bool OfferPick(const DialogPickAction& action);
  // Head of the chain of open sketch-interactive dialogs, newest first.
  static VelDialog* InteractiveChainHead();

  // The window dialogs centre on and require; the first QMainWindow when
  // none has been set.
  static void SetMainWindow(QWidget* window);
  static QWidget* MainWindow();
  // Opens help topics (an index into the help pages); none by default.
  static void SetHelpOpener(std::function<void(int32_t)> opener);

  void* Context() const { return context_; }

  // OK keeps the dialog open when the final read fails; Cancel leaves
  // without validating.
  void accept() override;
  void reject() override;

 protected:
  // Moves the bound fields; false when a read failed validation.
  virtual bool DoDataExchange(bool read);
  // Enabled, shown and text state of controls from the dialog's state.
  virtual void UpdateControls() {}
  // A field got (true) or lost the focus.
  virtual void OnFieldFocus(bool /*gained*/, QWidget* /*control*/) {}
  // The position slot of this dialog class.
  virtual DialogPositionSlot& PositionSlot() { return SharedDialogPositionSlot(); }
  // Store or fetch the remembered top-left corner; fetch answers validity.
  bool RememberPosition(bool store, QPoint* point);

  void done(int result) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Binding {
    DialogField* field;
    std::vector<QWidget*> controls;
  };

  void Initialise();
  void Unlink();

  int32_t helpTopic_ = 0;
  bool pickingEnabled_ = false;
  QString title_;
  void* context_ = nullptr;
  CompletionCallback callback_ = nullptr;
  bool exchangeGuard_ = false;
  bool suppressCommit_ = false;
  bool sketchInteractive_ = false;
  bool initialised_ = false;
  VelDialog* next_ = nullptr;
  std::vector<QWidget*> nonCommitting_;
  std::vector<Binding> bindings_;
};

}  // namespace vel
