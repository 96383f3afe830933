// The calculator editor's model: editing by keys and tokens, automatic
// closing parentheses, the rejected tail and the key states found by trial
// parses, layout with wrapping, caret, mouse, typing by name, the preview
// and the popup menus.
#include "values/calc_editor.h"

#include <gmock/gmock.h>

#include <map>

#include "value_test_support.h"

namespace vel::testing {
namespace {

using testing_support::Tokens;

// Every token is 10 pixels wide and 12 high unless a test says otherwise.
class CalcEditorTest : public ValueFixture {
 protected:
  // Editing ends before the base fixture tears down, because Begin handed the editor the fixture's
  // sketch. Some tests have already called End themselves and others never call Begin, so
  // End(nullptr) must also be harmless with no edit open.
  void TearDown() override {
    editor.End(nullptr);
    ValueFixture::TearDown();
  }

  // Starts an edit from the text form of a row and lays it out at once, so tests can use item
  // positions, hit testing and the caret line straight away. A failed ASSERT_TRUE leaves only this
  // helper, not the test that called it.
  void Begin(std::string_view source, int32_t kind = kExprCalculation, HeapHandle parents = 0,
             std::u16string name = u"") {
    // This source lives only until the helper returns, while the edit goes on after it; the editor
    // therefore has to work on a row of its own, which tests read through Row().
    testing_support::OwnedSource s(kind, Tokens(source));
    ASSERT_TRUE(editor.Begin(sketch, s, name, parents, 0, now));
    editor.beep = [this] { ++beeps; };
    Layout();
  }
  // With the default box nine 10-pixel tokens fit on a line between x 2 and 98, and two 14-pixel
  // lines fit in the height of 40. The expected positions and indices in the layout and mouse
  // tests rest on these numbers.
  void Layout(CalcRect box = CalcRect{0, 0, 100, 40}) {
    editor.Layout(&box, [this](CalcItem* item, int32_t* w, int32_t* h, int32_t* a) {
      // The width is looked up by token, so an entry in widths changes each occurrence of that
      // token in the row.
      auto it = widths.find(item->token);
      *w = it != widths.end() ? it->second : 10;
      *h = 12;
      *a = 9;
      return true;
    });
  }
  std::vector<uint16_t> Row() { return editor.Tokens(); }
  void Caret(int32_t at) { editor.SetSelection(at, at, now); }
  // Reading the states also uses up the pending change report, so a test that checks the return
  // value of GetKeyStates must not call this first.
  std::array<int32_t, 9> States() {
    std::array<int32_t, 9> flags{};
    int32_t values = 0;
    editor.GetKeyStates(&flags, &values);
    return flags;
  }
  // The value is calculated from "1", so a preview that refers to it starts from 1. The label goes
  // into the text fixture's map, where the name matching and the token nodes find it.
  GObj* Value(const std::u16string& label, int32_t mode = kDisplayLabel) {
    GObj* v = Calc("1", {});
    AsValueObject(v)->displayMode = mode;
    text.labels[v] = label;
    return v;
  }
  // A function as its construction row makes it (Genus::Function).
  GObj* Function(const std::u16string& label) {
    GObj* f = Calc("x * x", {}, kExprYOfX, 85);
    // The genus is overwritten after creation; it makes the object count as a function, giving
    // ValueTokenClass a function call instead of a value reference.
    f->genus = ToIndex(Genus::Function);
    text.labels[f] = label;
    return f;
  }
  // Feeds the characters one by one, 10 ms apart, and returns the result of the last one only. The
  // clock stays advanced afterwards, so times a test then writes as now + n count from the last
  // typed character.
  CalcTypeResult Type(const std::u16string& chars, bool flush = true) {
    CalcTypeResult last;
    for (char16_t c : chars) last = editor.TypeChar(c, flush, now += 10);
    return last;
  }

