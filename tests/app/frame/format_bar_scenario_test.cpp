// The text format bar, the font dialog and the label styles as a user
// meets them: sizes typed into the bar's size box (bad ones refused with
// the program's message), faces found from their first letters, the bar
// shown and hidden from the Display menu, Display ▸ 文本 ▸ 文本样式… on a
// caption in one undo step, and the label styles of new objects from the
// Preferences' Text page.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "app/frame/color_swatches.h"
#include "app/frame/font_dialog.h"
#include "app/frame/format_bar.h"
#include "app/frame/main_frame.h"
#include "dialogs/preferences/preference_sheet.h"
#include "engine/base/text_style.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "text/font_table.h"
#include "text/in_place_edit.h"

namespace vel {
namespace program_testing {
namespace {

// Drives the font size parser, the text format bar and the font dialogs through simulated keys,
// clicks and menu commands, then reads the results back from the selected objects. The plain tests
// call the size and colour functions or build the dialogs directly, while the fixture's tests run
// the program's whole window. Dialogs and popups are handled by steps set up before the action
// that opens them, because such a window takes the input until it closes. Sizes exist in two units
// here: parsed values are twentieths of a point, and the sizes stored in text styles are whole
// points.
TEST(FontSizeEntry, ParsesWhatTheBoxesHold) {
  struct Case {
    const char* text;
    int32_t twentieths;
  };
  // A good entry gives points times 20, so "10.5" gives 210 and the largest accepted one, 1638,
  // gives 32760. Blank, unreadable and too large entries give separate codes, since callers answer
  // them differently. "-3" counts as a number and gives 0, which the range check then refuses just
  // as it does a typed "0".
  const Case cases[] = {
      {"", kFontSizeEmpty},
      {" \t ", kFontSizeEmpty},
      {"abc", kFontSizeNotANumber},
      {"12a", kFontSizeNotANumber},
      {"1 2", kFontSizeNotANumber},
      {".", kFontSizeNotANumber},
      {"-3", 0},
      {"12", 240},
      {" 14 ", 280},
      {"10.5", 210},
      {"0", 0},
      {"1638", 32760},
      {"1639", kFontSizeTooLarge},
      {"2000", kFontSizeTooLarge},
      // Would overflow when multiplied by 20.
      {"99999999999999999999", kFontSizeTooLarge},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseFontSize(QString::fromUtf8(c.text)), c.twentieths) << c.text;
  }
}

TEST(FontSizeEntry, ShowsHalfPointsWithOneDecimal) {
  // The decimal appears only when it is needed: 210 / 20 is 10.5, while 240 / 20 is plain 12.
  EXPECT_EQ(FontSizeText(210), QStringLiteral("10.5"));
  EXPECT_EQ(FontSizeText(240), QStringLiteral("12"));
  EXPECT_EQ(FontSizeText(200), QStringLiteral("10"));
  EXPECT_EQ(FontSizeText(32760), QStringLiteral("1638"));
  EXPECT_FALSE(FontSizeInRange(0));
  // The smallest size in range is 20 twentieths, which is one point, so 19 falls just below it.
  // The too-large code must also count as out of range.
  EXPECT_FALSE(FontSizeInRange(19));
  EXPECT_TRUE(FontSizeInRange(20));
  EXPECT_FALSE(FontSizeInRange(kFontSizeTooLarge));
}

// Colours read from damaged documents (channels beyond 255) are none.
TEST(FontSizeEntry, StyleColoursOutsideTheChannelsAreNone) {
  TextStyle style;
  // A fresh style has no colour of its own. Channels are stored one higher than their value, which
  // leaves 0 free to mean that none is set.
  EXPECT_FALSE(TextStyleColorOf(style).has_value());
  style.red = 256;
  style.green = 1;
  style.blue = 129;
  // Each channel loses its 1: red 256 becomes 255, green 1 becomes 0 and blue 129 becomes 128. Red
  // sits in the low byte and blue in the high one, which gives 0x8000FF.
  EXPECT_EQ(TextStyleColorOf(style), std::optional<uint32_t>(0x8000FFu));
  // 300 would stand for channel value 299, and one bad channel is enough to make the whole colour
  // none.
  style.green = 300;
  EXPECT_FALSE(TextStyleColorOf(style).has_value());
  style.green = 1;
  style.red = -4;
  EXPECT_FALSE(TextStyleColorOf(style).has_value());
}

// The record number handed to Command() to run Undo.
constexpr int32_t kFormatUndoRecord = 25;

// Gives the scenarios a visible, refreshed format bar, typing into its boxes and a run through the
// text style dialog.
class FormatBarScenario : public ProgramFixture {
 protected:
  // The recent fonts are the process's: later tests start without them.
  ~FormatBarScenario() override { ClearRecentFonts(); }
  // The controls are brought up to date once, for the selection at the time of the call. A test
  // that changes the selection afterwards has to let idle work run before it reads their state.
  FormatBarControls* Bar() {
    Frame()->FormatBar()->show();
    Settle();
    Frame()->UpdateFormatBar();
    return Frame()->FormatControls();
  }
  // Typed into the box's field and ended with the key.
  static void TypeInBox(QComboBox* box, const QString& text, int endKey = Qt::Key_Return) {
    box->lineEdit()->setFocus();
    // With everything selected, the first typed key replaces the old entry instead of adding to
    // it. An endKey of 0 leaves the entry unfinished.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
    if (endKey != 0) QTest::keyClick(box->lineEdit(), static_cast<Qt::Key>(endKey));
    Settle();
  }
  // Display ▸ 文本 ▸ 文本样式… with the step in the dialog.
  void StyleDialog(const std::function<void(FontDialog*)>& step) {
    bool ran = false;
    // The step is queued before the menu command because the dialog is modal: Menu() comes back
    // only after the dialog has closed. That also keeps the captured references valid while the
    // step runs.
    OnModal([&](QWidget* w) {
      auto* dialog = qobject_cast<FontDialog*>(w);
      ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
      ran = true;
      step(dialog);
    });
    EXPECT_TRUE(Menu({"显示", "文本", "文本样式"}));
    // A failed ASSERT inside the step leaves only the step, not the test, so this flag is what
    // shows that the right dialog really opened.
    EXPECT_TRUE(ran);
    // A step that was never used must not be left to answer some later window.
    ClearModalSteps();
    Settle();
  }
};

TEST_F(FormatBarScenario, ASizeTypedInTheBarGoesToTheCaptionAndABadOneIsRefused) {
  GObj* caption = MakeSelectedCaption();
  ASSERT_NE(caption, nullptr);
  FormatBarControls* bar = Bar();
  ASSERT_TRUE(bar->SizeBox()->isEnabled());
  TypeInBox(bar->SizeBox(), QStringLiteral("14"));
  EXPECT_EQ(caption->textStyle.size, 14);
  EXPECT_EQ(bar->SizeBox()->currentText(), QStringLiteral("14"));

  // One entry lies above the range and one below it. Both must bring up the same message, leave
  // the caption at 14 and put 14 back into the box. The answer is set up before typing, since the
  // Return key is what opens the message box.
  for (const char* bad : {"2000", "0"}) {
    QString told;
    AnswerMessageBox(QMessageBox::Ok, &told);
    TypeInBox(bar->SizeBox(), QString::fromUtf8(bad));
    EXPECT_EQ(told, QString::fromUtf16(kFontSizeRangeText)) << bad;
    EXPECT_EQ(caption->textStyle.size, 14) << bad;
    EXPECT_EQ(bar->SizeBox()->currentText(), QStringLiteral("14")) << bad;
  }
  // Letters never reach the box; an empty box changes nothing.
  TypeInBox(bar->SizeBox(), QStringLiteral("1x8"));
  // The x is dropped as it is typed, so "1x8" arrives as 18.
  EXPECT_EQ(caption->textStyle.size, 18);
  TypeInBox(bar->SizeBox(), QString());
  EXPECT_EQ(caption->textStyle.size, 18);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(FormatBarScenario, EscapeInTheSizeBoxGivesTheLastSizeBack) {
  GObj* caption = MakeSelectedCaption();
  ASSERT_NE(caption, nullptr);
  FormatBarControls* bar = Bar();
  TypeInBox(bar->SizeBox(), QStringLiteral("24"));
  ASSERT_EQ(caption->textStyle.size, 24);
  // The 9 is typed but never applied: Escape restores the text of the last applied size and also
  // takes the focus out of the box.
  TypeInBox(bar->SizeBox(), QStringLiteral("9"), Qt::Key_Escape);
  EXPECT_EQ(bar->SizeBox()->currentText(), QStringLiteral("24"));
  EXPECT_EQ(caption->textStyle.size, 24);
  EXPECT_FALSE(bar->SizeBox()->lineEdit()->hasFocus());
}

TEST_F(FormatBarScenario, DownOpensTheListAndADigitStartsANewEntry) {
  GObj* caption = MakeSelectedCaption();
  ASSERT_NE(caption, nullptr);
  FormatBarControls* bar = Bar();
  // Starting from 12 makes the next check meaningful: a digit added to the old entry would show
  // "123", while a new entry shows "3".
  TypeInBox(bar->SizeBox(), QStringLiteral("12"));
  bar->SizeBox()->lineEdit()->setFocus();
  QTest::keyClick(bar->SizeBox()->lineEdit(), Qt::Key_Down);
  Settle();
  ASSERT_TRUE(bar->SizeBox()->view()->isVisible());
  // The key goes to the open list, not to the field. The list has to close and pass the digit on,
  // so that the 6 and Return that follow complete 36 in the field.
  QTest::keyClick(bar->SizeBox()->view(), Qt::Key_3);
  Settle();
  EXPECT_FALSE(bar->SizeBox()->view()->isVisible());
  EXPECT_EQ(bar->SizeBox()->currentText(), QStringLiteral("3"));
  QTest::keyClick(bar->SizeBox()->lineEdit(), Qt::Key_6);
  QTest::keyClick(bar->SizeBox()->lineEdit(), Qt::Key_Return);
  Settle();
  EXPECT_EQ(caption->textStyle.size, 36);
}

TEST_F(FormatBarScenario, TheFirstLettersOfAFaceChooseItAndTheRecentFontsGoOnTop) {
  GObj* caption = MakeSelectedCaption();
  ASSERT_NE(caption, nullptr);
  ASSERT_GT(FontTableSize(), 3);
  FormatBarControls* bar = Bar();
  // The last face with a name long enough to be cut short.
  int32_t entry = FontTableSize() - 1;
  // Only ASCII letters and spaces can be typed reliably as key clicks, and at least four
  // characters leave a usable beginning once the last one is cut off.
  auto typeable = [](const std::u16string& name) {
    return name.size() >= 4 && std::all_of(name.begin(), name.end(), [](char16_t c) {
             return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u' ';
           });
  };
  while (entry > 1 && !typeable(FontTableEntryAt(entry)->faceName)) --entry;
  const QString face = QString::fromStdU16String(FontTableEntryAt(entry)->faceName);
  // The search stops at entry 1 without testing it, so the length is checked here before the name
  // is shortened.
  ASSERT_GE(face.size(), 4);
  // Lower case: a face is found whatever the case of the letters.
  TypeInBox(bar->FontBox(), face.left(face.size() - 1).toLower());
  // A style's font number is one higher than the face's index in the table.
  EXPECT_EQ(caption->textStyle.font, entry + 1);
  EXPECT_EQ(bar->FontBox()->currentText(), face);
  // The face heads the list, above the separator.
  QComboBox* box = bar->FontBox();
  int separator = -1;
  for (int i = 0; i < box->count(); ++i) {
    // The first entry whose data reads as 0 is taken as the separator; an entry without data reads
    // as 0 too.
    if (box->itemData(i).toInt() == 0) {
      separator = i;
      break;
    }
  }
  // An index above 0 means that at least one recent font stands over the separator.
  ASSERT_GT(separator, 0);
  bool listed = false;
  for (int i = 0; i < separator; ++i) listed = listed || box->itemData(i).toInt() == entry;
  EXPECT_TRUE(listed);
  EXPECT_TRUE(box->itemText(separator).isEmpty());

  // A name no face starts with: the last face stays.
  TypeInBox(bar->FontBox(), QStringLiteral("zzzqqq"));
  // Neither the caption nor the box may keep any trace of the unknown name.
  EXPECT_EQ(caption->textStyle.font, entry + 1);
  EXPECT_EQ(bar->FontBox()->currentText(), face);
}

TEST_F(FormatBarScenario, WithoutATextTheBarIsGreyedAndItsSizeBoxEmpty) {
  ASSERT_NE(NewSketch(), nullptr);
  FormatBarControls* bar = Bar();
  EXPECT_FALSE(bar->FontBox()->isEnabled());
  EXPECT_FALSE(bar->SizeBox()->isEnabled());
  EXPECT_FALSE(bar->ColorButton()->isEnabled());
  // The colour button stays on; its popup offers nothing to pick.
  EXPECT_TRUE(bar->ColorMenuButton()->isEnabled());
  bool greyed = false;
  OnPopup([&greyed](QWidget* popup) {
    int swatches = 0;
    int off = 0;
    for (QAction* action : popup->actions()) {
      // Popup actions without data are not swatches and are left out of both counts.
      if (!action->data().isValid()) continue;
      ++swatches;
      off += action->isEnabled() ? 0 : 1;
    }
    // Both conditions are needed: with no swatches at all, 0 off out of 0 would pass as greyed.
    greyed = swatches == 16 && off == swatches;
    popup->close();
  });
  QTest::mouseClick(bar->ColorMenuButton(), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(greyed);
  EXPECT_TRUE(bar->SizeBox()->currentText().isEmpty());
}

// With a point and a segment selected and no text, the colour button is
// on; its popup's red colours both, as one undo step.
TEST_F(FormatBarScenario, TheColourButtonColoursSelectedPointsAndLines) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  // The bar is shown first, before anything is selected.
  FormatBarControls* bar = Bar();
  // A free point and a segment are taken, so that neither selected object is a text.
  GObj* point = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free)).front();
  const std::vector<GObj*> segments = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Segment));
  ASSERT_FALSE(segments.empty());
  GObj* segment = segments.front();
  SelectOnly(point);
  const QPoint p = ClientOf(ParentOf(segment, 0));
  const QPoint q = ClientOf(ParentOf(segment, 1));
  // The click lands three quarters of the way along the segment, clear of its ends and its middle,
  // where points may lie. With ends at x 100 and 200 that is (100 + 600) / 4 = 175. Shift adds the
  // segment to the selected point.
  Click(QPoint((p.x() + 3 * q.x()) / 4, (p.y() + 3 * q.y()) / 4), Qt::ShiftModifier);
  ASSERT_TRUE(IsSelected(point) && IsSelected(segment));
  // The selection changed after the bar was refreshed, so its controls have to catch up first.
  Idle();
  EXPECT_FALSE(bar->FontBox()->isEnabled()) << "no text to take a font";
  ASSERT_TRUE(bar->ColorMenuButton()->isEnabled());
  const uint32_t before = point->color;
  const uint32_t steps = ActiveSketch()->undoPushCount;
  OnPopup([](QWidget* popup) {
    QWidget* red = nullptr;
    for (QWidget* w : popup->findChildren<QWidget*>()) {
      // A widget without the property would read as index 0, and the valid check keeps such
      // widgets out explicitly. Swatch 1 is the red one.
      if (w->property("swatchIndex").toInt() == 1 && w->property("swatchIndex").isValid()) red = w;
    }
    ASSERT_NE(red, nullptr);
    EXPECT_TRUE(red->isEnabled());
    ClickInPopup(red);
  });
  QTest::mouseClick(bar->ColorMenuButton(), Qt::LeftButton);
  Settle();
  EXPECT_EQ(PendingPopupSteps(), 0u);
  // Only the low 24 bits hold the colour, with red in the lowest byte.
  EXPECT_EQ(point->color & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(segment->color & 0xFFFFFFu, 0x0000FFu);
  // Two objects changed, yet the history may grow by one step only, so that a single Undo takes
  // the colouring back.
  EXPECT_EQ(ActiveSketch()->undoPushCount, steps + 1);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(point->color, before);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(FormatBarScenario, TheDisplayMenuShowsAndHidesTheBar) {
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_FALSE(Frame()->FormatBar()->isVisible());
  ASSERT_TRUE(Menu({"显示", "显示文本工具栏"}));
  Idle();
  EXPECT_TRUE(Frame()->FormatBar()->isVisible());
  // Menu items are found by their text, so finding the "hide" wording already shows that the item
  // changed along with the bar.
  ASSERT_TRUE(Menu({"显示", "隐藏文本工具栏"}));
  Idle();
  EXPECT_FALSE(Frame()->FormatBar()->isVisible());
  // Hidden another way, the item follows.
  ASSERT_TRUE(Menu({"显示", "显示文本工具栏"}));
  // Hiding the bar directly bypasses the menu command, so the item's wording must come from the
  // bar's real state and not from the last command.
  Frame()->FormatBar()->hide();
  Idle();
  EXPECT_NE(FindMenuAction({"显示", "显示文本工具栏"}), nullptr);
}

TEST_F(FormatBarScenario, TheTextStyleDialogStylesTheCaptionInOneUndoStep) {
  GObj* caption = MakeSelectedCaption();
  ASSERT_NE(caption, nullptr);
  const TextStyle before = caption->textStyle;
  StyleDialog([&](FontDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("文本样式"));
    dialog->StyleBox(0)->click();
    dialog->SizeBox()->setEditText(QStringLiteral("18"));
    dialog->SetColor(0x0000FF);
    // Control 1 accepts the dialog; control 2, used in the next scenario, cancels it.
    ClickControl(dialog, 1);
  });
  // In a style attribute 2 means on, while 0 means it was never set.
  EXPECT_EQ(caption->textStyle.weight, 2);
  EXPECT_EQ(caption->textStyle.size, 18);
  TextStyle shown;
  ASSERT_TRUE(GetCurrentTextStyle(ActiveSketch(), &shown));
  EXPECT_EQ(TextStyleColorOf(shown), std::optional<uint32_t>(0x0000FFu));
  ASSERT_TRUE(Command(kFormatUndoRecord));
  Settle();
  // Weight, size and colour were changed together, so one Undo must bring all three back.
  EXPECT_EQ(caption->textStyle.weight, before.weight);
  EXPECT_EQ(caption->textStyle.size, before.size);
  EXPECT_EQ(caption->textStyle.red, before.red);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(FormatBarScenario, TheDialogsStyleButtonsSizesAndSample) {
  GObj* caption = MakeSelectedCaption();
  ASSERT_NE(caption, nullptr);
  Key(Qt::Key_B, Qt::ControlModifier);  // bold set: two states
  ASSERT_EQ(caption->textStyle.weight, 2);
  StyleDialog([&](FontDialog* dialog) {
    QCheckBox* bold = dialog->StyleBox(0);
    EXPECT_EQ(bold->checkState(), Qt::Checked);
    bold->click();
    EXPECT_EQ(bold->checkState(), Qt::Unchecked);
    bold->click();
    EXPECT_EQ(bold->checkState(), Qt::Checked);
    // Italic never set on the caption: three states.
    QCheckBox* italic = dialog->StyleBox(1);
    // The three-state cycle of unset, off, on and unset again applies only while the caption has
    // no slant of its own; an attribute that is already set switches between on and off, as bold
    // does above.
    if (caption->textStyle.slant == 0) {
      EXPECT_EQ(italic->checkState(), Qt::PartiallyChecked);
      italic->click();
      EXPECT_EQ(italic->checkState(), Qt::Unchecked);
      italic->click();
      EXPECT_EQ(italic->checkState(), Qt::Checked);
      italic->click();
      EXPECT_EQ(italic->checkState(), Qt::PartiallyChecked);
    }
    // Digits only: "12a" leaves "12".
    QComboBox* size = dialog->SizeBox();
    size->lineEdit()->clear();
    QTest::keyClicks(size->lineEdit(), QStringLiteral("12a"));
    EXPECT_EQ(size->currentText(), QStringLiteral("12"));
    // The sample follows the typed size at once, before the dialog is accepted.
    EXPECT_EQ(dialog->SampleStyle().size, 12);
    ClickControl(dialog, 2);
  });
  EXPECT_EQ(caption->textStyle.weight, 2) << "cancelled";
}

TEST(FontDialogSizes, AnOddSizeIsListedInItsPlaceAndSelected) {
  TextStyle style;
  style.size = 11;
  FontDialog dialog(ProgramFontDialogShell(), &style, QString());
  QComboBox* size = dialog.SizeBox();
  const int at = size->findText(QStringLiteral("11"));
  // The index must be above 0 because the entry before it is read next.
  ASSERT_GT(at, 0);
  EXPECT_EQ(size->itemText(at - 1), QStringLiteral("10"));
  EXPECT_EQ(size->itemText(at + 1), QStringLiteral("12"));
  EXPECT_EQ(size->currentIndex(), at);
  // The count includes the 11 that was added for this style.
  EXPECT_EQ(size->count(), 12);
  // Damaged: a font number beyond the table shows no face, a size beyond
  // the attribute's range is clamped.
  TextStyle damaged;
  damaged.font = 30000;
  damaged.size = 20000;
  FontDialog other(ProgramFontDialogShell(), &damaged, QString());
  // An index of -1 means that no face is current, so a bad font number never selects a wrong one.
  EXPECT_EQ(other.FaceList()->currentIndex(), -1);
  EXPECT_EQ(other.SizeBox()->currentText(), QStringLiteral("1638"));
}

// The message box that opens next is answered OK; its text is kept.
void AnswerNextBox(QString* text) {
  // The timer fires once an event loop runs, and that is the message box's own loop inside
  // accept(). It must therefore be started before accept() is called, once for each expected box,
  // and the string must live until then. If some other window is active, nothing is answered.
  QTimer::singleShot(0, [text] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      *text = box->text();
      box->accept();
    }
  });
}

