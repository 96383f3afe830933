// Copy, Cut and Paste of text-like objects in the program as a user runs
// it: a measurement or a caption alone goes to the clipboard without a
// message, Cut takes it away, and Paste gives it back with its text.
#include <QClipboard>
#include <QGuiApplication>
#include <string>

#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "text/captions.h"
#include "text/text_template.h"
#include "values/measurement.h"
#include "values/value_object.h"

namespace vel {
namespace program_testing {
namespace {

enum class Made { kMeasurement, kCaption };

struct ClipboardCase {
  const char* name;
  Made made;
  bool cut;
};

class TextClipboard : public ProgramFixture, public ::testing::WithParamInterface<ClipboardCase> {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    QGuiApplication::clipboard()->clear();
    ASSERT_NE(Open(SamplePath()), nullptr);
  }

  static bool IsMade(const GObj* o, Made made) {
    if (made == Made::kCaption) return o->classIndex == ToIndex(ObjectClass::Caption);
    return o->row >= ToIndex(ConstraintRow::MeasureLength) &&
           o->row <= ToIndex(ConstraintRow::MeasureArcLength);
  }
  std::vector<GObj*> MadeObjects(Made made) {
    std::vector<GObj*> out;
    for (GObj* o : Objects(ActiveSketch())) {
      if (IsMade(o, made)) out.push_back(o);
    }
    return out;
  }
  // What the object shows: the measurement's name (from its points'
  // labels) and value, or the caption's text.
  static std::string Shown(GObj* o, Made made) {
    if (made == Made::kCaption) return WritePlainTextUtf8(AsCaption(o)->text.root);
    const ValueObject* v = AsValueObject(o);
    return WritePlainTextUtf8(v->labelNode) + " " + std::to_string(v->value);
  }

  // The object made as a user makes it: a distance between two vertices,
  // or a caption typed with the text tool.
  GObj* Make(Made made) {
    const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    if (vertices.size() < 2) return nullptr;
    if (made == Made::kMeasurement) {
      Click(QPoint(5, 5));
      Click(ClientOf(vertices[0]));
      Click(ClientOf(vertices[1]), Qt::ShiftModifier);
      if (!Menu({"度量", "距离"})) return nullptr;
    } else {
      if (!ChooseTool(kToolText)) return nullptr;
      Click(ActiveView()->ToClient(ScreenPoint{40, 300}));
      Type(QStringLiteral("hello"));
      Key(Qt::Key_Escape);
      if (!ChooseTool(kToolTranslateArrow)) return nullptr;
    }
    const std::vector<GObj*> objects = MadeObjects(made);
    return objects.size() == 1 ? objects[0] : nullptr;
  }
};

TEST_P(TextClipboard, GoesToTheClipboardAndPastesBack) {
  const ClipboardCase& c = GetParam();
  GObj* original = Make(c.made);
  ASSERT_NE(original, nullptr);
  const std::string shown = Shown(original, c.made);
  ASSERT_FALSE(shown.empty());

  // The object alone, chosen by a click on it.
  Click(QPoint(5, 5));
  Click(MiddleOf(original));
  ASSERT_EQ(ActiveSketch()->selectionHead, original->self);
  ASSERT_EQ(ObjectOf(original->nextSelected), nullptr);

  ASSERT_TRUE(Menu({"编辑", c.cut ? "剪切" : "复制"}));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  EXPECT_EQ(MadeObjects(c.made).size(), c.cut ? 0u : 1u);

  ASSERT_TRUE(Menu({"编辑", "粘贴"}));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  const std::vector<GObj*> after = MadeObjects(c.made);
  ASSERT_EQ(after.size(), c.cut ? 1u : 2u);
  EXPECT_EQ(Shown(after.back(), c.made), shown);
  EXPECT_EQ(after.back()->hidden, 0);
}

const ClipboardCase kCases[] = {
    {"CopiedMeasurement", Made::kMeasurement, false},
    {"CutMeasurement", Made::kMeasurement, true},
    {"CopiedCaption", Made::kCaption, false},
    {"CutCaption", Made::kCaption, true},
};

INSTANTIATE_TEST_SUITE_P(Program, TextClipboard, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ClipboardCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace program_testing
}  // namespace vel
