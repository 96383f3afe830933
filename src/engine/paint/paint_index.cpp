/*
 * Finds the objects near a screen area through a hash grid that is kept in step with the sketch's
 * pending changes. Query first tests whether walking the rings would be cheaper, then calls Sync,
 * which either rebuilds from the layer rings or refreshes the dirtied and marked objects. Refresh
 * recomputes one object's rectangles, moves its cell listings and logs it in the journal that
 * snapshots read. Sync empties the sketch's change record, so entries, cells and journal have to
 * take in those changes before it returns.
 */
#include "engine/paint/paint_index.h"

#include <algorithm>

#include "engine/services/label_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr int32_t kFirstPaintedLayer = 1;
// Tables smaller than this are always culled (the cost is small either
// way, and every repaint then goes through the index).
constexpr size_t kWalkAllFrom = 512;

// Shifts the signed 16-bit range up to start at 0 before dividing it into cells, so cell numbers
// are not negative: with shift 6, -1 gives 32767 >> 6 = 511 and 0 gives 512.
int32_t CellOf(int32_t coordinate, int32_t shift) {
  return (coordinate + 32768) >> shift;
}

uint32_t CellKey(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(x) << 16) | static_cast<uint32_t>(y);
}

bool Contains(const ShortRect& outer, const ShortRect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Right and bottom edges belong to the rectangle, hence the + 1: left 0 to right 9 is 10 wide. A
// full 65536 by 65536 area needs the 64-bit product.
int64_t AreaOf(const ShortRect& r) {
  if (r.IsEmpty()) return 0;
  return (static_cast<int64_t>(r.right) - r.left + 1) *
         (static_cast<int64_t>(r.bottom) - r.top + 1);
}

bool TouchesEdge(const ShortRect& outer, const ShortRect& inner) {
  return inner.left <= outer.left || inner.top <= outer.top || inner.right >= outer.right ||
         inner.bottom >= outer.bottom;
}

}  // namespace

PaintIndex& PaintIndexOf(Sketch& sketch) {
  PaintChanges& changes = sketch.paintChanges;
  if (changes.index == nullptr) changes.index = std::make_shared<PaintIndex>();
  return *changes.index;
}

// Entries start with seen 0, so 0 must not be handed out as a stamp. When the counter wraps, the
// old stamps are wiped, or an entry last seen long ago could pass for already visited.
uint32_t PaintIndex::NextStamp() {
  if (++stamp_ == 0) {
    for (Entry& e : entries_) e.seen = 0;
    stamp_ = 1;
  }
  return stamp_;
}

// Removal swaps in the last element, so the lists have no lasting order and Query has to sort. A
// reference missing from its list is passed over.
void PaintIndex::Place(ObjRef ref, Entry* e, bool add) {
  if (e->large) {
    if (add) {
      large_.push_back(ref);
    } else {
      auto it = std::find(large_.begin(), large_.end(), ref);
      if (it != large_.end()) {
        *it = large_.back();
        large_.pop_back();
      }
    }
    return;
  }
  for (int32_t x = e->cellLeft; x <= e->cellRight; ++x) {
    for (int32_t y = e->cellTop; y <= e->cellBottom; ++y) {
      const uint32_t key = CellKey(x, y);
      if (add) {
        cells_[key].push_back(ref);
        continue;
      }
      auto cell = cells_.find(key);
      if (cell == cells_.end()) continue;
      std::vector<ObjRef>& list = cell->second;
      auto it = std::find(list.begin(), list.end(), ref);
      if (it != list.end()) {
        *it = list.back();
        list.pop_back();
      }
      if (list.empty()) cells_.erase(cell);
    }
  }
}

