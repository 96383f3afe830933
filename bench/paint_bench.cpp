// Painting costs: whole generated sketches and a dirty rectangle of them
// into a 1600 × 1000 image, and the ways of stroking wide antialiased
// lines and curves that the draw routines could choose between.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench_modules.h"
#include "constructions/install.h"
#include "constructions/point.h"
#include "document/preferences.h"
#include "engine/base/object_class.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/paint/paint.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "render/class_drawing.h"
#include "render/device_context.h"
#include "render/render_context.h"
#include "render/solid_strokes.h"

namespace {

using vel::GObj;

// Measures two kinds of painting cost. PaintedSketch builds a sketch once, recomputes it and then
// sends each timed Paint through PaintSketch into an offscreen image. The stroking benchmarks skip
// the sketch and draw on a Canvas or a narrow band, either through QPainter or through
// vel::StrokeLine writing into the pixels. Pens, point lists and paths are made before the timed
// loops, so only drawing is counted. Nothing wipes a stroking image between iterations, so later
// strokes land on earlier ones. main must create the Qt application before the benchmarks run.
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

// The program's preferences as a fresh installation has them, so that new
// objects get its default pens (3-pixel lines, solid, medium points) and
// colours.
class DefaultPreferences : public vel::DocumentServices {
 public:
  const vel::SketchDefaults& CurrentSketchDefaults() override { return defaults_; }
  const vel::EnginePreferences& Preferences() override { return engine_; }

 private:
  // Must stay the first member: members are initialised in declaration order, and both
  // initialisers below read it.
  vel::Preferences record_;
  vel::SketchDefaults defaults_ = vel::ToSketchDefaults(record_.doc);
  vel::EnginePreferences engine_ = vel::ToEnginePreferences(record_, nullptr);
};

// Fills the basics by hand and takes the pens from the installed DocumentServices, so preferences
// must be in place before the first call. A free point has no parents to be computed from, hence
// the coordinates are stored directly and the object is marked defined here.
GObj* FreePoint(vel::Sketch& sketch, double x, double y) {
  vel::ObjectBasics basics;
  basics.row = vel::ToIndex(vel::ConstraintRow::Free);
  basics.classIndex = vel::ToIndex(vel::ObjectClass::Point);
  basics.genus = 4;
  basics.lineWidth = vel::DocumentSvc().Preferences().defaultLineWidth;
  basics.lineStyle = vel::DocumentSvc().Preferences().defaultLineStyle;
  basics.pointStyle = vel::DocumentSvc().Preferences().defaultPointStyle;
  GObj* p = vel::CreateConstrainedObject(sketch, basics, nullptr, 0, 0, nullptr, true, false,
                                         nullptr, true);
  vel::AsPoint(p)->x = x;
  vel::AsPoint(p)->y = y;
  p->defined = 1;
  // Has to follow the two assignments, so that the screen position matches the new coordinates.
  vel::Point::UpdateScreenPosition(p);
  return p;
}

// Collects the parents' references in the order given, which is the order the constraint receives
// them in, and hands the block to the creation call. Every parent must be non-null, since its self
// field is read. There is no Recompute here; the PaintedSketch constructor runs one RecomputeAll
// after the last group.
GObj* Make(vel::Sketch& sketch, vel::ConstraintRow row, std::initializer_list<GObj*> parents) {
  vel::HeapHandle block = 0;
  for (GObj* p : parents) sketch.heap.AppendPointer(&block, static_cast<uint32_t>(p->self));
  return vel::CreateObjectWithDefaults(sketch, vel::ToIndex(row), block, 0, nullptr, 0, true, false,
                                       nullptr);
}

// Groups of ten objects spread over the canvas: two free points, a
// segment, its midpoint, a line, a perpendicular, their intersection, a
// circle and both line-circle intersections.
struct PaintedSketch {
  DefaultPreferences preferences;
  vel::Sketch* sketch = nullptr;
  // Declared before dc, which holds its address: the image is built first and destroyed last.
  QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
  vel::DeviceContext dc{&image};
  vel::RenderContext context;

