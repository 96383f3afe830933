// The colour-by-value dialogs over the command's four records: the scale
// previews (black columns at t = 0 and t = 1 in every mode, only a frame
// when too narrow), radios and edits saving at once without error
// reports, the range labels following the from and to fields, the usage
// line for the selection, and a range that is not a number keeping the
// dialog open with the field's message.
#include "dialogs/display/color_by_value_dialog.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <array>

#include "dialogs/base/control_id.h"
#include "dialogs/controls/smart_edit.h"
#include "recording_shell.h"

namespace vel {
namespace {

// Checks the colour scale by painting it on plain images, and the dialogs by clicking and typing
// in them. CommandRecords builds the four records; the dialog gets a pointer to them and writes
// changes straight back, so the tests read the array while the dialog still exists. The array
// therefore has to outlive the dialog and is declared before it. Messages to the user collect in
// the fixture's shell, where an empty texts list means that nothing was reported. The shell fixes
// the decimal point, so a typed 7.5 does not depend on the system's locale.
class ColorDialogShell : public RecordingShell {
 public:
  char16_t DecimalSeparator() override { return u'.'; }
};

// The dialog relies on this order: model, cycling mode, start, end. In a radio group upper is the
// highest button index, so 1 stands for two models and 2 for three modes.
std::array<FieldRecord, 4> CommandRecords(int32_t model, int32_t cycle, double start, double end) {
  std::array<FieldRecord, 4> r{};
  for (FieldRecord& f : r) f.flags = kFieldEnabled | kFieldShown;
  r[0].kind = kFieldRadioGroup;
  r[0].upper = 1;
  r[0].value.i = model;
  r[1].kind = kFieldRadioGroup;
  r[1].upper = 2;
  r[1].value.i = cycle;
  r[2].kind = kFieldReal;
  r[2].value.d = start;
  r[3].kind = kFieldReal;
  r[3].value.d = end;
  return r;
}

QImage ScaleImage(int width, int height, int32_t cycle, bool spectrum) {
  QImage image(width, height, QImage::Format_RGB32);
  // A known background, so that pixels the painting leaves alone can be told from painted ones.
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintColorScale(&painter, width, height, cycle, spectrum);
  return image;
}

// The top and bottom rows are left out, because the frame makes them black in every column. An
// image less than 3 rows high has nothing left to compare and gives true.
bool ColumnIs(const QImage& image, int x, QRgb colour) {
  for (int y = 1; y < image.height() - 1; ++y) {
    if (image.pixel(x, y) != colour) return false;
  }
  return true;
}

class ColorByValueDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main.resize(800, 600);
    main.show();
    VelDialog::SetMainWindow(&main);
  }
  // Takes the pointer back before main is destroyed along with the fixture.
  void TearDown() override { VelDialog::SetMainWindow(nullptr); }
  QMainWindow main;
  ColorDialogShell shell;
};

TEST(ColorScaleMarks, ColumnsOfZeroAndOneWithTheirLimit) {
  struct Case {
    int width;
    int zero;
    int one;
  };
  // The b in the rows equals 2.8 divided by the width without the two frame columns: 2.8 / 140 =
  // 0.02 for 142, 2.8 / 28 = 0.1 for 30 and 2.8 / 1 for 3. In the very wide last row both marks
  // stop at the limit of 30000 and fall together.
  const Case cases[] = {
      {142, 45, 96},  // b = 0.02
      {30, 9, 20},    // b = 0.1
      {3, 0, 2},      // b = 2.8
      {100000, 30000, 30000},
  };
  for (const Case& c : cases) {
    const ColorScaleMarks marks = ColorScaleMarkColumns(c.width);
    EXPECT_EQ(marks.zero, c.zero) << c.width;
    EXPECT_EQ(marks.one, c.one) << c.width;
  }
}

TEST(ColorScalePainting, BlackColumnsAtZeroAndOneInEveryModeInsideAFrame) {
  const QRgb black = qRgb(0, 0, 0);
  for (const bool spectrum : {true, false}) {
    for (int32_t cycle = 0; cycle <= 2; ++cycle) {
      const QImage image = ScaleImage(142, 20, cycle, spectrum);
      EXPECT_TRUE(ColumnIs(image, 45, black)) << spectrum << cycle;
      EXPECT_TRUE(ColumnIs(image, 96, black)) << spectrum << cycle;
      // The middle of the range (t = 0.5, column 71) is coloured.
      EXPECT_FALSE(ColumnIs(image, 71, black)) << spectrum << cycle;
      // Column 70 lies between the marks at 45 and 96, so black at its top and bottom comes from
      // the frame. Row 10 tests the left and right edges in the same way.
      EXPECT_EQ(image.pixel(70, 0), black);
      EXPECT_EQ(image.pixel(70, 19), black);
      EXPECT_EQ(image.pixel(0, 10), black);
      EXPECT_EQ(image.pixel(141, 10), black);
    }
  }
  // Grey: the middle column is a grey.
  const QColor middle = ScaleImage(142, 20, 0, false).pixelColor(71, 10);
  EXPECT_EQ(middle.red(), middle.green());
  EXPECT_EQ(middle.green(), middle.blue());
}

