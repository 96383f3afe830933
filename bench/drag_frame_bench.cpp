// One frame of a drag over a 10 000-object sketch drawn with the program's
// default styles: the drag motion moves the grabbed point and recomputes
// what depends on it, and the sketch view repaints the dirty area into
// its offscreen buffer and onto the (offscreen) window, exactly as a frame
// tick does.
//
// The sketch is made of chains of groups of ten objects (two points, a
// segment, its midpoint, a line, a perpendicular, their intersection, a
// circle and both line-circle intersections), each group hanging on the
// previous one's midpoint, laid out in rows of forty on a 1600 × 1000
// canvas that fill it once. The argument is how many objects the drag
// carries: one chain of 100 objects among a hundred (a small part, which
// the still bands serve), one chain of 1 000 objects among ten (a
// realistic part of the sketch), or one chain of all 10 000 (the worst
// case). The drag grabs every free point of the chain at once, as a drag
// of a selection does, so the whole chain moves rigidly and every object
// of it changes each frame. (Grabbing the first point alone moves each
// group half as far as the previous one: after some fifty groups the
// motion is below a double's precision and the rest of the chain keeps
// still.) The counters drag_ms and paint_ms split a frame's time between
// the drag step (with its recompute) and the repaint; record_ms, replay_ms
// and window_ms split the repaint between running the drawing code into a
// recording (while other threads already play it in bands), playing the
// rest of it in bands once recorded (the still bands' compositing
// included) and copying the buffer onto the window; cpu_all_ms is the CPU time of
// every thread per frame; changed is how many objects the last frame
// changed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench_modules.h"
#include "constructions/install.h"
#include "constructions/point.h"
#include "document/preferences.h"
#include "engine/base/object_class.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/workspace.h"
#include "interaction/drag_motion.h"
#include "interaction/pointer_state.h"
#include "render/class_drawing.h"
#include "view/sketch_view.h"
#include "view/sketch_view_services.h"
#include "view/view_updates.h"

namespace {

using vel::GObj;

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr int64_t kObjects = 10000;
constexpr int32_t kGroupObjects = 10;

// The program's preferences as a fresh installation has them: new objects
// get its default pens (3-pixel lines, solid, medium points) and colours.
class DefaultPreferences : public vel::DocumentServices {
 public:
  const vel::SketchDefaults& CurrentSketchDefaults() override { return defaults_; }
  const vel::EnginePreferences& Preferences() override { return engine_; }

