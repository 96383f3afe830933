/*
 * Decides which drawing steps of a split repaint are live and which belong to still bands, and
 * detects what changed between repaints. PaintSplit::Plan marks the live objects, turns their
 * steps into spans in paint order and counts the still steps of the bands around them; Classify
 * then places a step in a span or a band. PaintSnapshot keeps a record per object of its
 * rectangles, flags, styles and class data, and brings it up to date from the paint index's
 * journal when it can, or by walking the painted rings when it cannot.
 */
#include "engine/paint/paint_split.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/paint/paint.h"
#include "engine/paint/paint_index.h"
#include "engine/services/label_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr int32_t kFirstPaintedLayer = 1;
// Class data beyond this is not looked at: the geometry comes first.
constexpr uint32_t kHashedDataBytes = 256;

// Visits a layer's ring from its head forward, as the painter does.
template <typename Visit>
void WalkLayer(Sketch* sketch, int32_t layer, Visit visit) {
  const ObjRef head = sketch->layerRings[static_cast<size_t>(layer)];
  ObjRef ref = head;
  // The countdown bounds the walk even if the ring does not lead back to its head.
  for (size_t n = sketch->objects.size(); ref > 0 && n > 0; --n) {
    GObj* obj = sketch->At(ref);
    if (obj == nullptr) break;
    const ObjRef next = obj->ringNext;
    visit(obj);
    if (next == head) break;
    ref = next;
  }
}

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

uint64_t HashClassData(const GObj* obj) {
  if (obj->allocatedSize <= sizeof(GObj)) return 0;
  const uint32_t size = std::min<uint32_t>(obj->allocatedSize - sizeof(GObj), kHashedDataBytes);
  const auto* bytes = reinterpret_cast<const unsigned char*>(obj) + sizeof(GObj);
  uint64_t h = size;
  uint32_t at = 0;
  // Twenty bytes go in as two words and four single bytes; memcpy reads the words without asking
  // for alignment.
  for (; at + 8 <= size; at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, bytes + at, 8);
    h = Mix(h, word);
  }
  for (; at < size; ++at) h = Mix(h, bytes[at]);
  return h;
}

}  // namespace

bool MustPaintLive(const GObj* obj) {
  // kDisplayFlashing is the flashing look, which follows the engine's
  // flash ramp rather than the object.
  if ((obj->displayFlags & (kDisplayEmphasized | kDisplayFlashing)) != 0) return true;
  // A traced object in motion draws into its layer's trace buffer, and a band has none.
  if (obj->traced != 0 && obj->traceState != 0) return true;
  return obj->hidden != 0 && IsSelected(obj);
}

// Plan does not reset the live marks, not even those it makes itself, so an object stays live from
// plan to plan until this is called.
void PaintSplit::Clear() {
  std::fill(live_.begin(), live_.end(), 0);
  spans_.clear();
  bandSteps_.clear();
  liveCount_ = 0;
  stillCount_ = 0;
}

void PaintSplit::MarkLive(const GObj* obj) {
  if (obj == nullptr || obj->self <= 0) return;
  const auto at = static_cast<size_t>(obj->self);
  if (at >= live_.size()) live_.resize(at + 1, 0);
  live_[at] = 1;
}

