#pragma once
// Repaints split around what moves. While some objects change from frame to
// frame (a drag, a running motion) and the rest stay still, a view keeps
// the still objects in pictures ("bands") and paints only the changing
// ("live") objects each frame, compositing the bands between them so that
// the picture keeps the painter's exact order.
//
// The screen painter's steps are ordered by layer and, within a layer, by
// a step key: the selected look drawn before the layer, each object in
// place, the objects put aside to the end of the layer, the selected look
// after the layer. Each layer holding live objects gets one live span,
// from its first to its last step that involves a live object; still
// steps inside a span are drawn live too. The still steps between two
// spans form one band. Layers without live objects fall wholly into
// bands.
#include <cstdint>
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

// Step phases within a layer, in paint order.
inline constexpr int32_t kStepSelectionBefore = 0;
inline constexpr int32_t kStepInPlace = 1;
inline constexpr int32_t kStepDrawnLast = 2;
inline constexpr int32_t kStepSelectionAfter = 3;

// The place of a step within its layer: its phase, then the object's
// position in the layer's ring.
inline uint64_t StepKey(int32_t phase, uint32_t ringIndex) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(phase)) << 32) | ringIndex;
}

// Whether an object must be drawn live whatever else changes: its look
// depends on the paint area (put aside to the end of its layer, a hidden
// object's selected look), on a global animation (flashing) or leaves a
// trace.
bool MustPaintLive(const GObj* obj);

class PaintSplit {
 public:
  // At most this many spans, so at most one band more; spans with the
  // fewest still objects between them are joined beyond it.
  static constexpr int32_t kMaxSpans = 3;

  // Forgets the marks and the plan.
  void Clear();
  void MarkLive(const GObj* obj);
  bool IsLive(const GObj* obj) const {
    return obj != nullptr && obj->self > 0 && static_cast<size_t>(obj->self) < live_.size() &&
           live_[static_cast<size_t>(obj->self)] != 0;
  }
  // Works out the spans from the marks (and the objects that must be live)
  // over the sketch's layer rings.
  void Plan(Sketch& sketch);
  int32_t BandCount() const { return static_cast<int32_t>(spans_.size()) + 1; }
  int32_t SpanCount() const { return static_cast<int32_t>(spans_.size()); }
  // Live objects found by the plan, the marked ones and those that must be.
  int32_t LiveCount() const { return liveCount_; }
  // Objects in the rings that are still.
  int32_t StillCount() const { return stillCount_; }
  // Whether a band holds no still step at all: band 0 is then the
  // background alone and a later band is clear, so neither needs a
  // picture of its own.
  bool BandEmpty(int32_t band) const {
    return band >= 0 && static_cast<size_t>(band) < bandSteps_.size() &&
           bandSteps_[static_cast<size_t>(band)] == 0;
  }

  struct Place {
    bool live = false;
    // A live step: the bands below it (those to composite before it); a
    // still step: its band.
    int32_t band = 0;
  };
  Place Classify(int32_t layer, int32_t phase, uint32_t ringIndex) const;

 private:
  struct Position {
    int32_t layer = 0;
    uint64_t key = 0;
    bool operator<(const Position& o) const {
      return layer != o.layer ? layer < o.layer : key < o.key;
    }
    bool operator<=(const Position& o) const { return !(o < *this); }
  };
  struct Span {
    Position first;
    Position last;
    // Still objects of the rings between this span and the next.
    int64_t stillAfter = 0;
  };

  std::vector<uint8_t> live_;
  std::vector<Span> spans_;
  // Still steps per band (objects not shown or outside the area counted
  // too: a band counted empty surely draws nothing).
  std::vector<int64_t> bandSteps_;
  int32_t liveCount_ = 0;
  int32_t stillCount_ = 0;
};

// What every painted object looked like at one moment, to tell which
// objects changed between two repaints.
class PaintSnapshot {
 public:
  // Records the sketch's objects, layer by layer in ring order.
  void Capture(Sketch& sketch);
  void Reset() {
    entries_.clear();
    captured_ = false;
  }
  bool Captured() const { return captured_; }
  // Compares with the sketch: false when the rings changed (objects came,
  // went or moved between layers); otherwise true with the objects whose
  // record differs appended to changed.
  bool Compare(Sketch& sketch, std::vector<ObjRef>* changed) const;
  // Compare, then Capture. Only the objects the paint index looked at
  // again since the last capture are recorded anew (every change of an
  // object dirties its bounds, which makes the index look at it), unless
  // the index was made anew meanwhile: then every ring is walked.
  bool Update(Sketch& sketch, std::vector<ObjRef>* changed);

 private:
  bool UpdateWhole(Sketch& sketch, std::vector<ObjRef>* changed);
  // Where the index's journal was read up to at the last capture.
  void Follow(Sketch& sketch);

  struct Entry {
    ObjRef object = kNoObject;
    uint32_t recomputeCount = 0;
    ShortRect screen;
    ShortRect extent;
    ShortRect label;
    uint32_t color = 0;
    float opacity = 0;
    uint32_t flags = 0;  // defined, hidden, selected, traced, display flags
    uint32_t styles = 0;
    uint64_t dataHash = 0;
    bool operator==(const Entry&) const = default;
  };
  static Entry Record(const Sketch* sketch, const GObj* obj);

  std::vector<Entry> entries_;
  std::vector<Entry> spare_;
  std::vector<uint32_t> ringSizes_;
  // Entry of each object (plus one; 0 for none).
  std::vector<uint32_t> slotOf_;
  int64_t rebuildsSeen_ = -1;
  int64_t journalSeen_ = 0;
  bool captured_ = false;
};

}  // namespace vel
