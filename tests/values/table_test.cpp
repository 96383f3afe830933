// Tables: the grid and its measures, the live row and entries (by hand and
// on a timer), iteration rows with their cap, the document record, numeric
// cells and the text export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/little_endian.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "fakes/failing_allocator.h"
#include "table_test_support.h"
#include "values/table_cells.h"
#include "values/table_entries.h"
#include "values/table_record.h"

namespace vel::testing {
namespace {

using TableGridTest = TableFixture;

// Row 0 and column 0 are marks that also hold the measures, so three values need four columns. A
// new table shows two rows, the marks and the headers; the first evaluation adds row 2, the live
// one.
TEST_F(TableGridTest, NewTableOfThreeValuesGetsHeadersAndOneLiveRow) {
  GObj* a = Value(u"1.5");
  GObj* b = Value(u"22");
  GObj* c = Value(u"333");
  Table* t = NewTable({a, b, c});
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->columns, 4);
  EXPECT_EQ(t->shownRows, 2);
  EXPECT_EQ(t->allocatedRows, kTableNewRows);
  EXPECT_EQ(t->followsValues, 1);
  EXPECT_EQ(t->entryInterval, 1000);

  Eval(t);
  EXPECT_EQ(t->shownRows, 3);
  // The expected header is "v" and the last digit of the object's handle, so the test does not
  // depend on how many objects exist before it.
  EXPECT_EQ(Cell(t, 1, 1), u"v" + std::u16string(1, u'0' + a->self % 10));
  EXPECT_EQ(Cell(t, 2, 1), u"1.5");
  EXPECT_EQ(Cell(t, 2, 2), u"22");
  EXPECT_EQ(Cell(t, 2, 3), u"333");
  EXPECT_EQ(t->defined, 1);
}

// The top cell of a column caches its width and the left cell of a row its height. Texts are 7
// wide per character. A column takes its widest text: "1234" with 28 beats its header, while "5"
// with 7 loses to a header of 14.
TEST_F(TableGridTest, LayoutSumsCachedMeasuresWithSpacingAndMargins) {
  GObj* a = Value(u"1234");  // 28 wide; its header "vN" is 14
  GObj* b = Value(u"5");     // 7 wide; header 14
  Table* t = NewTable({a, b});
  Eval(t);
  // Cell extent: text + 2 * 6 across, 12 + 2 * 2 down.
  EXPECT_EQ(TableCellAt(t, 0, 1)->measure, 28 + 12);
  EXPECT_EQ(TableCellAt(t, 0, 2)->measure, 14 + 12);
  EXPECT_EQ(TableCellAt(t, 1, 0)->measure, 16);
  EXPECT_EQ(TableCellAt(t, 2, 0)->measure, 16);
  // Each row and column adds its measure and one unit of spacing, and three more units surround
  // the whole. That gives a width of 3 + 41 + 27 = 71 and a height of 3 + 17 + 17 = 37.
  const int32_t m = 1;
  EXPECT_EQ(t->width, 3 * m + (m + 40) + (m + 26));
  EXPECT_EQ(t->height, 3 * m + (m + 16) + (m + 16));
  EXPECT_EQ(t->screenRect.right - t->screenRect.left, t->width);
}

TEST_F(TableGridTest, ColumnWidthFollowsTheTextThatDefinesIt) {
  GObj* a = Value(u"12");
  Table* t = NewTable({a});
  Eval(t);
  ASSERT_EQ(TableCellAt(t, 0, 1)->measure, 14 + 12);
  // Wider: the column grows.
  EXPECT_TRUE(TableSetCell(t, 2, 1, texts.Make(u"123456")));
  EXPECT_EQ(TableCellAt(t, 0, 1)->measure, 42 + 12);
  // The defining text narrows: the column shrinks back to the widest left.
  EXPECT_TRUE(TableSetCell(t, 2, 1, texts.Make(u"1")));
  EXPECT_EQ(TableCellAt(t, 0, 1)->measure, 14 + 12);  // the header "vN"
  // Removing the last row frees its texts and re-measures what they defined.
  TableSetCell(t, 2, 1, texts.Make(u"1234567890"));
  // Row 2 held the ten-character text that set the width to 70 + 12. Once it is gone, the
  // two-character header decides again, which gives 14 + 12.
  TableRemoveLastRow(t);
  EXPECT_EQ(t->shownRows, 2);
  EXPECT_EQ(TableCellAt(t, 2, 1)->text, nullptr);
  EXPECT_EQ(TableCellAt(t, 0, 1)->measure, 14 + 12);
}

TEST_F(TableGridTest, ResizeRefusesGridsTooLargeBeforeAllocating) {
  Table* t = NewTable({Value(u"1")});
  TableCell* before = t->cells;
  struct Case {
    int32_t rows;
    int32_t columns;
  };
  // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, so the product has to be checked in a
  // wider type or by division. 2^22 x 2 is refused too, while 2^21 x 2 is still accepted below. A
  // refused call must leave both the cell pointer and the column count as they were.
  for (const Case& c : {Case{-1, 2}, Case{2, -1}, Case{INT32_MAX, INT32_MAX}, Case{65536, 65536},
                        Case{1 << 22, 2}}) {
    fakes::FailingAllocator noMemory(0);
    EXPECT_FALSE(TableResize(t, c.rows, c.columns)) << c.rows << " x " << c.columns;
    EXPECT_EQ(t->cells, before);
    EXPECT_EQ(t->columns, 2);
  }
  EXPECT_TRUE(TableGridSizeAcceptable(1 << 21, 2));
}

TEST_F(TableGridTest, ResizeKeepsCellsAndFreesTheTextsItDrops) {
  Table* t = NewTable({Value(u"1")});
  Eval(t);
  TextNode* live = TableCellAt(t, 2, 1)->text;
  // Growing carries the text nodes over instead of copying them, so the same pointer must be found
  // in the new grid. Added cells start without a text.
  ASSERT_TRUE(TableResize(t, 40, 2));
  EXPECT_EQ(TableCellAt(t, 2, 1)->text, live);
  EXPECT_EQ(TableCellAt(t, 39, 1)->text, nullptr);
  // Two rows leave only marks and headers. The live row is dropped with its text, and the shown
  // count falls from 3 to 2 so that it never exceeds the grid.
  ASSERT_TRUE(TableResize(t, 2, 2));
  EXPECT_TRUE(C(live)->freed);
  EXPECT_EQ(t->shownRows, 2);
  ASSERT_TRUE(TableResize(t, 0, 2));
  EXPECT_EQ(t->cells, nullptr);
}

TEST_F(TableGridTest, DestroyFreesEveryCellText) {
  // Counted before the parents are made, so their two texts are still in the final count. The
  // appended row makes sure that a frozen row is freed as well as the live one.
  const int before = texts.Live();
  Table* t = NewTable({Value(u"1"), Value(u"2")});
  Eval(t);
  TableAppendRow(*sketch, t);
  GObj::Destroy(*sketch, t, true, true);
  EXPECT_EQ(texts.Live(), before + 2);  // the two parents' own texts
}

using TableEntryTest = TableFixture;

TEST_F(TableEntryTest, LiveRowFollowsValuesAndAnEntryFreezesIt) {
  GObj* a = Value(u"1");
  Table* t = NewTable({a});
  Eval(t);
  Change(a, u"2");
  Eval(t);
  EXPECT_EQ(t->shownRows, 3);
  EXPECT_EQ(Cell(t, 2, 1), u"2");

  // An entry leaves the current live row as it is and adds a copy below it, which becomes the live
  // row. Both rows read "2" until the next evaluation, and then only the lower one follows the
  // value.
  ASSERT_TRUE(TableAppendRow(*sketch, t));
  EXPECT_EQ(t->shownRows, 4);
  EXPECT_EQ(Cell(t, 3, 1), u"2");
  Change(a, u"3");
  Eval(t);
  EXPECT_EQ(Cell(t, 2, 1), u"2");  // frozen
  EXPECT_EQ(Cell(t, 3, 1), u"3");  // live
}

// Remove Table Data is offered from the fourth row on: the entry that makes
// it, by hand or on its own as values change, refreshes the command states
// at once; later entries leave them.
TEST_F(TableEntryTest, TheEntryThatMakesARemovableRowRefreshesTheCommandStates) {
  Table* t = NewTable({Value(u"1")});
  Eval(t);
  ASSERT_EQ(t->shownRows, 3);
  // Counts exact log lines. The log is cleared before each append, so a count belongs to that
  // append alone.
  const auto refreshes = [this] {
    return std::count(services.log.begin(), services.log.end(), "MarkCommandClassDirty(1)");
  };
  services.log.clear();
  ASSERT_TRUE(TableAppendRow(*sketch, t));
  EXPECT_EQ(t->shownRows, kTableRowsForRemoval);
  EXPECT_EQ(refreshes(), 1);
  services.log.clear();
  ASSERT_TRUE(TableAppendRow(*sketch, t));
  EXPECT_EQ(refreshes(), 0);
}

TEST_F(TableEntryTest, AppendGrowsTheGridByTenRows) {
  Table* t = NewTable({Value(u"1")});
  Eval(t);
  while (t->shownRows < kTableNewRows) ASSERT_TRUE(TableAppendRow(*sketch, t));
  // All allocated rows are in use here, so this append must enlarge the grid before it can add its
  // row. Allocation grows by a whole step, the shown rows by one.
  ASSERT_TRUE(TableAppendRow(*sketch, t));
  EXPECT_EQ(t->allocatedRows, kTableNewRows + kTableGrowRows);
  EXPECT_EQ(t->shownRows, kTableNewRows + 1);
}

TEST_F(TableEntryTest, AppendThatCannotGrowLeavesTheTableAsItWas) {
  Table* t = NewTable({Value(u"1")});
  Eval(t);
  while (t->shownRows < kTableNewRows) ASSERT_TRUE(TableAppendRow(*sketch, t));
  // The reserves are given up first so that they cannot serve the request that is meant to fail.
  // The inner block ends the failing allocator before the reserves are allocated again, since that
  // needs working memory.
  FreeReserves();
  {
    fakes::FailingAllocator noMemory(0);
    EXPECT_FALSE(TableAppendRow(*sketch, t));
  }
  AllocateReserves();
  EXPECT_EQ(t->shownRows, kTableNewRows);
  EXPECT_EQ(t->allocatedRows, kTableNewRows);
}

TEST_F(TableEntryTest, TimedEntriesComeOnlyWhenDueAndAValueChanged) {
  GObj* a = Value(u"0");
  Table* t = NewTable({a});
  Eval(t);
  // With following switched off, new rows can come only from the three requested entries. The
  // request itself adds no row.
  t->followsValues = 0;
  TableRequestEntries(t, 3, 1000);
  EXPECT_EQ(t->shownRows, 3);

  // Due at once, but nothing changed: no entry.
  Eval(t);
  EXPECT_EQ(t->shownRows, 3);
  int32_t entries = 0;
  int64_t lastEntry = -1;
  // The steps cover 10 seconds, enough for about ten entries at this interval, and each step
  // changes the text. That the count stops at 3 is therefore due to the number requested, not to
  // time running out.
  for (int step = 1; step <= 100; ++step) {
    FakeNowMs() += 100;
    Change(a, u"t" + std::u16string(1, static_cast<char16_t>(u'0' + step % 10)));
    const int32_t rows = t->shownRows;
    Eval(t);
    if (t->shownRows != rows) {
      ++entries;
      // The first entry has no earlier one to measure from. Each later one must be at least 1000
      // ms, or ten steps, after the one before.
      if (lastEntry >= 0) {
        EXPECT_GE(FakeNowMs() - lastEntry, 1000);
      }
      lastEntry = FakeNowMs();
    }
  }
  EXPECT_EQ(entries, 3);
  EXPECT_EQ(t->pendingEntries, 0);
  EXPECT_EQ(t->shownRows, 6);
}

TEST_F(TableEntryTest, HiddenTableWithoutPendingEntriesStaysStill) {
  GObj* a = Value(u"1");
  Table* t = NewTable({a});
  Eval(t);
  // Hiding stops even the live row: the value is now "9", but the cell keeps the "1" from before.
  t->hidden = 1;
  Change(a, u"9");
  Eval(t);
  EXPECT_EQ(Cell(t, 2, 1), u"1");
}

TEST_F(TableEntryTest, RefreshRebuildsTheHeaders) {
  GObj* a = Value(u"1");
  Table* t = NewTable({a});
  Eval(t);
  // A new name alone does not reach the table. The refresh rewrites the header without an
  // evaluation and measures the column again: six letters give 42 + 12.
  texts.names[a] = u"length";
  TableRefreshHeaders(*sketch, t);
  EXPECT_EQ(Cell(t, 1, 1), u"length");
  EXPECT_EQ(TableCellAt(t, 0, 1)->measure, 42 + 12);
}

// The first check shows that this table may record. Each refusal after it changes one condition:
// the kind of request, the creation context, or the index of a given object.
TEST_F(TableEntryTest, EntriesAreNotRecordedWhileReadingOrForAToolGiven) {
  Table* t = NewTable({Value(u"1")});
  EXPECT_TRUE(TableMayRecord(*sketch, t, kValueTextRequestEntry));
  EXPECT_FALSE(TableMayRecord(*sketch, t, 3));
  sketch->creationContext = kCreateToolCopy;
  EXPECT_FALSE(TableMayRecord(*sketch, t, kValueTextRequestEntry));
  // Put back before the next check, so that the given index alone causes the refusal there.
  sketch->creationContext = kCreateOrdinary;
  t->givenIndex = 0;
  EXPECT_FALSE(TableMayRecord(*sketch, t, kValueTextRequestEntry));
  t->givenIndex = -1;
}

using TableIterationTest = TableFixture;

std::u16string Num(int32_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

TEST_F(TableIterationTest, ThirtyStepsKeepNineteenThenEllipsisThenTheLast) {
  // 29 images and the starting state make 30 steps, numbered 0 to 29.
  iteration.images = 29;
  GObj* rule = FreePoint();
  GObj* x = Value(u"x");
  Table* t = NewTable({rule, x}, ConstraintRow::TableTrace);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->allocatedRows, kIterationTableRowCap);
  EXPECT_EQ(t->iterationRows, 30);
  ASSERT_TRUE(TableSetIterationDepth(t, 30));
  for (int32_t a = 0; a < 30; ++a) {
    Change(x, u"x" + std::u16string(1, static_cast<char16_t>(u'A' + a)));
    TableSetIterationRow(*sketch, t, a, a);
  }
  // Row 2 holds step 0, so row r holds step r - 2. Rows 2 to 20 keep steps 0 to 18, the first
  // nineteen.
  for (int32_t r = 2; r <= 20; ++r) {
    EXPECT_EQ(Cell(t, r, 1), Num(r - 2)) << r;
    EXPECT_EQ(Cell(t, r, 2), u"x" + std::u16string(1, static_cast<char16_t>(u'A' + r - 2)));
  }
  // The cap allows rows 0 to 22. Row 21 stands for the steps left out, and row 22 holds the last
  // step, 29, whose letter is 'A' + 29.
  EXPECT_EQ(Cell(t, 21, 1), u"\u2026");
  EXPECT_EQ(Cell(t, 21, 2), u"\u2026");
  EXPECT_EQ(Cell(t, 22, 1), u"29");
  EXPECT_EQ(Cell(t, 22, 2), u"x" + std::u16string(1, static_cast<char16_t>(u'A' + 29)));
  EXPECT_EQ(t->shownRows, kIterationTableRowCap);
}

TEST_F(TableIterationTest, DepthSizesRowsAndHeadersNameTheStep) {
  iteration.images = 2;
  GObj* rule = FreePoint();
  GObj* x = Value(u"x");
  texts.names[x] = u"1";
  Table* t = NewTable({rule, x}, ConstraintRow::TableTrace);
  ASSERT_NE(t, nullptr);
  // Two images make three steps, and the mark and header rows bring the grid to 5.
  EXPECT_EQ(t->allocatedRows, 5);
  Eval(t);
  EXPECT_EQ(t->defined, 1);
  EXPECT_EQ(Cell(t, 1, 1), u"n");
  EXPECT_EQ(Cell(t, 1, 2), u"n+1");

  struct Case {
    int32_t steps;
    int32_t shown;
  };
  // The shown rows are steps + 2, up to the cap of 23. 21 steps just fit; from 22 on the shown
  // count stays the same, while iterationRows keeps the full number of steps.
  for (const Case& c : {Case{1, 3}, Case{4, 6}, Case{21, 23}, Case{22, 23}, Case{500, 23}}) {
    ASSERT_TRUE(TableSetIterationDepth(t, c.steps));
    EXPECT_EQ(t->shownRows, c.shown) << c.steps;
    EXPECT_EQ(t->iterationRows, c.steps);
    EXPECT_LE(t->allocatedRows, kIterationTableRowCap);
  }
  // A negative depth is refused, and so is a depth for an ordinary table that was not built as a
  // trace.
  EXPECT_FALSE(TableSetIterationDepth(t, -1));
  EXPECT_FALSE(TableSetIterationDepth(NewTable({Value(u"1")}), 3));
}

TEST_F(TableIterationTest, HugeImageCountsFromARuleAreCapped) {
  // One more step than the largest 64-bit count would overflow. The count must settle at the
  // largest 32-bit value and the grid at its row cap.
  iteration.images = INT64_MAX;
  Table* t = NewTable({FreePoint(), Value(u"x")}, ConstraintRow::TableTrace);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->allocatedRows, kIterationTableRowCap);
  EXPECT_EQ(t->iterationRows, INT32_MAX);
}

