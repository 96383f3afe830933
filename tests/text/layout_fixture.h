#pragma once
// A white picture with a device context and a drawing context over it, the
// text library's drawing hooks installed, and a text state in Arial
// (Liberation Sans) at 20 pixels, black.
#include <gtest/gtest.h>

#include <QImage>

#include "engine/services/modules.h"
#include "render/device_context.h"
#include "render/render_context.h"
#include "text/font_table.h"
#include "text/font_table_qt.h"
#include "text/text_layout.h"
#include "text_test_support.h"

namespace vel::testing_text {

// The P attribute of a face of the font table.
inline int16_t FontOf(const char16_t* face) {
  EnsureFontTable();
  return static_cast<int16_t>(FindFontFace(face) + 1);
}

inline TextStyle BlackStyle(int16_t size = 20) {
  TextStyle s;
  s.font = FontOf(u"Arial");
  s.size = size;
  s.red = s.green = s.blue = 1;
  return s;
}

class LayoutFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTextDrawing(ProgramModules());
    image.fill(Qt::white);
    InitDrawContext(&context, &dc);
    context.SetColorScheme(SketchColorScheme(Rgb(255, 255, 255), 0));
    state.context = &context;
    state.style = BlackStyle();
    state.x = 10;
    state.baseline = 40;
  }
  void TearDown() override { FreeDrawContextSurface(&context); }

  // A laid-out text read from a template.
  Tree Laid(const char16_t* text) {
    Tree t = Parse(text);
    if (t) LayoutText(&state, t.get());
    return t;
  }
  int InkPixels(int left, int top, int right, int bottom) {
    dc.Finish();
    int n = 0;
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) {
      for (int x = std::max(0, left); x < std::min(image.width(), right); ++x) {
        if (image.pixelColor(x, y).lightness() < 160) ++n;
      }
    }
    return n;
  }

  QImage image{240, 80, QImage::Format_ARGB32_Premultiplied};
  DeviceContext dc{&image};
  RenderContext context;
  TextDrawState state;
};

}  // namespace vel::testing_text
