// The Properties run: which pages an object has, the blocks and the order
// of the transfer calls, the title, and what OK and Cancel leave behind.
#include "properties/properties_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "construction_fixture.h"
#include "constructions/locus.h"
#include "constructions/point.h"
#include "engine/base/constraint_row.h"
#include "engine/base/object_class.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "fakes/scoped_service.h"
#include "interaction/action_button.h"
#include "interaction/action_button_environment.h"
#include "properties/function_page_row.h"
#include "properties/install_page_rows.h"
#include "properties/label_page_row.h"
#include "properties/object_page_row.h"
#include "text/labels.h"
#include "text/text_style_ops.h"
#include "values/calculation.h"
#include "values/install.h"
#include "values/sampled_function.h"

namespace vel::testing {
namespace {

// What the recording rows saw: (kind, mode) in call order.
std::vector<std::pair<int32_t, int32_t>> g_calls;
// What the recording runner does: 1 OK, 2 Cancel; and what it saw.
int32_t g_answer = 2;
std::vector<int32_t> g_sheetKinds;
std::u16string g_title;

template <int Kind>
void RecordTransfer(PropertiesRun&, PageTransfer mode, GObj*, DialogField*) {
  g_calls.emplace_back(Kind, static_cast<int32_t>(mode));
}

template <int... Kinds>
void InstallRecordingRows(Modules& modules, std::integer_sequence<int, Kinds...>) {
  (InstallPropertyPageRow(modules, static_cast<PropertyPageKind>(Kinds),
                          {&RecordTransfer<Kinds>, nullptr, nullptr}),
   ...);
}

int32_t RecordingRunner(PropertiesRun& run, bool, int32_t* lastShown) {
  g_sheetKinds.clear();
  for (PropertyPageKind kind : kSheetPageOrder) {
    if (run.Block(ToIndex(kind)) != nullptr) g_sheetKinds.push_back(ToIndex(kind));
  }
  g_title = run.Title();
  *lastShown = run.StartKind();
  return g_answer;
}

// A sheet that answers through the test's function of the moment.
class SheetOfTest final : public PropertiesSheet {
 public:
  int32_t Run(PropertiesRun& run, bool picking, int32_t* lastShown) override {
    return answer(run, picking, lastShown);
  }
  int32_t (*answer)(PropertiesRun& run, bool picking, int32_t* lastShown) = &RecordingRunner;
};

// The template fields as the text library fills them: "点 " and the label,
// or the label.
class LabelFields : public TemplateFieldServices {
 public:
  int32_t FormatGenusAndLabel(Sketch*, GObj* obj, int32_t, int32_t, char16_t* out,
                              int32_t capacity) override {
    return Put(u"点 " + LabelTextOf(obj), out, capacity);
  }
  int32_t GetLabelText(Sketch*, GObj* obj, int32_t, char16_t* out, int32_t capacity) override {
    return Put(LabelTextOf(obj), out, capacity);
  }

 private:
  static int32_t Put(const std::u16string& text, char16_t* out, int32_t capacity) {
    const auto n = static_cast<int32_t>(std::min<size_t>(text.size(), capacity - 1));
    std::copy_n(text.begin(), n, out);
    out[n] = 0;
    return n;
  }
};

class PropertiesRunTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    // The values library answers the value reader itself.
    DropTestValueReader();
    InstallValues(ProgramModules());
    InstallActionButtonClass(ProgramModules());
    g_calls.clear();
    g_answer = 2;
    ProgramModules().Service<PropertiesSheet>().Install(&sheet);
  }
  void TearDown() override {
    ForgetButtonSchedule(sketch);
    ConstructionFixture::TearDown();
  }
  void Record() {
    InstallRecordingRows(ProgramModules(), std::make_integer_sequence<int, kPropertyPageKinds>());
  }
  SheetOfTest sheet;
  // An object of a class that is not linked into the sketch.
  GObj* Bare(ObjectClass c, ConstraintRow row = ConstraintRow::Free, int32_t genus = 0) {
    ObjectBasics basics;
    basics.row = ToIndex(row);
    basics.genus = genus;
    return GObj::Alloc(*sketch, ToIndex(c), basics);
  }
  std::vector<int32_t> Pages(GObj* obj) {
    std::vector<int32_t> kinds;
    for (int32_t k = 0; k < kPropertyPageKinds; ++k) {
      if (ObjectHasPropertyPage(*sketch, k, obj)) kinds.push_back(k);
    }
    return kinds;
  }
};