TEST(FontDialogSizes, AnUnreadableOrTooLargeSizeKeepsTheDialogOpen) {
  TextStyle style;
  style.size = 12;
  FontDialog dialog(ProgramFontDialogShell(), &style, QString());
  dialog.show();
  QString told;
  AnswerNextBox(&told);
  // Setting the text directly gets past the filter that drops typed letters, so accept() has to
  // deal with an unreadable entry itself.
  dialog.SizeBox()->setEditText(QStringLiteral("x"));
  dialog.accept();
  EXPECT_EQ(told, QString::fromUtf16(kFontSizeInvalidText));
  EXPECT_TRUE(dialog.isVisible());
  // A refused entry must not reach the caller's style.
  EXPECT_EQ(style.size, 12);
  told.clear();
  AnswerNextBox(&told);
  dialog.SizeBox()->setEditText(QStringLiteral("70000"));
  dialog.accept();
  EXPECT_EQ(told, QString::fromUtf16(kFontSizeRangeText));
  EXPECT_TRUE(dialog.isVisible());
  // After the range message the box holds the limit instead of 70000, but the style takes it only
  // with the next accept().
  EXPECT_EQ(dialog.SizeBox()->currentText(), QStringLiteral("1638"));
  // OK now takes the clamped size.
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(style.size, 1638);
}