 private:
  vel::Preferences record_;
  vel::SketchDefaults defaults_ = vel::ToSketchDefaults(record_.doc);
  vel::EnginePreferences engine_ = vel::ToEnginePreferences(record_, nullptr);
};

GObj* FreePoint(vel::Sketch& sketch, double x, double y) {
  const vel::EnginePreferences& prefs = vel::DocumentSvc().Preferences();
  vel::ObjectBasics basics;
  basics.row = vel::ToIndex(vel::ConstraintRow::Free);
  basics.classIndex = vel::ToIndex(vel::ObjectClass::Point);
  basics.genus = 4;
  basics.lineWidth = prefs.defaultLineWidth;
  basics.lineStyle = prefs.defaultLineStyle;
  basics.pointStyle = prefs.defaultPointStyle;
  GObj* p = vel::CreateConstrainedObject(sketch, basics, nullptr, 0, 0, nullptr, true, false,
                                         nullptr, true);
  vel::AsPoint(p)->x = x;
  vel::AsPoint(p)->y = y;
  p->defined = 1;
  vel::Point::UpdateScreenPosition(p);
  return p;
}

GObj* Make(vel::Sketch& sketch, vel::ConstraintRow row, std::initializer_list<GObj*> parents) {
  vel::HeapHandle block = 0;
  for (GObj* p : parents) sketch.heap.AppendPointer(&block, static_cast<uint32_t>(p->self));
  return vel::CreateObjectWithDefaults(sketch, vel::ToIndex(row), block, 0, nullptr, 0, true, false,
                                       nullptr);
}

// The sketch in a shown view of kWidth × kHeight client pixels.
class DragScene {
 public:
  explicit DragScene(int64_t moving) {
    vel::ProgramModules().Service<vel::DocumentServices>().Install(&preferences_);
    vel::bench::InstallConstructionsOnce();
    vel::bench::InstallOnce<&vel::InstallClassDrawing>();
    vel::InstallSketchViewServices(vel::ProgramModules());
    sketch_ = vel::CreateSketch(nullptr, vel::ProgramModules());
    sketch_->canvas = vel::ShortRect{-2000, -2000, 4000, 4000};
    // A chain of g groups holds 10 + 9 (g − 1) objects.
    const int64_t groupsPerChain = std::max<int64_t>((moving - 1) / (kGroupObjects - 1), 1);
    GObj* anchor = nullptr;
    int64_t objects = 0;
    for (int64_t i = 0; objects < kObjects; ++i) {
      if (i % groupsPerChain == 0) {  // a new chain
        if (i > 0) ++chains_;
        anchor = nullptr;
      }
      // Rows run left and right by turns, so that neighbours in a chain
      // are neighbours on the canvas.
      const int64_t row = (i / 40) % 25;
      const int64_t column = row % 2 == 0 ? i % 40 : 39 - i % 40;
      const double x = static_cast<double>(column) * 40 + 10;
      const double y = static_cast<double>(row) * 40 + 10;
      GObj* a = anchor != nullptr ? anchor : FreePoint(*sketch_, x, y);
      if (grabbed_ == nullptr) grabbed_ = a;
      GObj* b = FreePoint(*sketch_, x + 25, y + 10);
      if (chains_ == 0) {
        if (anchor == nullptr) carried_.push_back(a);
        carried_.push_back(b);
      }
      GObj* seg = Make(*sketch_, vel::ConstraintRow::Segment, {a, b});
      GObj* mid = Make(*sketch_, vel::ConstraintRow::Midpoint, {seg});
      GObj* line = Make(*sketch_, vel::ConstraintRow::Line, {a, b});
      GObj* perp = Make(*sketch_, vel::ConstraintRow::Perpendicular, {mid, line});
      Make(*sketch_, vel::ConstraintRow::IntersectStraights, {perp, line});
      GObj* circle = Make(*sketch_, vel::ConstraintRow::CircleCenterPoint, {mid, b});
      Make(*sketch_, vel::ConstraintRow::IntersectLineCircle1, {perp, circle});
      Make(*sketch_, vel::ConstraintRow::IntersectLineCircle2, {perp, circle});
      objects += anchor == a ? kGroupObjects - 1 : kGroupObjects;
      anchor = mid;
    }
    vel::RecomputeAll(*sketch_);
    view_ = std::make_unique<vel::SketchView>(vel::ViewPorts(vel::ProgramModules()),
                                              vel::CurrentWorkspace(), sketch_);
    view_->resize(kWidth + 40, kHeight + 40);
    view_->show();
    QCoreApplication::processEvents();
    view_->resize(view_->size() + (QSize(kWidth, kHeight) - view_->viewport()->size()));
    QCoreApplication::processEvents();
    view_->InitialUpdate();
    view_->InvalidateSketchRect(nullptr, true, false);
    view_->FinishPaintNow();
    QCoreApplication::processEvents();
    // The window rests a moment before the user presses, as it does in
    // use: the view makes its band pictures ready meanwhile.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < vel::kBandPictureDelayMs + 100) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  }
  ~DragScene() {
    vel::EndDragMotion();
    view_.reset();
    vel::DestroySketch(sketch_);
    vel::ProgramModules().Service<vel::ViewServices>().Install(nullptr);
    vel::ProgramModules().Service<vel::DocumentServices>().Install(nullptr);
  }
  DragScene(const DragScene&) = delete;
  DragScene& operator=(const DragScene&) = delete;

  // The chain's free points selected, as before a drag of a selection.
  void SelectCarried() {
    for (GObj* p : carried_) vel::SelectObject(*sketch_, p);
    vel::RequestViewUpdate(sketch_, true);
  }
  // The pointer comes to rest on the grabbed point and the view makes the
  // bands of the drag a press there would begin (that of the selection),
  // as its idle timer does; false when it made none.
  bool Rest() {
    const vel::ScreenPoint at{static_cast<int16_t>(vel::AsPoint(grabbed_)->x),
                              static_cast<int16_t>(vel::AsPoint(grabbed_)->y)};
    vel::PointerMachineOf(vel::CurrentWorkspace()).OnPointerMove(sketch_, 0, at);
    QCoreApplication::processEvents();
    return view_->PrepareHoverBands();
  }
  bool Begin() {
    press_ = vel::PointD{vel::AsPoint(grabbed_)->x, vel::AsPoint(grabbed_)->y};
    // The first chain's free points, linked for the drag.
    for (size_t i = 0; i < carried_.size(); ++i) {
      carried_[i]->nextInChain = i + 1 < carried_.size() ? carried_[i + 1]->self : vel::kNoObject;
    }
    vel::DragRequest request;
    request.pressed = grabbed_;
    request.chain = carried_.front();
    request.press =
        vel::ScreenPoint{static_cast<int16_t>(press_.x), static_cast<int16_t>(press_.y)};
    if (vel::BeginDragMotion(*sketch_, request) != vel::kStatusOk) return false;
    // As after the pointer move that began it.
    view_->PrepareDragBands();
    return true;
  }
  // One frame: the pointer moved on, the drag steps and the view repaints.
  void Frame() {
    step_ = (step_ + 1) % 16;
    const double offset = step_ < 8 ? step_ * 3.0 : (16 - step_) * 3.0;
    QElapsedTimer timer;
    timer.start();
    vel::SetDragTarget(vel::PointD{press_.x + offset, press_.y + offset / 2}, false);
    vel::AdvanceDrag(*sketch_);
    const qint64 stepped = timer.nsecsElapsed();
    vel::RequestViewUpdate(sketch_, true);
    dragNs_ += stepped;
    paintNs_ += timer.nsecsElapsed() - stepped;
    ++frames_;
  }
  // Mean milliseconds per frame of the drag step and of the repaint.
  double DragMs() const { return frames_ > 0 ? static_cast<double>(dragNs_) / 1e6 / frames_ : 0; }
  double PaintMs() const { return frames_ > 0 ? static_cast<double>(paintNs_) / 1e6 / frames_ : 0; }
  void ResetTimes() {
    dragNs_ = 0;
    paintNs_ = 0;
    frames_ = 0;
  }
  vel::SketchView* View() { return view_.get(); }

 private:
  DefaultPreferences preferences_;
  vel::Sketch* sketch_ = nullptr;
  GObj* grabbed_ = nullptr;
  std::vector<GObj*> carried_;  // the free points of the first chain
  int64_t chains_ = 0;
  vel::PointD press_;
  int32_t step_ = 0;
  int64_t dragNs_ = 0;
  int64_t paintNs_ = 0;
  int64_t frames_ = 0;
  std::unique_ptr<vel::SketchView> view_;
};

// CPU time of every thread of the process, in nanoseconds.
int64_t ProcessCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double ElapsedMs(const QElapsedTimer& timer) {
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void BM_DragFrame(benchmark::State& state) {
  DragScene scene(state.range(0));
  if (!scene.Begin()) {
    state.SkipWithError("the drag could not be planned");
    return;
  }
  // The first frames show the motion to the view (the first makes the
  // bands); reported apart.
  QElapsedTimer timer;
  timer.start();
  scene.Frame();
  const double firstMs = ElapsedMs(timer);
  timer.start();
  scene.Frame();
  const double secondMs = ElapsedMs(timer);
  scene.ResetTimes();
  scene.View()->ResetTimes();
  const int64_t cpuStart = ProcessCpuNs();
  for (auto _ : state) scene.Frame();
  const int64_t cpuNs = ProcessCpuNs() - cpuStart;
  const vel::SketchView::RepaintTimes& times = scene.View()->Times();
  const double frames = std::max<double>(static_cast<double>(state.iterations()), 1);
  auto perFrameMs = [&](int64_t ns) { return static_cast<double>(ns) / 1e6 / frames; };
  state.counters["moving"] = static_cast<double>(state.range(0));
  state.counters["first_frame_ms"] = firstMs;
  state.counters["second_frame_ms"] = secondMs;
  state.counters["changed"] = scene.View()->LastChangedCount();
  state.counters["split_frames"] = scene.View()->SplitRepaintCount();
  // Frames whose repaint was recorded and played in bands on threads.
  state.counters["banded_frames"] = scene.View()->BandedRepaintCount();
  // Where a frame's time goes: the drag step (recompute) and the repaint.
  state.counters["drag_ms"] = scene.DragMs();
  state.counters["paint_ms"] = scene.PaintMs();
  // The repaint's parts: the drawing code run into a recording (the bands
  // playing meanwhile), the rest of the recording played in bands,
  // repaints painted straight, and the buffer copied onto the window.
  state.counters["record_ms"] = perFrameMs(times.recordNs);
  state.counters["replay_ms"] = perFrameMs(times.replayNs);
  state.counters["straight_ms"] = perFrameMs(times.straightNs);
  state.counters["window_ms"] = perFrameMs(times.windowNs);
  // CPU time of all threads (the band players' included) per frame.
  state.counters["cpu_all_ms"] = perFrameMs(cpuNs);
  // The still bands kept while the drag lasts, and how many of their tiles
  // hold drawing (the others are not composited).
  const vel::BandCache& bands = scene.View()->Bands();
  int32_t drawnTiles = 0;
  for (int32_t band = 1; band < bands.BandCount(); ++band) drawnTiles += bands.DrawnTileCount(band);
  state.counters["still_bands"] = bands.BandCount();
  // Pictures the bands took, those made ready at idle included.
  state.counters["band_pictures"] =
      bands.KeptPictureCount(bands.CacheKey().width, bands.CacheKey().height);
  state.counters["drawn_tiles"] = drawnTiles;
}
// Wall time: the bands play on other threads while the caller records.
BENCHMARK(BM_DragFrame)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(kObjects)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The first frames of a drag, each timed on its own: the first tells the
// view what moves and makes the still bands, the next ones paint through
// them. An iteration is a new sketch and view
// (made outside the timing: the user does not drag while it is made) and
// kOpeningFrames frames of one drag; its time is those frames' wall time.
// frame1_ms .. frame3_ms are wall times and frame1_cpu_ms .. frame3_cpu_ms
// the CPU time of every thread; worst_ms and worst_cpu_ms are the slowest
// frame of the opening ones, later_ms and later_cpu_ms the mean of its
// last ten frames (the bands in use by then); split_from is the first
// frame painted through the bands; begin_ms is the start of the drag
// (when the pointer first moves with the button down), before frame 1.
// The chain's free points are selected first; the second argument 1
// rests the pointer on the point before the press, as a user does: the
// view makes the bands then (rest_ms, outside the timing) and the press
// finds them ready.
constexpr int kOpeningFrames = 40;

void BM_DragFirstFrames(benchmark::State& state) {
  std::vector<double> wall(kOpeningFrames, 0);
  std::vector<double> cpu(kOpeningFrames, 0);
  double worstWall = 0;
  double worstCpu = 0;
  double splitFrom = 0;
  double beginMs = 0;
  double restMs = 0;
  double laterBuilds = 0;
  for (auto _ : state) {
    DragScene scene(state.range(0));
    scene.SelectCarried();
    if (state.range(1) != 0) {
      QElapsedTimer rested;
      rested.start();
      // A drag of nearly everything has no bands to make.
      scene.Rest();
      restMs += ElapsedMs(rested);
    }
    const int32_t builtBefore = scene.View()->BandBuildCount();
    QElapsedTimer begun;
    begun.start();
    if (!scene.Begin()) {
      state.SkipWithError("the drag could not be planned");
      return;
    }
    beginMs += ElapsedMs(begun);
    double total = 0;
    int32_t splitAt = 0;
    for (int frame = 0; frame < kOpeningFrames; ++frame) {
      QElapsedTimer timer;
      timer.start();
      const int64_t cpuStart = ProcessCpuNs();
      scene.Frame();
      const double cpuMs = static_cast<double>(ProcessCpuNs() - cpuStart) / 1e6;
      const double wallMs = ElapsedMs(timer);
      total += wallMs;
      wall[static_cast<size_t>(frame)] += wallMs;
      cpu[static_cast<size_t>(frame)] += cpuMs;
      worstWall = std::max(worstWall, wallMs);
      worstCpu = std::max(worstCpu, cpuMs);
      if (splitAt == 0 && scene.View()->SplitRepaintCount() > 0) splitAt = frame + 1;
    }
    splitFrom += splitAt;
    laterBuilds += scene.View()->BandBuildCount() - builtBefore;
    state.SetIterationTime(total / 1e3);
  }
  const double runs = std::max<double>(static_cast<double>(state.iterations()), 1);
  state.counters["moving"] = static_cast<double>(state.range(0));
  for (int frame = 0; frame < 3; ++frame) {
    const std::string name = "frame" + std::to_string(frame + 1);
    state.counters[name + "_ms"] = wall[static_cast<size_t>(frame)] / runs;
    state.counters[name + "_cpu_ms"] = cpu[static_cast<size_t>(frame)] / runs;
  }
  double laterWall = 0;
  double laterCpu = 0;
  for (int frame = kOpeningFrames - 10; frame < kOpeningFrames; ++frame) {
    laterWall += wall[static_cast<size_t>(frame)] / runs / 10;
    laterCpu += cpu[static_cast<size_t>(frame)] / runs / 10;
  }
  state.counters["later_ms"] = laterWall;
  state.counters["later_cpu_ms"] = laterCpu;
  state.counters["worst_ms"] = worstWall;
  state.counters["worst_cpu_ms"] = worstCpu;
  state.counters["split_from"] = splitFrom / runs;
  // The drag's start: planning, and the still bands where they are made then.
  state.counters["begin_ms"] = beginMs / runs;
  state.counters["rest_ms"] = restMs / runs;
  // Bands made at the press or in the frames (none when the rest made them).
  state.counters["press_builds"] = laterBuilds / runs;
}
BENCHMARK(BM_DragFirstFrames)
    ->ArgsProduct({{100, 1000, kObjects}, {0, 1}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A fixed rectangle of the view repainted as the program repaints it (the
// sketch's dirty rectangle flushed into the view), in sketches of 1 000 to
// 100 000 objects that hold the same objects in and near the rectangle:
// groups of ten bounded objects (three points, two segments, a midpoint,
// a circle, its crossings with a segment and a second circle) on a grid
// of 40-pixel cells, forty a row, the rows running on below the window.
// Its cost should not grow with the objects outside the rectangle.
class DirtyRectScene {
 public:
  explicit DirtyRectScene(int64_t objects) {
    vel::ProgramModules().Service<vel::DocumentServices>().Install(&preferences_);
    vel::bench::InstallConstructionsOnce();
    vel::bench::InstallOnce<&vel::InstallClassDrawing>();
    vel::InstallSketchViewServices(vel::ProgramModules());
    sketch_ = vel::CreateSketch(nullptr, vel::ProgramModules());
    sketch_->canvas = vel::ShortRect{-1000, -1000, 30000, 30000};
    int64_t made = 0;
    for (int64_t i = 0; made < objects; ++i) {
      const double x = static_cast<double>(i % 40) * 40 + 10;
      const double y = static_cast<double>(i / 40) * 40 + 10;
      GObj* a = FreePoint(*sketch_, x, y);
      GObj* b = FreePoint(*sketch_, x + 25, y + 10);
      GObj* c = FreePoint(*sketch_, x + 5, y + 28);
      GObj* ab = Make(*sketch_, vel::ConstraintRow::Segment, {a, b});
      GObj* bc = Make(*sketch_, vel::ConstraintRow::Segment, {b, c});
      GObj* mid = Make(*sketch_, vel::ConstraintRow::Midpoint, {ab});
      GObj* circle = Make(*sketch_, vel::ConstraintRow::CircleCenterPoint, {mid, b});
      Make(*sketch_, vel::ConstraintRow::IntersectLineCircle1, {bc, circle});
      Make(*sketch_, vel::ConstraintRow::IntersectLineCircle2, {bc, circle});
      Make(*sketch_, vel::ConstraintRow::CircleCenterPoint, {c, mid});
      made += 10;
    }
    vel::RecomputeAll(*sketch_);
    view_ = std::make_unique<vel::SketchView>(vel::ViewPorts(vel::ProgramModules()),
                                              vel::CurrentWorkspace(), sketch_);
    view_->resize(kWidth + 40, kHeight + 40);
    view_->show();
    QCoreApplication::processEvents();
    view_->resize(view_->size() + (QSize(kWidth, kHeight) - view_->viewport()->size()));
    QCoreApplication::processEvents();
    view_->InitialUpdate();
    view_->InvalidateSketchRect(nullptr, true, false);
    view_->FinishPaintNow();
    QCoreApplication::processEvents();
  }
  ~DirtyRectScene() {
    view_.reset();
    vel::DestroySketch(sketch_);
    vel::ProgramModules().Service<vel::ViewServices>().Install(nullptr);
    vel::ProgramModules().Service<vel::DocumentServices>().Install(nullptr);
  }
  DirtyRectScene(const DirtyRectScene&) = delete;
  DirtyRectScene& operator=(const DirtyRectScene&) = delete;

  void Repaint(const vel::ShortRect& area) {
    vel::AddDirtyRect(*sketch_, area);
    vel::RequestViewUpdate(sketch_, true);
  }
  vel::SketchView* View() { return view_.get(); }

 private:
  DefaultPreferences preferences_;
  vel::Sketch* sketch_ = nullptr;
  std::unique_ptr<vel::SketchView> view_;
};

void BM_ViewRepaintDirtyRect(benchmark::State& state) {
  DirtyRectScene scene(state.range(0));
  const vel::ShortRect area{500, 40, 700, 100};
  scene.Repaint(area);
  scene.View()->ResetTimes();
  for (auto _ : state) scene.Repaint(area);
  const vel::ShortRect& painted = scene.View()->LastRepaint();
  state.counters["objects"] = static_cast<double>(state.range(0));
  state.counters["painted_w"] = painted.right - painted.left;
  state.counters["painted_h"] = painted.bottom - painted.top;
}
BENCHMARK(BM_ViewRepaintDirtyRect)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
