// Tables in the shell on the offscreen platform: a parameter tabulated from
// the Number menu, an entry added by hand from the same menu and two more
// on a timer while the value changes, and the table copied as text.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <vector>

#include "app/calculator_wiring.h"
#include "app/table_clipboard.h"
#include "app/table_double_click.h"
#include "commands/construct_commands.h"
#include "commands/table_commands.h"
#include "dialogs/dialog_services_impl.h"
#include "dialogs/parameter_dialog.h"
#include "dialogs/table_entry_dialogs.h"
#include "engine/selection.h"
#include "engine/services/label_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/undo_apply.h"
#include "shell_fixture.h"
#include "text/install.h"
#include "text/table_cell_templates.h"
#include "values/calculation.h"
#include "values/table.h"
#include "values/table_cells.h"
#include "values/table_entries.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr int32_t kNewParameterRecord = 122;
constexpr int32_t kTabulateRecord = 124;
constexpr int32_t kAddTableDataRecord = 125;
constexpr int32_t kRemoveTableDataRecord = 126;

class TableMenus : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    InstallTextLibrary();
    InstallCalculatorMenu();
    InstallDialogServicesImpl();
    // Tabulate is a Construct recipe; adding entries is a table command.
    InstallConstructCommands();
    InstallTableCellTemplates();
    InstallTableCommands();
    InstallTableDoubleClick();
  }
  void TearDown() override {
    UninstallTableDoubleClick();
    UninstallDialogServicesImpl();
    UninstallCalculatorMenu();
    ShellFixture::TearDown();
    InstallTextNodeServices(nullptr);
    InstallTextStartupServices(nullptr);
    InstallLabelServices(nullptr);
    InstallTemplateFieldServices(nullptr);
  }
  static void WhenParameterDialogOpen(const QString& value) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, value] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<ParameterDialog*>(widget);
        if (dialog == nullptr || !dialog->isVisible()) continue;
        timer->stop();
        timer->deleteLater();
        dialog->ValueEdit()->setText(value);
        dialog->OkButton()->click();
        return;
      }
    });
    timer->start();
  }
  // Answers the next dialog of the kind with `choose`, then OK.
  template <typename Dialog, typename Choose>
  static void WhenDialogOpen(Choose choose) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, choose] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<Dialog*>(widget);
        if (dialog == nullptr || !dialog->isVisible()) continue;
        timer->stop();
        timer->deleteLater();
        choose(dialog);
        dialog->OkButton()->click();
        return;
      }
    });
    timer->start();
  }
  static void AddOneEntryWhenAsked() {
    WhenDialogOpen<TableAddDialog>([](TableAddDialog* d) { d->OneEntryButton()->click(); });
  }
  static void RemoveLastEntryWhenAsked() {
    WhenDialogOpen<TableRemoveDialog>([](TableRemoveDialog* d) { d->LastButton()->click(); });
  }
  bool RunMenuItem(int32_t record) {
    FlushCommandRefresh();
    return window->RunCommandRecord(record);
  }
  // The values the shown entry rows hold, top to bottom: the number each
  // cell's text ends with (-1 when none).
  static std::vector<double> Entries(const Table* table) {
    const std::string text = TableExportText(table, u"\t");
    const QStringList lines = QString::fromUtf8(text.c_str())  // up to the final NUL
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    std::vector<double> out;
    static const QRegularExpression number(QStringLiteral("(-?[0-9]+(\\.[0-9]*)?)\\D*$"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QRegularExpressionMatch match = number.match(lines[i]);
      out.push_back(match.hasMatch() ? match.captured(1).toDouble() : -1);
    }
    return out;
  }
  template <typename Test>
  static GObj* Find(Sketch* sketch, Test test) {
    for (GObj* o = ObjectAt(sketch->firstObject); o != nullptr; o = ObjectAt(o->next)) {
      if (test(o)) return o;
    }
    return nullptr;
  }
};

TEST_F(TableMenus, TabulateAddEntriesByHandAndTimerThenCopyAsText) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);

  WhenParameterDialogOpen(QStringLiteral("3"));
  ASSERT_TRUE(RunMenuItem(kNewParameterRecord));
  GObj* parameter = Find(sketch, [](GObj* o) { return IsParameterObject(o); });
  ASSERT_NE(parameter, nullptr);

  ClearSelection();
  SelectObject(parameter);
  ASSERT_TRUE(RunMenuItem(kTabulateRecord));
  GObj* obj = Find(sketch, [](GObj* o) { return IsTable(o); });
  ASSERT_NE(obj, nullptr);
  Table* table = AsTable(obj);
  GObj::RecomputeAndInvalidate(obj);
  EXPECT_EQ(table->columns, 2);
  EXPECT_EQ(table->shownRows, 3);  // header and the live row
  EXPECT_GT(table->width, 0);

  // By hand: the live row is frozen and a new one follows the value.
  ClearSelection();
  SelectObject(obj);
  AddOneEntryWhenAsked();
  ASSERT_TRUE(RunMenuItem(kAddTableDataRecord));
  EXPECT_EQ(table->shownRows, 4);

  // On a timer: two entries, a second apart, as the value changes. The
  // dialog offers ten, a second apart; the user asks for two.
  table->followsValues = 0;
  WhenDialogOpen<TableAddDialog>([](TableAddDialog* d) {
    EXPECT_FALSE(d->CountEdit()->isEnabled());
    d->WhenChangedButton()->click();
    EXPECT_TRUE(d->CountEdit()->isEnabled());
    EXPECT_EQ(d->CountEdit()->text(), QStringLiteral("10"));
    EXPECT_EQ(d->PeriodEdit()->text(), QStringLiteral("1"));
    d->CountEdit()->setText(QStringLiteral("2"));
  });
  ASSERT_TRUE(RunMenuItem(kAddTableDataRecord));
  ASSERT_EQ(table->pendingEntries, 2);
  EXPECT_EQ(table->shownRows, 4);
  for (int step = 1; step <= 30; ++step) {
    g_now += 100;
    Parameter::SetValue(parameter, false, 3.0 + step);
    GObj::RecomputeAndInvalidate(obj);
  }
  EXPECT_EQ(table->shownRows, 6);
  EXPECT_EQ(table->pendingEntries, 0);

  ASSERT_TRUE(CopyTableTextToClipboard(obj));
  const QStringList lines =
      QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 5);  // header and four entries
  EXPECT_TRUE(lines[1].contains(QStringLiteral("3"))) << lines[1].toStdString();
  EXPECT_FALSE(CopyTableTextToClipboard(parameter));
  EXPECT_TRUE(shell.shown.empty());
  SetCurrentSketch(previous, nullptr);
}