using Kinds = std::vector<int32_t>;

TEST_F(PropertiesRunTest, PagesByClassAndRule) {
  EXPECT_EQ(Pages(Bare(ObjectClass::CoordSystem)), Kinds({0}));
  EXPECT_EQ(Pages(Pt(1, 1)), Kinds({0, 1}));
  EXPECT_EQ(Pages(Bare(ObjectClass::Measurement)), Kinds({0, 1, 5}));
  EXPECT_EQ(Pages(Bare(ObjectClass::TickMark)), Kinds({0, 2}));
  // A calculation has the Value page only as a calculation proper, not as
  // a function.
  GObj* calc = Bare(ObjectClass::Calculation);
  AsCalculation(calc)->source.kind = kExprYOfX;
  EXPECT_EQ(Pages(calc), Kinds({0, 1}));
  AsCalculation(calc)->source.kind = kExprCalculation;
  EXPECT_EQ(Pages(calc), Kinds({0, 1, 5}));
  // A locus of a point has a label.
  GObj* locus = Bare(ObjectClass::Locus);
  EXPECT_EQ(Pages(locus), Kinds({0, 4}));
  AsLocus(locus)->tracedClass = ToIndex(ObjectClass::Point);
  EXPECT_EQ(Pages(locus), Kinds({0, 1, 4}));
  EXPECT_EQ(Pages(Bare(ObjectClass::Table, ConstraintRow::TableTrace)), Kinds({0, 12}));
  // A tool given has the Object and Label pages only.
  GObj* given = Bare(ObjectClass::Measurement);
  sketch->tool.givens.resize(1);
  given->givenIndex = 0;
  EXPECT_EQ(Pages(given), Kinds({0, 1}));
  sketch->tool.givens.clear();
}

TEST_F(PropertiesRunTest, EachButtonHasThePageOfItsKind) {
  const std::pair<int32_t, Kinds> cases[] = {
      {kButtonHide, {0, 1, 7}},    {kButtonShow, {0, 1, 7}},   {kButtonAnimate, {0, 1, 6}},
      {kButtonMove, {0, 1, 8}},    {kButtonScroll, {0, 1, 9}}, {kButtonWebLink, {0, 1, 10}},
      {kButtonSeries, {0, 1, 11}}, {kButtonSoundOne, {0, 1}}};
  for (const auto& [type, kinds] : cases) {
    GObj* b = Bare(ObjectClass::ActionButton);
    AsButton(b)->type = type;
    EXPECT_EQ(Pages(b), kinds) << type;
  }
}

TEST_F(PropertiesRunTest, TheSheetListsSeriesBeforeScrollAndSkipsKindsWithoutARow) {
  EXPECT_LT(std::find(kSheetPageOrder.begin(), kSheetPageOrder.end(), PropertyPageKind::Series),
            std::find(kSheetPageOrder.begin(), kSheetPageOrder.end(), PropertyPageKind::Scroll));
  // With no row for the Label page a point shows the Object page only.
  InstallPropertyPageRow(ProgramModules(), PropertyPageKind::Object,
                         {&RecordTransfer<0>, nullptr, nullptr});
  ShowObjectProperties(ProgramModules(), *sketch, false, Pt(1, 1), 1, nullptr);
  EXPECT_EQ(g_sheetKinds, Kinds({0}));
}

TEST_F(PropertiesRunTest, OkStoresAndCancelReleasesEveryPageInKindOrder) {
  Record();
  GObj* calc = Bare(ObjectClass::Calculation);
  AsCalculation(calc)->source.kind = kExprCalculation;
  for (const int32_t answer : {1, 2}) {
    g_calls.clear();
    g_answer = answer;
    bool cancelled = false;
    EXPECT_EQ(ShowObjectProperties(ProgramModules(), *sketch, false, calc, 5, &cancelled),
              answer == 1);
    EXPECT_EQ(cancelled, answer == 2);
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {0, 0}, {1, 0}, {5, 0}, {0, answer}, {1, answer}, {5, answer}};
    EXPECT_EQ(g_calls, expected);
  }
  // The sheet starts on the page asked for, and the next run on a
  // selection where the last one ended.
  EXPECT_EQ(LastShownPropertyPage(), 5);
  EXPECT_TRUE(IsSelected(calc));
}

