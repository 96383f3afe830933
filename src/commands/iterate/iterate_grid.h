#pragma once
// The Iterate command's state while its dialog is open: the pre-images,
// one row of chosen images per map, the current cell, the dialog's options
// and depth, the live preview iteration, the status line, and the layout of
// the map grid the dialog paints (rows top to bottom: pre-images, arrows,
// then the maps with the last on top; with more than four maps the lowest
// row stands for maps 1 to m - 4).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/handles.h"
#include "engine/base/iterate_dialog_records.h"

namespace vel {

struct GObj;
struct Sketch;

struct IterateGrid {
  std::vector<ObjRef> preImages;
  std::vector<std::vector<ObjRef>> images;  // per map, p slots (kNoObject: none yet)
  int32_t selectionStatus = kIterStatusOnlyPoints;
  ObjRef depthValue = kNoObject;
  int32_t currentPreImage = 0;  // 0-based
  int32_t currentMap = 1;       // 1-based
  bool statusChanged = false;
  bool skipPreviewOnce = false;
  std::u16string status;
  int32_t statusCode = kIterStatusClear;
  ObjRef preview = kNoObject;
  ObjRef finalRule = kNoObject;  // what Finish built
  // The sketch whose selection Init took; the objects above are its own.
  Sketch* sketch = nullptr;
  bool previewPointImages = false;
  bool previewNonPointImages = false;
  bool previewValueImages = false;
  bool previewTable = false;
  uint32_t seed = 0;
  std::vector<ObjRef> candidates;
  IterateDialogRecord dialog;
  bool dialogOpen = false;
  // Layout.
  bool layoutValid = false;
  int32_t totalHeight = 0;
  int32_t totalWidth = 0;
  std::array<int32_t, 3> styleParams{1, 13, 10};
  int32_t rows = 3;
  // cells[column][row], columns 0..p+1 and rows 0..7: row 0 holds the
  // column extents, column 0 the row heights.
  std::vector<std::array<GridCell, kGridRowSlots>> cells;

  int32_t PreImageCount() const { return static_cast<int32_t>(preImages.size()); }
  int32_t MapCount() const { return static_cast<int32_t>(images.size()); }

  // Selection check and set-up: 0 when the dialog may run, else the engine
  // message that ends the command (145, 146, 147). *dependentsDropped tells
  // that selected objects depending on others were deselected (message 148).
  int32_t Init(Sketch& target, bool withDepthValue, bool* dependentsDropped);
  // The object a handle names in the grid's sketch; null before Init.
  GObj* At(ObjRef ref) const;
  // Marks the candidates; 0 when there are some of the right kind, else the
  // message that ends the command.
  int32_t MarkCandidates();
  void Free();

  // The pick callbacks.
  bool PickTest(const GObj* obj) const;
  // The status code for the object under the pointer (null: none).
  int32_t PickHighlight(const GObj* obj);
  void PickAccept(GObj* obj);

  bool RebuildPreview(bool final);
  bool SyncControls();
  void OnCommand(int32_t command);
  void Apply(bool addMap, bool removeMap);
  void SetStatus(int32_t code);
  // Ends the command: the final iteration (whose images become the
  // selection) or, cancelled, nothing. The rule, or null.
  GObj* Finish(bool iterate);

  // Layout, content, hit testing.
  int32_t RowOfMap(int32_t map) const;
  // The map a row shows (the collapsed row: 0).
  int32_t MapOfRow(int32_t row) const;
  bool IsCollapsedRow(int32_t row) const { return MapCount() > 4 && row == 7; }
  GridCellContent CellContent(int32_t row, int32_t column) const;
  void InvalidateCell(int32_t row, int32_t column);
  void InvalidateAll();
  void Measure(GridMeasurer& measurer, const std::array<int32_t, 3>& styleParams, int32_t* height,
               int32_t* width);
  // The cell at (x, y) from the grid's top-left; with select it becomes
  // current. False when there is no image cell there or it was current.
  bool HitTestCell(int32_t x, int32_t y, bool select, int32_t* row, int32_t* column);
  // A cell's rectangle from the grid's top-left.
  void CellRect(int32_t row, int32_t column, int32_t* left, int32_t* top, int32_t* width,
                int32_t* height) const;

 private:
  void SelectCurrentPreImage();
  void MoveToNextCell();
  void MoveToPreviousCell();
  void SetControl(int32_t control, bool enabled);
  std::vector<int32_t> MapsWithRows() const;
};

// Texts of the grid: the status line for a code and the depth.
std::u16string IterateStatusText(int32_t code, int32_t depth);

}  // namespace vel
