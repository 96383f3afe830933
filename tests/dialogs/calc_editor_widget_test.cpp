// The calculator's expression box as a widget: Qt keys, typed names and
// Tab, mouse clicks, double clicks and drags on the offscreen platform, the
// red rejected tail and the selection as painted, the caret blink, the four
// menus as QMenus and the preview as formatted text.
#include "dialogs/controls/calc_editor_widget.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/base/dialog_beep.h"
#include "dialogs/controls/formatted_menu_item.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "fakes/fake_dialog_shell.h"
#include "fakes/scoped_service.h"
#include "text/install.h"
#include "text/text_node.h"
#include "text/text_template.h"
#include "values/expression_test_support.h"

namespace vel {
namespace {

// Drives a CalcEditorWidget with simulated keys, mouse events and menu actions, then checks the
// token row, the selection, grabbed pixels or the preview text. Each test opens the box with the
// fixture's Begin and leaves the last closing to TearDown; a test that needs a second expression
// calls End first. Time comes from the fixture's clock field, which moves only when a test adds to
// it, so double clicks and blinking can be timed exactly. This beep counter is shared by the
// tests, and SetUp puts it back to 0.
int g_editorBeeps = 0;

class CalcEditorWidgetTest : public ::testing::Test {
 protected:
  // Declared before window, so it is destroyed after the window and the box inside it.
  fakes::FakeDialogShell dialogShell;
  void SetUp() override {
    InstallTextLibrary(ProgramModules());
    g_editorBeeps = 0;
    dialogShell.beep = [] { ++g_editorBeeps; };
    ProgramModules().Service<DialogShell>().Install(&dialogShell);
    auto* layout = new QVBoxLayout(&window);
    box = new CalcEditorWidget(&window);
    next = new QLineEdit(&window);
    layout->addWidget(box);
    layout->addWidget(next);
    window.resize(320, 120);
    window.show();
    // Qt gives keyboard focus to widgets of the active window, so the hasFocus checks in the Tab
    // test depend on this call.
    QApplication::setActiveWindow(&window);
    // The lambda reads the field on each call, so adding to clock takes effect from the next
    // reading on.
    box->SetClock([this] { return clock; });
    box->setFocus();
  }
  // MenusOfferTokensAndAct has already ended the box by now, so End has to cope with a second
  // call.
  void TearDown() override { box->End(nullptr); }

  // A failed ASSERT returns from this helper alone. The calling test goes on with a box that did
  // not open, so later failures may just be a consequence.
  void Begin(const std::vector<uint16_t>& tokens, int32_t kind = kExprCalculation,
             std::u16string name = u"", int32_t style = 0) {
    ExpressionSource source;
    source.kind = kind;
    ASSERT_TRUE(
        SetExpressionSourceTokens(&source, tokens.data(), static_cast<int32_t>(tokens.size())));
    ASSERT_TRUE(box->Begin(nullptr, source, name, 0, style));
    // The source goes as soon as the box has opened, so the editor must not read it afterwards.
    FreeExpressionSource(&source);
  }
  std::vector<uint16_t> Row() { return box->Editor().Tokens(); }
  // A point 2 pixels inside the left edge of a token, halfway down the line. That is the token's
  // nearer side, so a click at TokenPoint(4) puts the caret at position 4, in front of token 4.
  // The index is not checked and has to be below the number of items.
  QPoint TokenPoint(int32_t index, int dx = 2) {
    const CalcItem& item = box->Editor().Items()[static_cast<size_t>(index)];
    return QPoint(item.x + dx, item.y + box->Editor().LineHeight() / 2);
  }
  // The caller owns the node that BuildPreviewText returns. It may be null, as for an empty
  // calculation, and "(none)" then stands for it.
  std::string Preview() {
    TextNode* text = box->BuildPreviewText();
    const std::string plain = text != nullptr ? WritePlainTextUtf8(text) : "(none)";
    FreeTextNode(text);
    return plain;
  }
  // As Qt defines it, buttons is the state after the event: LeftButton for a press or a drag,
  // NoButton for the release. sendEvent delivers at once, so the editor can be checked on the next
  // line.
  void SendMouse(QEvent::Type type, QPoint p, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(p), box->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons,
                      modifiers);
    QApplication::sendEvent(box, &event);
  }

