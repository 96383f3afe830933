// Graph ▸ 绘制表中数据 in the program as main wires it: two parameters
// tabulated, an entry added, the table's rows plotted as points through the
// column dialog in one step of the history; and dialogs that cannot be
// shown while the main window is hidden count as cancelled.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <vector>

#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/controls/menu_button.h"
#include "dialogs/graph/parameter_dialog.h"
#include "dialogs/graph/plot_dialogs.h"
#include "dialogs/graph/table_entry_dialogs.h"
#include "engine/base/constraint_row.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "text/text_template.h"
#include "values/calculation.h"
#include "values/table.h"
#include "values/table_cells.h"
#include "values/value_object.h"

namespace vel {
namespace program_testing {
namespace {

// Drives the Graph menu's table commands through the real main window and checks the resulting
// sketch. The fixture's helpers create parameters through their dialog, select them by clicks and
// tabulate them, and the tests then add rows, plot them or read cells. A modal command blocks
// until its dialog closes, so the handler for a dialog is queued with OnModal before the command
// that opens it. Selection is the state shared between steps, since each menu command acts on
// whatever was clicked last.
constexpr int32_t kPlotNewParameterRecord = 122;
constexpr int32_t kPlotTabulateRecord = 124;
constexpr int32_t kPlotAddDataRecord = 125;
constexpr int32_t kPlotRemoveDataRecord = 126;
constexpr int32_t kPlotPointsRecord = 61;
constexpr int32_t kPlotTableDataRecord = 62;

// Returns an empty string when the button or its content is missing, so a comparison fails instead
// of crashing. The const_cast only satisfies WritePlainTextUtf8, which takes a non-const node.
QString TableSampleText(const FormattedTextButton* text) {
  if (text == nullptr || text->Content() == nullptr) return {};
  return QString::fromStdString(WritePlainTextUtf8(const_cast<TextNode*>(text->Content())));
}

class PlotTableData : public ProgramFixture {
 protected:
  // Finds the new parameter by comparing the object list before and after the command, so
  // parameters already in the sketch are not mistaken for it. Null means that the command did not
  // run or that no parameter appeared.
  GObj* NewParameter(const QString& value) {
    const std::vector<GObj*> before = Objects(ActiveSketch());
    // A failed ASSERT inside this handler leaves only the lambda; the caller notices through the
    // null that NewParameter then returns.
    OnModal([value](QWidget* w) {
      auto* dialog = qobject_cast<ParameterDialog*>(w);
      ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
      TypeInto(dialog->ValueEdit(), value);
      dialog->OkButton()->click();
    });
    if (!Command(kPlotNewParameterRecord)) return nullptr;
    for (GObj* o : Objects(ActiveSketch())) {
      if (IsParameterObject(o) && std::find(before.begin(), before.end(), o) == before.end()) {
        return o;
      }
    }
    return nullptr;
  }
  // A click on a parameter's name (a press on its value would edit it).
  void ClickName(GObj* parameter, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Three pixels in from the left edge lands on the name, with the value further right;
    // vertically the click goes to the middle.
    const ShortRect& r = parameter->screenRect;
    Click(ClientOf(r.left + 3, (r.top + r.bottom) / 2.0), modifiers);
  }
  void SelectTable(GObj* table) {
    // The click near the view's corner drops the earlier selection, so that the table ends up
    // selected alone.
    Click(QPoint(5, 5));
    const ShortRect& r = table->screenRect;
    Click(ClientOf((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0));
  }
  // Returns the first table in list order, which is enough because each test makes just one.
  GObj* FindTable() const {
    for (GObj* o : Objects(ActiveSketch())) {
      if (IsTable(o)) return o;
    }
    return nullptr;
  }
  // The sample open, two new parameters of the values selected and
  // tabulated from the menu: the new table, or null. *first is the first
  // parameter.
  GObj* TabulateTwoParameters(const QString& a, const QString& b, GObj** first) {
    if (Open(SamplePath()) == nullptr) return nullptr;
    GObj* p = NewParameter(a);
    GObj* q = NewParameter(b);
    if (p == nullptr || q == nullptr) return nullptr;
    Click(QPoint(5, 5));
    ClickName(p);
    // Shift extends the selection, and the order of the clicks puts a in the first value column
    // and b in the second.
    ClickName(q, Qt::ShiftModifier);
    if (!Command(kPlotTabulateRecord)) return nullptr;
    if (first != nullptr) *first = p;
    return FindTable();
  }
};

TEST_F(PlotTableData, TwoColumnsPlotOnePointPerRowAsOneStep) {
  GObj* p = nullptr;
  GObj* obj = TabulateTwoParameters(QStringLiteral("3"), QStringLiteral("4"), &p);
  ASSERT_NE(obj, nullptr);
  Table* table = AsTable(obj);
  ASSERT_EQ(table->columns, 3);
  // One frozen entry (3, 4) and the live row.
  SelectTable(obj);
  OnModal([](QWidget* w) {
    auto* dialog = qobject_cast<TableAddDialog*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    dialog->OneEntryButton()->click();
    dialog->OkButton()->click();
  });
  ASSERT_TRUE(Command(kPlotAddDataRecord));
  // Rows 0 and 1 are not data, so one data row shows as 3 rows; the added entry makes it 4.
  ASSERT_EQ(table->shownRows, 4);
  // The live row follows p up to 4.
  Click(QPoint(5, 5));
  ClickName(p);
  // Raises p from 3 to 4, so the frozen row stays (3, 4) while the live one becomes (4, 4) and the
  // two plotted points differ.
  Type(QStringLiteral("+"));
  Settle(100);

  SelectTable(obj);
  QString sample;
  QStringList xItems;
  QString yLetter;
  // Capturing locals by reference works because the handler runs inside the Command call below,
  // while they are still in scope.
  OnModal([&](QWidget* w) {
    auto* dialog = qobject_cast<PlotDataDialog*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("绘制表中数据"));
    EXPECT_EQ(dialog->GetHelpTopic(), 38);
    // Sample and column names are read before the switch to polar, which changes what the dialog
    // shows; the second axis letter is read after it.
    sample = TableSampleText(dialog->Sample());
    xItems = dialog->AxisButton(0)->Items();
    dialog->PolarButton()->click();
    yLetter = dialog->AxisButton(1)->text();
    // Back to rectangular and plot.
    qobject_cast<QRadioButton*>(Control(w, 1266))->click();
    dialog->PlotButton()->click();
  });
  const size_t before = Objects(ActiveSketch()).size();
  ASSERT_TRUE(Command(kPlotTableDataRecord));
  // Zero pending steps proves that the dialog opened and its handler ran; otherwise the strings
  // checked below would still be empty.
  EXPECT_EQ(PendingModalSteps(), 0u);
  ASSERT_EQ(xItems.size(), 2);
  EXPECT_EQ(sample, QStringLiteral("(%1, %2)").arg(xItems[0], xItems[1]));
  EXPECT_EQ(yLetter, QStringLiteral("θ"));
  const std::vector<GObj*> points =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::PlotFixedXY));
  ASSERT_EQ(points.size(), 2u);
  for (GObj* point : points) EXPECT_TRUE(IsSelected(point));
  EXPECT_GT(Objects(ActiveSketch()).size(), before + 1);  // the points and a coordinate system
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