TEST_F(PropertiesRunTest, ASecondRunWhileOneIsOpenIsRefused) {
  static GObj* g_point = nullptr;
  static bool g_refused = false;
  Record();
  g_point = Pt(2, 2);
  sheet.answer = +[](PropertiesRun& run, bool, int32_t*) {
    const size_t before = g_calls.size();
    g_refused =
        PropertiesRunOpen() &&
        !ShowObjectProperties(ProgramModules(), run.RunSketch(), false, g_point, 0, nullptr) &&
        g_calls.size() == before;
    return 2;
  };
  ShowObjectProperties(ProgramModules(), *sketch, false, Pt(1, 1), 0, nullptr);
  EXPECT_TRUE(g_refused);
  EXPECT_FALSE(PropertiesRunOpen());
}

TEST_F(PropertiesRunTest, TheTitleFallsBackToTheLabelAndThenToTheLabelAlone) {
  Record();
  LabelFields fields;
  ProgramModules().Service<TemplateFieldServices>().Install(&fields);
  GObj* p = Pt(1, 1);
  ASSERT_EQ(SetLabelByUser(sketch, p, u"A", false), 0);
  ShowObjectProperties(ProgramModules(), *sketch, false, p, 0, nullptr);
  EXPECT_NE(g_title.find(u"A"), std::u16string::npos);
  EXPECT_NE(g_title.find(u"的属性"), std::u16string::npos);
  EXPECT_LE(g_title.size(), 45u);
  // 41 characters: "点 " makes it 46, so the label form is used.
  const std::u16string label41(41, u'M');
  ASSERT_EQ(SetLabelByUser(sketch, p, label41, false), 0);
  ShowObjectProperties(ProgramModules(), *sketch, false, p, 0, nullptr);
  EXPECT_EQ(g_title, label41 + u"的属性");
  // 46 characters: neither template form fits, the label stands alone.
  const std::u16string longLabel(46, u'M');
  ASSERT_EQ(SetLabelByUser(sketch, p, longLabel, false), 0);
  ShowObjectProperties(ProgramModules(), *sketch, false, p, 0, nullptr);
  EXPECT_EQ(g_title, longLabel);
  // Never more than 256 characters, and no pair cut in half.
  std::u16string pairs;
  for (int i = 0; i < 200; ++i) pairs += u"\U0001D400";
  ASSERT_EQ(SetLabelByUser(sketch, p, pairs, false), 0);
  ShowObjectProperties(ProgramModules(), *sketch, false, p, 0, nullptr);
  EXPECT_LE(g_title.size(), 256u);
  ASSERT_FALSE(g_title.empty());
  EXPECT_FALSE(g_title.back() >= 0xD800 && g_title.back() <= 0xDBFF);
}

// The real Object row on a real point.
class ObjectPageTest : public PropertiesRunTest {
 protected:
  void SetUp() override {
    PropertiesRunTest::SetUp();
    InstallPropertyPageRows(ProgramModules());
    sheet.answer = &TickHidden;
  }
  // The runner ticks 隐藏 (when asked) and answers.
  static int32_t TickHidden(PropertiesRun& run, bool, int32_t*) {
    DialogField* object = run.Block(0);
    // The object shows while its sheet is open.
    g_shownWhileOpen = run.Object()->hidden == kShown;
    if (g_tick) object[kObjectFieldHidden].value.i = g_tickTo;
    return g_answer;
  }
  static inline bool g_tick = false;
  static inline int32_t g_tickTo = 1;
  static inline bool g_shownWhileOpen = false;
  uint32_t Steps() const { return sketch->undoPushCount; }
};