  explicit PaintedSketch(int64_t target) {
    // The service gets the address of a member, and the destructor resets the slot to null. Two of
    // these objects alive at once would therefore disturb each other's preferences.
    vel::ProgramModules().Service<vel::DocumentServices>().Install(&preferences);
    // The library may call a benchmark function several times while it settles on an iteration
    // count, so this constructor can run repeatedly in one process, while the installs are wanted
    // once.
    vel::bench::InstallConstructionsOnce();
    vel::bench::InstallOnce<&vel::InstallClassDrawing>();
    sketch = vel::CreateSketch(nullptr, vel::ProgramModules());
    sketch->canvas = vel::ShortRect{0, 0, kWidth, kHeight};
    sketch->visibleRect = sketch->canvas;
    int64_t objects = 0;
    // The count grows by whole groups, so a target that is no multiple of ten is overshot: 1000
    // gives 100 groups, 1005 would give 101.
    for (int64_t i = 0; objects < target; ++i) {
      // Scatters the groups without a random generator, so each run paints the same picture. Group
      // 50 lands at x = 1850 % 1560 + 20 = 310 and y = 2650 % 960 + 20 = 750. The multipliers
      // share no factor with their moduli, so a position recurs only after 12480 groups, more than
      // the 10000 that the largest benchmark here needs.
      const double x = static_cast<double>((i * 37) % 1560) + 20;
      const double y = static_cast<double>((i * 53) % 960) + 20;
      GObj* a = FreePoint(*sketch, x, y);
      GObj* b = FreePoint(*sketch, x + 25, y + 10);
      GObj* seg = Make(*sketch, vel::ConstraintRow::Segment, {a, b});
      GObj* mid = Make(*sketch, vel::ConstraintRow::Midpoint, {seg});
      GObj* line = Make(*sketch, vel::ConstraintRow::Line, {a, b});
      GObj* perp = Make(*sketch, vel::ConstraintRow::Perpendicular, {mid, line});
      Make(*sketch, vel::ConstraintRow::IntersectStraights, {perp, line});
      // Centred on the midpoint and passing through b, with a radius of about 13.5 pixels. The
      // perpendicular runs through that same centre, so it crosses the circle twice in every group
      // and both intersections below exist.
      GObj* circle = Make(*sketch, vel::ConstraintRow::CircleCenterPoint, {mid, b});
      Make(*sketch, vel::ConstraintRow::IntersectLineCircle1, {perp, circle});
      Make(*sketch, vel::ConstraintRow::IntersectLineCircle2, {perp, circle});
      objects += 10;
    }
    vel::RecomputeAll(*sketch);
    context.target = vel::TargetKind::kBitmap;
    // Window and buffer are the same device context, so both lead to the one image.
    context.windowDc = &dc;
    context.bufferDc = &dc;
    context.bufferRect = vel::ShortRect::FromEdges(0, 0, kWidth, kHeight);
    context.clipRect = context.bufferRect;
    context.SetColorScheme(vel::SketchColorScheme(0xFFFFFF, 0xFF0000));
  }
  // The sketch goes first, while the preferences are still installed; the slot is then cleared
  // before the preferences member itself is destroyed.
  ~PaintedSketch() {
    vel::DestroySketch(sketch);
    vel::ProgramModules().Service<vel::DocumentServices>().Install(nullptr);
  }