TEST(FontDialogSizes, TheTextStyleDialogKeepsEachKindsEdits) {
  // Every kind starts with nothing set, which the style boxes show as partially checked.
  std::array<TextStyle, kTextStyleKindCount> styles{};
  QCheckBox sketchBox;
  QCheckBox newBox;
  sketchBox.setChecked(true);
  newBox.setChecked(false);
  TextStyleDialog dialog(ProgramFontDialogShell(), &styles, &sketchBox, &newBox);
  ASSERT_EQ(dialog.KindList()->count(), kTextStyleKindCount);
  EXPECT_EQ(dialog.KindList()->item(0)->text(), QStringLiteral("标签"));
  EXPECT_EQ(dialog.KindList()->item(5)->text(), QStringLiteral("坐标轴上的数字"));
  dialog.StyleBox(0)->setCheckState(Qt::Checked);
  dialog.KindList()->setCurrentRow(1);
  // The bold set for kind 0 must not show on kind 1. The italic set next is the same check in the
  // other direction after switching back.
  EXPECT_EQ(dialog.StyleBox(0)->checkState(), Qt::PartiallyChecked);
  dialog.StyleBox(1)->setCheckState(Qt::Checked);
  dialog.KindList()->setCurrentRow(0);
  EXPECT_EQ(dialog.StyleBox(0)->checkState(), Qt::Checked);
  EXPECT_EQ(dialog.StyleBox(1)->checkState(), Qt::PartiallyChecked);
  // The apply-to boxes mirror the page's and are never both off.
  EXPECT_TRUE(dialog.SketchBox()->isChecked());
  // Turning off the only checked box has to turn the other one on, and the page's own two boxes
  // must follow both changes.
  dialog.SketchBox()->click();
  EXPECT_TRUE(dialog.NewBox()->isChecked());
  EXPECT_FALSE(sketchBox.isChecked());
  EXPECT_TRUE(newBox.isChecked());
}