TEST_F(ObjectPageTest, HidingRecordsOneStepOnlyOnOk) {
  GObj* p = Pt(1, 1);
  const uint32_t steps = Steps();
  g_tick = true;
  g_answer = 2;
  ShowObjectProperties(ProgramModules(), *sketch, false, p, 0, nullptr);
  EXPECT_EQ(p->hidden, kShown);
  EXPECT_EQ(Steps(), steps);
  g_answer = 1;
  ShowObjectProperties(ProgramModules(), *sketch, false, p, 0, nullptr);
  EXPECT_EQ(p->hidden, kHiddenByUser);
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_FALSE(IsSelected(p));
  // Still ticked: no step, and it stays hidden.
  ShowObjectProperties(ProgramModules(), *sketch, false, p, 0, nullptr);
  EXPECT_TRUE(g_shownWhileOpen);
  EXPECT_EQ(p->hidden, kHiddenByUser);
  EXPECT_EQ(Steps(), steps + 1);
  // Cancel puts the hidden object back out of sight.
  g_tick = false;
  g_answer = 2;
  ShowObjectProperties(ProgramModules(), *sketch, false, p, 0, nullptr);
  EXPECT_EQ(p->hidden, kHiddenByUser);
  // OK without edits records nothing.
  g_answer = 1;
  ShowObjectProperties(ProgramModules(), *sketch, false, p, 0, nullptr);
  EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(ObjectPageTest, AJustMadeObjectRecordsNoStep) {
  GObj* p = Pt(1, 1);
  const uint32_t steps = Steps();
  g_tick = true;
  g_tickTo = 1;
  g_answer = 1;
  bool cancelled = true;
  EXPECT_TRUE(ShowObjectProperties(ProgramModules(), *sketch, true, p, 0, &cancelled));
  EXPECT_FALSE(cancelled);
  // The box is disabled for a new object: the runner's tick still counts
  // as the user's, but no step is recorded for it.
  EXPECT_EQ(p->hidden, kHiddenByUser);
  EXPECT_EQ(Steps(), steps);
}

TEST_F(ObjectPageTest, AClickOnAnotherObjectStoresTheFirstAndLoadsTheSecond) {
  GObj* a = Pt(1, 1);
  GObj* b = Pt(2, 2);
  PropertiesRun run(ProgramModules(), *sketch);
  ASSERT_TRUE(run.Begin(a, 1));
  EXPECT_EQ(run.StartKind(), 1);
  run.Block(0)[kObjectFieldSelectable].value.i = 0;
  run.SetSwitchTarget(b);
  // Shift keeps the Label page, which the second point has.
  ASSERT_TRUE(run.Reopen(true, 1));
  EXPECT_EQ(a->unpickable, 1);
  EXPECT_EQ(run.Object(), b);
  EXPECT_EQ(run.StartKind(), 1);
  EXPECT_TRUE(IsSelected(b));
  EXPECT_FALSE(IsSelected(a));
  run.SetSwitchTarget(a);
  ASSERT_TRUE(run.Reopen(false, 1));
  EXPECT_EQ(run.StartKind(), 0);
  run.Sync(false);
  run.FreeBlocks();
}

TEST_F(ObjectPageTest, AToolGivenIsDescribedAsWhatTheToolNeedsAndCannotBeHidden) {
  services.command.strings.push_back({{StringList::ScriptStep, 171}, u"当前工具构造的先决条件。"});
  GObj* given = Pt(1, 1);
  sketch->tool.givens.resize(1);
  given->givenIndex = 0;
  PropertiesRun run(ProgramModules(), *sketch);
  ASSERT_TRUE(run.Begin(given, 0));
  const DialogField* page = run.Block(0);
  EXPECT_EQ(ObjectPageDescription(page), u"当前工具构造的先决条件。");
  EXPECT_EQ(page[kObjectFieldHidden].flags, kFieldShown);
  EXPECT_EQ(page[kObjectFieldSelectable].flags, kFieldShown);
  // A free point has no parents: its button is disabled.
  EXPECT_TRUE(ObjectPageList(page, kObjectFieldParents).empty());
  EXPECT_EQ(page[kObjectFieldParents].flags, kFieldShown);
  run.Sync(false);
  run.FreeBlocks();
  sketch->tool.givens.clear();
}

// The Function page of a function read off a picture.
TEST_F(ObjectPageTest, SmoothingAppliesWhileTheSheetIsOpenAndCancelPutsItBack) {
  GObj* f = Bare(ObjectClass::Calculation, ConstraintRow::HeightFunction);
  ASSERT_TRUE(ObjectHasPropertyPage(*sketch, ToIndex(PropertyPageKind::Function), f));
  auto level = [&] {
    int32_t at = -1;
    EXPECT_TRUE(SampledFunction::GetSmoothing(*sketch, f, &at));
    return at;
  };
  ASSERT_TRUE(SampledFunction::SetSmoothing(*sketch, 2, f));
  for (const bool ok : {false, true}) {
    PropertiesRun run(ProgramModules(), *sketch);
    ASSERT_TRUE(run.Begin(f, ToIndex(PropertyPageKind::Function)));
    DialogField* page = run.Block(ToIndex(PropertyPageKind::Function));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page[kFunctionFieldSmoothing].value.i, 2);
    // The track bar moved: the level applies at once.
    page[kFunctionFieldSmoothing].value.i = 6;
    run.LiveApply();
    EXPECT_EQ(level(), 6);
    run.Sync(ok);
    run.FreeBlocks();
    EXPECT_EQ(level(), ok ? 6 : 2) << ok;
  }
  // "y=" flips as one step, and the function keeps its row.
  const int32_t flag = AsCalculation(f)->notationFlag;
  PropertiesRun run(ProgramModules(), *sketch);
  ASSERT_TRUE(run.Begin(f, ToIndex(PropertyPageKind::Function)));
  DialogField* page = run.Block(ToIndex(PropertyPageKind::Function));
  page[kFunctionFieldYEquals].value.i = flag != 0 ? 0 : 1;
  const uint32_t steps = sketch->undoPushCount;
  run.Sync(true);
  run.FreeBlocks();
  EXPECT_NE(AsCalculation(f)->notationFlag, flag);
  EXPECT_EQ(sketch->undoPushCount, steps + 1);
  EXPECT_EQ(RowOf(*f), ConstraintRow::HeightFunction);
}

