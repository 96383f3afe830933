// Property sheets over pages of field records: typing on two pages and
// leaving with OK or Cancel, a failed field keeping its page, the sheet's
// callback, the button row, the shared position, leaving without
// validating, and growth for pages whose content reaches beyond the tabs.
#include "dialogs/base/property_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "dialogs/base/control_id.h"
#include "dialogs/controls/smart_edit.h"
#include "engine/services/modules.h"
#include "fakes/fake_dialog_shell.h"
#include "fakes/scoped_service.h"
#include "recording_shell.h"

namespace vel {
namespace {

// One page-data block shared by both pages: a real and an integer on the
// first page, an expression on the second.
enum SheetField { kFieldFirstReal = 0, kFieldFirstCount = 1, kFieldSecondReal = 2, kSheetFields };
constexpr uint16_t kIdFirstReal = 1001;
constexpr uint16_t kIdFirstCount = 1002;
constexpr uint16_t kIdSecondReal = 2001;

// Both pages receive the whole block of three fields, so this mapping alone splits them: index 2
// gives 2001 for page 1 but 0 for page 0, and index 0 gives 1001 only for page 0. A new field
// needs an enum entry, an id and a line here.
int32_t ControlIdOf(int32_t pageId, int32_t index) {
  if (pageId == 0 && index == kFieldFirstReal) return kIdFirstReal;
  if (pageId == 0 && index == kFieldFirstCount) return kIdFirstCount;
  if (pageId == 1 && index == kFieldSecondReal) return kIdSecondReal;
  return 0;
}

// What the sheet's owner keeps: stored only when the sheet answers OK.
struct Record {
  double firstReal = 1.5;
  int32_t count = 3;
  double secondReal = 0.25;
};

// Handed to the callback as a raw pointer, while the pages point into its fields array, so it has
// to stay at one address as long as the sheet lives.
struct SheetContext {
  std::array<DialogField, kSheetFields> fields{};
  int callbacks = 0;
  int32_t answer = 0;
  std::vector<int32_t> pagesSeen;
};

// Logs the page that is current during the call. With a nonzero answer it first doubles the count,
// so that a rewritten page can be told from an untouched one: a typed 21 has to come back as 42.
int32_t SheetCallback(Sketch*, void* raw) {
  auto* context = static_cast<SheetContext*>(raw);
  ++context->callbacks;
  context->pagesSeen.push_back(CurrentPropertyPageId());
  if (context->answer != 0) context->fields[kFieldFirstCount].value.i *= 2;
  return context->answer;
}

// Builds a two-page sheet over its own copy of a record's values. Edits reach the fields block
// only, and the record changes when a test calls StoreInto.
class TwoPageSheet {
 public:
  TwoPageSheet(const Record& record, bool callback) {
    context.fields[kFieldFirstReal].kind = kFieldReal;
    context.fields[kFieldFirstReal].value.d = record.firstReal;
    context.fields[kFieldFirstCount].kind = kFieldInteger;
    context.fields[kFieldFirstCount].value.i = record.count;
    context.fields[kFieldFirstCount].upper = 100;
    context.fields[kFieldSecondReal].kind = kFieldReal;
    context.fields[kFieldSecondReal].value.d = record.secondReal;
    sheet = std::make_unique<PropertySheet>(QStringLiteral("属性"), nullptr,
                                            callback ? &SheetCallback : nullptr, &context, false);
    for (int32_t id = 0; id < 2; ++id) {
      auto* page = new PropertyPage(id == 0 ? QStringLiteral("一") : QStringLiteral("二"), 0,
                                    context.fields.data(), nullptr, &ControlIdOf, id, kSheetFields);
      auto* layout = new QVBoxLayout(page);
      if (id == 0) {
        firstReal = new SmartEdit(page);
        SetControlId(firstReal, kIdFirstReal);
        count = new QLineEdit(page);
        SetControlId(count, kIdFirstCount);
        layout->addWidget(firstReal);
        layout->addWidget(count);
      } else {
        secondReal = new SmartEdit(page);
        SetControlId(secondReal, kIdSecondReal);
        layout->addWidget(secondReal);
      }
      sheet->AddPage(page);
    }
  }
  // Copies the fields block, not the edits' text, so it delivers what the pages last read. Call it
  // only after an OK answer: a page switch may already have changed the block of a sheet that is
  // later cancelled.
  void StoreInto(Record* record) const {
    record->firstReal = context.fields[kFieldFirstReal].value.d;
    record->count = context.fields[kFieldFirstCount].value.i;
    record->secondReal = context.fields[kFieldSecondReal].value.d;
  }
  // The user clicks the tab of a page.
  void ClickTab(int index) const {
    QTabBar* bar = sheet->Tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
  }