TEST_F(FormatBarScenario, ABoldLabelStyleFromThePreferencesGoesToTheNextPoint) {
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_TRUE(ChooseTool(kToolPoint));
  Click(ActiveView()->ToClient(ScreenPoint{150, 120}));
  const std::vector<GObj*> before = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_FALSE(before.empty());
  // If points were underlined by default, the final check on the new point would prove nothing.
  ASSERT_NE(before.back()->textStyle.underline, 2);
  bool ran = false;
  // A click that opens a window runs after the step returns; that
  // window's step is the next one, then the sheet's again.
  OnModal([&](QWidget* w) {
    auto* sheet = qobject_cast<PreferenceSheet*>(w);
    ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
    QTabBar* tabs = sheet->Tabs()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(2).center());
    QWidget* page = sheet->Page(2);
    ASSERT_NE(page, nullptr);
    // The click is posted to run later because it opens a nested dialog, and this step must have
    // returned by then. The page pointer is captured by value, since the step's local variables
    // are gone when the click runs.
    QMetaObject::invokeMethod(
        qApp, [page] { ClickControl(page, kPrefTextStyleButton); }, Qt::QueuedConnection);
  });
  OnModal([&](QWidget* d) {
    auto* dialog = qobject_cast<TextStyleDialog*>(d);
    ASSERT_NE(dialog, nullptr) << d->metaObject()->className();
    ran = true;
    dialog->KindList()->setCurrentRow(0);
    // A box may start unset, off or on, and reaching on takes at most two clicks from unset. The
    // limit of three keeps a box that never gets there from looping forever.
    for (int i = 0; i < 3 && dialog->StyleBox(0)->checkState() != Qt::Checked; ++i) {
      dialog->StyleBox(0)->click();
    }
    EXPECT_EQ(dialog->StyleBox(0)->checkState(), Qt::Checked);
    // Underlined too, which new labels are not by default.
    for (int i = 0; i < 3 && dialog->StyleBox(2)->checkState() != Qt::Checked; ++i) {
      dialog->StyleBox(2)->click();
    }
    ClickControl(dialog, 1);
  });
  OnModal([&](QWidget* w) {
    auto* sheet = qobject_cast<PreferenceSheet*>(w);
    ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
    // Accepting the style dialog is followed by accepting the sheet as well, before any new point
    // is made.
    ClickControl(sheet, 1);
  });
  // The menu command opens the sheet, so all three steps have to be waiting by now.
  ASSERT_TRUE(Menu({"编辑", "参数选项"}));
  Settle();
  EXPECT_TRUE(ran);
  ASSERT_TRUE(ChooseTool(kToolPoint));
  // The second point is placed well away from the first, so the click makes a new point instead of
  // meeting the old one.
  Click(ActiveView()->ToClient(ScreenPoint{250, 200}));
  std::vector<GObj*> points = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_FALSE(points.empty());
  // The newest point is last in the row, and it must carry both attributes chosen in the dialog.
  EXPECT_EQ(points.back()->textStyle.weight, 2);
  EXPECT_EQ(points.back()->textStyle.underline, 2);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
