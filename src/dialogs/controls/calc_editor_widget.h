#pragma once
// The calculator's expression box: a widget over the portable editor model
// (values/calc_editor.h). Qt's key and mouse events drive the model, a
// 500 ms timer blinks the painted caret and watches the preview, and the
// four popup menus are QMenus. The calculator dialog embeds it, listens to
// `changed` to enable its buttons and shows `BuildPreviewText`.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/handles.h"
#include "values/calc_editor.h"

class QMenu;
class QTimer;

namespace vel {

struct GObj;
struct Sketch;
struct TextNode;
struct TextStyle;

class CalcEditorWidget : public QWidget {
  Q_OBJECT

 public:
  explicit CalcEditorWidget(QWidget* parent = nullptr);
  ~CalcEditorWidget() override;
  CalcEditorWidget(const CalcEditorWidget&) = delete;
  CalcEditorWidget& operator=(const CalcEditorWidget&) = delete;

  // Starts editing (false when the row cannot be had); End hands the row
  // back into the source when one is given and answers the notation style.
  // The edit's references resolve in `sketch` (null: none).
  bool Begin(Sketch* sketch, const ExpressionSource& source, const std::u16string& functionName,
             HeapHandle parents, int32_t notationStyle);
  int32_t End(ExpressionSource* source);
  CalcEditor& Editor() { return editor_; }

  // What the dialog's buttons do.
  void InsertToken(uint16_t token);
  void PressKey(int32_t code, bool shift);

  // The sketch's other values (menu kind values) or functions (kind
  // functions) that the menu offers after the expression's own, and what
  // choosing one of them does (as a click on it in the sketch).
  struct MenuCandidates {
    std::function<std::vector<GObj*>(int32_t kind)> list;
    std::function<void(GObj*)> choose;
  };
  void SetMenuCandidates(MenuCandidates candidates) { candidates_ = std::move(candidates); }

  // A popup menu of the kind (values, functions, units, notation) as a
  // QMenu whose actions carry their codes; choosing one acts on it.
  std::unique_ptr<QMenu> BuildMenu(int32_t kind);
  // Shown under a greyed title (the button's text); while it is open the
  // highlighted entry's object is emphasised in the sketch.
  void PopupMenu(int32_t kind, const QPoint& globalPosition, const QString& title = {});
  // The formatted text of an entry of a menu of the kind; null on failure.
  TextNode* MenuEntryText(const CalcMenuEntry& entry) const;

  // The preview as formatted text (the caller owns it); null for nothing.
  TextNode* BuildPreviewText();

  // Times in milliseconds; tests set their own clock.
  void SetClock(std::function<int64_t()> clock);
  // The timer's work, callable by tests.
  void Tick();

  QSize sizeHint() const override { return QSize(320, 64); }

 signals:
  // After every edit, key, click or menu command: the dialog re-reads the
  // key states (GetKeyStates) and refreshes what it shows.
  void changed();
  // The preview must be rebuilt.
  void previewChanged();
  // A typed character inserted a token (the dialog flashes its button).
  void tokenTyped(quint16 token);
  // The object of a highlighted menu entry (null for others).
  void menuObjectHovered(vel::GObj* object);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int64_t Now() const;
  void LayoutRow();
  void AfterAction();
  bool Measure(CalcItem* item, int32_t* width, int32_t* height, int32_t* ascent);

  CalcEditor editor_;
  Sketch* sketch_ = nullptr;  // the sketch the edit began on
  QTimer* timer_ = nullptr;
  std::function<int64_t()> clock_;
  char16_t selectAllKey_ = u'A';
  char16_t newParameterKey_ = 0;
  MenuCandidates candidates_;
};

// The dialog text style the box draws in; red for the rejected tail.
TextStyle CalcEditorTextStyle(bool error);

}  // namespace vel