  // One undo takes both points away.
  Key(Qt::Key_Z, Qt::ControlModifier);
  Settle();
  EXPECT_TRUE(ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::PlotFixedXY)).empty());
}

TEST_F(PlotTableData, CellsOfATabulatedValueHoldItsNumberNotItsLabel) {
  GObj* obj = TabulateTwoParameters(QStringLiteral("3"), QStringLiteral("-2.5"), nullptr);
  ASSERT_NE(obj, nullptr);
  const Table* table = AsTable(obj);
  ASSERT_EQ(table->columns, 3);
  ASSERT_GE(table->shownRows, 3);
  const double expected[2] = {3.0, -2.5};
  for (int32_t column = 1; column <= 2; ++column) {
    double value = 0.0;
    // A return of 1 means the cell holds a number. Row 2 is the first data row, and column 1 pairs
    // with expected[0], column 2 with expected[1].
    ASSERT_EQ(TableCellValue(&value, table, 2, column), 1) << column;
    EXPECT_DOUBLE_EQ(value, expected[column - 1]) << column;
  }
  // The header still names the value.
  double header = 0.0;
  EXPECT_EQ(TableCellValue(&header, table, 1, 1), 0);
}

TEST_F(PlotTableData, ATableWithoutNumbersSaysSoAndPlotsNothing) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* p = NewParameter(QStringLiteral("3"));
  ASSERT_NE(p, nullptr);
  Click(QPoint(5, 5));
  ClickName(p);
  ASSERT_TRUE(Command(kPlotTabulateRecord));
  GObj* obj = FindTable();
  ASSERT_NE(obj, nullptr);
  // A table of one number plots it on the diagonal.
  SelectTable(obj);
  OnModal([](QWidget* w) {
    auto* dialog = qobject_cast<PlotDataDialog*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    dialog->PlotButton()->click();
  });
  ASSERT_TRUE(Command(kPlotTableDataRecord));
  // The single value 3 serves as both coordinates, giving one point at (3, 3).
  EXPECT_EQ(ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::PlotFixedXY)).size(), 1u);

  // Its only cell made text: message 441 and nothing new.
  Table* table = AsTable(obj);
  // The cell itself is left alone: lowering the count from 3 to 2 takes the only data row out of
  // the shown range.
  table->shownRows = 2;  // headers only
  SelectTable(obj);
  QString text;
  AnswerMessageBox(QMessageBox::Ok, &text);
  ASSERT_TRUE(Command(kPlotTableDataRecord));
  EXPECT_TRUE(text.contains(QStringLiteral("该表格的列不包含可绘制的数据。")))
      << text.toStdString();
  // The one point left is from the first plot.
  EXPECT_EQ(ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::PlotFixedXY)).size(), 1u);
  // Restores the real row count, so the table is consistent again when the fixture closes the
  // sketch.
  table->shownRows = 3;
}

