// The symbol bar on the text being typed in the active sketch: greyed while
// no text is open, inserting structures and symbols and setting overlines
// in the open one, and offering the other symbols in a popup grid.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/frame/format_bar.h"
#include "app/frame/main_frame.h"
#include "app/frame/symbol_bar_commands.h"
#include "app/frame/symbol_grid.h"
#include "app/frame/toolbars.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "text/active_text_editor.h"
#include "text/text_editor.h"
#include "text/text_template.h"

namespace vel {
namespace program_testing {
namespace {

class SymbolBarScenarioTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(NewSketch(), nullptr);
  }
  QAction* SymbolAction(uint32_t id) { return Frame()->Symbols()->ActionOf(id); }
  bool Enabled(uint32_t id) { return SymbolAction(id)->isEnabled(); }
  // A click on the bar's button.
  void Press(uint32_t id) {
    QAction* action = SymbolAction(id);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled()) << id;
    action->trigger();
    Settle();
  }
  TextEditor* Editor() { return ActiveTextEditor(ActiveSketch()); }
  std::u16string Text() {
    TemplateWriteOptions options;
    options.flags = kWriteQuoteRuns;
    return WriteTemplateString(Editor()->Text(), &options);
  }
  // A caption opened with the text tool and "ab" typed into it.
  void OpenTextAb() {
    ASSERT_TRUE(ChooseTool(kToolText));
    Click(ActiveView()->ToClient(ScreenPoint{200, 150}));
    ASSERT_NE(Editor(), nullptr) << "the click opens a text in place";
    Type(QStringLiteral("ab"));
  }
};