  // Declared before the sheet, so it is destroyed after it; the pages hold pointers into it.
  SheetContext context;
  std::unique_ptr<PropertySheet> sheet;
  SmartEdit* firstReal = nullptr;
  QLineEdit* count = nullptr;
  SmartEdit* secondReal = nullptr;
};

// A click as the system delivers it: through the window, so that the
// press is seen before the focus moves.
void ClickThroughWindow(QWidget* target) {
  // The target's centre goes through global coordinates into those of the window. The window must
  // have been shown, because windowHandle() is null until a native window exists.
  QWidget* window = target->window();
  const QPoint at = window->mapFromGlobal(target->mapToGlobal(target->rect().center()));
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

void Type(QLineEdit* field, const QString& text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, text);
}

// Gives a test a shown main window, since a sheet without a visible one answers Cancel at once,
// and a shell that collects error boxes instead of waiting on them.
class PropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main.resize(700, 500);
    main.show();
    VelDialog::SetMainWindow(&main);
  }
  // The main window dies with the fixture, so the registered pointer to it is cleared first.
  void TearDown() override { VelDialog::SetMainWindow(nullptr); }
  // Runs the sheet with the work done while it is open and active.
  static int32_t Run(PropertySheet* sheet, const std::function<void()>& work) {
    // RunModal returns only when the sheet closes, so the work is queued beforehand and starts
    // once the modal loop handles events. With the sheet as the timer's context, the call is
    // dropped should the sheet be destroyed first.
    QTimer::singleShot(0, sheet, [sheet, work] {
      sheet->activateWindow();
      EXPECT_TRUE(QTest::qWaitFor([sheet] { return sheet->isActiveWindow(); }));
      work();
      // Ends the modal loop when the work left the sheet open, also after an ASSERT that returned
      // early from the work; otherwise RunModal would not come back.
      if (sheet->isVisible()) sheet->reject();
    });
    return sheet->RunModal();
  }

  RecordingShell shell;
  QMainWindow main;
};

TEST_F(PropertySheetTest, OkStoresWhatWasTypedOnBothPagesCancelNothing) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    Record record;
    TwoPageSheet s(record, false);
    const int32_t answer = Run(s.sheet.get(), [&] {
      EXPECT_EQ(s.firstReal->text(), QStringLiteral("1.5")) << "the page shows its fields";
      Type(s.count, QStringLiteral("42"));
      Type(s.firstReal, QStringLiteral("2.5"));
      if (ok) {
        s.ClickTab(1);
      } else {
        QTest::keyClick(s.firstReal, Qt::Key_Tab, Qt::ControlModifier);
      }
      EXPECT_EQ(s.sheet->ActiveIndex(), 1);
      EXPECT_EQ(s.sheet->Tabs()->currentIndex(), 1);
      Type(s.secondReal, QStringLiteral("2*p"));
      ClickThroughWindow(ok ? s.sheet->OkButton() : s.sheet->CancelButton());
    });
    ASSERT_EQ(answer, ok ? VelDialog::kResultOk : VelDialog::kResultCancel);
    if (answer == VelDialog::kResultOk) s.StoreInto(&record);
    if (ok) {
      EXPECT_EQ(record.count, 42);
      EXPECT_EQ(record.firstReal, 2.5);
      EXPECT_NEAR(record.secondReal, 2 * 3.1415926535898, 1e-12);
    } else {
      // Only StoreInto writes to the record, and it was skipped, so the start values remain
      // although page 0 had been read on the switch.
      EXPECT_EQ(record.count, 3);
      EXPECT_EQ(record.firstReal, 1.5);
      EXPECT_EQ(record.secondReal, 0.25);
    }
  }
  EXPECT_TRUE(shell.texts.empty());
}

TEST_F(PropertySheetTest, AFailedFieldKeepsThePageWhileTheOthersAreStillRead) {
  TwoPageSheet s(Record{}, false);
  Run(s.sheet.get(), [&] {
    Type(s.count, QStringLiteral("42"));
    // An expression that breaks off. Its field has index 0 and the good count index 1, so with the
    // fields read in index order the count arrives only if reading goes on past the failure.
    Type(s.firstReal, QStringLiteral("2*("));
    s.ClickTab(1);
    EXPECT_EQ(s.sheet->ActiveIndex(), 0);
    EXPECT_EQ(s.sheet->Tabs()->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), s.firstReal);
    // So does the page key, still once.
    QTest::keyClick(s.firstReal, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(s.sheet->ActiveIndex(), 0);
    EXPECT_EQ(shell.texts.size(), 2u);
    // OK fails the same way and keeps the sheet open.
    ClickThroughWindow(s.sheet->OkButton());
    EXPECT_TRUE(s.sheet->isVisible());
  });
  EXPECT_EQ(s.context.fields[kFieldFirstCount].value.i, 42) << "the good field was read";
  EXPECT_EQ(s.context.fields[kFieldFirstReal].value.d, 1.5);
  // One report per attempt: the tab, the key, then OK.
  ASSERT_EQ(shell.texts.size(), 3u);
  EXPECT_EQ(shell.texts[0], QString::fromUtf8("请输入一个合法的表达式。"));
}