// The text library's part: the style merges into the object's.
class MergingLabels : public LabelServices {
 public:
  void ApplyTextStyle(Sketch&, GObj* obj, const TextStyle& style) override {
    MergeTextStyle(style, &obj->textStyle);
  }
};

// The Label page's style: what OK gives the label's text.
class LabelStyleTest : public ObjectPageTest {
 protected:
  void SetUp() override {
    ObjectPageTest::SetUp();
    labelsInPlace_.emplace(&labels_);
    TextStyle labels;
    labels.size = 12;
    labels.weight = 1;
    SetDefaultTextStyle(sketch, 0, labels, nullptr);  // the labels' kind
  }
  // Opens the run on the Label page, lets `edit` change the block, then OK.
  void LabelOk(GObj* obj, const std::function<void(DialogField*)>& edit) {
    PropertiesRun run(ProgramModules(), *sketch);
    ASSERT_TRUE(run.Begin(obj, ToIndex(PropertyPageKind::Label)));
    DialogField* page = run.Block(ToIndex(PropertyPageKind::Label));
    ASSERT_NE(page, nullptr);
    edit(page);
    run.Sync(true);
    run.FreeBlocks();
  }
  MergingLabels labels_;
  // In place of the fixture's labels from the set-up on, until the fixture
  // goes (before the labels do).
  std::optional<fakes::ScopedService<LabelServices>> labelsInPlace_;
  static void Type(DialogField* page, const std::u16string& text) {
    std::copy(text.begin(), text.end(), page[kLabelFieldText].value.text);
    page[kLabelFieldText].value.text[text.size()] = 0;
  }
};

TEST_F(LabelStyleTest, ANameTypedOnThePageTakesTheLabelsStyleInTheSameStep) {
  GObj* p = Pt(1, 1);
  p->textStyle.size = 30;  // set on the label with the format bar
  ASSERT_LT(p->label.level, kLabelDisplay);
  const uint32_t steps = Steps();
  // OK on an untouched page keeps the label's look and records nothing.
  LabelOk(p, [](DialogField*) {});
  EXPECT_EQ(p->textStyle.size, 30);
  EXPECT_EQ(Steps(), steps);
  // Naming it gives it the sketch's style for labels, in the naming step.
  LabelOk(p, [](DialogField* page) { Type(page, u"P"); });
  EXPECT_EQ(LabelTextOf(p), u"P");
  EXPECT_EQ(p->textStyle.size, 12);
  EXPECT_EQ(Steps(), steps + 1);
  // Now the name is the user's: renaming keeps the style it has.
  p->textStyle.size = 40;
  LabelOk(p, [](DialogField* page) { Type(page, u"Q"); });
  EXPECT_EQ(LabelTextOf(p), u"Q");
  EXPECT_EQ(p->textStyle.size, 40);
}

TEST_F(LabelStyleTest, InAToolsSketchTheStyleIsNotOfferedNorGiven) {
  GObj* p = Pt(1, 1);
  p->textStyle.size = 30;
  sketch->tool.steps.resize(1);
  ASSERT_TRUE(IsToolSketch(*sketch));
  LabelOk(p, [](DialogField* page) {
    EXPECT_EQ(page[kLabelFieldStyle].flags & kFieldShown, 0);
    EXPECT_EQ(page[kLabelFieldCaption].value.i, 96);
    Type(page, u"P");
  });
  EXPECT_EQ(LabelTextOf(p), u"P");
  EXPECT_EQ(p->textStyle.size, 30);
  sketch->tool.steps.clear();
}

}  // namespace
}  // namespace vel::testing