// --- the document record -----------------------------------------------------

// Cells as "<T" text ">"; "<X" is malformed, "<M" out of memory, "<W" a warning.
int32_t CodecWrite(TextNode* cell, int32_t width, uint8_t* out, int32_t capacity, bool* warning) {
  std::u16string t = u"<T" + CellTexts::Text(cell) + u">";
  if (CellTexts::Text(cell) == u"lossy") *warning = true;
  const int32_t n = static_cast<int32_t>(t.size()) * width;
  // A null out asks only for the size in bytes, so a caller can size its buffer before the real
  // write. The warning is set in both passes.
  if (out == nullptr) return n;
  EXPECT_GE(capacity, n);
  for (size_t i = 0; i < t.size(); ++i) {
    // Only the low byte is kept, with a zero after it in the two-byte form, so these tests need
    // characters below 256 to read back unchanged.
    out[i * width] = static_cast<uint8_t>(t[i]);
    if (width == 2) out[i * 2 + 1] = 0;
  }
  return n;
}

// The codec's functions take no context argument, so the parser reaches the current fixture's
// texts through this pointer. SetUp must set it before a record is read.
CellTexts* g_codecTexts = nullptr;

// Returns 0 for a cell read, 1 for one read with a warning, 2 for out of memory and 3 for
// malformed. The text and the consumed length are set only for 0 and 1. From "<Ta>0" it takes the
// text "a" and consumes 4 characters, leaving the "0" for the next cell.
int32_t CodecParse(const uint8_t* text, int32_t available, int32_t width, TextNode** out,
                   int32_t* consumed) {
  std::u16string s;
  for (int32_t i = 0; i + width <= available; i += width) s.push_back(text[i]);
  if (s.size() < 2 || s[0] != u'<') return 3;
  if (s[1] == u'X') return 3;
  if (s[1] == u'M') return 2;
  const size_t end = s.find(u'>');
  if (end == std::u16string::npos) return 3;
  *out = g_codecTexts->Make(s.substr(2, end - 2));
  *consumed = static_cast<int32_t>(end + 1) * width;
  return s[1] == u'W' ? 1 : 0;
}

class TableRecordTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    g_codecTexts = &texts;
    TableCellCodec codec;
    codec.write = &CodecWrite;
    codec.parse = &CodecParse;
    codec.charWidth = 1;
    // Installed in the program's modules, where CurrentTableCellCodec finds it for the reader and
    // writer calls in these tests.
    ProgramModules().Hooks<TableCellCodec>().Install(codec);
  }
  // A record of rows x columns with the given cell text after the header.
  static std::vector<uint8_t> Record(int rows, int columns, const std::string& cells,
                                     uint32_t tag = kTableRecordTag) {
    // The header takes 28 bytes: 12 to start with, then the 16 announced at offset 8. Cells follow
    // it directly, and "0" stands for a cell without a text.
    std::vector<uint8_t> r(28, 0);
    for (char ch : cells) r.push_back(static_cast<uint8_t>(ch));
    while (r.size() % 4 != 0) r.push_back(0);
    le::Put32(r.data(), tag);
    // Written after the padding, so the stored length includes the zero bytes that round the
    // record up to a multiple of 4.
    le::Put32(r.data() + 4, static_cast<uint32_t>(r.size()));
    le::Put32(r.data() + 8, 16);
    le::Put16(r.data() + 12, 40);
    le::Put16(r.data() + 14, 50);
    le::Put16(r.data() + 16, static_cast<uint16_t>(rows));
    le::Put16(r.data() + 18, static_cast<uint16_t>(columns));
    le::Put16(r.data() + 20, 1);
    return r;
  }
};