  QWidget window;
  CalcEditorWidget* box = nullptr;
  QLineEdit* next = nullptr;
  int64_t clock = 10000;
};

std::vector<uint16_t> T(std::string_view source) {
  return testing_support::Tokens(source);
}

TEST_F(CalcEditorWidgetTest, TypedCharactersAndKeysEditTheRow) {
  Begin({});
  QSignalSpy typed(box, &CalcEditorWidget::tokenTyped);
  QSignalSpy changed(box, &CalcEditorWidget::changed);
  QTest::keyClicks(box, "2*(3");
  EXPECT_EQ(Row(), T("2*(3)"));
  // The editor supplied the closing bracket and the caret stays in front of it: 2 * ( 3 are four
  // tokens, the bracket is the fifth.
  EXPECT_EQ(box->Editor().SelStart(), 4);
  // One signal for each typed key; the supplied bracket is not reported.
  EXPECT_EQ(typed.count(), 4);
  EXPECT_GE(changed.count(), 4);
  QTest::keyClick(box, Qt::Key_End);
  QTest::keyClicks(box, "+si");  // s waits for its second letter
  // A lone s could become sin, sqrt or sgn. The i leaves just sin, which goes in with its pair of
  // brackets.
  EXPECT_EQ(Row(), T("2*(3)+sin()"));
  EXPECT_EQ(typed.last().at(0).value<quint16>(), FunctionToken(kFnSin));
  QTest::keyClick(box, Qt::Key_Backspace);  // the empty pair goes
  EXPECT_EQ(Row(), T("2*(3)+"));
  QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
  // The row has 6 tokens and the caret was at its end, so two steps back select 4 to 6, the
  // closing bracket and the plus.
  EXPECT_EQ(box->Editor().SelStart(), 4);
  QTest::keyClick(box, Qt::Key_Delete);
  // The bracket left open stays open: a deletion does not bring the closing one back.
  EXPECT_EQ(Row(), T("2*(3"));
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(box->Editor().SelStart(), 0);
  EXPECT_EQ(box->Editor().SelEnd(), 4);
  QTest::keyClicks(box, "7");
  // A typed token replaces the whole selection.
  EXPECT_EQ(Row(), T("7"));
  EXPECT_EQ(g_editorBeeps, 0);
  // No function name starts with q, so there is nothing to wait for and the key beeps at once.
  QTest::keyClicks(box, "q");
  EXPECT_EQ(g_editorBeeps, 1);
}

TEST_F(CalcEditorWidgetTest, TabTakesAPendingNameElseMovesTheFocus) {
  Begin({});
  QTest::keyClicks(box, "l");  // ln or log
  EXPECT_EQ(box->Editor().Typed(), u"l");
  QTest::keyClick(box, Qt::Key_Tab);  // "l" is no name: beep, drop
  EXPECT_EQ(g_editorBeeps, 1);
  EXPECT_TRUE(box->Editor().Typed().empty());
  // The rejected letter does not hold the focus back; the same Tab press still moves it on.
  EXPECT_TRUE(next->hasFocus());
  box->setFocus();
  // Nothing is pending now, so Tab moves the focus without a second beep.
  QTest::keyClick(box, Qt::Key_Tab);
  EXPECT_TRUE(next->hasFocus());
  EXPECT_EQ(g_editorBeeps, 1);
}

TEST_F(CalcEditorWidgetTest, ClicksDoubleClicksAndDrags) {
  // The tokens are 3 * - 1 2 . 5 + 4, counted from 0: the minus is token 2 and the 5 is token 6.
  Begin(T("3*-12.5+4"));
  // A click places the caret at the nearer side of a token.
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, TokenPoint(1));
  EXPECT_EQ(box->Editor().SelStart(), 1);
  EXPECT_EQ(box->Editor().SelEnd(), 1);
  // A second press soon after on the same spot selects the signed number.
  clock += 600;
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, TokenPoint(4));
  clock += 100;
  QTest::mouseDClick(box, Qt::LeftButton, Qt::NoModifier, TokenPoint(4));
  EXPECT_EQ(box->Editor().SelStart(), 2);
  // The end is exclusive: 2 to 7 covers tokens 2 to 6, which is -12.5 with its sign.
  EXPECT_EQ(box->Editor().SelEnd(), 7);
  // A press held down, then moved, selects from the press to the pointer.
  clock += 2000;
  SendMouse(QEvent::MouseButtonPress, TokenPoint(0), Qt::LeftButton);
  clock += 300;
  SendMouse(QEvent::MouseMove, TokenPoint(3), Qt::LeftButton);
  SendMouse(QEvent::MouseButtonRelease, TokenPoint(3), Qt::NoButton);
  EXPECT_EQ(box->Editor().SelStart(), 0);
  // The pointer is at the left edge of token 3, so the selection stops in front of it: 0 to 3 is
  // "3*-".
  EXPECT_EQ(box->Editor().SelEnd(), 3);
  // Shift extends from the anchor.
  clock += 2000;
  SendMouse(QEvent::MouseButtonPress, TokenPoint(5), Qt::LeftButton, Qt::ShiftModifier);
  SendMouse(QEvent::MouseButtonRelease, TokenPoint(5), Qt::NoButton, Qt::ShiftModifier);
  // The drag began at 0 and that is still the anchor, so the click moves the other end from 3 to
  // 5.
  EXPECT_EQ(box->Editor().SelStart(), 0);
  EXPECT_EQ(box->Editor().SelEnd(), 5);
}

