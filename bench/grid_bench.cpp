// Painting a coordinate system over a whole 1600 × 1000 view: its grid as
// lines, as dots and in polar form, with both axes, their ticks and their
// labels, in the program's default styles (the preferences of a fresh
// installation, the string catalogue's text styles).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <initializer_list>
#include <memory>

#include "bench_modules.h"
#include "commands/commands_services.h"
#include "constructions/axis.h"
#include "constructions/coord_system.h"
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
#include "engine/sketch/hide.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "render/axis_drawing.h"
#include "render/class_drawing.h"
#include "render/device_context.h"
#include "render/render_context.h"
#include "text/install.h"
#include "text/text_layout.h"

namespace {

using vel::GObj;

// Builds one hidden-point construction of a coordinate system and times repeated painting of it
// into an in-memory image. main brings up Qt and the string and text services before any benchmark
// runs; each run then constructs a GridScene, which installs its own preferences, creates the
// sketch, recomputes it once and points the render context at the image. The timed loop does
// nothing but call Paint, so construction and recomputation stay out of the figures. The scene's
// destructor takes the sketch and the preferences down again, leaving the next run to start
// afresh.
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
// One centimetre at the screen's 96 pixels an inch.
constexpr double kUnit = 96 / 2.54;

class DefaultPreferences : public vel::DocumentServices {
 public:
  const vel::SketchDefaults& CurrentSketchDefaults() override { return defaults_; }
  const vel::EnginePreferences& Preferences() override { return engine_; }

 private:
  // Has to stay declared ahead of the two members below: members are initialised in declaration
  // order, and both of their initialisers read this record.
  vel::Preferences record_;
  vel::SketchDefaults defaults_ = vel::ToSketchDefaults(record_.doc);
  vel::EnginePreferences engine_ = vel::ToEnginePreferences(record_, nullptr);
};

vel::HeapHandle Parents(vel::Sketch& sketch, std::initializer_list<GObj*> parents) {
  vel::HeapHandle block = 0;
  for (GObj* p : parents) sketch.heap.AppendPointer(&block, static_cast<uint32_t>(p->self));
  return block;
}

GObj* FreePoint(vel::Sketch& sketch, double x, double y) {
  vel::ObjectBasics basics;
  basics.row = vel::ToIndex(vel::ConstraintRow::Free);
  basics.classIndex = vel::ToIndex(vel::ObjectClass::Point);
  basics.genus = 4;
  // Read through the document service, so the preferences must be installed before the first point
  // is made; GridScene's constructor does so at its start.
  basics.pointStyle = vel::DocumentSvc().Preferences().defaultPointStyle;
  GObj* p = vel::CreateConstrainedObject(sketch, basics, nullptr, 0, 0, nullptr, true, false,
                                         nullptr, true);
  // The coordinates go straight into the point, which is why it is marked defined and its screen
  // position refreshed by hand, in that order after x and y are set.
  vel::AsPoint(p)->x = x;
  vel::AsPoint(p)->y = y;
  p->defined = 1;
  vel::Point::UpdateScreenPosition(p);
  // Only the system shows.
  GObj::SetHiddenState(sketch, p, 1, false);
  return p;
}

// A coordinate system centred in the view: its origin and unit points, two
// axes and the system of the form and grid style.
struct GridScene {
  std::unique_ptr<DefaultPreferences> preferences;
  vel::Sketch* sketch = nullptr;
  QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
  // Holds the address of the image, so it is declared after it: the image is constructed first and
  // outlives the device context.
  vel::DeviceContext dc{&image};
  vel::RenderContext context;

