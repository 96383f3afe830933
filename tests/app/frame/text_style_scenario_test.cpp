// The text style commands as a user gives them in the program's window: a
// caption made with the text tool and selected takes bold from Ctrl+B and
// sizes, steps and faces from Display ▸ 文本, whose items show the style;
// the format bar's colour button drops the colour popup of the custom
// colours, which a colour dialog's edit changes; Ctrl+\ stops the motions
// of every document; the symbol panel is placed by the format bar.
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <vector>

#include "app/frame/color_swatches.h"
#include "app/frame/format_bar.h"
#include "app/frame/main_frame.h"
#include "app/wiring/info_popup_tool.h"
#include "commands/display/text_style_menu.h"
#include "constructions/circle.h"
#include "document/document_environment.h"
#include "document/preference_file.h"
#include "document/preference_records.h"
#include "engine/base/text_style.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/motion_list.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "text/font_table.h"
#include "text/in_place_edit.h"
#include "text/text_colors.h"

namespace vel {
namespace program_testing {
namespace {

constexpr double kStylePi = 3.14159265358979323846;

class TextStyleScenario : public ProgramFixture {
 protected:
  TextStyle Current() {
    TextStyle style;
    EXPECT_TRUE(GetCurrentTextStyle(ActiveSketch(), &style));
    return style;
  }
  // An item of Display ▸ 文本, as the opened menus show it.
  QAction* TextItem(const QString& text) {
    return FindMenuAction({QStringLiteral("显示"), QStringLiteral("文本"), text});
  }
  bool Checked(const QString& text) {
    QAction* item = TextItem(text);
    EXPECT_NE(item, nullptr) << text.toStdString();
    return item != nullptr && item->isChecked();
  }
  QMenu* TextMenu() {
    QAction* text = FindMenuAction({QStringLiteral("显示"), QStringLiteral("文本")});
    return text != nullptr ? text->menu() : nullptr;
  }
  void ShowFormatBar() {
    Frame()->FormatBar()->show();
    Settle();
  }
};

TEST_F(TextStyleScenario, CtrlBAndTheTextMenuStyleTheSelectedCaption) {
  GObj* caption = MakeSelectedCaption();
  ASSERT_NE(caption, nullptr);
  EXPECT_FALSE(Checked(QStringLiteral("粗体")));
  Key(Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(Current().weight, 2);
  EXPECT_EQ(caption->textStyle.weight, 2);
  EXPECT_TRUE(Checked(QStringLiteral("粗体")));
  EXPECT_FALSE(Checked(QStringLiteral("常规")));
  // Again: off.
  Key(Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(Current().weight, 1);
  EXPECT_FALSE(Checked(QStringLiteral("粗体")));
  Key(Qt::Key_I, Qt::ControlModifier);
  Key(Qt::Key_U, Qt::ControlModifier);
  EXPECT_TRUE(Checked(QStringLiteral("斜体")));
  EXPECT_TRUE(Checked(QStringLiteral("下划线")));
  ASSERT_TRUE(Menu({"显示", "文本", "常规"}));
  EXPECT_EQ(Current().slant, 1);
  EXPECT_EQ(Current().underline, 1);
  EXPECT_TRUE(Checked(QStringLiteral("常规")));
  // The overline: the segment decoration, on and off.
  ASSERT_TRUE(Menu({"显示", "文本", "上划线"}));
  EXPECT_EQ(Current().decoration, 2);
  EXPECT_TRUE(Checked(QStringLiteral("上划线")));
  ASSERT_TRUE(Menu({"显示", "文本", "上划线"}));
  EXPECT_FALSE(Checked(QStringLiteral("上划线")));

  // Sizes: checked on an exact match only; Alt+. one step up, Alt+, down.
  ASSERT_TRUE(Menu({"显示", "文本", "14"}));
  EXPECT_EQ(Current().size, 14);
  EXPECT_TRUE(Checked(QStringLiteral("14")));
  EXPECT_FALSE(Checked(QStringLiteral("12")));
  Key(Qt::Key_Period, Qt::AltModifier);
  EXPECT_EQ(Current().size, StepFontSize(14, 1));
  EXPECT_GT(Current().size, 14);
  EXPECT_FALSE(Checked(QStringLiteral("14")));
  Key(Qt::Key_Comma, Qt::AltModifier);
  EXPECT_EQ(Current().size, 14);
  Key(Qt::Key_Less, Qt::AltModifier);
  EXPECT_EQ(Current().size, StepFontSize(14, -1));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Two captions, one bold: the selection's weight is mixed, and Ctrl+B
// makes both bold.
TEST_F(TextStyleScenario, BoldOnAPartlyBoldSelectionMakesAllBold) {
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_TRUE(ChooseTool(kToolText));
  for (int16_t y : {150, 300}) {
    Click(ActiveView()->ToClient(ScreenPoint{200, y}));
    Type(QStringLiteral("abc"));
    Key(Qt::Key_Escape);
  }
  std::vector<GObj*> captions;
  for (GObj* o : Objects(ActiveSketch())) {
    if (ClassOf(o) == ObjectClass::Caption) captions.push_back(o);
  }
  ASSERT_EQ(captions.size(), 2u);
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  Click(QPoint(5, 5));
  Click(MiddleOf(captions[0]));
  Key(Qt::Key_B, Qt::ControlModifier);
  ASSERT_EQ(captions[0]->textStyle.weight, 2);
  Click(MiddleOf(captions[1]), Qt::ShiftModifier);
  ASSERT_EQ(Current().weight, 0) << "mixed";
  EXPECT_FALSE(Checked(QStringLiteral("粗体")));
  Key(Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(captions[0]->textStyle.weight, 2);
  EXPECT_EQ(captions[1]->textStyle.weight, 2);
  EXPECT_TRUE(Checked(QStringLiteral("粗体")));
}

// While a caption is typed the keys style the text at the caret.
TEST_F(TextStyleScenario, TheKeysStyleTheTextBeingTyped) {
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_TRUE(ChooseTool(kToolText));
  Click(ActiveView()->ToClient(ScreenPoint{200, 150}));
  Type(QStringLiteral("ab"));
  ASSERT_TRUE(IsEditingCaptionText());
  const int16_t before = Current().size;
  Key(Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(Current().weight, 2);
  Key(Qt::Key_Greater, Qt::AltModifier);
  EXPECT_EQ(Current().size, StepFontSize(before > 0 ? before : 12, 1));
  EXPECT_TRUE(Checked(QStringLiteral("粗体")));
  EXPECT_TRUE(IsEditingCaptionText()) << "the edit goes on";
}

TEST_F(TextStyleScenario, WithoutATextTheItemsAreGreyedAndTheKeysDoNothing) {
  ASSERT_NE(NewSketch(), nullptr);
  for (const char* text : {"常规", "粗体", "14", "增大字号", "文本样式"}) {
    QAction* item = TextItem(QString::fromUtf8(text));
    ASSERT_NE(item, nullptr) << text;
    EXPECT_FALSE(item->isEnabled()) << text;
  }
  Key(Qt::Key_B, Qt::ControlModifier);
  Key(Qt::Key_Period, Qt::AltModifier);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(TextStyleScenario, AChosenFaceGoesToTheCaptionAndHeadsTheRecentFonts) {
  GObj* caption = MakeSelectedCaption();
  ASSERT_NE(caption, nullptr);
  ASSERT_GT(FontTableSize(), 3);
  // The last face of the list, so that it is not on top by chance.
  const int32_t entry = FontTableSize() - 1;
  const QString face = QString::fromStdU16String(FontTableEntryAt(entry)->faceName);
  QAction* item = nullptr;
  for (QAction* action : TextMenu()->actions()) {
    if (action->data().toUInt() == static_cast<uint32_t>(kFirstFontCommand + entry)) item = action;
  }
  ASSERT_NE(item, nullptr) << face.toStdString();
  item->trigger();
  Settle();
  EXPECT_EQ(Current().font, entry + 1);
  EXPECT_EQ(caption->textStyle.font, entry + 1);
  // Opened again: the recent fonts' heading, this face and a separator,
  // above the list.
  const QList<QAction*> items = TextMenu()->actions();
  qsizetype heading = -1;
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (items[i]->text() == QStringLiteral("最近字体")) heading = i;
  }
  ASSERT_GE(heading, 0);
  ASSERT_LT(heading + 2, items.size());
  EXPECT_FALSE(items[heading]->isEnabled());
  EXPECT_EQ(items[heading + 1]->data().toUInt(), static_cast<uint32_t>(kFirstFontCommand + entry));
  EXPECT_EQ(items[heading + 1]->text(), face);
  EXPECT_TRUE(items[heading + 2]->isSeparator());
  // Chosen from the recent list, it is applied as well.
  ASSERT_TRUE(Menu({"显示", "文本", "14"}));
  items[heading + 1]->trigger();
  Settle();
  EXPECT_EQ(Current().font, entry + 1);
}

// A face chosen in the format bar's font box is a recent font of the
// Text popup too.
TEST_F(TextStyleScenario, AFaceFromTheFontBoxHeadsTheMenusRecentFonts) {
  GObj* caption = MakeSelectedCaption();
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(TextMenu(), nullptr);  // filled before the face is chosen
  ShowFormatBar();
  QComboBox* box = Frame()->FormatControls()->FontBox();
  ASSERT_GT(box->count(), 2);
  const int index = box->count() - 2;
  const uint32_t id = static_cast<uint32_t>(kFirstFontCommand + box->itemData(index).toInt());
  box->setCurrentIndex(index);
  emit box->activated(index);
  Settle();
  const QList<QAction*> items = TextMenu()->actions();
  qsizetype heading = -1;
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (items[i]->text() == QStringLiteral("最近字体")) heading = i;
  }
  ASSERT_GE(heading, 0);
  ASSERT_LT(heading + 1, items.size());
  EXPECT_EQ(items[heading + 1]->data().toUInt(), id);
}

// A caption whose font number names no face of this machine: no face is
// checked for it, and another face applies.
TEST_F(TextStyleScenario, AFontNumberBeyondTheTableChecksNothingAndAnotherFaceApplies) {
  GObj* caption = MakeSelectedCaption();
  ASSERT_NE(caption, nullptr);
  TextStyle far;
  far.font = 30000;
  ApplyTextStyle(ActiveSketch(), far, false);
  ASSERT_EQ(Current().font, 30000);
  QMenu* menu = TextMenu();
  ASSERT_NE(menu, nullptr);
  emit menu->aboutToShow();
  for (QAction* action : menu->actions()) {
    if (action->data().toUInt() <= static_cast<uint32_t>(kFirstFontCommand)) continue;
    EXPECT_FALSE(action->isChecked()) << action->text().toStdString();
  }
  ShowFormatBar();
  EXPECT_EQ(Frame()->FormatControls()->FontBox()->currentIndex(), -1);
  QAction* face = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->data().toUInt() == static_cast<uint32_t>(kFirstFontCommand + 1)) face = action;
  }
  ASSERT_NE(face, nullptr);
  face->trigger();
  Settle();
  EXPECT_EQ(Current().font, 2);
}

TEST_F(TextStyleScenario, TheColourButtonsPopupColoursTheCaption) {
  GObj* caption = MakeSelectedCaption();
  ASSERT_NE(caption, nullptr);
  ShowFormatBar();
  QToolButton* button = Frame()->FormatControls()->ColorMenuButton();
  ASSERT_TRUE(button->isEnabled());
  int swatches = 0;
  OnPopup([&swatches](QWidget* popup) {
    QWidget* red = nullptr;
    for (QWidget* w : popup->findChildren<QWidget*>()) {
      if (!w->property("swatchIndex").isValid()) continue;
      ++swatches;
      if (w->property("swatchIndex").toInt() == 1) red = w;
    }
    ASSERT_NE(red, nullptr);
    ClickInPopup(red);
  });
  QTest::mouseClick(button, Qt::LeftButton);
  Settle();
  EXPECT_EQ(PendingPopupSteps(), 0u);
  EXPECT_EQ(swatches, 16);
  uint32_t colour = 0;
  ASSERT_EQ(GetTextStyleColor(Current(), &colour), 1);
  EXPECT_EQ(colour, 0x0000FFu) << "red, the table's second colour";
  EXPECT_EQ(caption->color & 0xFFFFFFu, 0x0000FFu);
}

// The user adds a colour to the custom colours in the colour dialog that
// the popup's 其它 opens: the same swatch of Display ▸ 颜色 and of the
// popup shows it, and the chosen colour goes to the caption.
TEST_F(TextStyleScenario, ACustomColourEditedInTheDialogChangesEverySwatch) {
  GObj* caption = MakeSelectedCaption();
  ASSERT_NE(caption, nullptr);
  ShowFormatBar();
  const QColor edited(10, 200, 30);
  OnPopupMenu([](QMenu* menu) { ASSERT_TRUE(ClickMenuItem(menu, QStringLiteral("其它"))); });
  OnModal([&edited](QWidget* window) {
    auto* dialog = qobject_cast<QColorDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    EXPECT_NE(dialog->findChild<QPushButton*>(QStringLiteral("ColorDialogHelp")), nullptr);
    EXPECT_EQ(QColorDialog::customColor(8), QColor(138, 102, 217)) << "the table's colours";
    // The 4th custom well, the colour typed, 添加到自定义颜色.
    QColorDialog::setCustomColor(3, edited);
    dialog->setCurrentColor(edited);
    dialog->accept();
  });
  QTest::mouseClick(Frame()->FormatControls()->ColorMenuButton(), Qt::LeftButton);
  Settle();
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(CustomColorTable()[3], 10u | (200u << 8) | (30u << 16));
  ASSERT_NE(RetainedCustomColors(), nullptr);
  EXPECT_EQ(RetainedCustomColors()[1 + 3], CustomColorTable()[3]) << "what the file keeps";
  uint32_t colour = 0;
  ASSERT_EQ(GetTextStyleColor(Current(), &colour), 1);
  EXPECT_EQ(colour, CustomColorTable()[3]);
  // Display ▸ 颜色's fourth swatch, as the opened menu draws it.
  QAction* swatch = nullptr;
  QAction* colours = FindMenuAction({QStringLiteral("显示"), QStringLiteral("颜色")});
  ASSERT_NE(colours, nullptr);
  ASSERT_NE(colours->menu(), nullptr);
  emit colours->menu()->aboutToShow();
  for (QAction* action : colours->menu()->actions()) {
    if (action->data().toUInt() == kFirstColorSwatchId + 3) swatch = action;
  }
  ASSERT_NE(swatch, nullptr);
  const QImage icon = swatch->icon().pixmap(16, 16).toImage();
  EXPECT_EQ(icon.pixelColor(8, 8).rgb(), edited.rgb());
  EXPECT_EQ(SwatchColor(3), edited);
}

// Display ▸ 颜色 ▸ 其它 on a point: the program's colour dialog, from the
// point's colour, with the custom colours of the menu; OK colours the point.
TEST_F(TextStyleScenario, OtherColourOpensTheColourDialogOnTheSelection) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* point = nullptr;
  for (GObj* o : Objects(ActiveSketch())) {
    if (o->classIndex == ToIndex(ObjectClass::Point) && o->hidden == 0) point = o;
  }
  ASSERT_NE(point, nullptr);
  Click(QPoint(5, 5));
  Click(ClientOf(point));
  ASSERT_EQ(ActiveSketch()->selectionHead, point->self);
  const uint32_t before = point->color & 0xFFFFFFu;
  QColor started;
  OnModal([&started](QWidget* window) {
    auto* dialog = qobject_cast<QColorDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    started = dialog->currentColor();
    dialog->setCurrentColor(QColor(0, 0, 255));
    dialog->accept();
  });
  ASSERT_TRUE(Menu({"显示", "颜色", "其它"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(started, QColor(static_cast<int>(before & 0xFF), static_cast<int>((before >> 8) & 0xFF),
                            static_cast<int>((before >> 16) & 0xFF)));
  EXPECT_EQ(point->color & 0xFFFFFFu, 0xFF0000u) << "blue";
}

TEST_F(TextStyleScenario, CtrlBackslashStopsTheMotionsOfEveryDocument) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* first = ActiveSketch();
  GObj* circle = nullptr;
  for (GObj* o : Objects(first)) {
    if (RowOf(*o) == ConstraintRow::CircleCenterPoint) circle = o;
  }
  ASSERT_NE(circle, nullptr);
  // The circle alone selected by a click on its rim, where nothing else lies.
  const Circle* c = AsCircle(circle);
  bool selected = false;
  for (int step = 0; step < 16 && !selected; ++step) {
    const double angle = (step * 2 + 1) * kStylePi / 16;
    Click(QPoint(5, 5));
    Click(ClientOf(c->cx + c->radius * std::cos(angle), c->cy + c->radius * std::sin(angle)));
    selected = first->selectionHead == circle->self && ObjectOf(circle->nextSelected) == nullptr;
  }
  ASSERT_TRUE(selected);
  ASSERT_TRUE(Command(0));   // Construct ▸ 对象上的点
  ASSERT_TRUE(Command(28));  // Display ▸ 动画
  ASSERT_EQ(CountRunningMotions(*first), 1);
  // Another document is active when the key comes.
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_NE(ActiveSketch(), first);
  Key(Qt::Key_Backslash, Qt::ControlModifier);
  EXPECT_EQ(CountRunningMotions(*first), 0);
}

// The symbol panel, never placed, floats under a floating format bar; it
// is checked on the bar's button while shown.
TEST_F(TextStyleScenario, TheSymbolPanelFloatsUnderAFloatingFormatBar) {
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_TRUE(ChooseTool(kToolText));
  Click(ActiveView()->ToClient(ScreenPoint{200, 150}));
  Type(QStringLiteral("x"));
  QToolBar* format = Frame()->FormatBar();
  ASSERT_TRUE(format->isVisible());
  // The user drags the bar off its dock.
  format->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  format->move(300, 200);
  format->show();
  Settle();
  ASSERT_TRUE(format->isFloating());
  QAction* panel = Frame()->FormatControls()->SymbolPanel();
  ASSERT_TRUE(panel->isEnabled());
  EXPECT_FALSE(panel->isChecked());
  panel->trigger();
  Settle();
  QToolBar* symbols = Frame()->SymbolBar();
  ASSERT_TRUE(symbols->isVisible());
  EXPECT_TRUE(symbols->isFloating());
  const QRect bar = format->frameGeometry();
  EXPECT_EQ(symbols->frameGeometry().left(), bar.left() - 2);
  EXPECT_EQ(symbols->frameGeometry().top(), bar.bottom() + 1 + 2);
  EXPECT_TRUE(panel->isChecked());
  panel->trigger();
  Settle();
  EXPECT_FALSE(symbols->isVisible());
  EXPECT_FALSE(panel->isChecked());
}

// The docked format bar: the panel goes right of it in the same dock.
TEST_F(TextStyleScenario, TheSymbolPanelDocksRightOfADockedFormatBar) {
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_TRUE(ChooseTool(kToolText));
  Click(ActiveView()->ToClient(ScreenPoint{200, 150}));
  Type(QStringLiteral("x"));
  QToolBar* format = Frame()->FormatBar();
  ASSERT_TRUE(format->isVisible());
  ASSERT_FALSE(format->isFloating());
  Frame()->FormatControls()->SymbolPanel()->trigger();
  Settle();
  QToolBar* symbols = Frame()->SymbolBar();
  ASSERT_TRUE(symbols->isVisible());
  EXPECT_FALSE(symbols->isFloating());
  EXPECT_EQ(Frame()->toolBarArea(symbols), Frame()->toolBarArea(format));
  const bool beside = symbols->geometry().left() >= format->geometry().right() &&
                      symbols->geometry().top() == format->geometry().top();
  const bool below = symbols->geometry().top() > format->geometry().top();
  EXPECT_TRUE(beside || below);
}

// The custom colours go into the preference file and come back from it; a
// record that claims more than 16 colours gives 16.
TEST_F(TextStyleScenario, CustomColoursTravelThroughThePreferenceFile) {
  SetCustomColor(5, 0x123456u);
  const std::u16string path = work.filePath(QStringLiteral("prefs.dat")).toStdU16String();
  ASSERT_EQ(WritePreferenceFile(path.c_str(), AppPreferences()), kStatusOk);
  SetCustomColor(5, 0);
  Preferences read = AppPreferences();
  ASSERT_EQ(ReadPreferenceFile(path.c_str(), &read), kStatusOk);
  EXPECT_EQ(CustomColorTable()[5], 0x123456u);
  EXPECT_EQ(SwatchColor(5), QColor(0x56, 0x34, 0x12));

  std::vector<uint8_t> many(4 + 4 * 40, 0);
  many[0] = 40;
  for (int i = 0; i < 40; ++i) many[4 + 4 * i] = static_cast<uint8_t>(i + 1);
  DocumentEnv().SetCustomColors(
      UnpackCustomColors(many.data(), static_cast<uint32_t>(many.size())));
  ASSERT_NE(RetainedCustomColors(), nullptr);
  EXPECT_EQ(RetainedCustomColors()[0], 16u);
  EXPECT_EQ(CustomColorTable()[15], 16u);
  EXPECT_EQ(DocumentEnv().CustomColors(), RetainedCustomColors());
}

// What balloons keep clear of: another document's window raised over the
// view covers part of it; lowered again, nothing does.
TEST_F(TextStyleScenario, ADocumentWindowRaisedOverTheViewCoversIt) {
  ASSERT_NE(NewSketch(), nullptr);
  SketchView* under = ActiveView();
  QMdiSubWindow* first = Frame()->MdiArea()->activeSubWindow();
  ASSERT_NE(NewSketch(), nullptr);
  QMdiSubWindow* second = Frame()->MdiArea()->activeSubWindow();
  ASSERT_NE(first, second);
  first->showNormal();
  second->showNormal();
  first->setGeometry(0, 0, 500, 400);
  second->setGeometry(150, 120, 200, 150);
  second->raise();
  Settle();
  const std::vector<ShortRect> covered = OwnWindowsOverView(under, {});
  ASSERT_EQ(covered.size(), 1u);
  QWidget* client = under->viewport();
  const QRect over = QRect(second->mapToGlobal(QPoint(0, 0)), second->size())
                         .intersected(QRect(client->mapToGlobal(QPoint(0, 0)), client->size()));
  const ScreenPoint topLeft = under->ToSketch(client->mapFromGlobal(over.topLeft()));
  EXPECT_EQ(covered[0].left, topLeft.x);
  EXPECT_EQ(covered[0].top, topLeft.y);
  EXPECT_EQ(covered[0].right - covered[0].left, over.width());
  EXPECT_EQ(covered[0].bottom - covered[0].top, over.height());
  first->raise();
  Settle();
  EXPECT_TRUE(OwnWindowsOverView(under, {}).empty());
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
