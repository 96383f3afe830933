// The formatted text editor: selection, mouse rules with a fake clock,
// commands, typing, structures, styles, clipboard texts with a fake
// clipboard, and the one-step undo.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/failing_allocator.h"
#include "layout_fixture.h"
#include "text/text_editor.h"
#include "text/text_editor_clipboard.h"
#include "text/text_node_types.h"
#include "text/text_style_ops.h"

namespace vel {
namespace {

using testing_text::LayoutFixture;
using testing_text::Parse;
using testing_text::Write;

// Template text for failure messages (the templates here are ASCII).
std::string NarrowText(const std::u16string& text) {
  // Each UTF-16 unit is cut to one char, which keeps ASCII alone intact.
  return std::string(text.begin(), text.end());
}

// An empty text counts as absent: both readers then return false and leave the output untouched. A
// refused Put keeps whatever was held before. A test that fills held directly must also set full,
// or the readers report nothing.
class FakeClipboard : public TextClipboard {
 public:
  bool Put(const TextClipboardTexts& texts) override {
    if (refuse) return false;
    held = texts;
    full = true;
    return true;
  }
  bool TemplateText(std::string* utf8) override {
    if (!full || held.templateText.empty()) return false;
    *utf8 = held.templateText;
    return true;
  }
  bool PlainText(std::string* utf8) override {
    if (!full || held.plainText.empty()) return false;
    *utf8 = held.plainText;
    return true;
  }
  TextClipboardTexts held;
  bool full = false;
  bool refuse = false;
};

// The fixture owns one editor at a time. Time moves only when a test adds to now, and the counters
// run on across editors, so tests zero changes after creation when they count from there.
class TextEditorTest : public LayoutFixture {
 protected:
  // An editor over the template at origin (10, 10) whose callbacks count
  // their calls and whose clock is `now`.
  TextEditor& Edit(const char16_t* text) {
    // Creating an editor destroys the previous one, so a reference returned by an earlier call is
    // dead afterwards.
    TextEditorCallbacks callbacks;
    callbacks.change = [this](TextEditor&) { ++changes; };
    callbacks.style = [this](TextEditor&, const TextStyle& s) {
      ++styles;
      lastStyle = s;
    };
    callbacks.beep = [this] { ++beeps; };
    callbacks.commandRefresh = [this] { ++refreshes; };
    callbacks.caret = [this](TextEditor&, int32_t, int32_t, int32_t, bool visible) {
      caretShown = visible;
    };
    // The parsed tree is released to the editor, which owns it from here. The clock lambda reads
    // now at each call, so later additions to now are seen.
    editor = TextEditor::Create(Parse(text).release(), state, 10, 10, std::move(callbacks),
                                [this] { return now; });
    EXPECT_NE(editor, nullptr);
    return *editor;
  }
  std::u16string Text() { return Write(editor->Text()); }
  // The centre of the caret line at a caret index.
  QPoint CaretPoint(int32_t caret) {
    // Mouse tests aim at measured caret positions, so they do not depend on glyph widths. The cast
    // is needed because CaretGeometry takes a mutable draw state while the editor hands out a
    // const one.
    CaretLine line;
    EXPECT_TRUE(CaretGeometry(editor->Text(), const_cast<TextDrawState*>(&editor->DrawState()),
                              caret, &line));
    return QPoint(line.x, (line.top + line.bottom) / 2);
  }
  // The length is found by scanning for the terminator, so text with an embedded NUL has to go to
  // InsertText directly with its own count.
  void Type(const char16_t* chars) {
    editor->InsertText(chars, static_cast<int32_t>(std::u16string(chars).size()));
  }

  void TearDown() override {
    // The editor's callbacks capture this fixture, so it is destroyed before the base class tears
    // down.
    editor.reset();
    LayoutFixture::TearDown();
  }