TEST_F(PropertySheetTest, EachReadRunsTheCallbackAndANonzeroAnswerRewritesThePage) {
  TwoPageSheet s(Record{}, true);
  // The order is read, callback, rewrite: 21 goes into the block, the callback doubles it to 42,
  // and the nonzero answer has the page show 42.
  s.context.answer = 1;
  Run(s.sheet.get(), [&] {
    Type(s.count, QStringLiteral("21"));
    s.ClickTab(1);
    EXPECT_EQ(s.count->text(), QStringLiteral("42")) << "the page was written again";
  });
  EXPECT_EQ(s.context.fields[kFieldFirstCount].value.i, 42);
  // One call for the tab click; the reject at the end of Run adds none. The logged id 0 shows that
  // the page being left was still current.
  EXPECT_EQ(s.context.callbacks, 1);
  EXPECT_EQ(s.context.pagesSeen, std::vector<int32_t>{0});
}

TEST_F(PropertySheetTest, LeavingWithEscapeCancelOrHelpNeverValidates) {
  enum Leave { kEscape, kCancel, kHelp, kF1 };
  for (Leave leave : {kEscape, kCancel, kHelp, kF1}) {
    SCOPED_TRACE(static_cast<int>(leave));
    TwoPageSheet s(Record{}, true);
    Run(s.sheet.get(), [&] {
      // An attempt to read the page would fail on this text and leave an error box in shell.texts,
      // which is what the check after the run looks for.
      Type(s.firstReal, QStringLiteral("2*("));
      switch (leave) {
        case kEscape:
          QTest::keyClick(s.firstReal, Qt::Key_Escape);
          break;
        case kCancel:
          ClickThroughWindow(s.sheet->CancelButton());
          break;
        case kHelp:
          ClickThroughWindow(s.sheet->HelpButton());
          break;
        case kF1:
          QTest::keyClick(s.firstReal, Qt::Key_F1);
          break;
      }
    });
    EXPECT_FALSE(s.sheet->isVisible());
    EXPECT_TRUE(shell.texts.empty());
    shell.texts.clear();
  }
}

TEST_F(PropertySheetTest, HelpOpensTheActivePagesTopic) {
  std::vector<int32_t> opened;
  fakes::FakeDialogShell dialogShell;
  dialogShell.help = [&](int32_t t) { opened.push_back(t); };
  fakes::ScopedService<DialogShell> usingShell(&dialogShell);
  TwoPageSheet s(Record{}, false);
  // A page's own topic comes first and the sheet's is the fallback: 12 on page 0, 5 on page 1.
  s.sheet->SetHelpTopic(5);
  s.sheet->Page(0)->SetHelpTopic(12);
  Run(s.sheet.get(), [&] {
    ClickThroughWindow(s.sheet->HelpButton());
    QTest::keyClick(s.firstReal, Qt::Key_F1);
    s.ClickTab(1);  // a page without a topic: the sheet's
    QTest::keyClick(s.secondReal, Qt::Key_F1);
  });
  EXPECT_EQ(opened, (std::vector<int32_t>{12, 12, 5}));
}

TEST_F(PropertySheetTest, TheRowReadsHelpCancelOkAndSheetsShareOnePlace) {
  QPoint firstAt;
  {
    TwoPageSheet s(Record{}, false);
    Run(s.sheet.get(), [&] {
      const int help = s.sheet->HelpButton()->x();
      const int cancel = s.sheet->CancelButton()->x();
      const int ok = s.sheet->OkButton()->x();
      EXPECT_LT(help, cancel);
      EXPECT_LT(cancel, ok);
      EXPECT_EQ(ControlId(s.sheet->OkButton()), kControlIdOk);
      EXPECT_EQ(ControlId(s.sheet->HelpButton()), kControlIdSheetHelp);
      EXPECT_EQ(ControlId(s.sheet->Tabs()), kControlIdSheetTabs);
      // Shifted so that the second sheet cannot match by merely opening at the default place.
      s.sheet->move(s.sheet->pos() + QPoint(23, 17));
      firstAt = s.sheet->pos();
    });
  }
  // Another sheet opens where the first closed; a dialog keeps its own.
  TwoPageSheet s(Record{}, false);
  QPoint secondAt;
  Run(s.sheet.get(), [&] { secondAt = s.sheet->pos(); });
  EXPECT_EQ(secondAt, firstAt);
}

