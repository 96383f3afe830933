// Drawing a function plot of 10 000 samples into a 1600 × 1000 view in the
// program's default look (the plot colour, 3-pixel solid lines, medium
// points): as a curve, selected, shown as points, with a colour per
// sample, and a curve that leaves the view and comes back many times.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_modules.h"
#include "constructions/install.h"
#include "constructions/locus.h"
#include "constructions/point_trace.h"
#include "document/preferences.h"
#include "engine/base/object_class.h"
#include "engine/services/document_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "render/class_drawing.h"
#include "render/device_context.h"
#include "render/point_sprites.h"
#include "render/render_context.h"

namespace {

// Times drawing one plot of 10 000 samples through the drawing calls of a trace-kind row. Each run
// first builds a View, which installs the preferences and drawing modules and opens a paint on an
// in-memory image, and then a Plot, which fills a byte buffer of samples and a Locus describing
// their look. The View has to come first because the Plot reads its colour and line defaults from
// the installed preferences. The drawing code gets a TraceFamily and pulls the samples one at a
// time through its callback.
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr int32_t kSamples = 10000;
constexpr int32_t kPlotColourSlot = 4;

class DefaultPreferences : public vel::DocumentServices {
 public:
  const vel::SketchDefaults& CurrentSketchDefaults() override { return defaults_; }
  const vel::EnginePreferences& Preferences() override { return engine_; }

 private:
  // Must stay declared first: the two members below are initialised from it, in declaration order.
  vel::Preferences record_;
  vel::SketchDefaults defaults_ = vel::ToSketchDefaults(record_.doc);
  vel::EnginePreferences engine_ = vel::ToEnginePreferences(record_, nullptr);
};

// A plot of y = f(x) over the view's width, its samples as the evaluation
// leaves them: a run start, then joined samples.
struct Plot {
  std::vector<uint8_t> bytes;
  int32_t stride = 0;
  vel::TraceScratch scratch;
  std::unique_ptr<vel::Locus> locus = std::make_unique<vel::Locus>();

  Plot(double (*f)(double), bool colours) {
    // A coloured sample is a PlotSample followed by 4 bytes of colour. View() tells the two
    // layouts apart by this stride alone.
    stride = static_cast<int32_t>(sizeof(vel::PlotSample)) + (colours ? 4 : 0);
    bytes.resize(static_cast<size_t>(stride) * kSamples);
    for (int32_t i = 0; i < kSamples; ++i) {
      // Dividing by kSamples - 1 puts the last sample exactly on 1600; neighbours are about 0.16
      // apart, so some six samples share each pixel column.
      const double x = 1600.0 * i / (kSamples - 1);
      const vel::PlotSample s{x, f(x), x, i == 0 ? vel::kSampleRunStart : vel::kSampleJoined, 0};
      uint8_t* at = bytes.data() + static_cast<size_t>(i) * stride;
      std::memcpy(at, &s, sizeof s);
      // The first component steps with the index and wraps from 255 to 0, so neighbouring samples
      // never share a colour.
      const uint32_t colour = vel::Rgb(static_cast<uint32_t>(i % 256), 80, 160);
      if (colours) std::memcpy(at + sizeof s, &colour, sizeof colour);
    }
    vel::DocumentServices& prefs = vel::DocumentSvc();
    vel::Locus* l = locus.get();
    l->classIndex = vel::ToIndex(vel::ObjectClass::Locus);
    l->allocatedSize = sizeof(vel::Locus);
    l->genus = vel::ToIndex(vel::Genus::PlotOrLocus);
    l->opacity = 1.0f;
    l->color = prefs.CurrentSketchDefaults().colors[kPlotColourSlot];
    l->lineWidth = prefs.Preferences().defaultLineWidth;
    l->lineStyle = prefs.Preferences().defaultLineStyle;
    l->pointStyle = prefs.Preferences().defaultPointStyle;
    l->sampleCount = kSamples;
    l->domainMode = vel::kDomainUnbounded;
    l->endpointMarks = 1;
    l->startEnd = vel::kEndMarked;
    l->endEnd = vel::kEndMarked;
    l->screenRect = vel::ShortRect{0, 0, kWidth, kHeight};
  }
  // Gets the Plot back from the untyped pointer that View() stored and stops as soon as the
  // visitor returns false.
  static void Iterate(void* data, vel::TraceSampleVisit visit, void* state) {
    auto* p = static_cast<Plot*>(data);
    for (int32_t i = 0; i < kSamples; ++i) {
      if (!visit(state, p->bytes.data() + static_cast<size_t>(i) * p->stride)) return;
    }
  }
  // The family points into this plot, so the plot must outlive it and stay where it is.
  vel::TraceFamily View() {
    return vel::TraceFamily{locus.get(), &scratch, &Plot::Iterate, this,
                            stride > static_cast<int32_t>(sizeof(vel::PlotSample)) ? 1 : 0};
  }
};

// Stays between 200 and 800, so the whole curve lies inside the 1000-pixel height.
double Wave(double x) {
  return 500 + 300 * std::sin(x / 60) * std::cos(x / 317);
}

// Leaves the view above and below twenty times.
double Steep(double x) {
  // Swings between -1500 and 2500 and is in view only while the sine lies within ±0.25. The width
  // covers 64 radians, just over ten periods.
  return 500 + 2000 * std::sin(x / 25);
}

struct View {
  DefaultPreferences preferences;
  QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
  vel::DeviceContext dc{&image};
  vel::RenderContext context;

  View() {
    vel::ProgramModules().Service<vel::DocumentServices>().Install(&preferences);
    vel::bench::InstallConstructionsOnce();
    vel::bench::InstallOnce<&vel::InstallClassDrawing>();
    context.target = vel::TargetKind::kBitmap;
    context.windowDc = &dc;
    // Window and buffer share one device context, so both kinds of drawing land in the same image.
    context.bufferDc = &dc;
    context.bufferRect = vel::ShortRect::FromEdges(0, 0, kWidth, kHeight);
    context.clipRect = context.bufferRect;
    context.SetColorScheme(vel::SketchColorScheme(0xFFFFFF, 0xFF0000));
    context.BeginPaint(nullptr, nullptr);
  }
  ~View() {
    context.EndPaint();
    dc.Finish();
    // The service must let go of the preferences here, because the member is destroyed right after
    // this body.
    vel::ProgramModules().Service<vel::DocumentServices>().Install(nullptr);
  }
};

// The values are the benchmark's arguments, so their order must match the names in ArgName, and
// the first and last must remain the ends of DenseRange.
enum Form { kCurve, kSelected, kPoints, kColoured, kSteep, kPointsFresh };

void BM_DrawPlot(benchmark::State& state) {
  View view;
  const auto form = static_cast<Form>(state.range(0));
  Plot plot(form == kSteep ? &Steep : &Wave, form == kColoured);
  plot.locus->showAsPoints = form == kPoints || form == kPointsFresh ? 1 : 0;
  const vel::TraceKind* row = vel::GetTraceKind(vel::kTraceKindPoint);
  const vel::TraceFamily family = plot.View();
  for (auto _ : state) {
    // Points whose ready-made pictures are all made anew.
    if (form == kPointsFresh) vel::ClearPointSprites();
    if (form == kSelected) {
      row->drawFamilySelected(&view.context, family);
    } else {
      row->drawFamily(&view.context, family);
    }
  }
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(kSamples) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawPlot)
    ->ArgName("curve|selected|points|coloured|steep|points-fresh")
    ->DenseRange(kCurve, kPointsFresh)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The final 0 keeps a platform already set in the environment. It has to run before the
  // application object, which picks the platform when constructed.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
