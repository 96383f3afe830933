// Tables in the program as main wires it: a parameter tabulated from the
// Data menu, an entry added by hand from the same menu and two more on a
// timer while the user steps the value with "+", the table copied as text
// with Edit ▸ Copy, entries undone and redone, and the double click that
// adds or removes an entry.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <vector>

#include "dialogs/messages/error_dialog.h"
#include "app/startup/startup.h"
#include "dialogs/graph/parameter_dialog.h"
#include "dialogs/graph/table_entry_dialogs.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "values/calculation.h"
#include "values/table.h"
#include "values/table_cells.h"
#include "values/value_object.h"

namespace vel {
namespace program_testing {
namespace {

constexpr int32_t kTableNewParameterRecord = 122;
constexpr int32_t kTableTabulateRecord = 124;
constexpr int32_t kTableAddDataRecord = 125;
constexpr int32_t kTableRemoveDataRecord = 126;

class TableMenus : public ProgramFixture {
 protected:
  // Data ▸ 新建参数 with the value typed into its dialog.
  GObj* NewParameter(const QString& value) {
    OnModal([value](QWidget* w) {
      auto* dialog = qobject_cast<ParameterDialog*>(w);
      ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
      TypeInto(dialog->ValueEdit(), value);
      dialog->OkButton()->click();
    });
    if (!Command(kTableNewParameterRecord)) return nullptr;
    return Find([](GObj* o) { return IsParameterObject(o); });
  }
  // The object alone selected by a click in the middle of its box; a
  // parameter by a click on its name, since a press on its value box steps
  // or edits the value.
  void SelectByBox(GObj* obj) {
    Click(QPoint(5, 5));
    if (IsParameterObject(obj)) {
      const ShortRect& r = obj->screenRect;
      const ShortRect value = ParameterValueBox(*ActiveSketch(), obj);
      const ScreenPoint name{static_cast<int16_t>(r.left + 3),
                             static_cast<int16_t>((r.top + r.bottom) / 2)};
      EXPECT_FALSE(name.x >= value.left && name.x <= value.right) << "the name has no room";
      Click(ClientOf(name.x, name.y));
      return;
    }
    Click(BoxCentre(obj));
  }
  QPoint BoxCentre(GObj* obj) const {
    const ShortRect& r = obj->screenRect;
    return ClientOf((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
  }
  // The parameter tabulated from the Data menu: the new table.
  GObj* Tabulate(GObj* parameter) {
    SelectByBox(parameter);
    const Sketch* sketch = ActiveSketch();
    if (sketch->At(sketch->selectionHead) != parameter) return nullptr;
    if (!Command(kTableTabulateRecord)) return nullptr;
    return Find([](GObj* o) { return IsTable(o); });
  }
  // Data ▸ 添加表中数据 with the table selected, one entry.
  void AddOneEntry(GObj* table) {
    SelectByBox(table);
    OnModal([](QWidget* w) {
      auto* dialog = qobject_cast<TableAddDialog*>(w);
      ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
      dialog->OneEntryButton()->click();
      dialog->OkButton()->click();
    });
    ASSERT_TRUE(Command(kTableAddDataRecord));
    EXPECT_EQ(PendingModalSteps(), 0u);
  }
  // The parameter stepped by one with its key, as a user presses "+".
  void StepUp(GObj* parameter) {
    SelectByBox(parameter);
    Type(QStringLiteral("+"));
  }
  template <typename Test>
  GObj* Find(Test test) const {
    for (GObj* o : Objects(ActiveSketch())) {
      if (test(o)) return o;
    }
    return nullptr;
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
};

TEST_F(TableMenus, TabulateAddEntriesByHandAndTimerThenCopyAsText) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* parameter = NewParameter(QStringLiteral("3"));
  ASSERT_NE(parameter, nullptr);
  GObj* obj = Tabulate(parameter);
  ASSERT_NE(obj, nullptr);
  Table* table = AsTable(obj);
  EXPECT_EQ(table->columns, 2);
  EXPECT_EQ(table->shownRows, 3);  // header and the live row
  EXPECT_GT(table->width, 0);

  // By hand: the live row is frozen and a new one follows the value.
  ASSERT_NO_FATAL_FAILURE(AddOneEntry(obj));
  EXPECT_EQ(table->shownRows, 4);

  // On a timer: two entries, a second apart, as the value changes. The
  // dialog offers ten, a second apart; the user asks for two.
  SelectByBox(obj);
  OnModal([](QWidget* w) {
    auto* d = qobject_cast<TableAddDialog*>(w);
    ASSERT_NE(d, nullptr) << w->metaObject()->className();
    EXPECT_FALSE(d->CountEdit()->isEnabled());
    d->WhenChangedButton()->click();
    EXPECT_TRUE(d->CountEdit()->isEnabled());
    EXPECT_EQ(d->CountEdit()->text(), QStringLiteral("10"));
    EXPECT_EQ(d->PeriodEdit()->text(), QStringLiteral("1"));
    TypeInto(d->CountEdit(), QStringLiteral("2"));
    d->OkButton()->click();
  });
  ASSERT_TRUE(Command(kTableAddDataRecord));
  ASSERT_EQ(table->pendingEntries, 2);
  EXPECT_EQ(table->shownRows, 4);
  for (int step = 1; step <= 30 && table->pendingEntries > 0; ++step) {
    StepUp(parameter);
    Settle(100);
  }
  EXPECT_EQ(table->shownRows, 6);
  EXPECT_EQ(table->pendingEntries, 0);

  // Edit ▸ Copy with the table alone selected: its rows as text.
  QGuiApplication::clipboard()->clear();
  SelectByBox(obj);
  Key(Qt::Key_C, Qt::ControlModifier);
  const QStringList lines =
      QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 5);  // header and four entries
  EXPECT_TRUE(lines[1].contains(QStringLiteral("3"))) << lines[1].toStdString();
  // The parameter copied gives no table text.
  SelectByBox(parameter);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QStringLiteral("\r\n")));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Entries added and removed by hand are steps of the history: undo takes
// an added entry away and puts a removed one back with the value it held,
// and redo repeats each.
TEST_F(TableMenus, EntriesByHandAreUndoneAndRedone) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* parameter = NewParameter(QStringLiteral("1"));
  ASSERT_NE(parameter, nullptr);
  GObj* obj = Tabulate(parameter);
  ASSERT_NE(obj, nullptr);
  Table* table = AsTable(obj);
  // Entries 1, 2 and 3 frozen, the live row at 4.
  for (int i = 0; i < 3; ++i) {
    ASSERT_NO_FATAL_FAILURE(AddOneEntry(obj));
    StepUp(parameter);
  }
  ASSERT_EQ(Entries(table), (std::vector<double>{1, 2, 3, 4}));

