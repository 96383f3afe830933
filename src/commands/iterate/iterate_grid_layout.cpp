// The map grid's content, layout and hit testing: which text each cell
// shows, the extents of cells, rows and columns, and the cell under a
// point.
#include <algorithm>

#include "commands/iterate/iterate_grid.h"
#include "commands/string_lists.h"
#include "engine/base/string_list.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"

namespace vel {
namespace {

// Entry numbers in the DialogText string list. The first-maps and map entries go through
// TextWithNumber; the others are shown as they stand.
enum GridText : int32_t {
  kTextPreImages = 53,
  kTextArrowLabel = 54,
  kTextArrow = 55,
  kTextFirstMap = 56,
  kTextFirstMaps = 57,
  kTextCollapsed = 58,
  kTextOneMap = 59,
  kTextMap = 60,
  kTextUnchosen = 61,
};

std::u16string Text(int32_t entry) {
  const char16_t* text = ListStringText(StringList::DialogText, entry);
  return text != nullptr ? std::u16string(text) : std::u16string();
}

// The template with its number slot filled with a text node of the number.
std::u16string TextWithNumber(int32_t entry, int32_t n) {
  // Only the first slot is filled. A template without a slot comes back unchanged, so the number
  // is then not shown.
  std::u16string text = Text(entry);
  const std::u16string slot = u"<%>";
  const size_t at = text.find(slot);
  if (at == std::u16string::npos) return text;
  std::u16string number;
  for (char c : std::to_string(n)) number.push_back(static_cast<char16_t>(c));
  text.replace(at, slot.size(), u"<T'" + number + u"'>");
  return text;
}

// The two sides are tested separately, so a cell can fail on one side even when its whole width is
// small.
bool Fits(const CellExtent& e) {
  return e.height <= kCellMaxHeight && e.left <= kCellMaxSide && e.right <= kCellMaxSide;
}

}  // namespace

// The last map takes row 3 and earlier maps follow below it. With 6 maps, maps 6, 5, 4 and 3 take
// rows 3 to 6, while maps 1 and 2 share row 7.
int32_t IterateGrid::RowOfMap(int32_t map) const {
  const int32_t m = MapCount();
  if (m > 4 && map <= m - 4) return 7;
  return m - map + 3;
}

// The inverse of RowOfMap for rows that show a single map: with 6 maps, row 4 gives 6 - 4 + 3 = 5.
// The two heading rows and rows past the last give 0, which callers can tell from a map because
// maps count from 1.
int32_t IterateGrid::MapOfRow(int32_t row) const {
  if (row < 3 || row > rows || IsCollapsedRow(row)) return 0;
  return MapCount() - row + 3;
}

GridCellContent IterateGrid::CellContent(int32_t row, int32_t column) const {
  GridCellContent cell;
  const int32_t m = MapCount();
  // Column 1 holds the row labels, so pre-image j (0-based) stands in column j + 2.
  if (column == 1) {
    if (row == 1) {
      cell.text = Text(kTextPreImages);
    } else if (row == 2) {
      cell.text = Text(kTextArrowLabel);
    } else if (IsCollapsedRow(row)) {
      // With 5 maps the collapsed row stands for map 1 alone and takes a text without a number;
      // with 7 maps the number is 3.
      cell.text = m == 5 ? Text(kTextFirstMap) : TextWithNumber(kTextFirstMaps, m - 4);
    } else if (m == 1) {
      cell.text = Text(kTextOneMap);
    } else {
      cell.text = TextWithNumber(kTextMap, MapOfRow(row));
    }
    return cell;
  }
  const int32_t j = column - 2;
  if (j < 0 || j >= PreImageCount()) return cell;
  if (row == 1) {
    cell.object = preImages[static_cast<size_t>(j)];
  } else if (row == 2) {
    cell.text = Text(kTextArrow);
  } else if (IsCollapsedRow(row)) {
    cell.text = Text(kTextCollapsed);
  } else {
    const int32_t map = MapOfRow(row);
    // MapOfRow gives 0 for a row without a map, and the index map - 1 below must not go negative.
    if (map < 1 || map > m) return cell;
    cell.imageCell = true;
    cell.current = map == currentMap && j == currentPreImage;
    const ObjRef image = images[static_cast<size_t>(map - 1)][static_cast<size_t>(j)];
    if (image == kNoObject) {
      cell.text = Text(kTextUnchosen);
    } else {
      cell.object = image;
    }
  }
  return cell;
}

// A cell's extent feeds its column's width and its row's height, so both go stale with it. Measure
// then asks the measurer for this cell only and works out the column and row extents again from
// the stored ones.
void IterateGrid::InvalidateCell(int32_t row, int32_t column) {
  if (column < 0 || column >= static_cast<int32_t>(cells.size()) || row < 0 ||
      row >= kGridRowSlots) {
    // There is no such cell to mark, but clearing layoutValid still makes the next Measure add up
    // the extents again.
    layoutValid = false;
    return;
  }
  cells[static_cast<size_t>(column)][static_cast<size_t>(row)].valid = false;
  cells[static_cast<size_t>(column)][0].valid = false;
  cells[0][static_cast<size_t>(row)].valid = false;
  layoutValid = false;
}

void IterateGrid::InvalidateAll() {
  // The two extra columns are column 0, which keeps the row heights, and the label column.
  cells.assign(static_cast<size_t>(PreImageCount()) + 2, {});
  layoutValid = false;
}

void IterateGrid::Measure(GridMeasurer& measurer, const std::array<int32_t, 3>& params,
                          int32_t* height, int32_t* width) {
  // The stored extents were measured under the old parameters, so none of them can be kept.
  if (params != styleParams) {
    styleParams = params;
    InvalidateAll();
  }
  const auto columns = static_cast<size_t>(PreImageCount()) + 2;
  if (cells.size() != columns) {
    cells.assign(columns, {});
    layoutValid = false;
  }
  if (!layoutValid) {
    for (int32_t column = 1; column < static_cast<int32_t>(columns); ++column) {
      for (int32_t row = 1; row <= rows; ++row) {
        GridCell& cell = cells[static_cast<size_t>(column)][static_cast<size_t>(row)];
        // A cell that is still valid keeps its extent, so changing one image does not cost
        // measuring the whole grid again.
        if (cell.valid) continue;
        const GridCellContent content = CellContent(row, column);
        // Only the image cells of single maps get a frame. Its size is added before the fit test,
        // so it counts against the limits: a content of height 20, left 10 and right 12 is tested
        // as 25, 13 and 14.
        const bool framed = column >= 2 && row >= 3 && !IsCollapsedRow(row);
        auto measure = [&](bool smaller) {
          CellExtent e = measurer.Measure(content, smaller);
          if (framed) {
            e.height += 5;
            e.left += 3;
            e.right += 2;
          }
          return e;
        };
        CellExtent e = measure(false);
        // fit records the outcome: 0 for the normal size, 1 for the smaller one, 2 when even that
        // is too large and the extent is cut to the limits.
        cell.fit = 0;
        if (!Fits(e)) {
          e = measure(true);
          cell.fit = 1;
          if (!Fits(e)) {
            e.height = std::min(e.height, kCellMaxHeight);
            e.left = std::min(e.left, kCellMaxSide);
            e.right = std::min(e.right, kCellMaxSide);
            cell.fit = 2;
          }
        }
        cell.extent = e;
        cell.valid = true;
      }
    }
    totalWidth = 0;
    // The largest left and right parts are taken independently. Cells of 5 + 20 and 12 + 8 make a
    // column of 12 + 20 = 32, wider than either cell.
    for (size_t column = 1; column < columns; ++column) {
      CellExtent extent;
      for (int32_t row = 1; row <= rows; ++row) {
        const CellExtent& e = cells[column][static_cast<size_t>(row)].extent;
        extent.left = std::max(extent.left, e.left);
        extent.right = std::max(extent.right, e.right);
      }
      cells[column][0].extent = extent;
      cells[column][0].valid = true;
      // Gaps stand between columns only, so the first column adds none; the rows below follow the
      // same rule.
      totalWidth += extent.left + extent.right + (column > 1 ? kGridColumnGap : 0);
    }
    totalHeight = 0;
    for (int32_t row = 1; row <= rows; ++row) {
      int32_t h = 0;
      for (size_t column = 1; column < columns; ++column) {
        h = std::max(h, cells[column][static_cast<size_t>(row)].extent.height);
      }
      cells[0][static_cast<size_t>(row)].extent.height = h;
      cells[0][static_cast<size_t>(row)].valid = true;
      totalHeight += h + (row > 1 ? kGridRowGap : 0);
    }
    layoutValid = true;
  }
  *height = totalHeight;
  *width = totalWidth;
}

// Offsets and sizes come from the extents the last Measure stored. A cell outside the grid gives
// an all-zero rectangle.
void IterateGrid::CellRect(int32_t row, int32_t column, int32_t* left, int32_t* top, int32_t* width,
                           int32_t* height) const {
  *left = *top = *width = *height = 0;
  if (cells.empty() || column < 1 || column >= static_cast<int32_t>(cells.size()) || row < 1 ||
      row > rows) {
    return;
  }
  for (int32_t c = 1; c < column; ++c) {
    const CellExtent& e = cells[static_cast<size_t>(c)][0].extent;
    *left += e.left + e.right + kGridColumnGap;
  }
  for (int32_t r = 1; r < row; ++r)
    *top += cells[0][static_cast<size_t>(r)].extent.height + kGridRowGap;
  const CellExtent& e = cells[static_cast<size_t>(column)][0].extent;
  *width = e.left + e.right;
  *height = cells[0][static_cast<size_t>(row)].extent.height;
}

bool IterateGrid::HitTestCell(int32_t x, int32_t y, bool select, int32_t* rowOut,
                              int32_t* columnOut) {
  // The extents read below are current only after Measure, so until then no point hits a cell.
  if (!layoutValid) return false;
  int32_t row = 0;
  for (int32_t r = 1, top = 0; r <= rows; ++r) {
    const int32_t h = cells[0][static_cast<size_t>(r)].extent.height;
    // The bounds are half-open, and a point in a gap matches no row. The row then stays 0 and the
    // test further down rejects it; columns work the same way.
    if (y >= top && y < top + h) {
      row = r;
      break;
    }
    top += h + kGridRowGap;
  }
  int32_t column = 0;
  for (int32_t c = 1, left = 0; c < static_cast<int32_t>(cells.size()); ++c) {
    const CellExtent& e = cells[static_cast<size_t>(c)][0].extent;
    if (x >= left && x < left + e.left + e.right) {
      column = c;
      break;
    }
    left += e.left + e.right + kGridColumnGap;
  }
  if (row < 3 || column < 2 || IsCollapsedRow(row)) return false;
  // The outputs are written before the check for the current cell, so with select a false result
  // can still have filled them. They stay untouched when no image cell was hit.
  if (rowOut != nullptr) *rowOut = row;
  if (columnOut != nullptr) *columnOut = column;
  if (!select) return true;
  const int32_t map = MapOfRow(row);
  if (map == currentMap && column - 2 == currentPreImage) return false;
  // SelectCurrentPreImage takes no arguments, so the new cell is stored before the call.
  currentMap = map;
  currentPreImage = column - 2;
  statusChanged = true;
  SelectCurrentPreImage();
  return true;
}

}  // namespace vel
