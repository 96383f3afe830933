#pragma once
// The painter's index of where each object of the painted layers shows on
// screen: a grid of square cells, each listing the objects whose screen
// and label rectangles meet it, so that a repaint of a small rectangle
// walks only the objects that can touch it, in the order the layer rings
// draw them. It is kept up to date from the sketch's record of changes
// (engine/sketch/paint_changes.h): the objects recomputed or invalidated
// and those whose recorded bounds meet an area dirtied since, since every
// change of an object dirties its old bounds; objects linked into or out
// of the rings, or a full recompute, make it anew.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

class PaintIndex {
 public:
  // An object that may meet an area, with its place in its layer's ring.
  struct Hit {
    GObj* object = nullptr;
    uint32_t ringIndex = 0;
  };

  // Brings the index up to date with the sketch's changes and forgets them.
  void Sync(Sketch& sketch);
  // The objects whose screen or label rectangle may meet the area (and a
  // few more), by layer in ring order: layer L's run is hits[starts[L]]
  // to hits[starts[L + 1]]. False when so much of the sketch may meet it
  // that walking the rings costs less.
  bool Query(Sketch& sketch, const ShortRect& area, std::vector<Hit>* hits,
             std::array<uint32_t, 13>* starts);
  // Whether so much changed since the last Sync (everything, a quarter of
  // the objects, the dirtied area over all of them) that a reader which
  // must look at every object anyway had better not wait for a Sync.
  bool ManyChanges(const Sketch& sketch) const;
  // The union of the shown objects' bounds and labels, as a walk of every
  // ring gathers it.
  ShortRect Extent();
  // Rebuilds done so far, and objects looked at again since the last one.
  int64_t Rebuilds() const { return rebuilds_; }
  int64_t Refreshes() const { return refreshes_; }

  // The objects looked at again since the last rebuild, in the order the
  // syncs found them (some more than once), numbered from the rebuild on;
  // the oldest are let go once the list outgrows the table. A reader that
  // kept up from a rebuild (same Rebuilds(), a position at or past
  // JournalStart()) learns every object that may have changed since.
  int64_t JournalStart() const { return journalStart_; }
  int64_t JournalEnd() const { return journalStart_ + static_cast<int64_t>(journal_.size()); }
  ObjRef JournalAt(int64_t position) const {
    return journal_[static_cast<size_t>(position - journalStart_)];
  }

 private:
  static constexpr int32_t kCellShift = 6;  // 64-pixel cells
  // Objects spanning more cells than this are listed apart and offered
  // to every query (lines across the window, large circles).
  static constexpr int32_t kMaxCells = 64;

  struct Entry {
    ShortRect bounds = ShortRect::Empty();  // screen ∪ label when last looked at
    ShortRect extent = ShortRect::Empty();  // what it adds to the extent
    int16_t cellLeft = 0;
    int16_t cellTop = 0;
    int16_t cellRight = -1;  // right < left: in no cell
    int16_t cellBottom = -1;
    int8_t layer = -1;  // -1: not in a painted ring
    bool large = false;
    uint32_t ringIndex = 0;
    uint32_t seen = 0;
  };

  void Rebuild(Sketch& sketch);
  void Refresh(Sketch& sketch, ObjRef ref);
  void Place(ObjRef ref, Entry* e, bool add);
  // Calls visit(ref) once for every object listed in a cell that meets
  // the area, and for every large object.
  template <typename Visit>
  void ForEachNear(const ShortRect& area, Visit visit);
  uint32_t NextStamp();

  std::vector<Entry> entries_;
  std::vector<ObjRef> journal_;
  std::vector<ObjRef> refreshList_;
  int64_t journalStart_ = 0;
  std::unordered_map<uint32_t, std::vector<ObjRef>> cells_;
  std::vector<ObjRef> large_;
  std::array<ObjRef, 12> heads_{};
  size_t tableSize_ = 0;
  bool built_ = false;
  ShortRect extent_ = ShortRect::Empty();
  bool extentStale_ = true;
  uint32_t stamp_ = 0;
  int64_t rebuilds_ = 0;
  int64_t refreshes_ = 0;
};

// The sketch's index, made on first use.
PaintIndex& PaintIndexOf(Sketch& sketch);

}  // namespace vel