int CountPixels(const QImage& image, const std::function<bool(QColor)>& test) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (test(image.pixelColor(x, y))) ++n;
    }
  }
  return n;
}
// Loose limits, so that slightly blended edges of red text still count. No pixel is both Red and
// Dark, since one needs a red part above 150 and the other one below 90.
bool Red(QColor c) {
  return c.red() > 150 && c.green() < 90 && c.blue() < 90;
}
bool Dark(QColor c) {
  return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}

TEST_F(CalcEditorWidgetTest, TheRejectedTailIsPaintedRed) {
  Begin(T("23"));
  QImage good = box->grab().toImage();
  EXPECT_EQ(CountPixels(good, Red), 0);
  // Proves that the row was drawn at all; an empty picture would also pass the check for no red.
  EXPECT_GT(CountPixels(good, Dark), 0);
  box->End(nullptr);
  Begin(T("2)("));
  QImage bad = box->grab().toImage();
  // Item 1 is the ")" that closes nothing. Its x is in widget units but serves as an image column
  // here, which holds while the device pixel ratio is 1.
  const int32_t x = box->Editor().Items()[1].x;
  // Only from the rejected ")" on.
  EXPECT_EQ(CountPixels(bad.copy(0, 0, x, bad.height()), Red), 0);
  EXPECT_GT(CountPixels(bad.copy(x, 0, bad.width() - x, bad.height()), Red), 0);
}