TEST_F(TableRecordTest, WrittenRecordReadsBackCellForCell) {
  GObj* a = Value(u"1.5");
  GObj* b = Value(u"2");
  Table* t = NewTable({a, b});
  Eval(t);
  TableAppendRow(*sketch, t);
  // Two different values, so that a left and top swapped on either side of the round trip would
  // show.
  t->screenRect.left = 17;
  t->screenRect.top = 23;
  for (int32_t width : {1, 2}) {
    std::vector<uint8_t> bytes;
    ASSERT_EQ(
        WriteTableRecord(CurrentTableCellCodec(ProgramModules()), t, INT32_MAX, width, &bytes),
        kStatusOk);
    EXPECT_EQ(bytes.size() % 4, 0u);
    EXPECT_EQ(static_cast<int32_t>(bytes.size()),
              TableRecordSize(CurrentTableCellCodec(ProgramModules()), t, INT32_MAX, width));
    EXPECT_EQ(le::Get32(bytes.data()), 2317u);
    EXPECT_EQ(le::Get32(bytes.data() + 4), bytes.size());
    EXPECT_EQ(le::Get32(bytes.data() + 8), 16u);
    // Four rows are the marks, the headers, the frozen entry and the live row. Three columns are
    // the marks and the two values.
    EXPECT_EQ(le::Get16(bytes.data() + 16), 4);
    EXPECT_EQ(le::Get16(bytes.data() + 18), 3);
    // Row 0 and column 0 are empty marks.
    EXPECT_EQ(bytes[28], '0');

    TableRecord record;
    ASSERT_EQ(ReadTableRecord(CurrentTableCellCodec(ProgramModules()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), width, &record),
              kStatusOk);
    EXPECT_EQ(record.left, 17);
    EXPECT_EQ(record.top, 23);
    EXPECT_EQ(record.rows, 4);
    EXPECT_EQ(record.followsValues, 1);
    for (int32_t r = 0; r < 4; ++r) {
      for (int32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(CellTexts::Text(record.cells[r * 3 + c].text), Cell(t, r, c)) << r << c;
        // Comparing texts alone would not tell a cell without a text from one with an empty text,
        // so the null pointers are compared as well.
        EXPECT_EQ(record.cells[r * 3 + c].text == nullptr, TableCellAt(t, r, c)->text == nullptr);
      }
    }
    FreeTableRecord(&record);
  }
}