  // The view clips the device to the damaged area as well.
  void Paint(const vel::ShortRect& area) {
    const vel::ShortRect& clip = area;
    // Only the area passed here changes per call. The wider context.clipRect stays as the
    // constructor or the benchmark set it.
    context.BeginPaint(&area, &clip);
    vel::PaintSketch(*sketch, &context, &area, vel::kPaintScreen, nullptr);
    context.EndPaint();
  }
};

void BM_PaintWhole(benchmark::State& state) {
  PaintedSketch s(state.range(0));
  const vel::ShortRect area{0, 0, kWidth, kHeight};
  for (auto _ : state) s.Paint(area);
  // Runs after the timed loop, so its cost is not in the reported time.
  s.dc.Finish();
  state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PaintWhole)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A fixed rectangle repainted as the view repaints it: lines are clipped
// to three times the area around it. Its cost should not grow with the
// sketch outside the rectangle.
void BM_PaintDirtyRect(benchmark::State& state) {
  PaintedSketch s(state.range(0));
  const vel::ShortRect area{700, 400, 900, 550};
  // Replaces the full-canvas clip from the constructor. The 200 × 150 rectangle is widened by its
  // own size on each side: 700 − 200 = 500, 900 + 200 = 1100, 400 − 150 = 250 and 550 + 150 = 700.
  s.context.clipRect = vel::ShortRect::FromEdges(500, 250, 1100, 700);
  for (auto _ : state) s.Paint(area);
  s.dc.Finish();
  state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_PaintDirtyRect)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// --- stroking ---

struct Canvas {
  QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
  // Opened on the image above, so it must be declared after it; being destroyed first, it ends
  // painting before the image goes away.
  QPainter painter{&image};
  Canvas() {
    image.fill(Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
  }
};

QPen WidePen(double width) {
  QPen pen(QColor(20, 60, 200));
  pen.setWidthF(width);
  // Flat caps stop the stroke exactly at its end points, which keeps the pen strokes comparable
  // with the filled quadrilateral below.
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::BevelJoin);
  return pen;
}

// A wavy run of 400 points across the canvas, like a sampled curve.
std::vector<QPointF> Wave() {
  std::vector<QPointF> points;
  for (int i = 0; i < 400; ++i) {
    // x runs from 0 to 1596 and y stays within 200 to 800, so the curve never leaves the canvas.
    // The phase reaches 19.95 radians, a little over three waves.
    points.emplace_back(i * 4.0, 500 + 300 * std::sin(i * 0.05));
  }
  return points;
}

void BM_StrokePolylineWhole(benchmark::State& state) {
  Canvas c;
  c.painter.setPen(WidePen(static_cast<double>(state.range(0))));
  const std::vector<QPointF> points = Wave();
  // One call for the whole run, so Qt also forms the bevel joins between neighbouring segments.
  for (auto _ : state) c.painter.drawPolyline(points.data(), static_cast<int>(points.size()));
}
BENCHMARK(BM_StrokePolylineWhole)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_StrokePolylineBySegments(benchmark::State& state) {
  Canvas c;
  c.painter.setPen(WidePen(static_cast<double>(state.range(0))));
  const std::vector<QPointF> points = Wave();
  for (auto _ : state) {
    // Makes 399 separate strokes with no joins. Neighbours overlap on the inside of a bend and
    // leave a small notch on the outside, so the pixels differ slightly from the whole polyline.
    for (size_t i = 1; i < points.size(); ++i) c.painter.drawLine(points[i - 1], points[i]);
  }
}
BENCHMARK(BM_StrokePolylineBySegments)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_StrokePolylineAsPath(benchmark::State& state) {
  Canvas c;
  const QPen pen = WidePen(static_cast<double>(state.range(0)));
  const std::vector<QPointF> points = Wave();
  QPainterPath path;
  // The path is built once outside the loop; what is timed is stroking it, not assembling it.
  path.addPolygon(QPolygonF(QList<QPointF>(points.begin(), points.end())));
  for (auto _ : state) c.painter.strokePath(path, pen);
}
BENCHMARK(BM_StrokePolylineAsPath)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);

// One straight run across the canvas (a line object).
void BM_StrokeStraightLine(benchmark::State& state) {
  Canvas c;
  c.painter.setPen(WidePen(static_cast<double>(state.range(0))));
  for (auto _ : state) c.painter.drawLine(QPointF(0, 100), QPointF(1600, 900));
}
BENCHMARK(BM_StrokeStraightLine)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);

// The same run written by the line rasteriser, as the band player does.
void BM_StrokeStraightDirect(benchmark::State& state) {
  Canvas c;
  const double w = static_cast<double>(state.range(0));
  // Raw access to the image's pixels, taken once. It stays valid only while the image lives and
  // keeps its buffer. The Canvas painter is open on the same image but draws nothing here.
  const vel::PixelTarget target{c.image.bits(), c.image.bytesPerLine(), c.image.rect()};
  for (auto _ : state) {
    // Takes half the width, unlike the pen. The colour is the pen's: 20, 60, 200 is 14, 3c, c8 in
    // hexadecimal, with full alpha.
    vel::StrokeLine(target, QPointF(0, 100), QPointF(1600, 900), w / 2, false, 0xff143cc8u);
  }
  // Makes the compiler treat the written pixels as observed, so the stores cannot be dropped as
  // unused.
  benchmark::ClobberMemory();
}
BENCHMARK(BM_StrokeStraightDirect)->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);