TEST_F(CalcEditorWidgetTest, SelectedTokensAreHighlighted) {
  Begin(T("123"));
  const QColor highlight = box->palette().color(QPalette::Highlight);
  // An exact match finds the flat fill behind the text but not the blended edges of digits, so the
  // checks ask for some pixels or none, not for a number.
  auto isHighlight = [&](QColor c) { return c == highlight; };
  EXPECT_EQ(CountPixels(box->grab().toImage(), isHighlight), 0);
  // After Begin the caret stands at the end of the row, so one step back selects the 3, which is
  // item 2.
  QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
  const QImage image = box->grab().toImage();
  const CalcItem& last = box->Editor().Items()[2];
  EXPECT_GT(CountPixels(image.copy(last.x, 0, last.width, image.height()), isHighlight), 0);
  EXPECT_EQ(CountPixels(image.copy(0, 0, last.x, image.height()), isHighlight), 0);
}

TEST_F(CalcEditorWidgetTest, TheCaretBlinksOnTheTimer) {
  Begin(T("12"));
  QTest::keyClick(box, Qt::Key_Left);
  EXPECT_TRUE(box->Editor().CaretOn());
  // The caret is lit for 500 clock units: 499 after the key press it still shows, and one more
  // turns it off.
  clock += 499;
  box->Tick();
  EXPECT_TRUE(box->Editor().CaretOn());
  const int x = box->Editor().CaretLine().left;
  const int shown = CountPixels(box->grab().toImage().copy(x, 0, 1, box->height()), Dark);
  clock += 1;
  box->Tick();
  EXPECT_FALSE(box->Editor().CaretOn());
  const int hidden = CountPixels(box->grab().toImage().copy(x, 0, 1, box->height()), Dark);
  // Digits beside the caret may darken this column too, but they are in both counts and cancel
  // out. Half a line height leaves room for a caret shorter than the line.
  EXPECT_GE(shown - hidden, box->Editor().LineHeight() / 2);
}

// Flattens a menu to one string per action, "--" for a separator and a trailing star for a checked
// entry, so that order, grouping and ticks are compared together.
std::vector<std::string> Texts(QMenu* menu) {
  std::vector<std::string> out;
  for (QAction* a : menu->actions()) {
    out.push_back(a->isSeparator() ? "--" : a->text().toStdString() + (a->isChecked() ? "*" : ""));
  }
  return out;
}

TEST_F(CalcEditorWidgetTest, MenusOfferTokensAndAct) {
  Begin({}, kExprYOfX, u"f");
  std::unique_ptr<QMenu> functions = box->BuildMenu(kCalcMenuFunctions);
  EXPECT_EQ(Texts(functions.get()),
            (std::vector<std::string>{"sin", "cos", "tan", "Arcsin", "Arccos", "Arctan", "--",
                                      "abs", "sqrt", "ln", "log", "sgn", "round", "trunc"}));
  std::unique_ptr<QMenu> units = box->BuildMenu(kCalcMenuUnits);
  EXPECT_EQ(Texts(units.get()),
            (std::vector<std::string>{"像素", "厘米", "英寸", "--", "弧度", "度"}));
  std::unique_ptr<QMenu> values = box->BuildMenu(kCalcMenuValues);
  EXPECT_EQ(Texts(values.get()),
            (std::vector<std::string>{"x", "--", "新建参数…", "--", "π", "e"}));
  std::unique_ptr<QMenu> notation = box->BuildMenu(kCalcMenuNotation);
  EXPECT_EQ(Texts(notation.get()),
            (std::vector<std::string>{"符号：y=*", "符号：f(x)", "--", "y = f(x)*", "x = f(y)",
                                      "r = f(θ)", "θ = f(r)"}));

  // Indexes count separators: six names, the line at 6, abs at 7 and sqrt at 8. The caret is left
  // between the brackets, so the x chosen next lands inside them.
  functions->actions()[8]->trigger();  // sqrt
  values->actions()[0]->trigger();     // x
  EXPECT_EQ(Row(), T("sqrt(x)"));
  notation->actions()[5]->trigger();  // r = f(θ)
  EXPECT_EQ(box->Editor().Kind(), kExprROfTheta);
  notation->actions()[1]->trigger();
  // Begin was given style 0; choosing the f(x) notation makes it 1, and End returns it.
  EXPECT_EQ(box->End(nullptr), 1);
}

