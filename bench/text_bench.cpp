// Formatted text: layout and drawing of a mixed 40-character text (Latin,
// CJK falling back to another face, a symbol) and of 1 000 value labels,
// and template reading and writing per kilobyte.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/device_context.h"
#include "render/render_context.h"
#include "text/text_layout.h"
#include "text/text_node.h"
#include "text/text_template.h"

namespace vel {
namespace {

// 40 caret positions: Latin letters, Chinese characters and the angle
// symbol, in a row with a style wrapper.
constexpr char16_t kMixed[] =
    u"<H<T'Triangle ABC '><!D0><T'A = 60'><!B0><T', 三角形的面积 = '><SW2<T'12.5'>><T' cm.'>>";

// A value label the way measurements build them: a name, " = ", a number
// and a unit inside the shown value group.
constexpr char16_t kValueLabel[] =
    u"<H<H<T'AB'><T'的长度'>><?1<H<T' = '><?1<T'12.34'>><?1<T' 厘米'>>>>>";

TextStyle Style() {
  TextStyle s;
  s.font = 1;
  s.size = 14;
  s.red = s.green = s.blue = 1;
  return s;
}

struct Canvas {
  QImage image{640, 480, QImage::Format_ARGB32_Premultiplied};
  DeviceContext dc{&image};
  RenderContext context;
  TextDrawState state;
  Canvas() {
    image.fill(Qt::white);
    InitDrawContext(&context, &dc);
    context.SetColorScheme(SketchColorScheme(Rgb(255, 255, 255), 0));
    state.context = &context;
    state.style = Style();
    state.x = 10;
    state.baseline = 40;
  }
  ~Canvas() { FreeDrawContextSurface(&context); }
};

TextNode* Read(const char16_t* text) {
  TextNode* node = nullptr;
  ParseTextTemplate(&node, text);
  return node;
}

void BM_LayoutMixedText(benchmark::State& st) {
  Canvas canvas;
  TextNode* text = Read(kMixed);
  for (auto _ : st) {
    MarkTextSubtreeDirty(text);
    LayoutText(&canvas.state, text);
    benchmark::DoNotOptimize(text->width);
  }
  FreeTextNode(text);
}
BENCHMARK(BM_LayoutMixedText);

void BM_DrawMixedText(benchmark::State& st) {
  Canvas canvas;
  TextNode* text = Read(kMixed);
  LayoutText(&canvas.state, text);
  for (auto _ : st) {
    DrawText(text, &canvas.state, nullptr);
  }
  canvas.dc.Finish();
  FreeTextNode(text);
}
BENCHMARK(BM_DrawMixedText);

void BM_LayoutAndDrawThousandValueLabels(benchmark::State& st) {
  Canvas canvas;
  std::vector<TextNode*> labels;
  for (int i = 0; i < 1000; ++i) labels.push_back(Read(kValueLabel));
  for (auto _ : st) {
    int i = 0;
    for (TextNode* label : labels) {
      MarkTextSubtreeDirty(label);
      TextDrawState s = canvas.state;
      s.x = static_cast<int16_t>(10 + (i % 4) * 150);
      s.baseline = static_cast<int16_t>(20 + (i / 4) % 24 * 19);
      LayoutText(&s, label);
      DrawText(label, &s, nullptr);
      ++i;
    }
  }
  canvas.dc.Finish();
  for (TextNode* label : labels) FreeTextNode(label);
  st.SetItemsProcessed(st.iterations() * 1000);
}
BENCHMARK(BM_LayoutAndDrawThousandValueLabels)->Unit(benchmark::kMillisecond);

// About one kilobyte of template text.
std::u16string Kilobyte() {
  std::u16string text = u"<VL";
  while (text.size() < 500) {
    text += u"<H<T'Triangle ABC'><!D0><SW2#18<T'x'>></<T'1'><+<T'y'><T'2'>>><?1<T' = 3.5'>>>";
  }
  text += u">";
  return text;
}

void BM_ReadTemplatePerKilobyte(benchmark::State& st) {
  const std::u16string text = Kilobyte();
  for (auto _ : st) {
    TextNode* node = Read(text.c_str());
    benchmark::DoNotOptimize(node);
    FreeTextNode(node);
  }
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(text.size() * 2));
  st.counters["template_bytes"] = static_cast<double>(text.size() * 2);
}
BENCHMARK(BM_ReadTemplatePerKilobyte);

void BM_WriteTemplatePerKilobyte(benchmark::State& st) {
  TextNode* node = Read(Kilobyte().c_str());
  std::u16string out;
  for (auto _ : st) {
    out = WriteTemplateString(node);
    benchmark::DoNotOptimize(out.data());
  }
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(out.size() * 2));
  FreeTextNode(node);
}
BENCHMARK(BM_WriteTemplatePerKilobyte);

}  // namespace
}  // namespace vel

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  vel::InstallTextDrawing();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