void PaintIndex::Refresh(Sketch& sketch, ObjRef ref) {
  if (ref <= 0 || static_cast<size_t>(ref) >= entries_.size()) return;
  Entry& e = entries_[static_cast<size_t>(ref)];
  if (e.layer < 0) return;
  const GObj* obj = sketch.At(ref);
  if (obj == nullptr) return;
  ++refreshes_;
  // Entries made during a rebuild are not journalled: readers notice the new rebuild count and
  // start over.
  if (built_) journal_.push_back(ref);
  ShortRect label;
  if (!LabelSvc().GetLabelRect(&sketch, obj, &label)) label = ShortRect::Empty();
  ShortRect bounds = obj->screenRect;
  UnionRect(&bounds, label);
  ShortRect extent = ShortRect::Empty();
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls != nullptr && obj->defined != 0 && obj->hidden == 0) {
    UnionRect(&extent, cls->usesExtentRect ? obj->extentRect : obj->screenRect);
    UnionRect(&extent, label);
  }
  if (!(extent == e.extent) && !extentStale_) {
    // The extent can grow in place but not shrink. If it ends at 500 and the object that reached
    // 500 moves back to 300, another object may still hold that edge, so Extent() gathers it
    // afresh when asked.
    if (!e.extent.IsEmpty() && TouchesEdge(extent_, e.extent)) {
      extentStale_ = true;
    } else if (!extent.IsEmpty() && !Contains(extent_, extent)) {
      UnionRect(&extent_, extent);
    }
  }
  e.extent = extent;
  if (bounds == e.bounds && built_) return;
  Entry next = e;
  next.bounds = bounds;
  if (bounds.IsEmpty()) {
    next.large = false;
    next.cellLeft = next.cellTop = 0;
    next.cellRight = next.cellBottom = -1;
  } else {
    next.cellLeft = static_cast<int16_t>(CellOf(bounds.left, kCellShift));
    next.cellTop = static_cast<int16_t>(CellOf(bounds.top, kCellShift));
    next.cellRight = static_cast<int16_t>(CellOf(bounds.right, kCellShift));
    next.cellBottom = static_cast<int16_t>(CellOf(bounds.bottom, kCellShift));
    // A rectangle from 0,0 to 639,383 covers cells 512 to 521 across and 512 to 517 down, 60 in
    // all, and goes into the grid; one to 639,639 covers 100 and joins the large list.
    const int64_t cells = static_cast<int64_t>(next.cellRight - next.cellLeft + 1) *
                          (next.cellBottom - next.cellTop + 1);
    next.large = cells > kMaxCells;
  }
  const bool sameCells = next.large == e.large && next.cellLeft == e.cellLeft &&
                         next.cellTop == e.cellTop && next.cellRight == e.cellRight &&
                         next.cellBottom == e.cellBottom;
  if (!sameCells) {
    // The old listing is found through the old cell range, so it must be removed before e takes
    // the new one.
    Place(ref, &e, false);
    Place(ref, &next, true);
  }
  e = next;
}

void PaintIndex::Rebuild(Sketch& sketch) {
  ++rebuilds_;
  entries_.assign(sketch.objects.size(), Entry{});
  cells_.clear();
  large_.clear();
  journal_.clear();
  journalStart_ = 0;
  built_ = false;
  extent_ = ShortRect::Empty();
  extentStale_ = false;
  for (int32_t layer = kFirstPaintedLayer; layer < kLayerCount; ++layer) {
    const ObjRef head = sketch.layerRings[static_cast<size_t>(layer)];
    ObjRef ref = head;
    uint32_t index = 0;
    for (size_t n = sketch.objects.size(); ref > 0 && n > 0; --n) {
      GObj* obj = sketch.At(ref);
      if (obj == nullptr) break;
      Entry& e = entries_[static_cast<size_t>(ref)];
      e.layer = static_cast<int8_t>(layer);
      e.ringIndex = index++;
      Refresh(sketch, ref);
      const ObjRef next = obj->ringNext;
      if (next == head) break;
      ref = next;
    }
  }
  built_ = true;
  // Sync compares these with the sketch to notice a changed ring head or table size.
  heads_ = sketch.layerRings;
  tableSize_ = sketch.objects.size();
}

template <typename Visit>
void PaintIndex::ForEachNear(const ShortRect& area, Visit visit) {
  if (area.IsEmpty()) return;
  const uint32_t stamp = NextStamp();
  auto once = [&](ObjRef ref) {
    Entry& e = entries_[static_cast<size_t>(ref)];
    if (e.seen == stamp) return;
    e.seen = stamp;
    visit(ref);
  };
  const int32_t left = CellOf(area.left, kCellShift);
  const int32_t top = CellOf(area.top, kCellShift);
  const int32_t right = CellOf(area.right, kCellShift);
  const int32_t bottom = CellOf(area.bottom, kCellShift);
  const int64_t span = static_cast<int64_t>(right - left + 1) * (bottom - top + 1);
  // Takes the cheaper of two ways. An area from 0,0 to 639,479 spans 10 by 8 cells: with at least
  // 80 occupied cells it makes 80 lookups, with fewer it scans the occupied ones.
  if (span > static_cast<int64_t>(cells_.size())) {
    for (const auto& [key, list] : cells_) {
      const auto x = static_cast<int32_t>(key >> 16);
      const auto y = static_cast<int32_t>(key & 0xFFFFu);
      if (x < left || x > right || y < top || y > bottom) continue;
      for (ObjRef ref : list) once(ref);
    }
  } else {
    for (int32_t x = left; x <= right; ++x) {
      for (int32_t y = top; y <= bottom; ++y) {
        auto cell = cells_.find(CellKey(x, y));
        if (cell == cells_.end()) continue;
        for (ObjRef ref : cell->second) once(ref);
      }
    }
  }
  for (ObjRef ref : large_) once(ref);
}