TEST_F(CalcEditorWidgetTest, MenuEntriesShowTheirFormattedText) {
  Begin({}, kExprYOfX, u"f");
  for (int32_t kind : {kCalcMenuValues, kCalcMenuFunctions, kCalcMenuUnits, kCalcMenuNotation}) {
    SCOPED_TRACE(kind);
    const std::vector<CalcMenuEntry> entries = box->Editor().BuildPopupMenu(kind);
    std::unique_ptr<QMenu> menu = box->BuildMenu(kind);
    // Counts entries, which hold no separators, while the loop walks the actions, which do. Inside
    // this loop it hides the fixture's line edit of the same name.
    size_t next = 0;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      ASSERT_LT(next, entries.size());
      const CalcMenuEntry& entry = entries[next++];
      auto* item = qobject_cast<FormattedMenuItem*>(action);
      ASSERT_NE(item, nullptr) << action->text().toStdString();
      ASSERT_NE(item->FormattedText(), nullptr);
      // The action keeps its own text; the test reads a clone and frees that.
      TextNode* shown = CloneTextNode(item->FormattedText());
      EXPECT_EQ(WritePlainTextUtf8(shown), action->text().toStdString());
      FreeTextNode(shown);
      EXPECT_EQ(action->data().toInt(), entry.code);
      EXPECT_EQ(action->isChecked(), entry.checked);
      EXPECT_GT(item->ItemSize(menu.get()).height(), 6);
    }
    // The ASSERT_LT above catches a surplus action, this check a missing one.
    EXPECT_EQ(next, entries.size());
  }
}

TEST_F(CalcEditorWidgetTest, APoppedUpMenuActsOnTheChosenEntry) {
  Begin({}, kExprYOfX, u"f");
  QSignalSpy hovered(box, &CalcEditorWidget::menuObjectHovered);
  // PopupMenu returns after the menu has closed, so the keys are queued beforehand and sent while
  // the menu is running its events.
  QTimer::singleShot(0, box, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      // Nothing is selected yet, so Down goes to the first entry, sin, and Return picks it.
      QTest::keyClick(popup, Qt::Key_Down);
      QTest::keyClick(popup, Qt::Key_Return);
    }
  });
  box->PopupMenu(kCalcMenuFunctions, box->mapToGlobal(QPoint(0, 0)));
  EXPECT_EQ(Row(), T("sin()"));
  EXPECT_EQ(hovered.count(), 1);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(CalcEditorWidgetTest, ThePreview) {
  struct Case {
    const char* row;
    int32_t kind;
    int32_t style;
    const char* shown;
  };
  // A finished calculation shows its value, 1+2 as 3.00. An unfinished one shows none: a missing
  // bracket is filled in and a missing operand becomes "...?". For a function the style picks the
  // left side, "y =" for 0 and "f(x) =" for 1, which appears even with an empty row.
  const Case cases[] = {
      {"2*(3", kExprCalculation, 0, "2*(3)"},
      {"2*", kExprCalculation, 0, "2 ...?"},
      {"1+2", kExprCalculation, 0, "1 + 2 = 3.00"},
      {"sqrt(0-1)", kExprCalculation, 0, "√(0 - 1) = 未定义"},
      {"", kExprCalculation, 0, "(none)"},
      {"", kExprYOfX, 1, "f(x) = "},
      {"x^2", kExprYOfX, 0, "y = (x^2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Begin(T(c.row), c.kind, u"f", c.style);
    EXPECT_EQ(Preview(), c.shown);
    box->End(nullptr);
  }
  Begin({});
  // The s is still waiting, so the preview lists the function names it could begin, in the order
  // of the functions menu.
  QTest::keyClicks(box, "s");
  EXPECT_EQ(Preview(), "类型{sinsqrtsgn}可选。");
}

}  // namespace
}  // namespace vel