TEST(ColorScalePainting, CyclingModesDifferBeyondTheRange) {
  // t = 1.26 (column 109): held at the end, wrapped to 0.26, or coming
  // back to 0.74.
  const QRgb none = ScaleImage(142, 20, 0, true).pixel(109, 10);
  const QRgb oneWay = ScaleImage(142, 20, 1, true).pixel(109, 10);
  const QRgb twoWay = ScaleImage(142, 20, 2, true).pixel(109, 10);
  EXPECT_NE(none, oneWay);
  EXPECT_NE(oneWay, twoWay);
  // Two unequal pairs do not make the third unequal, so it needs its own check.
  EXPECT_NE(none, twoWay);
}

TEST(ColorScalePainting, ATooNarrowPreviewGetsOnlyItsFrame) {
  for (const int width : {0, 1, 2}) {
    // The image is wider than any width passed in, so paint that strays past the preview shows up
    // in column 3 instead of being clipped.
    QImage image(4, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintColorScale(&painter, width, 8, 1, true);
    // Finishes the painting before the pixels are read.
    painter.end();
    // Nothing beyond the frame's two columns.
    EXPECT_EQ(image.pixel(3, 4), qRgb(255, 255, 255)) << width;
  }
}

TEST_F(ColorByValueDialogTest, OneValueDialogShowsTheRecordsAndItsTexts) {
  auto records = CommandRecords(1, 2, 0.0, 1.0);
  ColorByValueDialog dialog(false, &records, 2, 46);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("颜色参数"));
  EXPECT_EQ(dialog.GetHelpTopic(), 46);
  EXPECT_EQ(dialog.ModelButton(0)->text(), QStringLiteral("颜色(&C)"));
  EXPECT_EQ(dialog.ModelButton(1)->text(), QStringLiteral("灰度(&G)"));
  EXPECT_TRUE(dialog.ModelButton(1)->isChecked());
  EXPECT_TRUE(dialog.CycleButton(2)->isChecked());
  EXPECT_EQ(FindControl(&dialog, 1173), dialog.CycleButton(2));
  EXPECT_EQ(FindControl(&dialog, kColorRangeStartId), dialog.StartField());
  EXPECT_EQ(FindControl(&dialog, kColorRangeEndId), dialog.EndField());
  // The preview ids run against the modes: 1218 belongs to mode 0 and 1216 to mode 2.
  EXPECT_EQ(FindControl(&dialog, 1216), dialog.Preview(2));
  EXPECT_EQ(FindControl(&dialog, 1218), dialog.Preview(0));
  EXPECT_EQ(FindControl(&dialog, 1225), dialog.StartLabel(2));
  EXPECT_EQ(FindControl(&dialog, 1226), dialog.EndLabel(2));
  for (int mode = 0; mode < 3; ++mode) {
    // Compared with the field's own text, so the test holds whatever way the field formats 0 and
    // 1.
    EXPECT_EQ(dialog.StartLabel(mode)->text(), dialog.StartField()->text());
    EXPECT_EQ(dialog.EndLabel(mode)->text(), dialog.EndField()->text());
    EXPECT_EQ(dialog.StartLabel(mode)->font(), dialog.StartLabel(0)->font());
  }
}

TEST_F(ColorByValueDialogTest, UsageLineOnlyForOneOrThreeValuesAndOneObject) {
  struct Case {
    bool three;
    int selected;
    bool shown;
  };
  // The count includes the values themselves: one value and one object make 2, three values and
  // one object make 4.
  const Case cases[] = {
      {false, 2, true}, {false, 3, false}, {false, 4, false},
      {true, 4, true},  {true, 2, false},  {true, 5, false},
  };
  for (const Case& c : cases) {
    auto records = CommandRecords(0, 0, 0.0, 1.0);
    ColorByValueDialog dialog(c.three, &records, c.selected, 0);
    // The dialog is not shown here, so isVisible would be false in each case. isVisibleTo tells
    // whether the label would appear together with the dialog.
    EXPECT_EQ(dialog.UsageLabel()->isVisibleTo(&dialog), c.shown) << c.three << c.selected;
    EXPECT_EQ(dialog.UsageLabel()->text(), QStringLiteral("显示对象时使用："));
  }
}