TEST_F(TableRecordTest, ToolCopyWritesAtMostTheHeaderRows) {
  Table* t = NewTable({Value(u"1")});
  Eval(t);
  TableAppendRow(*sketch, t);
  std::vector<uint8_t> bytes(4096);
  TransferContext context(*sketch);
  context.source.kind = kEndpointObject;
  context.source.object = t->self;
  context.destination.kind = kEndpointMemory;
  context.destination.position = bytes.data();
  context.destination.size = 4096;
  // This context limits the copy to the mark and header rows, 2 of the 4 shown. The table itself
  // keeps its entries, and the context is put back right after the transfer.
  sketch->creationContext = kCreateToolCopy;
  EXPECT_EQ(table::TransferClassData(&context), kStatusOk);
  sketch->creationContext = kCreateOrdinary;
  EXPECT_EQ(le::Get16(bytes.data() + 16), 2);
  EXPECT_EQ(t->shownRows, 4);
}

TEST_F(TableRecordTest, MalformedRecordsGiveTheirStatusAndKeepNothing) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    Status status;
  };
  // Offset 8 now announces 4000 header bytes in a record of 32, so the header would run past the
  // record's own length.
  std::vector<uint8_t> shortHeader = Record(1, 1, "0");
  le::Put32(shortHeader.data() + 8, 4000);
  std::vector<uint8_t> tiny = Record(1, 1, "0");
  tiny.resize(12);
  // In "cells past the end" the grid needs four cells but has three, and the fourth meets zero
  // padding, which the codec rejects. In "bytes left over" the single cell is the "0", so both
  // texts remain. A grid of no rows leaves its text over in the same way. Up to three zero bytes
  // of padding are no surplus.
  const std::vector<Case> cases = {
      {"without the tag", Record(1, 1, "0", 2316), kStatusMalformed},
      {"shorter than 16 bytes", tiny, kStatusMalformed},
      {"header past the length", shortHeader, kStatusMalformed},
      {"cells past the end", Record(2, 2, "0<Ta>0"), kStatusMalformed},
      {"unreadable cell", Record(1, 2, "0<Xa>"), kStatusMalformed},
      {"cell out of memory", Record(1, 2, "0<Ma>"), kStatusOutOfMemory},
      {"grid larger than its text", Record(65535, 65535, "0000"), kStatusMalformed},
      {"template warning", Record(1, 2, "0<Wa>"), kStatusTemplateWarning},
      {"bytes left over", Record(1, 1, "0<Ta><Tb>"), kStatusLongRecord},
      {"no cell but text", Record(0, 3, "<Ta>"), kStatusLongRecord},
      {"padding only", Record(1, 1, "0"), kStatusOk},
  };
  for (const Case& c : cases) {
    const int live = texts.Live();
    TableRecord record;
    EXPECT_EQ(ReadTableRecord(CurrentTableCellCodec(ProgramModules()), c.bytes.data(),
                              static_cast<int32_t>(c.bytes.size()), 1, &record),
              c.status)
        << c.what;
    // A failure must also free the cells read before it, which the live count shows. A warning or
    // a long record is not held to this here. The release below runs in every case, so it must
    // accept a record without cells.
    if (IsFailure(c.status)) {
      EXPECT_EQ(record.cells, nullptr) << c.what;
      EXPECT_EQ(texts.Live(), live) << c.what;
    }
    FreeTableRecord(&record);
  }
}

