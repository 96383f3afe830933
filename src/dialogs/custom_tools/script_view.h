#pragma once
// The script view: the shown custom tool's comment, its script rows
// (owner-drawn, givens dragged to reorder them), the prompt line or the
// step buttons, and the two text size buttons. Everything it shows comes
// from a ScriptViewSource.
#include <QListWidget>
#include <QPrinter>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "dialogs/custom_tools/script_view_source.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QToolButton;
class QMenu;

namespace vel {

class ScriptView;

// The help text shown while no tool is shown.
extern const char16_t kScriptHelpText[];
// The colours of the context menu's colour submenu.
extern const uint32_t kScriptViewPalette[16];

class ScriptStepList : public QListWidget {
  Q_OBJECT
 public:
  explicit ScriptStepList(ScriptView* view);
  // The drop row for a pointer at y: the row under it (the first row above
  // the list, the last below it), moved to the nearest draggable row; 0 none.
  int32_t FindDropRow(int y) const;
  // How many one-place moves a drag from `start` to `drop` makes: the given
  // rows it passes plus one per group separator it crosses.
  int32_t CountMoves(int32_t start, int32_t drop) const;
  int32_t RowAt(int y) const;
  int32_t InsertionRow() const { return insertRow_; }
  bool Dragging() const { return dragging_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void CancelDrag();
  ScriptView* view_;
  int32_t insertRow_ = -1;
  bool dragging_ = false;
  int32_t startRow_ = 0;
};

class ScriptView : public QWidget {
  Q_OBJECT
 public:
  explicit ScriptView(ScriptViewSource* source, QWidget* parent = nullptr);
  ~ScriptView() override;

  // The script state's calls.
  void ResetScriptView(int32_t rowCount, const QString& comment);
  void SetScriptRowCount(int32_t rowCount);
  void RefreshScriptPrompt();
  void SetScriptViewTitle(const QString& title);
  QString GetScriptComment() const;
  void EnsureScriptRowVisible(int32_t row);
  // Repaints the rows (their states changed) without measuring again.
  void RepaintRows();
  // Prints the script on the printer: every page, or to a PDF in tests.
  // Answers the number of pages printed.
  int32_t PrintScript(QPrinter* printer);
  // The row's context menu as the right button opens it (the caller runs
  // it); null for a row without an object.
  std::unique_ptr<QMenu> BuildRowMenu(int32_t row);
  // Carries out a context menu command on a row.
  void RunRowMenuCommand(int32_t row, int32_t id);

  int32_t TextSize() const { return textSize_; }
  void SetTextSize(int32_t size);
  int32_t RowCount() const { return rowCount_; }
  int32_t DropTargetRow() const { return dropTarget_; }
  void SetDropTargetRow(int32_t row);
  ScriptViewSource* Source() const { return source_; }
  QPrinter* Printer();

  // Controls, for the frame and tests.
  QPlainTextEdit* CommentEdit() const { return comment_; }
  ScriptStepList* StepList() const { return list_; }
  QSplitter* Splitter() const { return splitter_; }
  QLabel* PromptLabel() const { return prompt_; }
  QLabel* HelpLabel() const { return help_; }
  QPushButton* NextStepButton() const { return nextStep_; }
  QPushButton* AllStepsButton() const { return allSteps_; }
  QToolButton* LargerButton() const { return larger_; }
  QToolButton* SmallerButton() const { return smaller_; }

  // Row geometry and drawing (the list's delegate and printing).
  QSize RowSize(int32_t row) const;
  void PaintRow(QPainter* painter, const QRect& rect, int32_t row);
  TextNode* CachedRowText(int32_t row) const;

 signals:
  void titleChanged(const QString& title);
  // The view emptied while shown: its frame hides it.
  void hideRequested();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void MeasureRows();
  void ApplyRowHeights();
  void FreeRowTexts();
  void ShowControls(bool withRows);

  ScriptViewSource* source_;
  QLabel* help_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QPlainTextEdit* comment_ = nullptr;
  ScriptStepList* list_ = nullptr;
  QLabel* prompt_ = nullptr;
  QLabel* applyLabel_ = nullptr;
  QPushButton* nextStep_ = nullptr;
  QPushButton* allSteps_ = nullptr;
  QToolButton* larger_ = nullptr;
  QToolButton* smaller_ = nullptr;
  int32_t rowCount_ = 0;
  int32_t textSize_ = 12;
  int32_t dropTarget_ = 0;
  int32_t widestRow_ = 0;
  bool settingComment_ = false;
  std::vector<QSize> rowSizes_;
  std::vector<TextNode*> rowTexts_;
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace vel
