// Drawing a 2000 × 1500 picture through a rotation of 30° (with a scale of
// 0.6) into a 1600 × 1000 view, opaque and at half opacity.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "render/device_context.h"
#include "render/picture_image.h"
#include "render/render_context.h"

namespace {

// Times DrawPictureImage on a synthetic picture. View wraps an offscreen image in a render context
// and keeps one paint open from its constructor to its destructor, so the loop measures drawing
// without the cost of beginning and ending a paint.
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

struct View {
  QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
  vel::DeviceContext dc{&image};
  vel::RenderContext context;

  View() {
    context.target = vel::TargetKind::kBitmap;
    context.windowDc = &dc;
    context.bufferDc = &dc;
    context.bufferRect = vel::ShortRect::FromEdges(0, 0, kWidth, kHeight);
    context.clipRect = context.bufferRect;
    context.SetColorScheme(vel::SketchColorScheme(0xFFFFFF, 0xFF0000));
    context.BeginPaint(nullptr, nullptr);
  }
  ~View() {
    // The paint is closed before the device context is finished, the reverse of the setup.
    context.EndPaint();
    dc.Finish();
  }
};

void BM_DrawRotatedPicture(benchmark::State& state) {
  View view;
  std::unique_ptr<vel::PictureImage, void (*)(vel::PictureImage*)> picture(
      vel::NewPictureImage(2000, 1500), &vel::FreePictureImage);
  if (picture == nullptr) {
    state.SkipWithError("no picture");
    return;
  }
  for (int y = 0; y < picture->bitmap.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(picture->bitmap.scanLine(y));
    for (int x = 0; x < picture->bitmap.width(); ++x) {
      // Opaque pixels that vary in both directions: x = 10, y = 3 gives red 70, green 15 and blue
      // 10 ^ 3 = 9.
      row[x] = 0xFF000000u | static_cast<uint32_t>((x * 7) & 0xFF) << 16 |
               static_cast<uint32_t>((y * 5) & 0xFF) << 8 | static_cast<uint32_t>((x ^ y) & 0xFF);
    }
  }
  const double angle = 30 * 3.14159265358979 / 180;
  const double scale = 0.6;
  // Two matrix rows, each ending in its offset. The corner (2000, 0) goes to about (1639, 650),
  // just past the right edge of the view.
  const vel::PicturePlacement placement{scale * std::cos(angle), -scale * std::sin(angle), 600,
                                        scale * std::sin(angle), scale * std::cos(angle),  50};
  const float opacity = state.range(0) == 0 ? 1.0f : 0.5f;
  for (auto _ : state) {
    vel::DrawPictureImage(&view.context, placement, opacity, picture.get());
    benchmark::DoNotOptimize(view.image.constBits());
  }
  // Counts source pixels, three million per draw, including those that fall outside the view.
  state.SetItemsProcessed(state.iterations() * 2000 * 1500);
}
BENCHMARK(BM_DrawRotatedPicture)
    ->ArgName("translucent")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before the application is constructed, which reads it; an existing value wins.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
