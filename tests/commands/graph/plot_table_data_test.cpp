// Plot Table Data's reading of a table: which columns hold numbers and
// are proposed, and which entry rows give points.
#include "commands/graph/plot_table_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/table_test_support.h"

namespace vel {
namespace {

// Builds small tables from typed values and checks what is read back from them: the column pair
// proposed for plotting and the points collected from the entry rows. TableOf makes one value
// object per column and replays the later rows by changing those same values. Column numbers count
// from 1, and the collector also reports the largest absolute coordinate on each axis.
class PlotTableDataRead : public testing::TableFixture {
 protected:
  // A table over one value per column whose entry rows show `rows`, row by
  // row (the last one is the live row).
  Table* TableOf(const std::vector<std::vector<std::u16string>>& rows) {
    std::vector<GObj*> parents;
    for (const std::u16string& text : rows.front()) parents.push_back(Value(text));
    GObj* obj = nullptr;
    // The parent list is spelled out for one, two or three columns; a wider first row leaves obj
    // null and fails the check below.
    if (parents.size() == 1) obj = Make(ConstraintRow::Table, {parents[0]});
    if (parents.size() == 2) obj = Make(ConstraintRow::Table, {parents[0], parents[1]});
    if (parents.size() == 3) obj = Make(ConstraintRow::Table, {parents[0], parents[1], parents[2]});
    EXPECT_NE(obj, nullptr);
    Table* t = AsTable(obj);
    Eval(t);
    for (size_t r = 1; r < rows.size(); ++r) {
      // The row is appended before the values change, so the numbers shown so far stay behind as
      // an entry and the new ones belong to the live row.
      EXPECT_TRUE(TableAppendRow(*sketch, t));
      for (size_t c = 0; c < parents.size(); ++c) Change(parents[c], rows[r][c]);
      Eval(t);
    }
    return t;
  }
};

TEST_F(PlotTableDataRead, TheFirstTwoNumericColumnsAreProposed) {
  struct Case {
    std::vector<std::vector<std::u16string>> rows;
    bool found;
    int32_t x;
    int32_t y;
  };
  const Case cases[] = {
      {{{u"1", u"2"}, {u"3", u"4"}}, true, 1, 2},
      // One numeric column gives both coordinates.
      {{{u"a", u"5"}, {u"b", u"6"}}, true, 2, 2},
      // A column with a number in any entry row counts.
      {{{u"a", u"b", u"c"}, {u"x", u"7", u"8"}}, true, 2, 3},
      {{{u"1", u"p", u"3"}}, true, 1, 3},
      {{{u"a", u"b"}, {u"c", u"d"}}, false, 0, 0},
  };
  for (const Case& c : cases) {
    Table* t = TableOf(c.rows);
    PlotDataRecord record;
    // 9 lies outside these tables, so the case without numbers proves that xColumn is reset to 0.
    record.xColumn = 9;
    EXPECT_EQ(ChoosePlotColumns(t, &record), c.found);
    EXPECT_EQ(record.xColumn, c.x);
    EXPECT_EQ(record.yColumn, c.y);
    ASSERT_EQ(record.numeric.size(), static_cast<size_t>(t->columns));
  }
}

TEST_F(PlotTableDataRead, RowsWithATextCellAreSkipped) {
  Table* t = TableOf({{u"1", u"2"}, {u"x", u"3"}, {u"-4", u"5"}, {u"6", u"n"}});
  PointD largest{};
  const std::vector<PointD> points = CollectTablePoints(t, 1, 2, false, &largest);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, 1.0);
  EXPECT_EQ(points[0].y, 2.0);
  EXPECT_EQ(points[1].x, -4.0);
  EXPECT_EQ(points[1].y, 5.0);
  // The largest x comes from -4, so the size counts and not the sign.
  EXPECT_EQ(largest.x, 4.0);
  EXPECT_EQ(largest.y, 5.0);
}

TEST_F(PlotTableDataRead, OneColumnPlotsOnTheDiagonalAndAnglesGoToRadians) {
  Table* t = TableOf({{u"90"}, {u"180"}});
  PointD largest{};
  std::vector<PointD> points = CollectTablePoints(t, 1, 1, false, &largest);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].x, 180.0);
  EXPECT_EQ(points[1].y, 180.0);
  points = CollectTablePoints(t, 1, 1, true, &largest);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, 90.0);
  // Only y is converted: x stays 90 while y becomes about 1.5708.
  EXPECT_DOUBLE_EQ(points[0].y, 90.0 * 0.017453292519943334);
}

TEST_F(PlotTableDataRead, ColumnsOutsideTheTableGiveNothing) {
  Table* t = TableOf({{u"1", u"2"}});
  PointD largest{};
  // One column out of range is enough: with two columns, 0 and 3 are the nearest bad numbers.
  for (const auto& [x, y] :
       std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 3}, {-1, 2}, {3, 3}, {1, 1000}}) {
    EXPECT_TRUE(CollectTablePoints(t, x, y, false, &largest).empty()) << x << ", " << y;
  }
  EXPECT_TRUE(CollectTablePoints(nullptr, 1, 1, false, &largest).empty());
}

}  // namespace
}  // namespace vel