TEST_F(TableRecordTest, OversizedGridIsRefusedWithoutAllocating) {
  const std::vector<uint8_t> bytes = Record(65535, 65535, std::string(64, '0'));
  // Created after the record's bytes, because building that vector needs memory itself. 65535 x
  // 65535 cells cannot fit in 64 bytes, so the size is enough to refuse the grid.
  fakes::FailingAllocator noMemory(0);
  TableRecord record;
  EXPECT_EQ(ReadTableRecord(CurrentTableCellCodec(ProgramModules()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), 1, &record),
            kStatusMalformed);
}

TEST_F(TableRecordTest, InitTakesTheGridOnlyWhenColumnsMatchTheParents) {
  GObj* a = Value(u"1");
  // Row by row this is "00", "0<Th>" and "0<T7>": the marks, a header "h" and one value "7".
  const std::vector<uint8_t> bytes = Record(3, 2, "000<Th>0<T7>");
  Table* t = NewTable({a});
  // Drops the grid the new table was given, so the cells checked below can only come from the
  // record.
  TableFreeCells(t);

  TableRecord wrong;
  const std::vector<uint8_t> three = Record(1, 3, "000");
  ASSERT_EQ(ReadTableRecord(CurrentTableCellCodec(ProgramModules()), three.data(),
                            static_cast<int32_t>(three.size()), 1, &wrong),
            0);
  // One parent needs two columns and the record has three. Init refuses it but still releases the
  // cells, so the caller has nothing left to free.
  EXPECT_EQ(table::Init(*sketch, t, &wrong), 0);
  EXPECT_EQ(wrong.cells, nullptr);

  TableRecord record;
  ASSERT_EQ(ReadTableRecord(CurrentTableCellCodec(ProgramModules()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), 1, &record),
            0);
  ASSERT_EQ(table::Init(*sketch, t, &record), 1);
  // The table has taken over the cells, and the record no longer points at them. This keeps them
  // from being freed twice.
  EXPECT_EQ(record.cells, nullptr);
  EXPECT_EQ(t->shownRows, 3);
  EXPECT_EQ(t->screenRect.left, 40);
  EXPECT_EQ(Cell(t, 1, 1), u"h");
  EXPECT_EQ(Cell(t, 2, 1), u"7");
  EXPECT_EQ(TableCellAt(t, 0, 1)->measure, 7 + 12);
}

