// Formatted text: layout and drawing of a mixed 40-character text (Latin,
// CJK falling back to another face, a symbol), of 1 000 value labels, of a
// nested structure (a fraction in a radical in brackets) and of a wrapped
// 500-word paragraph; template reading and writing per kilobyte.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/services/modules.h"
#include "render/device_context.h"
#include "render/render_context.h"
#include "text/font_table.h"
#include "text/text_layout.h"
#include "text/text_node.h"
#include "text/text_node_types.h"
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

// Arial (Liberation Sans), as the figures before the font table were taken.
TextStyle Style() {
  TextStyle s;
  s.font = static_cast<int16_t>(FindFontFace(u"Arial") + 1);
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

// A fraction with scripts inside a radical inside stretched brackets.
constexpr char16_t kNested[] =
    u"<H<T'f = '><(<R</<H<T'a'><+<T'x'><T'2'>><T' + b'>><-<T'y'><T'n+1'>>>>><T' + 1'>>";

void BM_LayoutNestedStructure(benchmark::State& st) {
  Canvas canvas;
  TextNode* text = Read(kNested);
  for (auto _ : st) {
    MarkTextSubtreeDirty(text);
    LayoutText(&canvas.state, text);
    benchmark::DoNotOptimize(text->width);
  }
  FreeTextNode(text);
}
BENCHMARK(BM_LayoutNestedStructure);

void BM_DrawNestedStructure(benchmark::State& st) {
  Canvas canvas;
  TextNode* text = Read(kNested);
  LayoutText(&canvas.state, text);
  for (auto _ : st) DrawText(text, &canvas.state, nullptr);
  canvas.dc.Finish();
  FreeTextNode(text);
}
BENCHMARK(BM_DrawNestedStructure);

// 500 words of 2 to 9 letters in one run, the way a pasted text arrives.
std::u16string FiveHundredWords() {
  std::u16string text;
  uint32_t seed = 12345;
  for (int i = 0; i < 500; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int letters = 2 + static_cast<int>((seed >> 16) % 8);
    if (i > 0) text += u' ';
    for (int k = 0; k < letters; ++k) text += static_cast<char16_t>(u'a' + (seed >> (k + 3)) % 26);
  }
  return text;
}

// A paragraph of those words wrapped at 400 pixels: the first layout
// breaks the run into lines (about 90 of them).
void BM_WrapFiveHundredWords(benchmark::State& st) {
  Canvas canvas;
  const std::u16string words = FiveHundredWords();
  int64_t lines = 0;
  for (auto _ : st) {
    st.PauseTiming();
    TextNode* text = CreateTextNode(TextNodeKind::Paragraph, nullptr, 0);
    NewTextRun(text, words.data(), static_cast<int32_t>(words.size()));
    TextNode* root = text;
    SetParagraphWrap(&root, 1, 400);
    st.ResumeTiming();
    LayoutText(&canvas.state, root);
    lines = CountTextChildren(root);
    st.PauseTiming();
    FreeTextNode(root);
    st.ResumeTiming();
  }
  st.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_WrapFiveHundredWords)->Unit(benchmark::kMillisecond);

// The wrapped paragraph laid out again after an edit in its first line
// (a word grows, the rest re-flows), and drawn.
void BM_ReflowAndDrawWrappedParagraph(benchmark::State& st) {
  Canvas canvas;
  const std::u16string words = FiveHundredWords();
  TextNode* root = CreateTextNode(TextNodeKind::Paragraph, nullptr, 0);
  NewTextRun(root, words.data(), static_cast<int32_t>(words.size()));
  SetParagraphWrap(&root, 1, 400);
  LayoutText(&canvas.state, root);
  bool longer = false;
  for (auto _ : st) {
    TextNode* first = root->firstChild;
    while (first->firstChild != nullptr) first = first->firstChild;
    int32_t n = 0;
    const char16_t* chars = GetRunText(first, &n);
    std::u16string text(chars, static_cast<size_t>(n));
    longer = !longer;
    text = longer ? u"xxxxxxxx" + text : text.substr(8);
    SetRunText(first, text.data(), static_cast<int32_t>(text.size()));
    LayoutText(&canvas.state, root);
    DrawText(root, &canvas.state, nullptr);
  }
  canvas.dc.Finish();
  FreeTextNode(root);
}
BENCHMARK(BM_ReflowAndDrawWrappedParagraph)->Unit(benchmark::kMillisecond);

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
  vel::InstallTextDrawing(vel::ProgramModules());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