void PaintSplit::Plan(Sketch& target) {
  spans_.clear();
  liveCount_ = 0;
  stillCount_ = 0;
  Sketch* sketch = &target;
  if (live_.size() < sketch->objects.size()) live_.resize(sketch->objects.size(), 0);
  std::vector<uint32_t> sizes(kLayerCount, 0);
  for (int32_t layer = kFirstPaintedLayer; layer < kLayerCount; ++layer) {
    uint32_t index = 0;
    // Starting at the extremes leaves first above last when the layer has no live step, and then
    // no span is made.
    uint64_t first = std::numeric_limits<uint64_t>::max();
    uint64_t last = 0;
    const int32_t selectionPhase = kLayerPaintModes[static_cast<size_t>(layer)] == 0
                                       ? kStepSelectionBefore
                                       : kStepSelectionAfter;
    WalkLayer(sketch, layer, [&](GObj* obj) {
      const uint32_t at = index++;
      if (MustPaintLive(obj)) MarkLive(obj);
      if (!IsLive(obj)) {
        ++stillCount_;
        return;
      }
      ++liveCount_;
      auto add = [&](int32_t phase) {
        const uint64_t key = StepKey(phase, at);
        first = std::min(first, key);
        last = std::max(last, key);
      };
      add(kStepInPlace);
      if ((obj->displayFlags & kDisplayEmphasized) != 0) add(kStepDrawnLast);
      if (IsSelected(obj)) add(selectionPhase);
    });
    sizes[static_cast<size_t>(layer)] = index;
    // One span covers the layer's live steps from first to last. With live objects at ring places
    // 3 and 6, the still objects at 4 and 5 fall inside it and are classed live as well, since
    // they must be drawn between the two.
    if (first <= last) spans_.push_back(Span{Position{layer, first}, Position{layer, last}, 0});
  }
  // Still objects between neighbouring spans, to choose which to join.
  auto ringIndex = [](uint64_t key) { return static_cast<uint32_t>(key & 0xFFFFFFFFu); };
  auto phase = [](uint64_t key) { return static_cast<int32_t>(key >> 32); };
  for (size_t s = 0; s + 1 < spans_.size(); ++s) {
    const Span& a = spans_[s];
    const Span& b = spans_[s + 1];
    // Say the last live object is at place 6 of 10, a layer of 5 lies between and the next span
    // starts at place 4, both in place: 3 + 5 + 4 = 12. Selected looks and repeated draws are left
    // out, as the count merely ranks the gaps.
    int64_t count = 0;
    if (phase(a.last.key) <= kStepInPlace) {
      count += sizes[static_cast<size_t>(a.last.layer)] - ringIndex(a.last.key) - 1;
    }
    for (int32_t layer = a.last.layer + 1; layer < b.first.layer; ++layer) {
      count += sizes[static_cast<size_t>(layer)];
    }
    if (phase(b.first.key) >= kStepInPlace) count += ringIndex(b.first.key);
    spans_[s].stillAfter = count;
  }
  // Joins the neighbours with the smallest gap, the earlier pair on a tie; the still objects in
  // that gap are then drawn live. The last span has no gap after it, so its 0 must stay out of the
  // search.
  while (static_cast<int32_t>(spans_.size()) > kMaxSpans) {
    size_t join = 0;
    for (size_t s = 1; s + 1 < spans_.size(); ++s) {
      if (spans_[s].stillAfter < spans_[join].stillAfter) join = s;
    }
    spans_[join].last = spans_[join + 1].last;
    spans_[join].stillAfter = spans_[join + 1].stillAfter;
    spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(join) + 1);
  }
  // The still steps of each band, so that a band that draws nothing costs
  // no picture.
  bandSteps_.assign(spans_.size() + 1, 0);
  // Runs after the joining, because Classify needs the final spans.
  for (int32_t layer = kFirstPaintedLayer; layer < kLayerCount; ++layer) {
    uint32_t index = 0;
    const int32_t selectionPhase = kLayerPaintModes[static_cast<size_t>(layer)] == 0
                                       ? kStepSelectionBefore
                                       : kStepSelectionAfter;
    WalkLayer(sketch, layer, [&](GObj* obj) {
      const uint32_t at = index++;
      if (IsLive(obj)) return;
      auto count = [&](int32_t phase) {
        const Place place = Classify(layer, phase, at);
        if (!place.live) ++bandSteps_[static_cast<size_t>(place.band)];
      };
      count(kStepInPlace);
      if ((obj->displayFlags & kDisplayEmphasized) != 0) count(kStepDrawnLast);
      if (IsSelected(obj)) count(selectionPhase);
    });
  }
}

