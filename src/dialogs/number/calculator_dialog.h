#pragma once
// The calculator: the expression box over the caller's source and parent
// list, OK and Cancel. Clicking a value or function of the sketch inserts
// its reference; the values menu can make a new parameter. What may be
// picked and what a pick writes come from the caller.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/base/vel_dialog.h"
#include "engine/base/handles.h"
#include "values/expression_token.h"

class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;
class QSplitter;

namespace vel {

class CalcEditorWidget;
class FormattedTextButton;
struct GObj;
struct Sketch;

struct CalculatorDialogHooks {
  std::function<bool(const GObj*)> pickTest;
  // The reference token of the object, the list grown as needed; 0 refuses.
  std::function<uint16_t(Sketch& sketch, GObj*, HeapHandle* parents)> pickAccept;
  // A new parameter's reference token, the list grown; 0 when none was made.
  std::function<uint16_t(Sketch& sketch, HeapHandle* parents)> newParameter;
  // The cursor kind over the sketch for the candidate under the pointer
  // (null: none, with a pick pending or not); 0 leaves the usual cursor.
  std::function<int32_t(const GObj* candidate, bool pending)> pickFeedback;
  // Runs on every step while the mouse selects in the expression box.
  std::function<void()> track;
};

class CalculatorDialog : public VelDialog {
  Q_OBJECT

 public:
  // The source and the list stay the caller's; OK writes the tokens and
  // the notation style back, and the list always follows the editor's.
  // The dialog edits on `sketch` (null: none, and no references resolve).
  CalculatorDialog(Sketch* sketch, const QString& caption, int32_t helpTopic,
                   ExpressionSource* source, const std::u16string& functionName,
                   HeapHandle* parents, int32_t* notation, CalculatorDialogHooks hooks,
                   QWidget* parent = nullptr);
  ~CalculatorDialog() override;

  CalcEditorWidget* Editor() const { return editor_; }
  QPushButton* OkButton() const { return ok_; }
  // A keypad key or menu button by its control id (null: none).
  QPushButton* Key(uint16_t id) const;
  FormattedTextButton* Preview() const { return preview_; }
  QLabel* Hint() const { return hint_; }
  // The boundary between the display and the preview's frame.
  QSplitter* Splitter() const { return splitter_; }
  // The symbol a key's glyph shows (the variable's letter, "," for a
  // comma point).
  static QString KeySymbol(const QPushButton* key);
  // What a click on the object in the sketch does; false when refused.
  bool Pick(GObj* object);

  void accept() override;
  void reject() override;

 protected:
  DialogPickAction PickActionFor(GObj* object) override;
  int32_t PickCursorKind(bool hasCandidate, GObj* candidate) override;
  void UpdateControls() override;
  DialogPositionSlot& PositionSlot() override;

 private:
  void Finish(bool ok);
  void BuildKeypad(QBoxLayout* layout);
  void PressKeypad(uint16_t id);
  // The key of a token typed in the box shows pressed for a moment; the
  // program runs on meanwhile.
  void Flash(quint16 token);
  void RefreshPreview();
  // A calculation has no variable: the point takes the variable key's
  // place and the 0 key widens to the point's old edge.
  void ArrangeWithoutVariable();
  void SetKeyGlyph(QPushButton* key, const QString& symbol);
  void RefreshVariableGlyph();
  // The values (kind values) or functions (kind functions) of the sketch
  // the values or functions menu offers besides the expression's own.
  std::vector<GObj*> MenuCandidates(int32_t kind);

  ExpressionSource* source_;
  HeapHandle* parents_;
  int32_t* notation_;
  CalculatorDialogHooks hooks_;
  CalcEditorWidget* editor_ = nullptr;
  QPushButton* ok_ = nullptr;
  FormattedTextButton* preview_ = nullptr;
  QLabel* hint_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QGridLayout* keypad_ = nullptr;
  int32_t glyphKind_ = -1;
  std::vector<std::pair<uint16_t, QPushButton*>> keys_;
  QPushButton* flashing_ = nullptr;
  bool finished_ = false;
};

// Runs the dialog on the sketch modally over the main window: 1 OK,
// 2 Cancel.
int32_t RunExpressionCalculator(Sketch* sketch, const QString& caption, int32_t helpTopic,
                                ExpressionSource* source, const std::u16string& functionName,
                                HeapHandle* parents, int32_t* notation,
                                const CalculatorDialogHooks& hooks);

}  // namespace vel