// Both across one band of 64 rows, as the band player meets a line: the
// pixels stay in the cache. Argument: the line's rise across the band.
void BM_StrokeBandLine(benchmark::State& state) {
  // 1600 × 64 pixels of four bytes come to 400 KiB.
  QImage band(kWidth, 64, QImage::Format_ARGB32_Premultiplied);
  band.fill(Qt::white);
  QPainter painter(&band);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(WidePen(3));
  const double rise = static_cast<double>(state.range(0));
  for (auto _ : state) painter.drawLine(QPointF(0, 32 - rise / 2), QPointF(1600, 32 + rise / 2));
}
BENCHMARK(BM_StrokeBandLine)->Arg(0)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_StrokeBandLineDirect(benchmark::State& state) {
  QImage band(kWidth, 64, QImage::Format_ARGB32_Premultiplied);
  band.fill(Qt::white);
  const vel::PixelTarget target{band.bits(), band.bytesPerLine(), band.rect()};
  const double rise = static_cast<double>(state.range(0));
  for (auto _ : state) {
    // Half of the 3-pixel pen used in the painter version, over the same end points.
    vel::StrokeLine(target, QPointF(0, 32 - rise / 2), QPointF(1600, 32 + rise / 2), 1.5, false,
                    0xff143cc8u);
  }
  benchmark::ClobberMemory();
}
BENCHMARK(BM_StrokeBandLineDirect)->Arg(0)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_StrokeStraightAsFilledQuad(benchmark::State& state) {
  Canvas c;
  const double w = static_cast<double>(state.range(0));
  const QPointF a(0, 100);
  const QPointF b(1600, 900);
  const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
  // The line's unit normal scaled to half the width. For w = 3 the length is about 1788.9 and n is
  // about (−0.67, 1.34), which is 1.5 long.
  const QPointF n(-(b.y() - a.y()) / len * w / 2, (b.x() - a.x()) / len * w / 2);
  // The corners go round the outline; swapping the last two would cross the sides into a bow tie.
  const QPointF quad[4] = {a + n, b + n, b - n, a - n};
  c.painter.setPen(Qt::NoPen);
  c.painter.setBrush(QColor(20, 60, 200));
  for (auto _ : state) c.painter.drawPolygon(quad, 4);
}
BENCHMARK(BM_StrokeStraightAsFilledQuad)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);

// Circles of radius 20 and 300 (second argument) with pens of 1, 3 and 5
// pixels, drawn the ways the circle routine could choose between.
void BM_StrokeCircleEllipse(benchmark::State& state) {
  Canvas c;
  c.painter.setPen(WidePen(static_cast<double>(state.range(0))));
  const double r = static_cast<double>(state.range(1));
  for (auto _ : state) c.painter.drawEllipse(QPointF(800, 500), r, r);
}
BENCHMARK(BM_StrokeCircleEllipse)
    ->ArgsProduct({{1, 3, 5}, {20, 300}})
    ->Unit(benchmark::kMicrosecond);

void BM_StrokeCirclePolyline(benchmark::State& state) {
  Canvas c;
  c.painter.setPen(WidePen(static_cast<double>(state.range(0))));
  const double r = static_cast<double>(state.range(1));
  std::vector<QPointF> points;
  const int n = 128;
  // The inclusive bound gives 129 points, the last back at the start to close the ring. At radius
  // 300 a chord strays from the true circle by about 0.09 pixels.
  for (int i = 0; i <= n; ++i) {
    const double a = 6.2831853071796 * i / n;
    points.emplace_back(800 + r * std::cos(a), 500 + r * std::sin(a));
  }
  for (auto _ : state) c.painter.drawPolyline(points.data(), static_cast<int>(points.size()));
}
BENCHMARK(BM_StrokeCirclePolyline)
    ->ArgsProduct({{1, 3, 5}, {20, 300}})
    ->Unit(benchmark::kMicrosecond);

void BM_StrokeCirclePath(benchmark::State& state) {
  Canvas c;
  const QPen pen = WidePen(static_cast<double>(state.range(0)));
  const double r = static_cast<double>(state.range(1));
  QPainterPath path;
  path.addEllipse(QPointF(800, 500), r, r);
  for (auto _ : state) c.painter.strokePath(path, pen);
}
BENCHMARK(BM_StrokeCirclePath)->ArgsProduct({{1, 3, 5}, {20, 300}})->Unit(benchmark::kMicrosecond);

// The ring filled between two concentric circles instead of stroked.
void BM_FillCircleRing(benchmark::State& state) {
  Canvas c;
  const double half = static_cast<double>(state.range(0)) / 2;
  const double r = static_cast<double>(state.range(1));
  QPainterPath path;
  // A point inside both circles is counted twice and stays empty, leaving only the ring. Radius 20
  // with width 3 fills between 18.5 and 21.5.
  path.setFillRule(Qt::OddEvenFill);
  path.addEllipse(QPointF(800, 500), r + half, r + half);
  path.addEllipse(QPointF(800, 500), r - half, r - half);
  c.painter.setPen(Qt::NoPen);
  c.painter.setBrush(QColor(20, 60, 200));
  for (auto _ : state) c.painter.drawPath(path);
}
BENCHMARK(BM_FillCircleRing)->ArgsProduct({{1, 3, 5}, {20, 300}})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the application object, which picks its platform plugin when constructed. The
  // final 0 keeps a value already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Qt and the benchmark library have each removed the arguments they know by now, so whatever is
  // left is an error and ends the program before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