  GridScene(int32_t form, int32_t style) {
    preferences = std::make_unique<DefaultPreferences>();
    vel::ProgramModules().Service<vel::DocumentServices>().Install(preferences.get());
    vel::bench::InstallConstructionsOnce();
    vel::bench::InstallOnce<&vel::InstallClassDrawing>();
    sketch = vel::CreateSketch(nullptr, vel::ProgramModules());
    sketch->canvas = vel::ShortRect{0, 0, kWidth, kHeight};
    sketch->visibleRect = sketch->canvas;
    // The origin lands on the middle of the view, (800, 500), so the axes run through the centre
    // of the painted area.
    GObj* origin = FreePoint(*sketch, kWidth / 2.0, kHeight / 2.0);
    vel::AxisSettings across{1, 0};
    vel::AxisSettings up{0, 0};
    // The unit point sits one centimetre right of the origin, 96 / 2.54 = 37.8 pixels, at about
    // (837.8, 500). Origin first, unit point second is the parent order both axes use.
    GObj* x = vel::CreateObjectWithDefaults(
        *sketch, vel::ToIndex(vel::ConstraintRow::Axis),
        Parents(*sketch, {origin, FreePoint(*sketch, kWidth / 2.0 + kUnit, kHeight / 2.0)}), 0,
        &across, 0, true, false, nullptr);
    // Screen y grows downwards, so the upward unit point subtracts the unit: about (800, 462.2).
    // Both units are equally long.
    GObj* y = vel::CreateObjectWithDefaults(
        *sketch, vel::ToIndex(vel::ConstraintRow::Axis),
        Parents(*sketch, {origin, FreePoint(*sketch, kWidth / 2.0, kHeight / 2.0 - kUnit)}), 0, &up,
        0, true, false, nullptr);
    vel::CoordSystemSettings grid{form, style};
    system =
        vel::CreateObjectWithDefaults(*sketch, vel::ToIndex(vel::ConstraintRow::CoordinateSystem),
                                      Parents(*sketch, {x, y}), 0, &grid, 0, true, false, nullptr);
    vel::RecomputeAll(*sketch);
    context.target = vel::TargetKind::kBitmap;
    context.windowDc = &dc;
    // Window and buffer share one device context, so everything ends up in the same image.
    context.bufferDc = &dc;
    context.bufferRect = vel::ShortRect::FromEdges(0, 0, kWidth, kHeight);
    context.clipRect = context.bufferRect;
    context.SetColorScheme(vel::SketchColorScheme(0xFFFFFF, 0xFF0000));
  }
  ~GridScene() {
    // The sketch goes while the preferences are still installed. The service is then cleared
    // before the member holding them is released, since members are destroyed after this body;
    // otherwise it would keep a dangling pointer.
    vel::DestroySketch(sketch);
    vel::ProgramModules().Service<vel::DocumentServices>().Install(nullptr);
  }

  void Paint() {
    const vel::ShortRect area{0, 0, kWidth, kHeight};
    context.BeginPaint(&area, &area);
    vel::PaintSketch(*sketch, &context, &area, vel::kPaintScreen, nullptr);
    context.EndPaint();
  }

  GObj* system = nullptr;
};

// Arguments: grid form (0 polar, 1 square, 2 rectangular), grid style (0
// lines, 1 dots).
void BM_PaintCoordinateSystem(benchmark::State& state) {
  GridScene scene(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  if (scene.system == nullptr || scene.system->defined == 0) {
    state.SkipWithError("no coordinate system");
    return;
  }
  for (auto _ : state) scene.Paint();
  // Called once after the loop, so its cost is not part of the measured time.
  scene.dc.Finish();
}
// Four runs: square with lines, square with dots, polar with lines, polar with dots. The
// rectangular form is accepted but not run.
BENCHMARK(BM_PaintCoordinateSystem)
    ->ArgNames({"form", "dots"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QGuiApplication, which picks its platform when constructed. The final 0 keeps
  // a value already set in the environment, so a run can still choose another platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  // The text styles of the preferences come from the string catalogue,
  // their faces from the font table.
  vel::InstallCommandsLibraryServices(vel::ProgramModules());
  vel::InstallTextLibrary(vel::ProgramModules());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