// Entries added and removed by hand are steps of the history: undo takes
// an added entry away and puts a removed one back with the value it held,
// and redo repeats each.
TEST_F(TableMenus, EntriesByHandAreUndoneAndRedone) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  WhenParameterDialogOpen(QStringLiteral("1"));
  ASSERT_TRUE(RunMenuItem(kNewParameterRecord));
  GObj* parameter = Find(sketch, [](GObj* o) { return IsParameterObject(o); });
  ASSERT_NE(parameter, nullptr);
  ClearSelection();
  SelectObject(parameter);
  ASSERT_TRUE(RunMenuItem(kTabulateRecord));
  GObj* obj = Find(sketch, [](GObj* o) { return IsTable(o); });
  ASSERT_NE(obj, nullptr);
  Table* table = AsTable(obj);
  GObj::RecomputeAndInvalidate(obj);
  ClearSelection();
  SelectObject(obj);
  // Entries 1, 2 and 3 frozen, the live row at 4.
  for (double value : {2.0, 3.0, 4.0}) {
    AddOneEntryWhenAsked();
    ASSERT_TRUE(RunMenuItem(kAddTableDataRecord));
    Parameter::SetValue(parameter, false, value);
    GObj::RecomputeAndInvalidate(obj);
  }
  ASSERT_EQ(Entries(table), (std::vector<double>{1, 2, 3, 4}));

  // Removing the last entry lets the value go live in the row above.
  RemoveLastEntryWhenAsked();
  ASSERT_TRUE(RunMenuItem(kRemoveTableDataRecord));
  GObj::RecomputeAndInvalidate(obj);
  ASSERT_EQ(table->shownRows, 5);
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  GObj::RecomputeAndInvalidate(obj);
  EXPECT_EQ(Entries(table), (std::vector<double>{1, 2, 3, 4}));
  ASSERT_EQ(StepUndoRedo(false), kStatusOk);
  EXPECT_EQ(table->shownRows, 5);
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);

  // The third added entry taken back and made again.
  Parameter::SetValue(parameter, false, 3.0);
  GObj::RecomputeAndInvalidate(obj);
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  GObj::RecomputeAndInvalidate(obj);
  EXPECT_EQ(Entries(table), (std::vector<double>{1, 2, 3}));
  ASSERT_EQ(StepUndoRedo(false), kStatusOk);
  GObj::RecomputeAndInvalidate(obj);
  EXPECT_EQ(table->shownRows, 6);
  EXPECT_TRUE(shell.shown.empty());
  SetCurrentSketch(previous, nullptr);
}

// A double click on the table adds an entry; with Shift it takes the last
// entry away, and with no entry left it changes nothing.
TEST_F(TableMenus, DoubleClickAddsAnEntryAndShiftDoubleClickRemovesOne) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  ASSERT_NE(view, nullptr);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  WhenParameterDialogOpen(QStringLiteral("1"));
  ASSERT_TRUE(RunMenuItem(kNewParameterRecord));
  GObj* parameter = Find(sketch, [](GObj* o) { return IsParameterObject(o); });
  ASSERT_NE(parameter, nullptr);
  ClearSelection();
  SelectObject(parameter);
  ASSERT_TRUE(RunMenuItem(kTabulateRecord));
  GObj* obj = Find(sketch, [](GObj* o) { return IsTable(o); });
  ASSERT_NE(obj, nullptr);
  Table* table = AsTable(obj);
  GObj::RecomputeAndInvalidate(obj);
  ASSERT_EQ(table->shownRows, 3);
  ClearSelection();

  const ShortRect& r = obj->screenRect;
  const QPoint at = view->ToClient(ScreenPoint{static_cast<int16_t>((r.left + r.right) / 2),
                                               static_cast<int16_t>((r.top + r.bottom) / 2)});
  ASSERT_TRUE(view->viewport()->rect().contains(at));
  QTest::mouseMove(view->viewport(), at);
  // As the window system delivers one: press, release, double click, release.
  const auto doubleClick = [&](Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, modifiers, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, modifiers, at);
  };
  doubleClick(Qt::NoModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(table->shownRows, 4);
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_EQ(table->shownRows, 3);
  ASSERT_EQ(StepUndoRedo(false), kStatusOk);

  doubleClick(Qt::ShiftModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(table->shownRows, 3);
  // Only the live row is left: nothing to take away.
  doubleClick(Qt::ShiftModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(table->shownRows, 3);
  SetCurrentSketch(previous, nullptr);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