TEST_F(ColorByValueDialogTest, ThreeValueDialogNamesItsModelsAndHasNoPreviews) {
  auto records = CommandRecords(0, 1, 0.0, 1.0);
  ColorByValueDialog dialog(true, &records, 4, 47);
  EXPECT_EQ(dialog.ModelButton(0)->text(), QStringLiteral("红色、绿色、蓝色(&R)"));
  EXPECT_EQ(dialog.ModelButton(1)->text(), QStringLiteral("色调、饱和度、亮度(&H)"));
  EXPECT_TRUE(dialog.CycleButton(1)->isChecked());
  // Code shared by both forms has to expect null here, since the three-value form creates no
  // preview.
  EXPECT_EQ(dialog.Preview(0), nullptr);
  EXPECT_EQ(FindControl(&dialog, kColorPreviewNoneId), nullptr);
}

TEST_F(ColorByValueDialogTest, RadiosAndPreviewsSaveAtOnceWithoutReportingABadRange) {
  auto records = CommandRecords(0, 0, 0.0, 1.0);
  ColorByValueDialog dialog(false, &records, 2, 0);
  dialog.show();
  // A range being typed that does not read yet.
  dialog.StartField()->setFocus();
  dialog.StartField()->selectAll();
  QTest::keyClicks(dialog.StartField(), QStringLiteral("2+"));
  QTest::mouseClick(dialog.ModelButton(1), Qt::LeftButton);
  // Saved although the start field holds "2+", which does not read: the click neither waits for a
  // good range nor complains about it.
  EXPECT_EQ(records[0].value.i, 1);
  QTest::mouseClick(dialog.Preview(2), Qt::LeftButton);
  // A click on a preview checks the radio button of the same index and saves that mode.
  EXPECT_TRUE(dialog.CycleButton(2)->isChecked());
  EXPECT_EQ(records[1].value.i, 2);
  QTest::mouseClick(dialog.Preview(1), Qt::LeftButton);
  EXPECT_EQ(records[1].value.i, 1);
  QTest::mouseClick(dialog.CycleButton(0), Qt::LeftButton);
  EXPECT_EQ(records[1].value.i, 0);
  // The start kept the last value that read: 2, before the "+".
  EXPECT_EQ(records[2].value.d, 2.0);
  EXPECT_TRUE(shell.texts.empty());
}

TEST_F(ColorByValueDialogTest, TypingARangeShowsItUnderEveryPreviewAndSavesIt) {
  auto records = CommandRecords(0, 0, 0.0, 1.0);
  ColorByValueDialog dialog(false, &records, 2, 0);
  dialog.show();
  dialog.StartField()->setFocus();
  dialog.StartField()->selectAll();
  // The start becomes 2 while the end is still 1. A range that runs backwards while it is being
  // typed raises no message.
  QTest::keyClicks(dialog.StartField(), QStringLiteral("2"));
  dialog.EndField()->setFocus();
  dialog.EndField()->selectAll();
  QTest::keyClicks(dialog.EndField(), QStringLiteral("7.5"));
  for (int mode = 0; mode < 3; ++mode) {
    EXPECT_EQ(dialog.StartLabel(mode)->text(), QStringLiteral("2"));
    EXPECT_EQ(dialog.EndLabel(mode)->text(), QStringLiteral("7.5"));
  }
  EXPECT_EQ(records[2].value.d, 2.0);
  EXPECT_EQ(records[3].value.d, 7.5);
  EXPECT_TRUE(shell.texts.empty());
}

TEST_F(ColorByValueDialogTest, ARangeThatIsNotAFiniteNumberKeepsTheDialogOpen) {
  auto records = CommandRecords(0, 0, 0.0, 1.0);
  ColorByValueDialog dialog(false, &records, 2, 0);
  bool openAfterOk = false;
  // RunModal blocks until the dialog closes, so the steps are queued first and run inside its
  // event loop. They have to end with Cancel, or RunModal would not return.
  QTimer::singleShot(0, &dialog, [&] {
    dialog.EndField()->setFocus();
    dialog.EndField()->selectAll();
    // This reads as an expression but has no finite value, unlike the "2+" above, which is
    // incomplete.
    QTest::keyClicks(dialog.EndField(), QStringLiteral("1/0"));
    QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(&dialog, kControlIdOk)),
                      Qt::LeftButton);
    // Noted now, because after RunModal the dialog is closed in either case.
    openAfterOk = dialog.isVisible();
    QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(&dialog, kControlIdCancel)),
                      Qt::LeftButton);
  });
  EXPECT_EQ(dialog.RunModal(), VelDialog::kResultCancel);
  EXPECT_TRUE(openAfterOk);
  // An ASSERT, since front on an empty list is undefined.
  ASSERT_FALSE(shell.texts.empty());
  EXPECT_EQ(shell.texts.front(), QStringLiteral("请输入一个合法的表达式。"));
  // The end is still 1.0: the first typed character reads as that same 1, and neither "1/" nor
  // "1/0" replaces it.
  EXPECT_EQ(records[3].value.d, 1.0);
}

}  // namespace
}  // namespace vel