// --- numbers and text --------------------------------------------------------

using TableCellsTest = TableFixture;

TEST_F(TableCellsTest, NumericPrefix) {
  struct Case {
    std::u16string text;
    std::u16string prefix;
  };
  // A text that does not start with a number comes back whole, not empty, as "AB = 3" shows. A
  // signed exponent belongs to the number.
  for (const Case& c : {Case{u"12.5 cm", u"12.5"}, Case{u"-3e+2x", u"-3e+2"},
                        Case{u"AB = 3", u"AB = 3"}, Case{u"", u""}, Case{u"7", u"7"}}) {
    EXPECT_EQ(TableNumericPrefix(c.text), c.prefix);
  }
}

TEST_F(TableCellsTest, CellValueReadsTheNumberAtTheStart) {
  Table* t = NewTable({Value(u"x")});
  struct Case {
    std::u16string text;
    int32_t ok;
    double value;
  };
  // An en dash counts as a minus sign, and "2^3" is calculated to 8 instead of being read as 2. A
  // text of 600 digits gives no value.
  for (const Case& c : {Case{u"12.5 cm", 1, 12.5}, Case{u"cm 12", 0, 0}, Case{u"-2", 1, -2},
                        Case{u"\u20132.5 cm", 1, -2.5}, Case{u"2^3", 1, 8},
                        Case{std::u16string(600, u'1'), 0, 0}}) {
    TableSetCell(t, 2, 1, texts.Make(c.text));
    double value = 0;
    EXPECT_EQ(TableCellValue(&value, t, 2, 1), c.ok) << c.text.size();
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value);
    }
  }
  double value = 0;
  // Row 3 is allocated but has no text yet, while row 99 lies outside the grid. Both report 0
  // instead of a number.
  EXPECT_EQ(TableCellValue(&value, t, 3, 1), 0);   // empty
  EXPECT_EQ(TableCellValue(&value, t, 99, 1), 0);  // outside
}

TEST_F(TableCellsTest, ExportWritesRowsWithSeparatorsAndANul) {
  GObj* a = Value(u"12.5 cm");
  GObj* b = Value(u"\u03b1");
  texts.names[a] = u"AB";
  texts.names[b] = u"\u2220A";
  Table* t = NewTable({a, b});
  Eval(t);
  TableAppendRow(*sketch, t);
  // Changed after the entry, so the frozen row still exports "12.5" and only the live row holds
  // the 600 digits, which come out as an ellipsis.
  Change(a, std::u16string(600, u'9'));
  Eval(t);
  const std::string text = TableExportText(t, u"\t");
  // The text is UTF-8 and leaves out the mark row and column. The literal is split before "A"
  // because a hex escape takes in all hex digits that follow, and A is one of them.
  const std::string expected =
      "AB\t\xE2\x88\xA0"
      "A\r\n"
      "12.5\t\xCE\xB1\r\n"
      "\xE2\x80\xA6\t\xCE\xB1\r\n";
  // The closing NUL is part of the returned string and counts in its size, so it has to be added
  // to the expected text explicitly.
  EXPECT_EQ(text, expected + std::string(1, '\0'));
}

}  // namespace
}  // namespace vel::testing
