// Repaints walk only the objects near the repainted area: whatever a user
// does (drag a point, undo, hide it, show every hidden object, show its
// label, scroll), the picture the view has then is the one a whole repaint
// paints from a fresh look at every object, to the rounding of the edge
// pixels of lines clipped near a small repaint.
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "command_records.h"
#include "engine/base/object_class.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "view/sketch_view.h"

namespace vel {
namespace program_testing {
namespace {

// A line clipped to a small repaint's surroundings rounds its edge pixels
// a level or two off the whole line's; an object left out differs by far
// more.
constexpr int kRounding = 8;

int LargestDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 256;
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  int largest = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      largest = std::max({largest, std::abs(qRed(p[col]) - qRed(q[col])),
                          std::abs(qGreen(p[col]) - qGreen(q[col])),
                          std::abs(qBlue(p[col]) - qBlue(q[col])),
                          std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
    }
  }
  return largest;
}

class CulledRepaintScenario : public ProgramFixture {
 protected:
  GObj* FirstPoint() {
    for (GObj* o : Objects(ActiveSketch())) {
      if (ClassOf(o) == ObjectClass::Point && o->defined != 0 && o->hidden == 0) return o;
    }
    return nullptr;
  }
  // The picture after the step equals a whole repaint made afresh.
  void ExpectWholeRepaintsPicture(const char* step) {
    Settle();
    SketchView* view = ActiveView();
    const QImage now = view->OffscreenBuffer().copy();
    MarkPaintWholesale(*ActiveSketch());
    view->InvalidateSketchRect(nullptr, true, false);
    Settle();
    EXPECT_LE(LargestDifference(view->OffscreenBuffer(), now), kRounding) << step;
  }
};

TEST_F(CulledRepaintScenario, EachEditShowsWhatAWholeRepaintShows) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Settle();
  GObj* point = FirstPoint();
  ASSERT_NE(point, nullptr);
  SketchView* view = ActiveView();
  const QImage opened = view->OffscreenBuffer().copy();

  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"drag", [&] { Drag(ClientOf(point), ClientOf(point) + QPoint(90, 70)); }},
      {"undo", [&] { Key(Qt::Key_Z, Qt::ControlModifier); }},
      {"drag far",
       [&] {
         Drag(ClientOf(point), ClientOf(point) + QPoint(-60, 150));
         Drag(ClientOf(point), ClientOf(point) + QPoint(200, -100));
       }},
      {"hide",
       [&] {
         SelectOnly(point);
         ASSERT_TRUE(Menu({"显示", "隐藏点"}));
       }},
      {"show all hidden",
       [&] {
         ASSERT_TRUE(Menu({"显示", "显示所有隐藏"}));
       }},
      {"label shown",
       [&] {
         SelectOnly(point);
         ASSERT_TRUE(Menu({"显示", "显示标签"}));
       }},
      {"scroll",
       [&] {
         QScrollBar* bar = view->verticalScrollBar();
         bar->setValue(bar->value() + std::min(40, bar->maximum() - bar->value()));
       }},
      {"undo all",
       [&] {
         for (int i = 0; i < 8; ++i) Key(Qt::Key_Z, Qt::ControlModifier);
       }},
  };
  for (const Step& step : steps) {
    step.act();
    if (HasFatalFailure()) return;
    ExpectWholeRepaintsPicture(step.what);
    if (&step == &steps[0]) {
      EXPECT_NE(view->OffscreenBuffer(), opened) << "the drag shows";
    }
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
