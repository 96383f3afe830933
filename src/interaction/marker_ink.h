#pragma once
// Marker ink: the free strokes of the marker tool. Points arrive from the
// mouse (through the view) or from the pen packet sink; each stroke is kept
// until the marker session is committed, when the inked area becomes one
// picture object (one undo step). Erasing strokes wipe ink of this session
// only. What needs a drawing surface (painting the ink, making the
// picture's image) is the host's, which the view installs.
#include <cstdint>
#include <vector>

#include "constructions/picture_store.h"
#include "engine/base/geometry_types.h"
#include "interaction/ink_points.h"

namespace vel {

class Modules;
struct DrawContext;
struct Sketch;

enum MarkerInkMode : int32_t {
  kInkSmooth = 0,
  kInkPressureDots = 1,
  kInkErasing = 2,
};

// The markerInk setting: 2 draws pressure dots only while a whiteboard is
// connected.
inline constexpr int32_t kMarkerInkDotsWithWhiteboard = 2;
// Widths of the markerWidth setting (0 thin, 1 thick), in pixels.
inline constexpr int32_t kMarkerWidths[2] = {4, 8};
// The program's marker colour when neither a pen nor the sketch gives one.
inline constexpr uint32_t kDefaultMarkerColor = 0x000000FF;

// MarkerStrokeState / MarkerStrokeCommand kinds.
enum MarkerStrokeKind : int32_t {
  kMarkerBegin = 0,   // state: a new marker session; command: install the overlay
  kMarkerCommit = 1,  // command only
  kMarkerDraw = 2,
  kMarkerErase = 3,
  kMarkerEnd = 4,
};

struct MarkerInkSettings {
  int32_t inkMode = kMarkerInkDotsWithWhiteboard;  // markerInk
  int32_t widthIndex = 1;                          // markerWidth
  bool hasSketchColor = false;                     // the sketch's marker colour
  uint32_t sketchColor = 0;                        // 0x00BBGGRR
};

// One finished (or running) stroke of the session.
struct InkStroke {
  std::vector<InkPoint> points;
  int32_t mode = kInkSmooth;
  uint32_t color = 0;
  double width = 0;
  ShortRect bounds;
};

// What the marker ink asks of the program above it.
class MarkerInkHost {
 public:
  virtual ~MarkerInkHost() = default;
  // The settings for strokes in the sketch (null: none).
  virtual MarkerInkSettings Settings(const Sketch* /*sketch*/) { return {}; }
  // The view's last pointer sample (sketch pixels, pressure); false when
  // there is none.
  virtual bool LastPointerSample(InkPoint* /*point*/) { return false; }
  // Paints the session's strokes (the last may still be running) within
  // rect: erasing strokes remove ink of earlier strokes. With the ink area
  // outlined, the area is shown as the place erasing acts in.
  virtual void PaintInk(DrawContext* /*dc*/, const ShortRect& /*rect*/,
                        const std::vector<InkStroke>& /*strokes*/, const ShortRect* /*outlined*/) {}
  // The strokes as an image of the area (its top left at pixel 0, 0);
  // false when none can be made.
  virtual bool MakeInkImage(const std::vector<InkStroke>& /*strokes*/, const ShortRect& /*area*/,
                            PictureEntry* /*image*/) {
    return false;
  }
};

// The host of the program's modules (the do-nothing defaults until one is
// installed).
MarkerInkHost& MarkerInkHostSvc();
// Installs the marker ink as the view's ink input; the uninstall ends the
// session.
void InstallMarkerInk(Modules& modules);
void UninstallMarkerInk();

// Read-only view of the session for the paint and for tests.
struct MarkerInkState {
  bool drawing = false;
  int32_t mode = kInkSmooth;
  int32_t defaultMode = kInkSmooth;
  uint32_t color = kDefaultMarkerColor;
  double width = kMarkerWidths[1];
  ShortRect strokeRect;
  ShortRect inkArea;
  int32_t pointsAdded = 0;
  bool overlayInstalled = false;
  Sketch* sketch = nullptr;
};
const MarkerInkState& MarkerInk();
// The stroke buffer: the newest 10000 points of the running stroke.
const InkPointRing& MarkerStrokeBuffer();
// The session's strokes, the running one last.
const std::vector<InkStroke>& MarkerInkStrokes();
// A marker session (strokes not yet committed) is open.
bool MarkerSessionOpen();

// Appends a point to the running stroke and marks its area for repainting.
void InkAddPoint(const InkPoint& point);
// keepDot false (a cancel): an ending stroke that got no point stays empty.
// Begin opens the session on the sketch given (its ink and its picture go
// there; a session without one draws nothing); the other kinds act on the
// open session's sketch.
void MarkerStrokeState(int32_t kind, bool keepDot = true, Sketch* sketch = nullptr);
// End: keepDot false (a cancel) adds no point to a stroke that has none.
void MarkerStrokeCommand(int32_t kind, bool keepDot = true);
// Takes the points the pen sink holds for the running stroke.
void DrainPendingInk();

}  // namespace vel