// Relies on spans in ascending order, which Plan gives by going through the layers upward. With
// two spans, a still step is in band 0 before the first, band 1 between them and band 2 after the
// second; a live step gets the number of the band that follows its span. Without spans every step
// is still and in band 0.
PaintSplit::Place PaintSplit::Classify(int32_t layer, int32_t phase, uint32_t ringIndex) const {
  const Position p{layer, StepKey(phase, ringIndex)};
  for (size_t s = 0; s < spans_.size(); ++s) {
    if (p < spans_[s].first) return Place{false, static_cast<int32_t>(s)};
    if (p <= spans_[s].last) return Place{true, static_cast<int32_t>(s + 1)};
  }
  return Place{false, static_cast<int32_t>(spans_.size())};
}

PaintSnapshot::Entry PaintSnapshot::Record(const Sketch* sketch, const GObj* obj) {
  Entry e;
  e.object = obj->self;
  e.recomputeCount = obj->recomputeCount;
  e.screen = obj->screenRect;
  e.extent = obj->extentRect;
  ShortRect label;
  e.label = LabelSvc().GetLabelRect(sketch, obj, &label) ? label : ShortRect::Empty();
  e.color = obj->color;
  e.opacity = obj->opacity;
  // Packed so that one comparison covers them together. A defined, selected object with its label
  // shown, neither hidden nor traced, has 1 + 512 + 4096 = 4609 in the low 16 bits.
  e.flags = static_cast<uint32_t>(obj->defined != 0) |
            (static_cast<uint32_t>(obj->hidden & 0xFF) << 1) |
            (static_cast<uint32_t>(IsSelected(obj)) << 9) |
            (static_cast<uint32_t>(obj->traced != 0) << 10) |
            (static_cast<uint32_t>(obj->traceState != 0) << 11) |
            (static_cast<uint32_t>(obj->label.shown != 0) << 12) |
            (static_cast<uint32_t>(obj->displayFlags) << 16) |
            (static_cast<uint32_t>(obj->classIndex & 0xFF) << 24);
  e.styles = static_cast<uint32_t>(obj->lineWidth & 0xFF) |
             (static_cast<uint32_t>(obj->lineStyle & 0xFF) << 8) |
             (static_cast<uint32_t>(obj->pointStyle & 0xFF) << 16) |
             (static_cast<uint32_t>(obj->genus & 0xFF) << 24);
  e.dataHash = HashClassData(obj);
  return e;
}

// Must run when the records have just been renewed, as it declares them current up to the
// journal's present end. Slots are stored one up, so that 0 can mean no record.
void PaintSnapshot::Follow(Sketch& sketch) {
  const PaintIndex& index = PaintIndexOf(sketch);
  rebuildsSeen_ = index.Rebuilds();
  journalSeen_ = index.JournalEnd();
  slotOf_.assign(sketch.objects.size(), 0);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const auto ref = static_cast<size_t>(entries_[i].object);
    if (ref < slotOf_.size()) slotOf_[ref] = static_cast<uint32_t>(i + 1);
  }
}

void PaintSnapshot::Capture(Sketch& target) {
  // Records hold screen rectangles and the classes' screen copies.
  EnsureScreenGeometry(target);
  PaintIndexOf(target).Sync(target);
  entries_.clear();
  ringSizes_.assign(kLayerCount, 0);
  spare_.clear();
  captured_ = false;
  Sketch* sketch = &target;
  for (int32_t layer = kFirstPaintedLayer; layer < kLayerCount; ++layer) {
    uint32_t count = 0;
    WalkLayer(sketch, layer, [&](GObj* obj) {
      entries_.push_back(Record(sketch, obj));
      ++count;
    });
    ringSizes_[static_cast<size_t>(layer)] = count;
  }
  captured_ = true;
  Follow(target);
}

