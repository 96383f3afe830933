// Styles and colours in the program as a user runs them: 虚线 chosen with
// Shift held dashes the selected segment and leaves what new segments get,
// and a colour swatch of Display ▸ 颜色 colours a selected segment as one
// step of the history; the context menu's step commands change a
// parameter by its increment and a locus' number of samples.
#include <QMenu>
#include <QTest>

#include "app/frame/color_swatches.h"
#include "command_records.h"
#include "commands/menu_builder.h"
#include "constructions/locus.h"
#include "engine/services/document_services.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "program_fixture.h"
#include "values/calculation.h"
#include "values/value_object.h"

namespace vel {
namespace program_testing {
namespace {

class StyleScenario : public ProgramFixture {
 protected:
  static uint32_t Ref(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
  }
  GObj* FirstSegment() {
    const std::vector<GObj*> segments =
        ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Segment));
    return segments.empty() ? nullptr : segments.front();
  }
  // The object alone selected: a click on the background, then the object
  // added as a click on it would (a segment's middle may hold a midpoint).
  void SelectAlone(GObj* obj) {
    Click(QPoint(5, 5));
    SelectObject(*ActiveSketch(), obj);
    Settle();
    ASSERT_EQ(ActiveSketch()->selectionHead, obj->self);
    ASSERT_EQ(ActiveSketch()->At(obj->nextSelected), nullptr);
  }
  // The swatch item of Display ▸ 颜色, the menu opened as a user opens it.
  QAction* Swatch(uint32_t index) {
    QAction* colours = FindMenuAction({QStringLiteral("显示"), QStringLiteral("颜色")});
    if (colours == nullptr || colours->menu() == nullptr) return nullptr;
    for (QAction* action : colours->menu()->actions()) {
      if (action->data().toUInt() == kFirstColorSwatchId + index) return action;
    }
    return nullptr;
  }
};

TEST_F(StyleScenario, ShiftDashesTheSegmentButNotTheDefaultOfNewSegments) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* segment = FirstSegment();
  ASSERT_NE(segment, nullptr);
  SelectAlone(segment);
  const int32_t defaultBefore = DocumentSvc().Preferences().defaultLineStyle;
  ASSERT_NE(segment->lineStyle, 1);
  ASSERT_NE(defaultBefore, 1);

  QWidget* target = ActiveView()->viewport();
  QTest::keyPress(target, Qt::Key_Shift, Qt::ShiftModifier);
  const bool ran = Menu({QStringLiteral("显示"), QStringLiteral("线型"), QStringLiteral("虚线")});
  QTest::keyRelease(target, Qt::Key_Shift, Qt::NoModifier);
  Settle();
  ASSERT_TRUE(ran) << "the row is greyed";
  EXPECT_EQ(segment->lineStyle, 1);
  EXPECT_EQ(DocumentSvc().Preferences().defaultLineStyle, defaultBefore);

  // Without Shift the choice is also what new objects take.
  ASSERT_TRUE(Menu({QStringLiteral("显示"), QStringLiteral("线型"), QStringLiteral("点线")}));
  EXPECT_EQ(segment->lineStyle, 0);
  EXPECT_EQ(DocumentSvc().Preferences().defaultLineStyle, 0);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(StyleScenario, ASwatchColoursTheSelectedSegmentAsOneStep) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* sketch = ActiveSketch();
  GObj* segment = FirstSegment();
  ASSERT_NE(segment, nullptr);
  SelectAlone(segment);
  const uint32_t before = segment->color & 0xFFFFFF;
  const UndoRecord* historyBefore = sketch->undoCurrent;

  // A swatch whose colour the segment does not have yet.
  int32_t index = 0;
  while (index < kSwatchColorCount && Ref(SwatchColor(index)) == before) ++index;
  QAction* swatch = Swatch(static_cast<uint32_t>(index));
  ASSERT_NE(swatch, nullptr);
  ASSERT_TRUE(swatch->isEnabled()) << "the swatch is greyed over a segment";
  swatch->trigger();
  Settle();
  EXPECT_EQ(segment->color & 0xFFFFFF, Ref(SwatchColor(index)));
  ASSERT_NE(sketch->undoCurrent, historyBefore);
  EXPECT_EQ(sketch->undoCurrent->prev, historyBefore);

  ASSERT_TRUE(Command(app_testing::kUndoRecord));
  EXPECT_EQ(segment->color & 0xFFFFFF, before);
  EXPECT_EQ(sketch->undoCurrent, historyBefore);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

constexpr int32_t kIncreaseValueRecord = 130;
constexpr int32_t kDecreaseValueRecord = 131;
constexpr int32_t kIncreaseResolutionRecord = 132;
constexpr int32_t kDecreaseResolutionRecord = 133;

TEST_F(StyleScenario, TheStepCommandsStepAParameterAndALocusResolution) {
  ASSERT_NE(Open(SamplePath(QStringLiteral("locus.vel"))), nullptr);
  const std::vector<GObj*> loci = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Locus));
  ASSERT_EQ(loci.size(), 1u);
  GObj* locus = loci[0];
  SelectAlone(locus);
  const int32_t samples = AsLocus(locus)->sampleCount;
  ASSERT_GT(samples, 100);
  ASSERT_TRUE(Command(kIncreaseResolutionRecord));
  const auto increased = static_cast<int32_t>(samples * 1.33);
  EXPECT_EQ(AsLocus(locus)->sampleCount, increased);
  ASSERT_TRUE(Command(kDecreaseResolutionRecord));
  EXPECT_EQ(AsLocus(locus)->sampleCount, static_cast<int32_t>(increased * 0.75));
  EXPECT_NE(locus->defined, 0);

  GObj* parameter = MakeParameter(QStringLiteral("1"));
  ASSERT_NE(parameter, nullptr);
  SelectAlone(parameter);
  ASSERT_TRUE(Command(kIncreaseValueRecord));
  EXPECT_DOUBLE_EQ(AsValueObject(parameter)->value, 2.0);
  ASSERT_TRUE(Command(kDecreaseValueRecord));
  ASSERT_TRUE(Command(kDecreaseValueRecord));
  EXPECT_DOUBLE_EQ(AsValueObject(parameter)->value, 0.0);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