  // Removing the last entry lets the value go live in the row above.
  SelectByBox(obj);
  OnModal([](QWidget* w) {
    auto* d = qobject_cast<TableRemoveDialog*>(w);
    ASSERT_NE(d, nullptr) << w->metaObject()->className();
    d->LastButton()->click();
    d->OkButton()->click();
  });
  ASSERT_TRUE(Command(kTableRemoveDataRecord));
  ASSERT_EQ(table->shownRows, 5);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Entries(table), (std::vector<double>{1, 2, 3, 4}));
  Key(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(table->shownRows, 5);
  Key(Qt::Key_Z, Qt::ControlModifier);

  // The parameter's last step and the third added entry taken back, the
  // entry made again.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(AsValueObject(parameter)->value, 3.0);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Entries(table), (std::vector<double>{1, 2, 3}));
  Key(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(table->shownRows, 6);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A double click on the table adds an entry; with Shift it takes the last
// entry away, and with no entry left it changes nothing.
TEST_F(TableMenus, DoubleClickAddsAnEntryAndShiftDoubleClickRemovesOne) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* parameter = NewParameter(QStringLiteral("1"));
  ASSERT_NE(parameter, nullptr);
  GObj* obj = Tabulate(parameter);
  ASSERT_NE(obj, nullptr);
  Table* table = AsTable(obj);
  ASSERT_EQ(table->shownRows, 3);
  Click(QPoint(5, 5));

  const QPoint at = BoxCentre(obj);
  ASSERT_TRUE(ActiveView()->viewport()->rect().contains(at));
  DoubleClick(at);
  EXPECT_EQ(table->shownRows, 4);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(table->shownRows, 3);
  Key(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(table->shownRows, 4);

  // Shift with the double click: as the window system delivers one.
  QWidget* viewport = ActiveView()->viewport();
  const auto shiftDoubleClick = [&] {
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ShiftModifier, at);
    Settle();
  };
  shiftDoubleClick();
  EXPECT_EQ(table->shownRows, 3);
  // Only the live row is left: nothing to take away.
  shiftDoubleClick();
  EXPECT_EQ(table->shownRows, 3);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// 删除表中数据 is offered as soon as the table has an entry to remove (the
// fourth row) and greys again when it has none.
TEST_F(TableMenus, RemoveTableDataFollowsTheEntriesTheTableHolds) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* parameter = NewParameter(QStringLiteral("1"));
  ASSERT_NE(parameter, nullptr);
  GObj* obj = Tabulate(parameter);
  ASSERT_NE(obj, nullptr);
  Table* table = AsTable(obj);
  const QStringList removeRow = {QStringLiteral("数据"), QStringLiteral("删除表中数据")};
  const auto offered = [&] {
    QAction* row = FindMenuAction(removeRow);
    return row != nullptr && row->isEnabled();
  };
  SelectByBox(obj);
  ASSERT_EQ(table->shownRows, 3);
  EXPECT_FALSE(offered());
  ASSERT_NO_FATAL_FAILURE(AddOneEntry(obj));
  ASSERT_EQ(table->shownRows, 4);
  EXPECT_TRUE(offered());

  // The entry taken away again: nothing left to remove.
  OnModal([](QWidget* w) {
    auto* d = qobject_cast<TableRemoveDialog*>(w);
    ASSERT_NE(d, nullptr) << w->metaObject()->className();
    d->LastButton()->click();
    d->OkButton()->click();
  });
  ASSERT_TRUE(Menu(removeRow));
  ASSERT_EQ(table->shownRows, 3);
  EXPECT_FALSE(offered());

  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A count out of range in 添加表中数据 is refused with the range message in
// a box that offers OK alone; the dialog stays open.
TEST_F(TableMenus, ACountOutOfRangeIsRefusedInAnOkOnlyBox) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* parameter = NewParameter(QStringLiteral("1"));
  ASSERT_NE(parameter, nullptr);
  GObj* obj = Tabulate(parameter);
  ASSERT_NE(obj, nullptr);
  SelectByBox(obj);
  // The program's own error box, as it shows once start-up is over.
  SetStartupComplete(true);
  struct Restore {
    ~Restore() { SetStartupComplete(false); }
  } restore;
  QString text;
  bool okShown = false, cancelShown = true, stayed = false;
  OnModal([&](QWidget* w) {
    auto* d = qobject_cast<TableAddDialog*>(w);
    ASSERT_NE(d, nullptr) << w->metaObject()->className();
    d->WhenChangedButton()->click();
    TypeInto(d->CountEdit(), QStringLiteral("30"));
    // The box opens in OK's click: its step is the next one.
    QMetaObject::invokeMethod(
        d, [d] { d->OkButton()->click(); }, Qt::QueuedConnection);
  });
  OnModal([&](QWidget* box) {
    auto* error = qobject_cast<ErrorDialog*>(box);
    ASSERT_NE(error, nullptr) << box->metaObject()->className();
    text = error->TextLabel()->text();
    okShown = error->Button(kErrorOk) != nullptr && error->Button(kErrorOk)->isVisibleTo(box);
    cancelShown =
        error->Button(kErrorCancel) != nullptr && error->Button(kErrorCancel)->isVisibleTo(box);
    error->Button(kErrorOk)->click();
  });
  OnModal([&](QWidget* w) {
    stayed = qobject_cast<TableAddDialog*>(w) != nullptr && w->isVisible();
    ASSERT_TRUE(ClickControl(w, 2));
  });
  ASSERT_TRUE(Command(kTableAddDataRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_TRUE(text.contains(QStringLiteral("请输入一个在2与25之间的值。"))) << text.toStdString();
  EXPECT_TRUE(okShown);
  EXPECT_FALSE(cancelShown);
  EXPECT_TRUE(stayed);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