  std::unique_ptr<TextEditor> editor;
  int64_t now = 1000;
  int changes = 0;
  int styles = 0;
  int beeps = 0;
  int refreshes = 0;
  bool caretShown = false;
  TextStyle lastStyle;
};

// --- creation, selection, caret ---

TEST_F(TextEditorTest, CreationPlacesTheBaselineAndShowsTheCaretAtZero) {
  TextEditor& e = Edit(u"<T'abc'>");
  EXPECT_EQ(e.DrawState().baseline, 10 + e.Text()->ascent);
  EXPECT_EQ(e.DrawState().x, 10);
  EXPECT_EQ(e.SelectionStart(), 0);
  EXPECT_TRUE(e.IsCaret());
  EXPECT_TRUE(caretShown);
  EXPECT_EQ(styles, 1) << "the caret style is told at creation";
  EXPECT_EQ(lastStyle.font, state.style.font);
  EXPECT_EQ(e.BoxRight(), 10 + e.Text()->width);
}

// The box's top stays where the editor was placed while the text grows
// from nothing, taller letters and a second line included.
TEST_F(TextEditorTest, TheTextKeepsTheBoxTopAsItGrows) {
  // An empty row has no ascent, so the baseline starts at the box top and must move down by the
  // new ascent as letters arrive.
  TextEditor& e = Edit(u"<H>");
  ASSERT_EQ(e.Text()->ascent, 0);
  Type(u"Hello");
  ASSERT_GT(e.Text()->ascent, 0);
  EXPECT_EQ(e.DrawState().baseline - e.Text()->ascent, 10);
  Type(u"\rWorld");
  EXPECT_EQ(e.DrawState().baseline - e.Text()->ascent, 10);
  EXPECT_EQ(e.BoxTop(), 10);
}

TEST_F(TextEditorTest, ChangeCallbackSkipsCaretToCaretMoves) {
  TextEditor& e = Edit(u"<T'abcd'>");
  changes = 0;
  // A change is reported when a range is involved before or after the move: caret to range and
  // range to caret each count once, caret to caret does not.
  e.SetSelection(2, 2);
  EXPECT_EQ(changes, 0);
  e.SetSelection(1, 3);
  EXPECT_EQ(changes, 1);
  e.SetSelection(1, 3);
  EXPECT_EQ(changes, 1) << "an unchanged selection does nothing";
  e.SetSelection(3, 3);
  EXPECT_EQ(changes, 2);
  // Out-of-range ends are clamped and then ordered: with four letters, 9 becomes 4 and -4 becomes
  // 0, giving 0 to 4.
  e.SetSelection(9, -4);
  EXPECT_EQ(e.SelectionStart(), 0);
  EXPECT_EQ(e.SelectionEnd(), 4);
  EXPECT_FALSE(e.ActiveEnd()) << "the start was given last: it moves";
}

TEST_F(TextEditorTest, CaretBlinksEvery500MsOnlyForACaret) {
  TextEditor& e = Edit(u"<T'abc'>");
  ASSERT_TRUE(e.CaretVisible());
  // 499 ms is one short of the blink period, and the next millisecond completes it. The period
  // then starts again from that toggle.
  now += 499;
  e.BlinkCaret();
  EXPECT_TRUE(e.CaretVisible());
  now += 1;
  e.BlinkCaret();
  EXPECT_FALSE(e.CaretVisible());
  now += 500;
  e.BlinkCaret();
  EXPECT_TRUE(e.CaretVisible());
  e.SetSelection(0, 2);
  const bool shown = e.CaretVisible();
  now += 5000;
  e.BlinkCaret();
  EXPECT_EQ(e.CaretVisible(), shown) << "a selection has no blinking caret";
}

// --- mouse ---

TEST_F(TextEditorTest, SecondPressNearAClickSelectsTheWord) {
  // The cases sit on both sides of each limit: 4 pixels still counts as the same place and 5 does
  // not, 499 ms is still a double click and 500 is not. Caret 8 lies inside "world", which spans 6
  // to 11.
  struct Case {
    int dx;
    int64_t later;
    bool word;
  } cases[] = {{3, 100, true}, {-4, 499, true}, {5, 100, false}, {0, 500, false}};
  for (const Case& c : cases) {
    TextEditor& e = Edit(u"<T'hello world'>");
    const QPoint p = CaretPoint(8);
    e.MousePress(p.x(), p.y(), false);
    e.MouseRelease(p.x(), p.y());
    now += c.later;
    e.MousePress(p.x() + c.dx, p.y(), false);
    if (c.word) {
      EXPECT_EQ(e.SelectionStart(), 6) << c.dx << " " << c.later;
      EXPECT_EQ(e.SelectionEnd(), 11);
    } else {
      EXPECT_TRUE(e.IsCaret()) << c.dx << " " << c.later;
    }
    e.MouseRelease(p.x() + c.dx, p.y());
  }
}

TEST_F(TextEditorTest, DragSelectsOnlyAfterTheWaitingTime) {
  TextEditor& e = Edit(u"<T'hello world'>");
  const QPoint a = CaretPoint(1);
  const QPoint b = CaretPoint(9);
  e.MousePress(a.x(), a.y(), false);
  // The wait is measured from the press: 200 ms is too early, and the 50 added below reaches
  // exactly 250, when dragging starts to work.
  now += 200;
  e.MouseMove(b.x(), b.y());
  EXPECT_TRUE(e.IsCaret()) << "moves in the first 250 ms do nothing";
  EXPECT_EQ(e.SelectionEnd(), 1);
  now += 50;
  int pumps = 0;
  // The hook is set after the ignored move, so the single pump counted belongs to the move that
  // really selects.
  e.Callbacks().pump = [&](TextEditor&) { ++pumps; };
  e.MouseMove(b.x(), b.y());
  EXPECT_EQ(e.SelectionStart(), 1);
  EXPECT_EQ(e.SelectionEnd(), 9);
  EXPECT_EQ(pumps, 1);
  const QPoint back = CaretPoint(0);
  // The release point updates the selection by itself, without a move before it. The anchor stays
  // at 1, so ending at 0 gives 0 to 1 with the start as the moving end.
  e.MouseRelease(back.x(), back.y());
  EXPECT_EQ(e.SelectionStart(), 0);
  EXPECT_EQ(e.SelectionEnd(), 1);
  EXPECT_FALSE(e.ActiveEnd()) << "the selection was dragged backwards";
  EXPECT_FALSE(e.Tracking());
}

// The words span 0 to 3, 4 to 7 and 8 to 13. The double click selects "two", which stays selected
// throughout: dragging into "three" gives 4 to 13, and dragging back into "one" gives 0 to 7.
TEST_F(TextEditorTest, DoubleClickDragExtendsByWords) {
  TextEditor& e = Edit(u"<T'one two three'>");
  const QPoint two = CaretPoint(5);
  e.MousePress(two.x(), two.y(), false);
  e.MouseRelease(two.x(), two.y());
  now += 100;
  e.MousePress(two.x(), two.y(), false);
  // This passes the waiting time after the second press, without which the move would be ignored.
  now += 300;
  const QPoint three = CaretPoint(10);
  e.MouseMove(three.x(), three.y());
  EXPECT_EQ(e.SelectionStart(), 4);
  EXPECT_EQ(e.SelectionEnd(), 13);
  const QPoint one = CaretPoint(1);
  e.MouseMove(one.x(), one.y());
  EXPECT_EQ(e.SelectionStart(), 0) << "before the first word: from that word's start";
  EXPECT_EQ(e.SelectionEnd(), 7) << "to the first word's end";
}

TEST_F(TextEditorTest, ShiftPressExtendsFromTheAnchor) {
  TextEditor& e = Edit(u"<T'hello world'>");
  // The end was given last, so it is the active one and 2 is the anchor. The shift press moves 4
  // to 8.
  e.SetSelection(2, 4);
  const QPoint p = CaretPoint(8);
  e.MousePress(p.x(), p.y(), true);
  EXPECT_EQ(e.SelectionStart(), 2);
  EXPECT_EQ(e.SelectionEnd(), 8);
}

// --- caret commands ---

TEST_F(TextEditorTest, HorizontalMovesCollapseExtendAndSwap) {
  // Without extending, a range collapses to its edge and goes no further: left from 2 to 4 gives
  // 2, not 1. A caret already at either end of the text stays there.
  TextEditor& e = Edit(u"<T'abcdef'>");
  struct Case {
    int32_t start, end, command;
    bool extend;
    int32_t wantStart, wantEnd;
  } cases[] = {
      {2, 4, kEditCaretLeft, false, 2, 2}, {2, 4, kEditCaretRight, false, 4, 4},
      {2, 4, kEditCaretRight, true, 2, 5}, {3, 3, kEditCaretLeft, false, 2, 2},
      {0, 0, kEditCaretLeft, false, 0, 0}, {6, 6, kEditCaretRight, false, 6, 6},
      {3, 3, kEditTextEnd, true, 3, 6},    {3, 3, kEditTextStart, false, 0, 0},
  };
  for (const Case& c : cases) {
    e.SetSelection(c.start, c.end);
    e.HandleCommand(c.command, c.extend);
    EXPECT_EQ(e.SelectionStart(), c.wantStart) << c.start << " " << c.command;
    EXPECT_EQ(e.SelectionEnd(), c.wantEnd) << c.start << " " << c.command;
  }
  // The active end starts at 4. The first step left brings it to 3, onto the anchor, and the
  // second to 2, so the ends are reordered and the start becomes the active one.
  e.SetSelection(3, 4);
  e.HandleCommand(kEditCaretLeft, true);
  e.HandleCommand(kEditCaretLeft, true);
  EXPECT_EQ(e.SelectionStart(), 2) << "the ends crossed and swapped";
  EXPECT_EQ(e.SelectionEnd(), 3);
  EXPECT_FALSE(e.ActiveEnd());
}

// Forward moves stop at word ends and backward moves at word starts, so going back from 7 lands on
// 4, not on the 3 passed on the way.
TEST_F(TextEditorTest, WordMoves) {
  TextEditor& e = Edit(u"<T'one two three'>");
  e.SetSelection(1, 1);
  e.HandleCommand(kEditNextWordEnd, false);
  EXPECT_EQ(e.SelectionEnd(), 3);
  e.HandleCommand(kEditNextWordEnd, false);
  EXPECT_EQ(e.SelectionEnd(), 7);
  e.HandleCommand(kEditPreviousWordStart, false);
  EXPECT_EQ(e.SelectionEnd(), 4);
  e.HandleCommand(kEditPreviousWordStart, false);
  EXPECT_EQ(e.SelectionEnd(), 0);
}

TEST_F(TextEditorTest, VerticalMovesBetweenLinesAndToTheEnds) {
  // The break between the lines takes one caret position: the first line covers 0 to 4 and the
  // second 5 to 9. Vertical moves go by horizontal position, so the column is checked as a range,
  // since the nearest caret depends on glyph widths.
  TextEditor& e = Edit(u"<VL<T'abcd'><T'efgh'>>");
  e.SetSelection(2, 2);
  e.HandleCommand(kEditLineDown, false);
  EXPECT_GE(e.SelectionEnd(), 6) << "on the second line";
  EXPECT_LE(e.SelectionEnd(), 8);
  e.HandleCommand(kEditLineDown, false);
  EXPECT_EQ(e.SelectionEnd(), 9) << "line down from the last line: the end";
  e.HandleCommand(kEditLineUp, false);
  EXPECT_LE(e.SelectionEnd(), 4) << "back on the first line";
  e.HandleCommand(kEditLineUp, false);
  EXPECT_EQ(e.SelectionEnd(), 0);
}

// --- deleting and typing ---

TEST_F(TextEditorTest, BackspaceAtZeroAndDeleteAtTheEndDoNothing) {
  TextEditor& e = Edit(u"<T'ab'>");
  changes = 0;
  // The returned 0 means nothing was done, and such a command must not leave an undo step either.
  EXPECT_EQ(e.HandleCommand(kEditBackspace, false), 0);
  e.SetSelection(2, 2);
  EXPECT_EQ(e.HandleCommand(kEditDelete, false), 0);
  EXPECT_EQ(Text(), u"<T'ab'>");
  EXPECT_FALSE(e.CanUndo(false)) << "nothing to undo";
  EXPECT_EQ(e.HandleCommand(kEditBackspace, false), 1);
  EXPECT_EQ(Text(), u"<T'a'>");
  EXPECT_EQ(e.SelectionEnd(), 1);
  e.SetSelection(0, 0);
  EXPECT_EQ(e.HandleCommand(kEditDelete, false), 1);
  // Deleting the last letter leaves an empty row, not a run without characters.
  EXPECT_EQ(Text(), u"<H>");
}

TEST_F(TextEditorTest, TypingOverARedSelectionGivesRedText) {
  // Style nodes take no caret position, so 1 to 4 is exactly "red". The digits after R in a
  // template are hexadecimal, hence 0x100 below.
  TextEditor& e = Edit(u"<H<T'a'><SR100G1L1<T'red'>><T'b'>>");
  e.SetSelection(1, 4);
  Type(u"xy");
  EXPECT_EQ(Text(), u"<H<T'a'><SR100G1L1<T'xy'>><T'b'>>");
  EXPECT_EQ(e.SelectionEnd(), 3);
  EXPECT_EQ(lastStyle.red, 0x100) << "the caret style follows the typed text";
}

TEST_F(TextEditorTest, TypingSplitsAtEveryKindOfLineBreak) {
  TextEditor& e = Edit(u"<H>");
  // "\r\n" and "\n\r" each count as one break, as do the lone "\r" and "\n". That makes four
  // breaks and five lines.
  Type(u"a\r\nb\n\rc\rd\ne");
  const std::u16string text = Text();
  EXPECT_EQ(text.find(u"<VL"), 0u) << NarrowText(text);
  TextNode* paragraph = FindParagraph(e.Text());
  ASSERT_NE(paragraph, nullptr);
  EXPECT_EQ(CountTextChildren(paragraph), 5) << NarrowText(text);
  const char16_t chars[] = u"ab\0cd";
  // The count of 5 covers the NUL and the letters after it. Only "ab" is inserted, behind the "e"
  // typed last.
  editor->InsertText(chars, 5);
  EXPECT_NE(Text().find(u"'eab'"), std::u16string::npos) << "a NUL ends the typed text";
}

TEST_F(TextEditorTest, TwoLinesIntoANumeratorStayOneRow) {
  TextEditor& e = Edit(u"<H>");
  e.HandleCommand(kEditInsertFraction, false);
  ASSERT_FALSE(e.IsCaret()) << "the numerator's ? is selected";
  // A fraction part holds a single row, so the break turns into a space instead of starting a
  // paragraph.
  Type(u"ab\r\ncd");
  EXPECT_EQ(Text(), u"</<T'ab cd'><T'?'>>");
  FakeClipboard clipboard;
  clipboard.held.templateText = "<VL<T'one'><T'two'>>";
  clipboard.full = true;
  e.HandleCommand(kEditNextPlaceholder, false);
  EXPECT_TRUE(PasteFromClipboard(e, clipboard));
  EXPECT_EQ(Text(), u"</<T'ab cd'><T'one two'>>") << "a pasted paragraph becomes a row";
}

TEST_F(TextEditorTest, NewLineKeepsTheStyleForTheNextLine) {
  TextEditor& e = Edit(u"<H<T'a'><SW2<T'b'>>>");
  e.SetSelection(2, 2);
  // The new line is empty and has no run to take a style from, so the bold is kept as the pending
  // style. Typing "x" uses it up, and "y" then takes its style from "x".
  EXPECT_EQ(e.HandleCommand(kEditNewLine, false), 1);
  EXPECT_EQ(e.SelectionEnd(), 3);
  EXPECT_EQ(e.PendingStyle().weight, 2);
  Type(u"x");
  EXPECT_EQ(e.CaretStyle().weight, 2) << NarrowText(Text());
  EXPECT_TRUE(TextStyleIsEmpty(e.PendingStyle()));
  Type(u"y");
  EXPECT_EQ(e.CaretStyle().weight, 2) << "typing goes on in the style";
}

TEST_F(TextEditorTest, PendingStyleAppliesToTheNextTypingOnly) {
  TextEditor& e = Edit(u"<T'ab'>");
  e.SetSelection(1, 1);
  TextStyle italic;
  italic.slant = 2;
  e.ApplyStyleToSelection(italic);
  EXPECT_EQ(lastStyle.slant, 2) << "the bar shows the pending style at once";
  EXPECT_EQ(Text(), u"<T'ab'>") << "nothing changes before typing";
  Type(u"x");
  EXPECT_EQ(Text(), u"<H<T'a'><SS2<T'x'>><T'b'>>");
  e.SetSelection(0, 0);
  e.ApplyStyleToSelection(italic);
  // "axb" has three caret steps, so 4 is clamped to 3, the end of the text. The italic set at
  // caret 0 must be gone by then.
  e.SetSelection(4, 4);
  Type(u"y");
  EXPECT_EQ(Text(), u"<H<T'a'><SS2<T'x'>><T'by'>>") << "moving the caret drops the pending style";
}

TEST_F(TextEditorTest, StyleOnASelectionWrapsIt) {
  TextEditor& e = Edit(u"<T'abcd'>");
  e.SetSelection(1, 3);
  changes = 0;
  TextStyle bold;
  bold.weight = 2;
  e.ApplyStyleToSelection(bold);
  EXPECT_EQ(Text(), u"<H<T'a'><SW2<T'bc'>><T'd'>>");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(e.CanUndo(false));
}

// --- structures and placeholders ---

TEST_F(TextEditorTest, StructuresWrapTheSelectionAndSelectTheirPart) {
  // The selected "ab" becomes the content of the new structure. If the structure has another part,
  // its placeholder is selected for typing next; parentheses and the radical have none, so their
  // content stays selected.
  struct Case {
    int32_t command;
    std::u16string result;
    std::u16string selected;  // the selection's content as template text
  } cases[] = {
      {kEditInsertFraction, u"<H<T'x'></<T'ab'><T'?'>>>", u"<T'?'>"},
      {kEditInsertParens, u"<H<T'x'><(<T'ab'>>>", u"<T'ab'>"},
      {kEditInsertRadical, u"<H<T'x'><R<T'ab'>>>", u"<T'ab'>"},
      {kEditInsertSuperscript, u"<H<T'x'><+<T'ab'><T'?'>>>", u"<T'?'>"},
  };
  for (const Case& c : cases) {
    TextEditor& e = Edit(u"<T'xab'>");
    e.SetSelection(1, 3);
    EXPECT_EQ(e.HandleCommand(c.command, false), 1);
    EXPECT_EQ(Text(), c.result) << c.command;
    // The selection is read back by copying it as a template, then parsed and written again so
    // that both sides have the same form.
    TextClipboardTexts texts;
    ASSERT_TRUE(e.CopySelection(&texts)) << c.command;
    EXPECT_EQ(
        testing_text::Write(
            Parse(std::u16string(texts.templateText.begin(), texts.templateText.end()).c_str())
                .get()),
        c.selected)
        << c.command;
  }
}

TEST_F(TextEditorTest, StructureAtACaretSelectsItsFirstPlaceholder) {
  TextEditor& e = Edit(u"<T'x'>");
  e.SetSelection(1, 1);
  e.HandleCommand(kEditInsertFraction, false);
  EXPECT_EQ(Text(), u"<H<T'x'></<T'?'><T'?'>>>");
  Type(u"1");
  EXPECT_EQ(Text(), u"<H<T'x'></<T'1'><T'?'>>>");
  // The command returns 1 when it has selected a placeholder and 0 when none is left. Typed text
  // replaces the selected "?", which is how a structure is filled part by part.
  EXPECT_EQ(e.HandleCommand(kEditNextPlaceholder, false), 1);
  Type(u"2");
  EXPECT_EQ(Text(), u"<H<T'x'></<T'1'><T'2'>>>");
  EXPECT_EQ(e.HandleCommand(kEditNextPlaceholder, false), 0) << "no placeholder left";
}

TEST_F(TextEditorTest, PlaceholderNavigationWrapsAround) {
  TextEditor& e = Edit(u"<H<T'?'><T'a'></<T'?'><T'?'>>>");
  std::vector<int32_t> forward;
  e.SetSelection(0, 0);
  // There are three placeholders, so the fourth step must come back to the first.
  for (int i = 0; i < 4; ++i) {
    e.HandleCommand(kEditNextPlaceholder, false);
    forward.push_back(e.SelectionStart());
    EXPECT_EQ(e.SelectionEnd(), e.SelectionStart() + 1);
  }
  ASSERT_EQ(forward.size(), 4u);
  EXPECT_LT(forward[0], forward[1]);
  EXPECT_LT(forward[1], forward[2]);
  EXPECT_EQ(forward[3], forward[0]) << "past the last one: the first";
  // For this command the second argument means backwards, not extending the selection.
  e.HandleCommand(kEditNextPlaceholder, true);
  EXPECT_EQ(e.SelectionStart(), forward[2]) << "backwards from the first: the last";
}

TEST_F(TextEditorTest, SymbolCommandsInsertSymbols) {
  TextEditor& e = Edit(u"<T'a'>");
  e.SetSelection(1, 1);
  // The symbol's code is combined with the command bit: 176 is 0xB0, which the template writes as
  // !B0. A symbol takes one caret position.
  EXPECT_EQ(e.HandleCommand(kEditSymbolBit | 176, false), 1);
  EXPECT_EQ(Text(), u"<H<T'a'><!B0>>");
  EXPECT_EQ(e.SelectionEnd(), 2);
}

TEST_F(TextEditorTest, RefusedLineBreakAndAlignmentBeep) {
  TextEditor& e = Edit(u"<T'ab'>");
  EXPECT_EQ(e.HandleCommand(kEditAlignRight, false), 0) << "no paragraph to align";
  EXPECT_EQ(beeps, 1);
  // This replaces the editor and leaves e dangling, so the checks below go through the editor
  // member.
  Edit(u"<VL<T'ab'><T'cd'>>");
  EXPECT_EQ(editor->HandleCommand(kEditAlignCentre, false), 1);
  EXPECT_EQ(AsParagraph(FindParagraph(editor->Text()))->alignment, 1);
}

// --- clipboard ---

TEST_F(TextEditorTest, CopyWritesTheThreeTexts) {
  TextEditor& e = Edit(u"<H<T'a'><SW2<T'b c'>><!B0>>");
  TextClipboardTexts texts;
  EXPECT_FALSE(e.CopySelection(&texts)) << "a caret copies nothing";
  // Carets 1 to 5 cover "b", the space, "c" and the symbol. The template copy keeps the bold,
  // while the plain one drops it and writes the symbol as the UTF-8 bytes of U+00B0.
  e.SetSelection(1, 5);
  ASSERT_TRUE(e.CopySelection(&texts));
  EXPECT_EQ(texts.templateText, "<H<SW2<T'b c'>><!B0>>");
  EXPECT_EQ(texts.plainText, "b c\xC2\xB0");
  EXPECT_FALSE(texts.plainLongNames.empty());
  EXPECT_EQ(Text(), u"<H<T'a'><SW2<T'b c'>><!B0>>") << "a copy leaves the text";
}

TEST_F(TextEditorTest, CutHookRefusalKeepsTheText) {
  TextEditor& e = Edit(u"<T'abcd'>");
  // The hook can veto a cut: on false the text stays whole, the call fails and the editor beeps
  // once.
  e.Callbacks().cutHook = [](TextEditor&, const TextNode*) { return false; };
  e.SetSelection(1, 3);
  TextClipboardTexts texts;
  EXPECT_FALSE(e.CutSelection(&texts));
  EXPECT_EQ(Text(), u"<T'abcd'>");
  EXPECT_EQ(beeps, 1);
  e.Callbacks().cutHook = nullptr;
  ASSERT_TRUE(e.CutSelection(&texts));
  EXPECT_EQ(Text(), u"<T'ad'>");
  EXPECT_EQ(texts.plainText, "bc");
  EXPECT_TRUE(e.IsCaret());
  EXPECT_EQ(e.SelectionEnd(), 1);
}

TEST_F(TextEditorTest, ARefusedClipboardLosesNoText) {
  TextEditor& e = Edit(u"<T'abcd'>");
  FakeClipboard clipboard;
  clipboard.refuse = true;
  e.SetSelection(1, 3);
  EXPECT_FALSE(CutToClipboard(e, clipboard));
  EXPECT_EQ(Text(), u"<T'abcd'>");
  clipboard.refuse = false;
  // The selection is not set again, so this also shows that the refused cut left it in place.
  EXPECT_TRUE(CutToClipboard(e, clipboard));
  EXPECT_EQ(Text(), u"<T'ad'>");
  EXPECT_TRUE(PasteFromClipboard(e, clipboard));
  EXPECT_EQ(Text(), u"<T'abcd'>");
}

TEST_F(TextEditorTest, PasteRules) {
  TextEditor& e = Edit(u"<T'ab'>");
  e.SetSelection(1, 1);
  EXPECT_EQ(e.PasteTemplateText("<T'x' oops", true), 0) << "an unreadable template";
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(Text(), u"<T'ab'>");
  // The hook judges the parsed tree, so it can refuse by node kind. It stays installed for the
  // next paste, which passes because a run is not a symbol.
  e.Callbacks().pasteHook = [](TextEditor&, const TextNode* tree) {
    return tree->type != TextNodeKind::Symbol;
  };
  EXPECT_EQ(e.PasteTemplateText("<!B0>", true), 0) << "the hook refuses";
  EXPECT_EQ(beeps, 2);
  // The three bytes are the UTF-8 form of U+4E2D and arrive as one character.
  EXPECT_EQ(e.PasteTemplateText("<T'\xE4\xB8\xAD'>", true), 1);
  EXPECT_EQ(Text(), u"<T'a\u4E2Db'>");
  EXPECT_EQ(e.PasteTemplateText("", false), 0);
  EXPECT_EQ(beeps, 3);
  FakeClipboard empty;
  EXPECT_FALSE(PasteFromClipboard(e, empty));
  EXPECT_EQ(beeps, 4);
}

// --- undo ---

TEST_F(TextEditorTest, UndoTwiceReturnsToTheEditedState) {
  TextEditor& e = Edit(u"<T'ab'>");
  EXPECT_FALSE(e.CanUndo(false));
  e.SetSelection(2, 2);
  Type(u"c");
  Type(u"d");
  ASSERT_TRUE(e.CanUndo(false));
  EXPECT_FALSE(e.CanUndo(true));
  // There is one saved state, and undoing exchanges it with the current text and selection. From
  // "abcd" the swaps give "abc", then "abcd", then "abc" again. Typing "!" saves "abc" anew, so
  // the last swap returns there.
  e.SwapUndo(false);
  EXPECT_EQ(Text(), u"<T'abc'>") << "one step back";
  EXPECT_EQ(e.SelectionEnd(), 3);
  e.SwapUndo(false);
  EXPECT_EQ(Text(), u"<T'abcd'>");
  EXPECT_EQ(e.SelectionEnd(), 4);
  e.SwapUndo(false);
  Type(u"!");
  e.SwapUndo(false);
  EXPECT_EQ(Text(), u"<T'abc'>") << "undo after an edit undoes that edit";
}

TEST_F(TextEditorTest, SuppressedUndoTakesNoSnapshot) {
  TextEditor& e = Edit(u"<T'ab'>");
  // Suppression is counted, so two calls need two releases. "x" and "y" are typed unsaved and "z"
  // takes the first snapshot, so one undo removes "z" alone and leaves "xyab".
  e.SuppressUndo(true);
  e.SuppressUndo(true);
  Type(u"x");
  e.SuppressUndo(false);
  Type(u"y");
  EXPECT_FALSE(e.CanUndo(false)) << "still suppressed once";
  e.SuppressUndo(false);
  Type(u"z");
  e.SwapUndo(false);
  EXPECT_EQ(Text(), u"<T'xyab'>");
}

// --- wrap width ---

TEST_F(TextEditorTest, WrapWidthDragSetsTheParagraphWidth) {
  TextEditor& e = Edit(u"<T'alpha beta gamma delta'>");
  const int32_t right = e.BoxRight();
  // Grabbing 2 pixels inside the right edge fixes an offset that is added to each later position:
  // 120 from the left gives a width of 122.
  e.BeginWrapWidthTracking(right - 2, 20);
  changes = 0;
  e.TrackWrapWidth(right - 2, 20);
  EXPECT_EQ(changes, 0) << "no move, no change";
  e.TrackWrapWidth(e.BoxLeft() + 120, 20);
  int32_t alignment = 0;
  int32_t lines = 0;
  int32_t wrap = 0;
  TextNode* paragraph = nullptr;
  GetParagraphInfo(e.Text(), &paragraph, &alignment, &lines, &wrap);
  EXPECT_EQ(wrap, 122) << "the grab offset of 2 pixels is kept";
  EXPECT_GT(lines, 1);
  EXPECT_EQ(changes, 1);
  // Ten pixels left of the box plus the offset of 2 would give a width of -8, so the move is
  // ignored and the last width stays.
  e.TrackWrapWidth(e.BoxLeft() - 10, 20);
  GetParagraphInfo(e.Text(), &paragraph, &alignment, &lines, &wrap);
  EXPECT_EQ(wrap, 122) << "no width below 1";
  e.EndWrapWidthTracking();
  EXPECT_TRUE(e.CaretVisible());
}

// --- running out of memory ---

TEST_F(TextEditorTest, OutOfMemoryAtAnyStepLeavesTheTextWholeOrDone) {
  // Each edit is run once with enough memory to learn its finished text, then repeated with the
  // allocator failing one allocation later each time. After each failure the text must equal the
  // old or the finished one, with no half-done state between.
  struct Case {
    const char* name;
    std::function<void(TextEditor&)> edit;
  } cases[] = {
      {"fraction", [](TextEditor& e) { e.HandleCommand(kEditInsertFraction, false); }},
      {"delete", [](TextEditor& e) { e.HandleCommand(kEditDelete, false); }},
      {"typing", [](TextEditor& e) { e.InsertText(u"x\ny", 3); }},
      {"cut", [](TextEditor& e) { e.CutSelection(nullptr); }},
  };
  for (const Case& c : cases) {
    std::u16string done;
    {
      TextEditor& e = Edit(u"<VL<H<T'ab'><SW2<T'cd'>>><T'ef'>>");
      // The selection runs from inside the first run, over the bold one and the line break, into
      // the second line, so the edits have to split runs and join lines.
      e.SetSelection(1, 6);
      c.edit(e);
      done = Text();
    }
    const std::u16string before = u"<VL<H<T'ab'><SW2<T'cd'>>><T'ef'>>";
    ASSERT_NE(done, before) << c.name;
    for (int successes = 0; successes < 400; ++successes) {
      TextEditor& e = Edit(before.c_str());
      e.SetSelection(1, 6);
      {
        // The failing allocator lives only around the edit, so building the editor and writing out
        // the result are unaffected.
        fakes::FailingAllocator fail(successes);
        c.edit(e);
      }
      const std::u16string after = Text();
      EXPECT_TRUE(after == before || after == done)
          << c.name << " after " << successes << " allocations: " << NarrowText(after);
      EXPECT_LE(e.SelectionEnd(), e.CaretLength());
      if (after == done) break;
    }
  }
}

// --- plain text ---

TEST(TextEditorPlainText, LineBreaks) {
  // Only two different break characters form a pair of length 2; "\r\r" is two breaks, so the
  // first has length 1. Without a break the result is -1 and the length 0.
  struct Case {
    const char* text;
    int32_t at;
    int32_t length;
  } cases[] = {{"ab\r\ncd", 2, 2}, {"ab\n\rcd", 2, 2}, {"a\r\rb", 1, 1},
               {"a\n\nb", 1, 1},   {"abc", -1, 0},     {"ab\r", 2, 1}};
  for (const Case& c : cases) {
    // Starting from -1 shows that the length is written even when no break is found.
    int32_t length = -1;
    EXPECT_EQ(FindLineBreak(c.text, static_cast<int32_t>(std::string(c.text).size()), &length),
              c.at)
        << c.text;
    EXPECT_EQ(length, c.length) << c.text;
    const std::u16string wide(c.text, c.text + std::string(c.text).size());
    EXPECT_EQ(FindLineBreakWide(wide.data(), static_cast<int32_t>(wide.size()), &length), c.at);
  }
}

TEST(TextEditorPlainText, PlainTextBecomesARunOrLines) {
  testing_text::Tree one(NewTextFromPlainText("abc", 3, 9));
  EXPECT_EQ(Write(one.get()), u"<T'abc'>");
  // Two breaks in a row leave an empty line between them, kept as its own child of the paragraph.
  const char text[] = "a\r\n\r\nb";
  testing_text::Tree lines(NewTextFromPlainText(text, 6, 9));
  EXPECT_EQ(Write(lines.get()), u"<VL<T'a'><0><T'b'>>");
  // A lone byte 0xE9 is not valid UTF-8. It becomes U+00E9, so plain text is read here one byte
  // per character.
  testing_text::Tree latin(NewTextFromPlainText("\xE9", 1, 3));
  EXPECT_EQ(Write(latin.get()), u"<T'\u00E9'>");
}

}  // namespace
}  // namespace vel
