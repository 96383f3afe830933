/*
 * Runs a modal calculator around a CalcEditorWidget, whose model holds the expression being
 * edited. The constructor starts an editing session from the caller's source, parent list and
 * notation, and a click on a sketch object arrives as a pick action that turns the object into a
 * token. Finish closes the session once, whichever of accept, reject or the destructor comes
 * first, and hands back the expression and notation on OK alone. The parent list goes back to the
 * caller on Cancel too.
 */
#include "dialogs/calculator_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "dialogs/calc_editor_widget.h"
#include "dialogs/control_id.h"

namespace vel {

CalculatorDialog::CalculatorDialog(Sketch* sketch, const QString& caption, int32_t helpTopic,
                                   ExpressionSource* source, const std::u16string& functionName,
                                   HeapHandle* parents, int32_t* notation,
                                   CalculatorDialogHooks hooks, QWidget* parent)
    : VelDialog(sketch, nullptr, this, true, parent),
      source_(source),
      parents_(parents),
      notation_(notation),
      hooks_(std::move(hooks)) {
  SetTitle(caption);
  setWindowTitle(caption);
  SetHelpTopic(helpTopic);
  auto* layout = new QVBoxLayout(this);
  editor_ = new CalcEditorWidget(this);
  layout->addWidget(editor_, 1);
  QPushButton* cancel = nullptr;
  AddOkCancelRow(layout, &ok_, &cancel);
  connect(ok_, &QPushButton::clicked, this, &CalculatorDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &CalculatorDialog::reject);
  connect(editor_, &CalcEditorWidget::changed, this, &CalculatorDialog::UpdateControls);

  CalcEditor& model = editor_->Editor();
  if (hooks_.newParameter && sketch != nullptr) {
    // The hook works on the model's own list handle, so the caller's copy is refreshed even when
    // no parameter was made. A zero token becomes -1, since 0 is a valid index.
    model.createParameter = [this, sketch](HeapHandle* list) -> int32_t {
      const uint16_t token = hooks_.newParameter(*sketch, list);
      if (parents_ != nullptr) *parents_ = *list;
      return token != 0 ? TokenIndex(token) : -1;
    };
  }
  // Missing arguments get defaults: an empty expression, parent list 0 and notation 1.
  const ExpressionSource empty;
  const bool begun =
      editor_->Begin(sketch, source_ != nullptr ? *source_ : empty, functionName,
                     parents_ != nullptr ? *parents_ : 0, notation_ != nullptr ? *notation_ : 1);
  ok_->setEnabled(begun);
  // This must follow Begin, which installs the widget's own track callback and would overwrite the
  // wrapper. The old callback is moved into the wrapper and still runs after the hook.
  if (hooks_.track) {
    // The sketch's timers run while the selection drag holds the pointer.
    model.trackCallback = [this, refresh = std::move(model.trackCallback)] {
      hooks_.track();
      if (refresh) refresh();
    };
  }
  editor_->setFocus();
  UpdateControls();
}

CalculatorDialog::~CalculatorDialog() {
  Finish(false);
}

// accept and reject are followed by the destructor's call with false; the flag keeps that one from
// ending the session again.
void CalculatorDialog::Finish(bool ok) {
  if (finished_) return;
  finished_ = true;
  CalcEditor& model = editor_->Editor();
  // The list is read before End closes the session.
  if (parents_ != nullptr) *parents_ = model.Parents();
  if (!model.Active()) return;
  const int32_t style = editor_->End(ok ? source_ : nullptr);
  if (ok && notation_ != nullptr) *notation_ = style;
}

bool CalculatorDialog::Pick(GObj* object) {
  const DialogPickAction action = PickActionFor(object);
  return action && action(Context()) != 0;
}

// Both hooks must be set before pickTest is asked, and an empty action refuses the object.
DialogPickAction CalculatorDialog::PickActionFor(GObj* object) {
  Sketch* sketch = DialogSketch();
  if (object == nullptr || sketch == nullptr || !hooks_.pickTest || !hooks_.pickAccept ||
      !hooks_.pickTest(object) || !editor_->Editor().Active()) {
    return {};
  }
  // The list must reach the model before the token goes in, because the layout that InsertToken
  // starts builds the token's text from the model's parents. The list is stored even for a zero
  // token, as the hook may have changed it.
  return [this, sketch, object](void*) -> int32_t {
    CalcEditor& model = editor_->Editor();
    HeapHandle list = model.Parents();
    const uint16_t token = hooks_.pickAccept(*sketch, object, &list);
    model.SetParents(list);
    if (parents_ != nullptr) *parents_ = list;
    if (token == 0) return 0;
    editor_->InsertToken(token);
    return 1;
  };
}

int32_t CalculatorDialog::PickCursorKind(bool hasCandidate, GObj* candidate) {
  if (!hooks_.pickFeedback || !editor_->Editor().Active()) {
    return VelDialog::PickCursorKind(hasCandidate, candidate);
  }
  // A zero kind means the hook has no cursor of its own, so the base class chooses.
  const int32_t kind = hooks_.pickFeedback(candidate, true);
  return kind != 0 ? kind : VelDialog::PickCursorKind(hasCandidate, candidate);
}

void CalculatorDialog::UpdateControls() {
  const CalcEditor& model = editor_->Editor();
  ok_->setEnabled(model.Active() && model.Count() > 0);
}

void CalculatorDialog::accept() {
  // accept can be called without a click on the button, so the button's state is checked here as
  // well.
  if (!ok_->isEnabled()) return;
  Finish(true);
  VelDialog::accept();
}

void CalculatorDialog::reject() {
  Finish(false);
  VelDialog::reject();
}

int32_t RunExpressionCalculator(Sketch* sketch, const QString& caption, int32_t helpTopic,
                                ExpressionSource* source, const std::u16string& functionName,
                                HeapHandle* parents, int32_t* notation,
                                const CalculatorDialogHooks& hooks) {
  CalculatorDialog dialog(sketch, caption, helpTopic, source, functionName, parents, notation,
                          hooks);
  return dialog.RunModal();
}

}  // namespace vel