TEST_F(SymbolBarScenarioTest, ButtonsFollowTheOpenEditor) {
  EXPECT_FALSE(Enabled(32804));
  EXPECT_FALSE(Enabled(SymbolBar::kOtherSymbolsCommand));
  ASSERT_NO_FATAL_FAILURE(OpenTextAb());
  EXPECT_TRUE(Enabled(32804));
  EXPECT_TRUE(Enabled(SymbolBar::kOtherSymbolsCommand));
  // Escape closes the text: the bar greys again.
  Key(Qt::Key_Escape);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_FALSE(Enabled(32800));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(SymbolBarScenarioTest, CommandsActOnTheEditor) {
  ASSERT_NO_FATAL_FAILURE(OpenTextAb());
  EXPECT_EQ(Text(), u"<VL<T'ab'>>");
  Press(32804);  // a fraction at the caret
  EXPECT_EQ(Text(), u"<VL<H<T'ab'></<T'?'><T'?'>>>>");
  // "ab" selected from the start: a ray over it.
  Key(Qt::Key_Home);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_EQ(Editor()->SelectionEnd(), 2);
  Press(32801);
  EXPECT_EQ(Text().substr(0, 16), u"<VL<H<SO3<T'ab'>");
  Key(Qt::Key_Home);
  Press(32813);  // pi
  EXPECT_NE(Text().find(u"<!70>"), std::u16string::npos);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// The symbol panel, shown from the format bar, opens the other symbols in
// a popup grid from its last button; the one clicked there goes in at the
// caret and the caret passes it. The degree
// sign has a button of its own on the bar and is not offered again.
TEST_F(SymbolBarScenarioTest, TheOtherSymbolsPopupInsertsThePickedSymbol) {
  ASSERT_NO_FATAL_FAILURE(OpenTextAb());
  Key(Qt::Key_Home);
  std::vector<int32_t> offered;
  OnPopup([&offered](QWidget* popup) {
    QToolButton* plusMinus = nullptr;
    for (QToolButton* button : popup->findChildren<QToolButton*>()) {
      const int32_t code = button->property("symbolCode").toInt();
      offered.push_back(code);
      if (code == 177) plusMinus = button;
    }
    ASSERT_NE(plusMinus, nullptr);
    ClickInPopup(plusMinus);
  });
  // The panel is shown by the format bar's button, which the open text
  // brought up; its last button opens the popup on the press.
  ASSERT_TRUE(Frame()->FormatBar()->isVisible());
  QWidget* panelButton =
      Frame()->FormatBar()->widgetForAction(Frame()->FormatControls()->SymbolPanel());
  ASSERT_NE(panelButton, nullptr);
  QTest::mouseClick(panelButton, Qt::LeftButton);
  Settle();
  ASSERT_TRUE(Frame()->Symbols()->isVisible());
  QToolButton* other = Frame()->Symbols()->ButtonOf(SymbolBar::kOtherSymbolsCommand);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(other->isVisible() && other->isEnabled());
  QTest::mousePress(other, Qt::LeftButton);
  Settle();
  EXPECT_EQ(PendingPopupSteps(), 0u);
  EXPECT_EQ(offered.size(), OtherSymbolCodes().size());
  EXPECT_EQ(std::count(offered.begin(), offered.end(), 176), 0);
  EXPECT_EQ(Text(), u"<VL<H<!B1><T'ab'>>>");
  EXPECT_EQ(Editor()->SelectionEnd(), 1) << "the caret after the chosen symbol";
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  // The format bar's button hides the panel again.
  QTest::mouseClick(panelButton, Qt::LeftButton);
  Settle();
  EXPECT_FALSE(Frame()->Symbols()->isVisible());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST(SymbolBarCommandsTest, TheBarsIdsAndTheirActions) {
  struct Case {
    uint32_t id;
    int32_t command;
    int16_t decoration;
  } cases[] = {{32800, 0, 2},  {32803, 0, 5},  {32804, 21, 0},          {32805, 26, 0},
               {32808, 23, 0}, {32811, 27, 0}, {32812, 0x800 | 208, 0}, {32815, 0x800 | 176, 0}};
  for (const Case& c : cases) {
    SymbolBarAction action;
    ASSERT_TRUE(SymbolBarActionOf(c.id, &action)) << c.id;
    EXPECT_EQ(action.editorCommand, c.command) << c.id;
    EXPECT_EQ(action.decoration, c.decoration) << c.id;
  }
  EXPECT_FALSE(SymbolBarActionOf(32816, nullptr));
  EXPECT_EQ(OtherSymbolCodes().front(), 258);
  EXPECT_EQ(OtherSymbolCodes().back(), 106);
}

// The popup's body: four columns of eight, each button giving its code.
TEST(SymbolGridTest, TheOtherSymbolsStandInColumnsOfEight) {
  int32_t picked = 0;
  std::unique_ptr<QWidget> grid(NewSymbolGrid(
      OtherSymbolCodes(), [&picked](int32_t code) { picked = code; }, nullptr));
  auto* layout = qobject_cast<QGridLayout*>(grid->layout());
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->rowCount(), 8);
  EXPECT_EQ(layout->columnCount(), 4);
  const QList<QToolButton*> buttons = grid->findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 32);
  for (QToolButton* button : buttons) {
    const int index = layout->indexOf(button);
    int row = 0, column = 0, rows = 0, columns = 0;
    layout->getItemPosition(index, &row, &column, &rows, &columns);
    const int32_t code = button->property("symbolCode").toInt();
    const auto at = std::find(OtherSymbolCodes().begin(), OtherSymbolCodes().end(), code);
    ASSERT_NE(at, OtherSymbolCodes().end()) << code;
    const int order = static_cast<int>(at - OtherSymbolCodes().begin());
    EXPECT_EQ(row, order % 8) << code;
    EXPECT_EQ(column, order / 8) << code;
  }
  // The ninth symbol heads the second column; a click gives its code.
  for (QToolButton* button : buttons) {
    if (button->property("symbolCode").toInt() == OtherSymbolCodes()[8]) button->click();
  }
  EXPECT_EQ(picked, OtherSymbolCodes()[8]);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