TEST_F(PlotTableData, DialogsAreCancelledWhileTheMainWindowIsHidden) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* p = NewParameter(QStringLiteral("3"));
  ASSERT_NE(p, nullptr);
  Click(QPoint(5, 5));
  ClickName(p);
  ASSERT_TRUE(Command(kPlotTabulateRecord));
  GObj* obj = FindTable();
  ASSERT_NE(obj, nullptr);
  SelectTable(obj);
  OnModal([](QWidget* w) {
    auto* dialog = qobject_cast<TableAddDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    // OK with the dialog's initial choice adds one entry, taking the table from 3 rows to 4.
    dialog->OkButton()->click();
  });
  ASSERT_TRUE(Command(kPlotAddDataRecord));
  Table* table = AsTable(obj);
  ASSERT_EQ(table->shownRows, 4);

  const size_t before = Objects(ActiveSketch()).size();
  Frame()->hide();
  Settle();
  // No handler is queued for these three and their results are not checked; what matters is that
  // each returns without waiting for an answer.
  Command(kPlotPointsRecord);
  Command(kPlotRemoveDataRecord);
  Command(kPlotTableDataRecord);
  Frame()->show();
  Settle();
  // An unchanged object count rules out plotted points, and the row count still at 4 rules out a
  // removed entry.
  EXPECT_EQ(Objects(ActiveSketch()).size(), before);
  EXPECT_EQ(table->shownRows, 4);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