// True means the rings hold the same objects in the same order, even if some look different; those
// go into changed. On false that list may be cut short.
bool PaintSnapshot::Compare(Sketch& target, std::vector<ObjRef>* changed) const {
  EnsureScreenGeometry(target);
  Sketch* sketch = &target;
  if (!captured_) return false;
  size_t at = 0;
  bool same = true;
  for (int32_t layer = kFirstPaintedLayer; layer < kLayerCount && same; ++layer) {
    uint32_t count = 0;
    WalkLayer(sketch, layer, [&](GObj* obj) {
      if (!same) return;
      if (at >= entries_.size() || entries_[at].object != obj->self) {
        same = false;
        return;
      }
      if (!(Record(sketch, obj) == entries_[at]) && changed != nullptr)
        changed->push_back(obj->self);
      ++at;
      ++count;
    });
    // The count catches an object that slips over a layer boundary: layers of A, B and then C read
    // in the same sequence as A and then B, C, but the first layer went from 2 objects to 1.
    same = same && count == ringSizes_[static_cast<size_t>(layer)];
  }
  return same && at == entries_.size();
}

bool PaintSnapshot::Update(Sketch& target, std::vector<ObjRef>* changed) {
  PaintIndex& index = PaintIndexOf(target);
  // A drag of most of the sketch: every object is recorded anew, and the
  // index left to the next repaint that asks it. Its journal from here on
  // names the objects changed since.
  if (index.ManyChanges(target)) {
    const bool same = UpdateWhole(target, changed);
    // If the pending change proves wholesale, the next Sync rebuilds, the rebuild count differs
    // and the records are taken anew.
    Follow(target);
    return same;
  }
  index.Sync(target);
  // The journal can be used only if no rebuild renumbered it and nothing unread was dropped from
  // its front.
  if (!captured_ || index.Rebuilds() != rebuildsSeen_ || journalSeen_ < index.JournalStart()) {
    const bool same = UpdateWhole(target, changed);
    Follow(target);
    return same;
  }
  for (int64_t at = journalSeen_; at < index.JournalEnd(); ++at) {
    const ObjRef ref = index.JournalAt(at);
    if (ref <= 0 || static_cast<size_t>(ref) >= slotOf_.size()) continue;
    const uint32_t slot = slotOf_[static_cast<size_t>(ref)];
    const GObj* obj = target.At(ref);
    if (slot == 0 || obj == nullptr) continue;
    Entry& entry = entries_[slot - 1];
    const Entry now = Record(&target, obj);
    // Named again later in the journal, it then matches its new record.
    if (!(now == entry)) {
      if (changed != nullptr) changed->push_back(ref);
      entry = now;
    }
  }
  journalSeen_ = index.JournalEnd();
  return true;
}

// Compares and records in one walk. After the first mismatch it stops comparing but goes on
// recording, so the snapshot is complete even when the answer is false, as it is on first use.
bool PaintSnapshot::UpdateWhole(Sketch& target, std::vector<ObjRef>* changed) {
  EnsureScreenGeometry(target);
  Sketch* sketch = &target;
  bool same = captured_;
  if (ringSizes_.size() != static_cast<size_t>(kLayerCount)) ringSizes_.assign(kLayerCount, 0);
  spare_.clear();
  size_t at = 0;
  for (int32_t layer = kFirstPaintedLayer; layer < kLayerCount; ++layer) {
    uint32_t count = 0;
    WalkLayer(sketch, layer, [&](GObj* obj) {
      spare_.push_back(Record(sketch, obj));
      if (same) {
        if (at >= entries_.size() || entries_[at].object != obj->self) {
          same = false;
        } else if (!(spare_.back() == entries_[at]) && changed != nullptr) {
          changed->push_back(obj->self);
        }
      }
      ++at;
      ++count;
    });
    if (same && count != ringSizes_[static_cast<size_t>(layer)]) same = false;
    ringSizes_[static_cast<size_t>(layer)] = count;
  }
  same = same && at == entries_.size();
  // The old records become the spare buffer, whose memory the next walk reuses.
  entries_.swap(spare_);
  captured_ = true;
  return same;
}

}  // namespace vel