  CalcEditor editor;
  // Exceptions to the 10-pixel width, keyed by token. Fill it before Begin, which already runs a
  // layout.
  std::map<uint16_t, int32_t> widths;
  // The test's own clock in milliseconds, passed to the editor explicitly so that no test waits
  // for real time. Only Type moves it on; other tests add offsets without storing them.
  int64_t now = 1000;
  // Counts refusals over the whole test, across several Begin calls, so a table of cases has to
  // reset it for each row.
  int32_t beeps = 0;
};

// ---- editing ----

struct EditStep {
  enum Kind { kToken, kKey, kShiftKey, kCaret };
  Kind kind;
  // Read according to kind: a token for kToken, a key code for kKey and kShiftKey, a caret index
  // for kCaret.
  int32_t value;
};
EditStep T(uint16_t token) {
  return {EditStep::kToken, token};
}
EditStep K(int32_t key) {
  return {EditStep::kKey, key};
}
EditStep S(int32_t key) {
  return {EditStep::kShiftKey, key};
}
EditStep At(int32_t index) {
  return {EditStep::kCaret, index};
}

// Runs each case as a small script on a new row and compares the row and both selection ends.
// Anchor and active end show in cases such as shift-home then shift-end: from caret 2 the active
// end goes to 0, then to 3, while the anchor stays at 2, which gives 2 to 3.
TEST_F(CalcEditorTest, EditingSequences) {
  struct Case {
    const char* name;
    const char* start;
    std::vector<EditStep> steps;
    // Written as text and turned into tokens for the comparison, so a mismatch is reported in
    // tokens, not characters.
    const char* row;
    // Counted in tokens. Equal start and end mean a plain caret.
    int32_t selStart;
    int32_t selEnd;
  };
  // A function token includes its opening parenthesis. "2*sin()" is therefore four tokens, and
  // caret 3 stands between "sin(" and ")".
  const uint16_t sin = FunctionToken(kFnSin);
  const Case cases[] = {
      {"open at the end closes", "", {T(kTokenOpenParen)}, "()", 1, 1},
      {"close before close moves over", "", {T(kTokenOpenParen), T(kTokenCloseParen)}, "()", 2, 2},
      {"function closes too", "2*", {T(sin)}, "2*sin()", 3, 3},
      {"call closes too", "", {T(kTokenFunctionCall | 0)}, "@0()", 1, 1},
      {"backspace in an empty pair deletes both", "()", {At(1), K(kCalcKeyBackspace)}, "", 0, 0},
      {"delete before an empty pair deletes both", "sin()", {At(0), K(kCalcKeyDelete)}, "", 0, 0},
      {"backspace of an opening before an operand",
       "(2)",
       {At(1), K(kCalcKeyBackspace)},
       "2)",
       0,
       0},
      {"nested empty pair", "(())", {At(2), K(kCalcKeyBackspace)}, "()", 1, 1},
      {"an unbalanced row keeps its closing", "(()", {At(2), K(kCalcKeyBackspace)}, "()", 1, 1},
      {"close inserted while one is open", "(()", {At(2), T(kTokenCloseParen)}, "(())", 3, 3},
      {"opening inside an open pair closes", "()", {At(1), T(sin)}, "(sin())", 2, 2},
      {"opening before an operand does not close", "23", {At(1), T(kTokenOpenParen)}, "2(3", 2, 2},
      {"a selection is replaced", "123", {K(kCalcKeySelectAll), T(4)}, "4", 1, 1},
      {"selected tokens are deleted",
       "1234",
       {At(1), S(kCalcKeyRight), S(kCalcKeyRight), K(kCalcKeyDelete)},
       "14",
       1,
       1},
      {"backspace at the start does nothing", "12", {At(0), K(kCalcKeyBackspace)}, "12", 0, 0},
      {"delete at the end does nothing", "12", {K(kCalcKeyDelete)}, "12", 2, 2},
      {"shift-left selects leftward", "123", {S(kCalcKeyLeft), S(kCalcKeyLeft)}, "123", 1, 3},
      {"shift-right takes the active end back",
       "123",
       {S(kCalcKeyLeft), S(kCalcKeyLeft), S(kCalcKeyRight)},
       "123",
       2,
       3},
      {"left collapses to the start",
       "123",
       {S(kCalcKeyLeft), S(kCalcKeyLeft), K(kCalcKeyLeft)},
       "123",
       1,
       1},
      {"right collapses to the end",
       "123",
       {At(0), S(kCalcKeyRight), K(kCalcKeyRight)},
       "123",
       1,
       1},
      {"left stops at the start", "1", {K(kCalcKeyLeft), K(kCalcKeyLeft)}, "1", 0, 0},
      {"right stops at the end", "1", {K(kCalcKeyRight)}, "1", 1, 1},
      {"home and end", "123", {K(kCalcKeyHome), K(kCalcKeyRight), K(kCalcKeyEnd)}, "123", 3, 3},
      {"shift-home selects to the start", "123", {At(2), S(kCalcKeyHome)}, "123", 0, 2},
      {"shift-end after shift-home crosses the anchor",
       "123",
       {At(2), S(kCalcKeyHome), S(kCalcKeyEnd)},
       "123",
       2,
       3},
      {"keys 8 and 9 do nothing", "12", {K(8), K(9)}, "12", 2, 2},
  };
  // Begin leaves the caret at the end of the row, which cases without a leading At step rely on.
  // "(()" and "(())" look alike at caret 2, but in the first the closing belongs to the outer
  // opening, so backspace takes only one token there and two in the second.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin(c.start);
    for (const EditStep& step : c.steps) {
      switch (step.kind) {
        case EditStep::kToken:
          // The value came from a 16-bit token in T, so narrowing it back loses nothing.
          editor.InsertToken(static_cast<uint16_t>(step.value));
          break;
        case EditStep::kKey:
          editor.HandleKey(step.value, false, now);
          break;
        case EditStep::kShiftKey:
          editor.HandleKey(step.value, true, now);
          break;
        case EditStep::kCaret:
          Caret(step.value);
          break;
      }
    }
    EXPECT_EQ(Row(), Tokens(c.row));
    EXPECT_EQ(editor.SelStart(), c.selStart);
    EXPECT_EQ(editor.SelEnd(), c.selEnd);
    editor.End(nullptr);
  }
}

// Compares the nine key flags and the error position. A row without a rejected token gives its own
// length, 3 for "2*3" and also 2 for the unfinished "3+", while "2)(" gives 1, the index of the
// closing that has no opening.
TEST_F(CalcEditorTest, ErrorTailAndKeyStates) {
  struct Case {
    const char* row;
    int32_t caret;  // -1: at the end
    // digits, point, binary, minus, ")", operand, units, after first, complete
    std::array<int32_t, 9> flags;
    // -2 is this table's mark for "not compared", used for the empty row.
    int32_t errorPos;
  };
  const Case cases[] = {
      {"", -1, {1, 1, 0, 1, 0, 1, 0, 0, 0}, -2},
      {"3+", -1, {1, 1, 0, 1, 0, 1, 0, 1, 0}, 2},
      // The minus follows the binary operators without a trial of its own.
      // An operand after a number multiplies.
      {"34", -1, {1, 1, 1, 1, 0, 1, 1, 1, 1}, 2},
      {"(3", -1, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 2},
      {"sin(", -1, {1, 1, 0, 1, 0, 1, 0, 1, 1}, 1},
      {"2*3", 2, {1, 1, 0, 1, 0, 1, 0, 1, 1}, 3},
      // Broken before the caret: everything may be typed.
      {"2)(", -1, {1, 1, 1, 1, 1, 1, 1, 1, 0}, 1},
      // The caret before the error: the usual trials.
      {"2)(", 1, {1, 1, 1, 1, 0, 1, 1, 1, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Begin(c.row);
    // Most cases keep the caret where Begin put it. The flags depend on the caret: in "2*3" at 2
    // the token before it is the operator, so a digit is allowed and a binary operator is not,
    // although the row is complete.
    if (c.caret >= 0) Caret(c.caret);
    EXPECT_EQ(States(), c.flags);
    if (c.errorPos != -2) {
      EXPECT_EQ(editor.ErrorPos(), c.errorPos);
    }
    editor.End(nullptr);
  }
}

TEST_F(CalcEditorTest, KeyStatesReportChangesOnce) {
  Begin("3");
  // Null outputs are accepted, and the call still takes the report, which is why the next one
  // returns false.
  EXPECT_TRUE(editor.GetKeyStates(nullptr, nullptr));  // Begin always reports
  EXPECT_FALSE(editor.GetKeyStates(nullptr, nullptr));
  editor.InsertToken(4);  // "34": nothing changes
  EXPECT_FALSE(editor.GetKeyStates(nullptr, nullptr));
  editor.InsertToken(kTokenAdd);
  int32_t values = 0;
  // "34+" changes the flags: after an operator another binary operator is no longer allowed, and
  // the row lacks an operand, so it is not complete.
  EXPECT_TRUE(editor.GetKeyStates(nullptr, &values));
  EXPECT_EQ(values, 1);
  EXPECT_FALSE(editor.Complete());
}

// The commands are marked once per run of edits, not once per edit: three edits give one mark,
// then moving the caret arms it again and the next two edits add a single second one.
TEST_F(CalcEditorTest, TheFirstEditAfterASelectionChangeRefreshesTheEditCommands) {
  Begin("");
  editor.InsertToken(1);
  editor.InsertToken(2);
  editor.HandleKey(kCalcKeyBackspace, false, now);
  EXPECT_EQ(services.Matching("MarkCommandClassDirty(6)").size(), 1u);
  Caret(0);
  editor.InsertToken(3);
  editor.InsertToken(4);
  EXPECT_EQ(services.Matching("MarkCommandClassDirty(6)").size(), 2u);
}

TEST_F(CalcEditorTest, ARowThatCannotGrowDisablesEveryKey) {
  Begin("12");
  const std::vector<uint16_t> before = Row();
  // The limit equals the present count, so the row may not ask for more room. Insertions still
  // succeed while the spare room from Begin lasts, that is, up to 2 + kCalcRowGrowth tokens.
  editor.capacityLimit = editor.Count();
  // Fill the room Begin reserved, then one more.
  for (int32_t i = 0; i < kCalcRowGrowth; ++i) editor.InsertToken(1);
  EXPECT_EQ(editor.Count(), 2 + kCalcRowGrowth);
  std::array<int32_t, 9> flags{};
  editor.GetKeyStates(&flags, nullptr);
  // With the room used up all nine flags are off, even those for digits that the grammar would
  // allow after "12111...".
  EXPECT_EQ(flags, (std::array<int32_t, 9>{}));
  const int32_t count = editor.Count();
  editor.InsertToken(5);
  EXPECT_EQ(editor.Count(), count);
  const std::vector<uint16_t> after = Row();
  // New tokens went in at the caret behind the original two, so the first two must still match
  // after the refused insertion.
  EXPECT_EQ(std::vector<uint16_t>(after.begin(), after.begin() + 2), before);
}

// Covers the write-back of a row whose parentheses are open. The insertions build "2*sqrt((9))",
// seven tokens, since both openings close themselves; deleting one closing leaves six, and End
// supplies the seventh again.
TEST_F(CalcEditorTest, EndWritesTheRowBackClosed) {
  Begin("2*");
  editor.InsertToken(FunctionToken(kFnSqrt));
  editor.InsertToken(kTokenOpenParen);
  editor.InsertToken(9);
  // Index 5 of 7, between the 9 and the first closing, so that delete removes a closing and not an
  // operand.
  Caret(editor.Count() - 2);
  editor.HandleKey(kCalcKeyDelete, false, now);  // "2*sqrt((9)" is left open
  // Starts with a different kind and row, so that the checks below prove End replaced both.
  testing_support::OwnedSource out(kExprYOfX, Tokens("1"));
  // The return value is the notation style, not a success flag; it is 1 where a test has chosen
  // the function form.
  EXPECT_EQ(editor.End(&out), 0);
  EXPECT_EQ(out.kind, kExprCalculation);
  EXPECT_EQ(out.Vector(), Tokens("2*sqrt((9))"));
}

// Only missing closings can be supplied: "sin((2" has two openings and gets two. A closing without
// an opening is returned as an error, and the source keeps its tokens.
TEST_F(CalcEditorTest, CompleteSourceClosesEveryOpening) {
  testing_support::OwnedSource s(kExprCalculation, Tokens("sin((2"));
  EXPECT_EQ(CompleteSource(&s, 0), kParseOk);
  EXPECT_EQ(s.Vector(), Tokens("sin((2))"));
  testing_support::OwnedSource broken(kExprCalculation, Tokens("2)"));
  EXPECT_EQ(CompleteSource(&broken, 0), kParseUnopenedClose);
  EXPECT_EQ(broken.Vector(), Tokens("2)"));
}

TEST_F(CalcEditorTest, SmallQuestions) {
  struct Plain {
    const char* row;
    bool plain;
  };
  // A plain number is one number with at most a leading sign and a unit. "3-4" fails because its
  // minus joins two numbers, and a constant such as pi does not count.
  for (const Plain& p : {Plain{"12.5", true}, Plain{"-3cm", true}, Plain{"~45deg", true},
                         Plain{"3-4", false}, Plain{"pi", false}, Plain{"", false}}) {
    testing_support::OwnedSource s(kExprCalculation, Tokens(p.row));
    EXPECT_EQ(IsPlainNumberSource(s), p.plain) << p.row;
  }
  for (const char16_t* name : {u"a+b", u"a b", u"x^2", u"m*n", u"p/q", u"r-s"}) {
    EXPECT_TRUE(NameNeedsParentheses(name, static_cast<int32_t>(std::u16string(name).size())));
  }
  EXPECT_FALSE(NameNeedsParentheses(u"AB₁", 3));
  const std::vector<uint16_t> row = Tokens("sin(@1((2)");
  // Function and call tokens count as openings too: "sin(", "@1(" and "(" make three, less one
  // closing gives 2.
  EXPECT_EQ(ParenthesisBalance(row.data(), static_cast<int32_t>(row.size())), 2);
  bool symbol = false;
  // With the last argument true the function's text includes its opening parenthesis.
  EXPECT_EQ(GetTokenText(FunctionToken(kFnArctan), &symbol, true), u"Arctan(");
  // Subtraction and negation are separate tokens that show the same sign, so the text alone cannot
  // tell them apart.
  EXPECT_EQ(GetTokenText(kTokenMinus, &symbol, false), u"-");
  EXPECT_EQ(GetTokenText(kTokenNegate, &symbol, false), u"-");
  EXPECT_EQ(GetTokenText(kTokenPi, &symbol, false), u"π");
  EXPECT_TRUE(symbol);
  EXPECT_EQ(GetTokenText(kTokenDegreeMark, &symbol, false), u"°");
  // The same variable was true after pi, so this shows that the call also clears the flag and does
  // not only set it.
  EXPECT_FALSE(symbol);
  EXPECT_EQ(GetTokenText(kTokenInchMark, &symbol, false), u"英寸");
  // A reference has no text here: its label depends on the parent list, which this function is not
  // given. BuildTokenNode takes the list and can show it.
  EXPECT_EQ(GetTokenText(kTokenValueRef | 2, &symbol, false), u"");
}

// ---- layout, caret and mouse ----

TEST_F(CalcEditorTest, TokensWrapWholeAndAWideTokenStaysAlone) {
  // Wider than the 96 usable pixels, so no line can hold it. It must be set before Begin measures
  // the row.
  widths[kTokenPi] = 150;
  Begin("111111111 2 pi 3");
  const std::vector<CalcItem>& items = editor.Items();
  ASSERT_EQ(items.size(), 12u);
  // Nine tokens of 10 fit between x 2 and 98.
  EXPECT_EQ(items[8].line, 0);
  // 2 + 8 * 10 = 82, so this token ends at 92; a tenth would end at 102, beyond 98, and moves to
  // the next line whole.
  EXPECT_EQ(items[8].x, 82);
  EXPECT_EQ(items[9].line, 1);
  EXPECT_EQ(items[9].x, 2);
  EXPECT_EQ(items[9].y, 1 * 14 + 2);  // lines are the token height + 2
  EXPECT_EQ(items[10].line, 2);       // too wide: its own line
  EXPECT_EQ(items[10].x, 2);
  EXPECT_EQ(items[11].line, 3);
  EXPECT_EQ(editor.LineHeight(), 14);
  EXPECT_EQ(editor.VisibleLines(), 2);
  // The caret at the end scrolls the last line into view.
  EXPECT_EQ(editor.FirstLine(), 2);
  EXPECT_EQ(editor.CaretLine().left, 12);
  // The caret line is in scrolled coordinates: 44 in the row less 28 for the two hidden lines
  // gives 16.
  EXPECT_EQ(editor.CaretLine().top, 3 * 14 + 2 - 2 * 14);
  editor.HandleKey(kCalcKeyHome, false, now);
  EXPECT_EQ(editor.FirstLine(), 0);
}

TEST_F(CalcEditorTest, HitTestingPicksTheNearerSide) {
  Begin("1234");
  struct Case {
    CalcPoint point;
    int32_t index;
  };
  // The first token covers x 2 to 12 with its middle at 7: 7 still gives the index before it and 8
  // the one after. A point above the rows gives the start and one below them the end, whatever its
  // x.
  for (const Case& c : {Case{{3, 5}, 0}, Case{{7, 5}, 0}, Case{{8, 5}, 1}, Case{{33, 5}, 3},
                        Case{{90, 5}, 4}, Case{{20, -30}, 0}, Case{{5, 30}, 4}}) {
    EXPECT_EQ(editor.HitTest(c.point), c.index) << c.point.x << "," << c.point.y;
  }
}

// Vertical moves go by x, not by index. Caret 2 is at x 22, and on the next line, which starts at
// index 9, that x belongs to index 11.
TEST_F(CalcEditorTest, UpAndDownMoveBetweenLinesAndToTheEnds) {
  Begin("1111111112222");  // nine on line 0, four on line 1
  Caret(2);
  editor.HandleKey(kCalcKeyDown, false, now);
  EXPECT_EQ(editor.SelStart(), 11);  // same x on the next line
  editor.HandleKey(kCalcKeyDown, false, now);
  EXPECT_EQ(editor.SelStart(), 13);  // from the last line to the end
  editor.HandleKey(kCalcKeyUp, false, now);
  // The end at index 13 lies at x 42, four tokens into its line, so going up arrives at index 4.
  EXPECT_EQ(editor.SelStart(), 4);  // the end's x remembered
  editor.HandleKey(kCalcKeyUp, false, now);
  EXPECT_EQ(editor.SelStart(), 0);  // from the first line to the start
  Caret(3);
  editor.HandleKey(kCalcKeyDown, true, now);
  // With shift the anchor stays at 3, and the active end goes to the same x on the next line, 9 +
  // 3 = 12.
  EXPECT_EQ(editor.SelStart(), 3);
  EXPECT_EQ(editor.SelEnd(), 12);
}

// Two clicks on one token select the whole number around it. Whether a minus is included depends
// on the token before it: in "3*-12.5" it is a sign and the range is 2 to 7, in "3-12" it is an
// operator and only 2 to 4 is selected.
TEST_F(CalcEditorTest, DoubleClickSelectsANumberWithItsSign) {
  struct Case {
    const char* row;
    int32_t token;  // the clicked token
    int32_t selStart;
    int32_t selEnd;
  };
  const Case cases[] = {
      {"-12.5+1", 2, 0, 5},  // at the start: the sign belongs to it
      {"3*-12.5", 4, 2, 7},  // after an operator
      {"(-12)", 2, 1, 4},    // after "("
      {"3-12", 3, 2, 4},     // after a number the minus subtracts
      {"3-12", 1, 4, 4},     // on an operator: the caret stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Begin(c.row);
    const CalcItem& item = editor.Items()[static_cast<size_t>(c.token)];
    const CalcPoint p{item.x + 2, item.y + 4};
    editor.MousePress(p, false, now);
    editor.MouseRelease(p, now + 50);
    // The second press is 3 pixels off and 200 ms after the first, which still counts as a double
    // click. The release that follows must leave the selection alone.
    editor.MousePress({p.x + 3, p.y}, false, now + 200);
    editor.MouseRelease(p, now + 250);
    // Equal ends in the table mean only that nothing is selected; the index itself is not
    // compared.
    if (c.selStart == c.selEnd) {
      EXPECT_EQ(editor.SelStart(), editor.SelEnd());
    } else {
      EXPECT_EQ(editor.SelStart(), c.selStart);
      EXPECT_EQ(editor.SelEnd(), c.selEnd);
    }
    editor.End(nullptr);
  }
}

// Tests the two limits separately: first the same point but one millisecond past the time limit
// after the release, then a quick second press 5 pixels away.
TEST_F(CalcEditorTest, ClicksTooLateOrTooFarApartAreSingleClicks) {
  Begin("125");
  const CalcPoint p{13, 5};
  editor.MousePress(p, false, now);
  editor.MouseRelease(p, now + 50);
  editor.MousePress(p, false, now + 50 + kCalcDoubleClickMs + 1);
  editor.MouseRelease(p, now + 650);
  EXPECT_EQ(editor.SelStart(), editor.SelEnd());
  // Starts far enough after the earlier clicks not to pair up with them.
  editor.MousePress(p, false, now + 3000);
  editor.MouseRelease(p, now + 3050);
  editor.MousePress({p.x + 5, p.y}, false, now + 3100);
  EXPECT_EQ(editor.SelStart(), editor.SelEnd());
}

// The anchor is index 1, set by the press at x 13, and it outlives the direction changes and the
// release. Dragging to x 45 gives 1 to 4; dragging back to x 3 puts the active end in front of the
// anchor, 0 to 1.
TEST_F(CalcEditorTest, DraggingSelectsOnlyAfterTheButtonStaysDown) {
  Begin("123456");
  int32_t tracked = 0;
  editor.trackCallback = [&] { ++tracked; };
  editor.MousePress({13, 5}, false, now);
  EXPECT_EQ(editor.SelStart(), 1);
  // The same point is ignored after 100 ms and taken after 300 ms, so it is the time since the
  // press, not the distance, that turns a click into a drag.
  editor.MouseMove({45, 5}, now + 100);  // too early: the click stands
  EXPECT_EQ(editor.SelEnd(), 1);
  editor.MouseMove({45, 5}, now + 300);
  EXPECT_EQ(editor.SelStart(), 1);
  EXPECT_EQ(editor.SelEnd(), 4);
  editor.MouseMove({3, 5}, now + 350);  // back over the anchor
  EXPECT_EQ(editor.SelStart(), 0);
  EXPECT_EQ(editor.SelEnd(), 1);
  EXPECT_FALSE(editor.ActiveAtEnd());
  editor.MouseRelease({3, 5}, now + 400);
  // Read after the release, so the count covers the whole gesture.
  EXPECT_EQ(tracked, 3);
  // Shift-click extends from the anchor.
  editor.MousePress({55, 5}, true, now + 2000);
  editor.MouseRelease({55, 5}, now + 2010);
  EXPECT_EQ(editor.SelStart(), 1);
  EXPECT_EQ(editor.SelEnd(), 5);
}

// A key shows the caret at once and restarts the blinking: still on after 400 ms, off at 500, on
// again at 1000. With a range selected it stays off however late the timer comes.
TEST_F(CalcEditorTest, TheCaretBlinksOnlyWithoutASelection) {
  Begin("12");
  editor.HandleKey(kCalcKeyLeft, false, now);
  EXPECT_TRUE(editor.CaretOn());
  editor.OnTimer(now + 400);
  EXPECT_TRUE(editor.CaretOn());
  editor.OnTimer(now + 500);
  EXPECT_FALSE(editor.CaretOn());
  editor.OnTimer(now + 1000);
  EXPECT_TRUE(editor.CaretOn());
  editor.HandleKey(kCalcKeySelectAll, false, now + 1100);
  EXPECT_FALSE(editor.CaretOn());
  editor.OnTimer(now + 3000);
  EXPECT_FALSE(editor.CaretOn());
}

// ---- typing by name ----

TEST_F(CalcEditorTest, APendingNameIsTakenByTheNextCharacterOrTab) {
  GObj* a = Value(u"a");
  GObj* ab = Value(u"ab");
  // References are numbered by position in this list, so a is $0 and ab is $1.
  Begin("", kExprCalculation, Block(*sketch, {a, ab}));
  CalcTypeResult r = Type(u"a");
  EXPECT_TRUE(r.consumed);
  EXPECT_FALSE(r.inserted);
  EXPECT_EQ(editor.Typed(), u"a");
  // Built-in functions come before the values, and the values keep the order of the parent list.
  EXPECT_THAT(editor.Candidates(), ::testing::ElementsAre(u"abs", u"a", u"ab"));
  // No candidate continues with "+", so the exact match a is inserted first and the operator after
  // it. Two tokens enter the row, but the result names only the operator.
  r = Type(u"+");
  EXPECT_TRUE(r.inserted);
  EXPECT_EQ(r.token, kTokenAdd);
  EXPECT_EQ(Row(), Tokens("$0+"));
  EXPECT_EQ(beeps, 0);

  editor.End(nullptr);
  Begin("", kExprCalculation, Block(*sketch, {a, ab}));
  Type(u"a");
  r = Type(u"\t");
  EXPECT_TRUE(r.consumed);
  // Tab settles an ambiguous name by taking the exact match; without it, a would keep waiting
  // because abs and ab also begin that way.
  EXPECT_EQ(r.token, kTokenValueRef | 0);
  EXPECT_EQ(Row(), Tokens("$0"));
  Type(u"b");  // no second tab: b alone matches nothing after a value
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(Row(), Tokens("$0"));
}

// A name is inserted as soon as its letters leave one choice: p is pi at once, so the i of "pi" is
// already a new name and beeps, while s waits for a second letter. Theta is expected as "x"
// because the variable is the same token in each kind.
TEST_F(CalcEditorTest, NamesAreTypedByTheirFirstLetters) {
  struct Case {
    const char* name;
    int32_t kind;
    const char16_t* typed;
    const char* row;
    int32_t beeps;
  };
  const Case cases[] = {
      {"p is pi", kExprCalculation, u"p", "pi", 0},
      {"P is Pi", kExprCalculation, u"P", "pi", 0},
      {"i after pi matches nothing", kExprCalculation, u"pi", "pi", 1},
      {"s then i is sin", kExprCalculation, u"si", "sin()", 0},
      {"sq is sqrt", kExprCalculation, u"2*sq", "2*sqrt()", 0},
      {"x is the variable of a function", kExprYOfX, u"x", "x", 0},
      {"x is nothing in a calculation", kExprCalculation, u"x", "", 1},
      {"t is theta for r of theta", kExprROfTheta, u"th", "x", 0},
      {"digits and operators", kExprCalculation, u"3+4.5", "3+4.5", 0},
      {"a binary operator at the start is refused", kExprCalculation, u"*", "", 1},
      {"minus at the start", kExprCalculation, u"-2", "-2", 0},
      {"units after a number", kExprCalculation, u"3厘", "3cm", 0},
      {"the degree word", kExprCalculation, u"30度", "30deg", 0},
      {"a unit needs a number", kExprCalculation, u"厘", "", 1},
      {"a blank beeps", kExprCalculation, u" ", "", 1},
      {"ln and log wait for their second letter", kExprCalculation, u"lo", "log()", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter belongs to the fixture and runs on from the previous case.
    beeps = 0;
    Begin("", c.kind);
    Type(c.typed);
    EXPECT_EQ(Row(), Tokens(c.row));
    EXPECT_EQ(beeps, c.beeps);
    editor.End(nullptr);
  }
}

// The display mode decides what can be typed: a value showing only its number is still accepted,
// one showing a description is not. A class of 0 means no token at all, as for a point or null.
TEST_F(CalcEditorTest, OnlyValuesShownByLabelAndFunctionsCanBeTyped) {
  GObj* shown = Value(u"k", kDisplayValueOnly);
  GObj* described = Value(u"m", kDisplayDescription);
  GObj* f = Function(u"f");
  EXPECT_EQ(ValueTokenClass(shown), kTokenValueRef);
  EXPECT_EQ(ValueTokenClass(described), 0);
  EXPECT_EQ(ValueTokenClass(f), kTokenFunctionCall);
  EXPECT_EQ(ValueTokenClass(Pt(0, 0)), 0);
  EXPECT_EQ(ValueTokenClass(nullptr), 0);
  Begin("", kExprCalculation, Block(*sketch, {described, shown, f}));
  Type(u"m");
  EXPECT_EQ(Row(), Tokens(""));
  EXPECT_EQ(beeps, 1);
  Type(u"k*f");
  // The untypable value still takes position 0 in the parent list, so k is $1 and f is @2, and the
  // call adds its own closing.
  EXPECT_EQ(Row(), Tokens("$1*@2()"));
  // ...but the values menu offers the described one.
  const std::vector<CalcMenuEntry> menu = editor.BuildPopupMenu(kCalcMenuValues);
  ASSERT_GE(menu.size(), 2u);
  EXPECT_EQ(menu[0].object, described);
  EXPECT_EQ(menu[0].code, kTokenValueRef | 0);
}

// The two names differ only in their 21st character, so they are still ambiguous at the twentieth.
// The character is then consumed without a beep, the typed text is cleared and the row stays
// empty.
TEST_F(CalcEditorTest, TheTwentiethCharacterOfAnAmbiguousNameDropsThemAll) {
  const std::u16string stem(19, u'q');
  GObj* one = Value(stem + u"q1");
  GObj* two = Value(stem + u"q2");
  Begin("", kExprCalculation, Block(*sketch, {one, two}));
  Type(stem);
  EXPECT_EQ(editor.Typed(), stem);
  const CalcTypeResult r = Type(u"q");
  EXPECT_TRUE(r.consumed);
  EXPECT_TRUE(editor.Typed().empty());
  EXPECT_EQ(beeps, 0);
  EXPECT_EQ(Row(), Tokens(""));
}

TEST_F(CalcEditorTest, CandidatesShowAfterAPauseAndKeysDropThem) {
  GObj* speed = Value(u"speed");
  Begin("", kExprCalculation, Block(*sketch, {speed}));
  EXPECT_TRUE(editor.OnTimer(now));  // Begin asks for a preview
  CalcPreview preview;
  // Takes the preview Begin asked for; otherwise the timer checks below could be true for that
  // reason and not because of the candidates.
  editor.BuildPreview(&preview, now);
  Type(u"s");
  EXPECT_EQ(editor.CandidateCount(), 4);  // sin, sqrt, sgn, speed
  EXPECT_FALSE(editor.OnTimer(now + 100));
  // The delay counts from the typed s, since Type has moved now to that moment.
  EXPECT_TRUE(editor.OnTimer(now + kCalcCandidateDelayMs));
  editor.BuildPreview(&preview, now);
  EXPECT_EQ(preview.mode, CalcPreview::kCandidates);
  EXPECT_EQ(preview.typed, u"s");
  EXPECT_THAT(preview.candidates, ::testing::ElementsAre(u"sin", u"sqrt", u"sgn", u"speed"));
  // The row is empty, so the caret cannot move, but the key still drops the typed letters and asks
  // for a new preview to replace the list.
  editor.HandleKey(kCalcKeyLeft, false, now);
  EXPECT_TRUE(editor.Typed().empty());
  EXPECT_TRUE(editor.PreviewDirty());
}

TEST_F(CalcEditorTest, NewParameterInsertsItsReference) {
  GObj* a = Value(u"a");
  Begin("2*", kExprCalculation, Block(*sketch, {a}));
  GObj* fresh = Value(u"t1");
  // Stands in for making the parameter: it appends the object to the editor's parent list and
  // returns 1 for success. The list held only a, so the new reference is $1.
  editor.createParameter = [&](HeapHandle* parents) {
    EXPECT_EQ(sketch->heap.AppendPointer(parents, static_cast<uint32_t>(fresh->self)), 1);
    return 1;
  };
  editor.OnMenuCommand(kCalcMenuValues, kMenuCodeNewParameter);
  EXPECT_EQ(Row(), Tokens("2*$1"));
  // No operand may follow a value: no parameter is made.
  int32_t made = 0;
  editor.createParameter = [&](HeapHandle*) { return ++made, 1; };
  // The row now ends in a value. The check has to come before the callback, or a parameter would
  // be made that the row cannot use.
  editor.NewParameterToken();
  EXPECT_EQ(made, 0);
  // Taken from the editor, not from the Block call, because appending works through the handle's
  // address and may change it. It must be read before End and is freed after it.
  HeapHandle parents = editor.Parents();
  editor.End(nullptr);
  sketch->heap.Free(&parents);
}

// ---- preview ----

TEST_F(CalcEditorTest, PreviewShowsTheLongestPrefixThatParses) {
  struct Case {
    const char* row;
    const char* shown;  // postfix of the shown expression; "" none
    bool incomplete;
    bool value;
    double number;
  };
  // For "2*" and "2)(" the preview falls back to the 2 that parses and is marked incomplete.
  // "2^3/4" gives 8 / 4 = 2, as the power binds tighter than the division.
  const Case cases[] = {
      {"2*(3", "2 3 () *", false, false, 0},  // closed, but no value until typed
      {"2*", "2", true, false, 0},           {"1+2", "1 2 +", false, true, 3},
      {"2)(", "2", true, false, 0},          {"2^3/4", "2 3 ^ 4 /", false, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Begin(c.row);
    CalcPreview preview;
    editor.BuildPreview(&preview, now);
    // Building the preview is what clears the request for one.
    EXPECT_FALSE(editor.PreviewDirty());
    EXPECT_EQ(preview.mode, CalcPreview::kExpression);
    EXPECT_EQ(preview.expression, *c.shown != 0);
    if (preview.expression) {
      EXPECT_EQ(testing_support::PostfixText(editor.PreviewExpression(), kExprCalculation),
                c.shown);
    }
    EXPECT_EQ(preview.incomplete, c.incomplete);
    EXPECT_EQ(preview.value, c.value);
    // In rows without a value the number column is only a filler.
    if (c.value) {
      EXPECT_DOUBLE_EQ(preview.number, c.number);
    }
    EXPECT_FALSE(preview.header);
    editor.End(nullptr);
  }
}

// One preview object is filled again and again, so each build must also reset what the one before
// it left, such as the undefined mark before "3cm*2".
TEST_F(CalcEditorTest, PreviewOfNumbersFunctionsAndUndefinedValues) {
  CalcPreview preview;
  Begin("12.5", kExprCalculation, 0, u"t");
  editor.BuildPreview(&preview, now);
  EXPECT_TRUE(preview.plainNumber);
  EXPECT_TRUE(preview.header);
  EXPECT_FALSE(preview.value);
  editor.End(nullptr);

  // The row parses, but the root of -1 has no real result, so the preview reports it as undefined
  // and gives no value.
  Begin("sqrt(0-1)");
  editor.BuildPreview(&preview, now);
  EXPECT_TRUE(preview.undefined);
  EXPECT_FALSE(preview.value);
  editor.End(nullptr);

  Begin("3cm*2");
  editor.BuildPreview(&preview, now);
  EXPECT_TRUE(preview.value);
  // A length times a pure number is still a length, hence power 1.
  EXPECT_EQ(preview.lengthPower, 1);
  editor.End(nullptr);

  // A function: the header only for an empty row; never a value.
  Begin("", kExprYOfX, 0, u"f");
  editor.BuildPreview(&preview, now);
  EXPECT_EQ(preview.mode, CalcPreview::kExpression);
  EXPECT_TRUE(preview.header);
  EXPECT_FALSE(preview.expression);
  std::u16string prefix, name;
  // Preset to true, so the false below must have been written by the call.
  bool hasPrefix = true;
  editor.NotationHeader(&prefix, &name, &hasPrefix);
  EXPECT_FALSE(hasPrefix);
  EXPECT_EQ(name, u"y");
  // Changes the header from the equation form, "y" without a prefix, to the function form with the
  // name f and the variable x.
  editor.OnMenuCommand(kCalcMenuNotation, kMenuCodeFunctionForm);
  editor.NotationHeader(&prefix, &name, &hasPrefix);
  EXPECT_TRUE(hasPrefix);
  EXPECT_EQ(prefix, u"f");
  EXPECT_EQ(name, u"x");
  editor.InsertToken(kTokenVariable);
  editor.BuildPreview(&preview, now);
  EXPECT_TRUE(preview.expression);
  EXPECT_FALSE(preview.value);
  EXPECT_EQ(editor.End(nullptr), 1);  // the notation style is handed back

  // An empty calculation shows nothing.
  Begin("");
  editor.BuildPreview(&preview, now);
  EXPECT_EQ(preview.mode, CalcPreview::kNothing);
}

// The timer looks at referenced values only every kCalcWatchMs. The first look finds no change,
// the change made after it goes unseen 100 ms later, and the second look reports it: 4 * 2 = 8.
TEST_F(CalcEditorTest, ThePreviewFollowsReferencedValues) {
  GObj* v = Value(u"v");
  Begin("$0*2", kExprCalculation, Block(*sketch, {v}));
  CalcPreview preview;
  editor.BuildPreview(&preview, now);
  ASSERT_TRUE(preview.value);
  EXPECT_DOUBLE_EQ(preview.number, 2.0);
  EXPECT_FALSE(editor.OnTimer(now + kCalcWatchMs));
  AsValueObject(v)->value = 4.0;
  // A recompute is imitated by hand, with the new value and a higher counter.
  ++v->recomputeCount;
  EXPECT_FALSE(editor.OnTimer(now + kCalcWatchMs + 100));  // not before the next look
  EXPECT_TRUE(editor.OnTimer(now + 2 * kCalcWatchMs));
  editor.BuildPreview(&preview, now);
  EXPECT_DOUBLE_EQ(preview.number, 8.0);
}

// ---- menus ----

std::vector<uint16_t> Codes(const std::vector<CalcMenuEntry>& menu) {
  std::vector<uint16_t> out;
  for (const CalcMenuEntry& e : menu) out.push_back(e.code);
  return out;
}
// Gives the indices of the entries that have a separator above them, so 1 means between the first
// and the second entry.
std::vector<size_t> Separators(const std::vector<CalcMenuEntry>& menu) {
  std::vector<size_t> out;
  for (size_t i = 0; i < menu.size(); ++i) {
    if (menu[i].separatorBefore) out.push_back(i);
  }
  return out;
}

TEST_F(CalcEditorTest, PopupMenus) {
  GObj* a = Value(u"a");
  GObj* f = Function(u"f");
  GObj* d = Measure(ConstraintRow::MeasureDistance, {Pt(0, 0), Pt(3, 4)});
  // Positions in this list become the token indices in the menus: a is 0, f is 1, the distance is
  // 2. The values menu leaves out 1 and the functions menu starts with it.
  Begin("", kExprYOfX, Block(*sketch, {a, f, d}), u"g");
  using ::testing::ElementsAre;
  std::vector<CalcMenuEntry> values = editor.BuildPopupMenu(kCalcMenuValues);
  EXPECT_THAT(Codes(values), ElementsAre(kTokenVariable, kTokenValueRef | 0, kTokenValueRef | 2,
                                         kMenuCodeNewParameter, kTokenPi, kTokenE));
  EXPECT_THAT(Separators(values), ElementsAre(1u, 3u, 4u));
  EXPECT_EQ(values[3].text, u"新建参数…");
  EXPECT_EQ(values[4].show, CalcMenuEntry::kSymbol);

  std::vector<CalcMenuEntry> functions = editor.BuildPopupMenu(kCalcMenuFunctions);
  // The sketch's own function f plus thirteen built-in ones.
  ASSERT_EQ(functions.size(), 14u);
  EXPECT_EQ(functions[0].code, kTokenFunctionCall | 1);
  EXPECT_EQ(functions[1].text, u"sin");
  EXPECT_THAT(Separators(functions), ElementsAre(1u, 7u));  // after the functions, after Arctan

  std::vector<CalcMenuEntry> units = editor.BuildPopupMenu(kCalcMenuUnits);
  EXPECT_THAT(Codes(units), ElementsAre(kTokenPixelMark, kTokenCentimetreMark, kTokenInchMark,
                                        kTokenRadianMark, kTokenDegreeMark));
  EXPECT_THAT(Separators(units), ElementsAre(3u));

  std::vector<CalcMenuEntry> notation = editor.BuildPopupMenu(kCalcMenuNotation);
  EXPECT_THAT(Codes(notation), ElementsAre(kMenuCodeEquationForm, kMenuCodeFunctionForm, 0x8000,
                                           0x8001, 0x8002, 0x8003));
  EXPECT_THAT(Separators(notation), ElementsAre(2u));
  // Two entries are checked at once, one for the form and one for the kind of expression; the
  // separator at 2 divides these groups.
  EXPECT_TRUE(notation[0].checked);
  EXPECT_FALSE(notation[1].checked);
  EXPECT_TRUE(notation[2].checked);
  EXPECT_EQ(notation[4].dependentName, u"r");
  EXPECT_EQ(notation[4].variableName, u"θ");

  // A calculation has no variable to offer.
  editor.End(nullptr);
  Begin("", kExprCalculation, Block(*sketch, {a}));
  values = editor.BuildPopupMenu(kCalcMenuValues);
  EXPECT_THAT(Codes(values),
              ElementsAre(kTokenValueRef | 0, kMenuCodeNewParameter, kTokenPi, kTokenE));
}

// Follows which tokens are measured again. A layout asks only for items without a current measure,
// and a change of kind invalidates just the variable, whose letter depends on it.
TEST_F(CalcEditorTest, MenuCommandsInsertAndChangeTheKind) {
  Begin("", kExprYOfX);
  editor.OnMenuCommand(kCalcMenuFunctions, FunctionToken(kFnLn));
  editor.OnMenuCommand(kCalcMenuValues, kTokenVariable);
  EXPECT_EQ(Row(), Tokens("ln(x)"));
  int32_t built = 0;
  Layout();
  // A null box keeps the one from the layout before it.
  editor.Layout(nullptr, [&](CalcItem* item, int32_t* w, int32_t* h, int32_t* a) {
    ++built;
    item->node = BuildTokenNode(sketch, item->token, editor.Kind(), 0);
    *w = 10, *h = 12, *a = 9;
    return true;
  });
  EXPECT_EQ(built, 0);  // measured already
  editor.OnMenuCommand(kCalcMenuNotation, 0x8002);
  EXPECT_EQ(editor.Kind(), kExprROfTheta);
  EXPECT_TRUE(editor.PreviewDirty());
  editor.Layout(nullptr, [&](CalcItem* item, int32_t* w, int32_t* h, int32_t* a) {
    ++built;
    EXPECT_EQ(item->token, kTokenVariable);
    item->node = BuildTokenNode(sketch, item->token, editor.Kind(), 0);
    *w = 10, *h = 12, *a = 9;
    return true;
  });
  EXPECT_EQ(built, 1);  // only the variable shows a new letter
  // Item 0 is "ln(", so item 1 is the variable, with the node built by the callback above.
  EXPECT_EQ(N(editor.Items()[1].node)->type, 11);
  EXPECT_EQ(N(editor.Items()[1].node)->code, 113);
}

// Builds nodes without an editor. The variable's letter comes from the kind and the labels from
// the parent list; a reference past the end of the two-entry list gives "?", not a null node. The
// test owns each node and frees it.
TEST_F(CalcEditorTest, TokenNodes) {
  GObj* a = Value(u"a");
  GObj* f = Function(u"f");
  const HeapHandle parents = Block(*sketch, {a, f});
  struct Case {
    uint16_t token;
    int32_t kind;
    const char16_t* text;
  };
  const Case cases[] = {
      {kTokenMultiply, kExprCalculation, u" *"},
      {7, kExprCalculation, u"7"},
      {kTokenE, kExprCalculation, u"e"},
      {kTokenVariable, kExprXOfY, u"y"},
      {kTokenValueRef | 0, kExprCalculation, u"a"},
      {kTokenFunctionCall | 1, kExprCalculation, u"f("},
      {FunctionToken(kFnRound), kExprCalculation, u"round("},
      {kTokenRadianMark, kExprCalculation, u"弧度"},
      {kTokenValueRef | 9, kExprCalculation, u"?"},  // beyond the parent list
  };
  for (const Case& c : cases) {
    TextNode* node = BuildTokenNode(sketch, c.token, c.kind, parents);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(LabelText::Text(node), c.text) << c.token;
    TextNodeSvc().FreeTextNode(node);
  }
  TextNode* pi = BuildTokenNode(sketch, kTokenPi, kExprCalculation, parents);
  EXPECT_EQ(N(pi)->code, 112);
  TextNodeSvc().FreeTextNode(pi);
  // Free takes the address of a handle it may change, and parents is const, so a copy is passed.
  HeapHandle h = parents;
  sketch->heap.Free(&h);
}

}  // namespace
}  // namespace vel::testing