TEST_F(PropertySheetTest, ASheetThatCannotBeShownAnswersCancel) {
  main.hide();
  TwoPageSheet s(Record{}, true);
  EXPECT_EQ(s.sheet->RunModal(), VelDialog::kResultCancel);
  EXPECT_EQ(s.context.callbacks, 0);
  VelDialog::SetMainWindow(nullptr);
  EXPECT_EQ(s.sheet->RunModal(), VelDialog::kResultCancel);
}

// Growth is the sizing control's far edge plus 14 minus the tabs' far edge, per direction and not
// below 0. In the first case that is 300 + 14 - 310 = 4 across and 250 + 14 - 220 = 44 down.
TEST(SheetGrowth, TheTabsReachFourteenPixelsBeyondTheSizingControl) {
  const QRect tabs(10, 20, 300, 200);  // right edge 310, bottom 220 (exclusive)
  struct Case {
    const char* name;
    QRect sizing;
    QSize growth;
  };
  const Case cases[] = {
      {"10 inside the right, 30 below the bottom", QRect(100, 150, 200, 100), QSize(4, 44)},
      {"well inside", QRect(20, 30, 100, 100), QSize(0, 0)},
      {"exactly 14 inside", QRect(20, 30, 276, 176), QSize(0, 0)},
      {"one pixel short of the margin", QRect(20, 30, 277, 177), QSize(1, 1)},
      {"beyond to the right only", QRect(300, 30, 50, 10), QSize(54, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(SheetGrowth(c.sizing, tabs), c.growth) << c.name;
}

// Pages 1 and 2 hold content reaching beyond the tab control; page 0 has
// no sizing control.
TEST_F(PropertySheetTest, ALargePageGrowsTheSheetOnlyWhileItIsActive) {
  constexpr uint16_t kIdBig = 3001;
  PropertySheet sheet(QStringLiteral("大"), nullptr, nullptr, nullptr, false);
  std::array<QWidget*, 3> big{};
  for (int i = 0; i < 3; ++i) {
    // Page 0 gets a widget with the same id but passes 0 as its sizing id, so that widget must not
    // count.
    auto* page =
        new PropertyPage(QString::number(i), i == 0 ? 0 : kIdBig, nullptr, nullptr, nullptr, i, 0);
    page->setMinimumSize(200, 120);
    big[static_cast<size_t>(i)] = new QWidget(page);
    SetControlId(big[static_cast<size_t>(i)], kIdBig);
    sheet.AddPage(page);
  }
  std::vector<QSize> sizes;
  QSize built;
  Run(&sheet, [&] {
    built = sheet.size();
    // Place each control's bottom-right corner relative to the tabs.
    const QRect tabs(sheet.Tabs()->mapToGlobal(QPoint(0, 0)), sheet.Tabs()->size());
    // Indexed by page, entry 0 being unused. With the 14-pixel margin, page 1 needs -10 + 14 = 4
    // across and 30 + 14 = 44 down, page 2 needs 34 and 64.
    const QPoint beyond[] = {{0, 0}, {-10, 30}, {20, 50}};
    // Every page takes the shown page's place.
    const QPoint origin = sheet.Page(0)->mapToGlobal(QPoint(0, 0));
    for (int i = 1; i < 3; ++i) {
      QWidget* control = big[static_cast<size_t>(i)];
      const QPoint corner = QPoint(tabs.x() + tabs.width(), tabs.y() + tabs.height()) + beyond[i];
      // The control starts at the page's corner, so its size is the distance from there to the
      // wanted corner.
      control->setGeometry(0, 0, corner.x() - origin.x(), corner.y() - origin.y());
    }
    // Growth counts from the built size and does not add up: page 1 gives 4 × 44 again after the
    // larger page 2, and page 0 takes the sheet back to its built size.
    for (int page : {1, 0, 1, 2, 1, 0}) {
      ASSERT_TRUE(sheet.SetActivePage(page));
      sizes.push_back(sheet.size() - built);
    }
  });
  const std::vector<QSize> expected = {QSize(4, 44),  QSize(0, 0),  QSize(4, 44),
                                       QSize(34, 64), QSize(4, 44), QSize(0, 0)};
  EXPECT_EQ(sizes, expected);
}

}  // namespace
}  // namespace vel