void PaintIndex::Sync(Sketch& sketch) {
  EnsureScreenGeometry(sketch);
  PaintChanges& changes = sketch.paintChanges;
  if (changes.wholesale || !built_ || tableSize_ != sketch.objects.size() ||
      heads_ != sketch.layerRings) {
    Rebuild(sketch);
    changes.wholesale = false;
    changes.marked.clear();
    changes.dirtied = ShortRect::Empty();
    return;
  }
  if (changes.marked.empty() && changes.dirtied.IsEmpty()) return;
  // Objects whose old bounds meet a dirtied area, then the marked ones,
  // each once.
  std::vector<ObjRef>& refresh = refreshList_;
  refresh.clear();
  // ForEachNear returns on an empty area before taking a stamp. Without a fresh one here, marked
  // objects visited by the last query would still carry the current stamp and be skipped.
  if (changes.dirtied.IsEmpty()) NextStamp();
  ForEachNear(changes.dirtied, [&](ObjRef ref) { refresh.push_back(ref); });
  for (ObjRef ref : changes.marked) {
    if (ref <= 0 || static_cast<size_t>(ref) >= entries_.size()) continue;
    Entry& e = entries_[static_cast<size_t>(ref)];
    if (e.seen == stamp_) continue;
    e.seen = stamp_;
    refresh.push_back(ref);
  }
  // Refreshing waits until the search is over, because it relists objects in the very cells being
  // iterated.
  for (ObjRef ref : refresh) Refresh(sketch, ref);
  changes.marked.clear();
  changes.dirtied = ShortRect::Empty();
  // With 1000 entries the journal is dropped once it passes 3024 names. The start moves up by the
  // dropped count, so positions stay comparable and a reader that lags behind can tell it missed
  // some.
  if (journal_.size() > 2 * entries_.size() + 1024) {
    journalStart_ += static_cast<int64_t>(journal_.size());
    journal_.clear();
  }
}

// A false answer leaves hits empty and starts untouched; the caller then has to walk the rings
// itself.
bool PaintIndex::Query(Sketch& sketch, const ShortRect& area, std::vector<Hit>* hits,
                       std::array<uint32_t, 13>* starts) {
  hits->clear();
  // An area holding every object shown (a whole repaint, a drag of many
  // objects): walking the rings costs less than finding them, and the
  // index is brought up to date later, when a smaller area asks.
  if (built_ && tableSize_ >= kWalkAllFrom && !extentStale_) {
    if (Contains(area, extent_)) return false;
    // Most objects changed (a drag of nearly all) and the area is a good
    // part of the sketch: the same.
    ShortRect common = area;
    if (ManyChanges(sketch) && ShortRect::Intersect(extent_, &common) &&
        4 * AreaOf(common) >= AreaOf(extent_)) {
      return false;
    }
  }
  Sync(sketch);
  if (tableSize_ >= kWalkAllFrom && Contains(area, Extent())) return false;
  // Past half the table the search gives up: with 1000 slots, at the 501st hit. Tables under 128
  // slots have a limit below 64 and are not cut short.
  const size_t limit = tableSize_ / 2;
  bool small = true;
  ForEachNear(area, [&](ObjRef ref) {
    if (!small) return;
    const Entry& e = entries_[static_cast<size_t>(ref)];
    if (e.layer < 0 || !ShortRect::Overlaps(e.bounds, area)) return;
    hits->push_back(Hit{sketch.At(ref), e.ringIndex});
    if (hits->size() > limit && limit >= 64) small = false;
  });
  if (!small) {
    hits->clear();
    return false;
  }
  // Sorted by layer, then ring place.
  std::sort(hits->begin(), hits->end(), [&](const Hit& a, const Hit& b) {
    const Entry& ea = entries_[static_cast<size_t>(a.object->self)];
    const Entry& eb = entries_[static_cast<size_t>(b.object->self)];
    return ea.layer != eb.layer ? ea.layer < eb.layer : ea.ringIndex < eb.ringIndex;
  });
  // Hits in layers 1, 1 and 3 give starts of 0, 0, 2, 2 and then 3 up to the end, so a layer
  // without hits gets an empty run.
  size_t at = 0;
  for (int32_t layer = 0; layer < kLayerCount; ++layer) {
    (*starts)[static_cast<size_t>(layer)] = static_cast<uint32_t>(at);
    while (at < hits->size() &&
           entries_[static_cast<size_t>((*hits)[at].object->self)].layer == layer) {
      ++at;
    }
  }
  (*starts)[kLayerCount] = static_cast<uint32_t>(hits->size());
  return true;
}

// Reads the pending changes without consuming them. With 1000 slots, 251 marks are enough; an
// unbuilt index or a small table answers false.
bool PaintIndex::ManyChanges(const Sketch& sketch) const {
  const PaintChanges& changes = sketch.paintChanges;
  if (!built_ || tableSize_ < kWalkAllFrom) return false;
  if (changes.wholesale || changes.marked.size() * 4 > tableSize_) return true;
  return !changes.dirtied.IsEmpty() && !extentStale_ && Contains(changes.dirtied, extent_);
}

ShortRect PaintIndex::Extent() {
  if (extentStale_) {
    extent_ = ShortRect::Empty();
    for (const Entry& e : entries_) UnionRect(&extent_, e.extent);
    extentStale_ = false;
  }
  return extent_;
}

}  // namespace vel
