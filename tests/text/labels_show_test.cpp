// Showing labels: a small polygon shows its vertices' labels in place of its
// own, placeholder labels become display labels when shown, the shown state
// marks the document modified, parents' labels are shown through parents
// named after theirs, derived labels are refreshed, and the label
// preferences are the sketch's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/string_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"
#include "fakes/engine_fixture.h"
#include "fakes/scoped_service.h"
#include "free_objects.h"
#include "text/label_placement.h"
#include "text/labels.h"
#include "text/text_node.h"
#include "text/text_template.h"

namespace vel {
namespace {

int32_t SlotYes(const Sketch&, GObj*) {
  return 1;
}

class LabelShowTest : public fakes::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Strings(StringList::LabelSequence, 1, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    Strings(StringList::LabelSequence, 2, u"jklmnopqrstuvwxyzabcdefghi");
    Strings(StringList::LabelSequence, 3, u"c");
    Strings(StringList::LabelSequence, 4, u"P");
    Strings(StringList::LabelSequence, 20, u"#%d");
    // Points, straights and circles keep their labels by their geometry.
    for (int32_t c : {ToIndex(ObjectClass::Point), ToIndex(ObjectClass::Straight),
                      ToIndex(ObjectClass::Circle)}) {
      ClassTable()[static_cast<size_t>(c)].NeedsLabelUpdate = &SlotYes;
    }
    ResetLabelCounters(&sketch->labelCounters);
  }
  void Strings(StringList list, int32_t entry, const std::u16string& text) {
    services.command.strings.push_back({{list, entry}, text});
  }
  // A point with the placeholder label "#n".
  GObj* Point() {
    GObj* p = FreePoint();
    p->label.position = kLabelUnplaced;
    p->label.level = -1;
    GenerateLabel(sketch, p, kLabelNumbered, nullptr, false, false);
    return p;
  }
  GObj* Object(ConstraintRow row, std::initializer_list<GObj*> parents) {
    GObj* obj = Make(row, parents);
    EXPECT_NE(obj, nullptr);
    obj->label.level = kLabelNumbered;
    return obj;
  }
  size_t Modified() const { return services.Matching("MarkSketchModified").size(); }
};

TEST_F(LabelShowTest, ASmallPolygonShowsItsVerticesLabelsWhenTheyReadWell) {
  struct Case {
    const char* what;
    int32_t vertices;
    bool closed;                // the last parent repeats the first
    const char16_t* userLabel;  // typed label of vertex 0, or none
    bool hideVertex;            // vertex 1 hidden
    int32_t polygonLevel;
    bool throughVertices;
  };
  const Case cases[] = {
      {"automatic vertices", 4, false, nullptr, false, kLabelNumbered, true},
      {"closing vertex not counted", 6, true, nullptr, false, kLabelNumbered, true},
      {"letter and digit", 3, false, u"A1", false, kLabelNumbered, true},
      {"letter and prime", 3, false, u"B'", false, kLabelDerived, true},
      {"one typed character", 3, false, u"\u03b1", false, kLabelNumbered, true},
      {"long typed label", 3, false, u"Apex", false, kLabelNumbered, false},
      {"digit first", 3, false, u"1A", false, kLabelNumbered, false},
      {"hidden vertex", 3, false, nullptr, true, kLabelNumbered, false},
      {"seven vertices", 7, false, nullptr, false, kLabelNumbered, false},
      {"display label already", 3, false, nullptr, false, kLabelSequence, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<GObj*> v;
    for (int32_t i = 0; i < c.vertices; ++i) v.push_back(Point());
    if (c.userLabel != nullptr) SetLabelByUser(sketch, v[0], c.userLabel, false);
    if (c.hideVertex) v[1]->hidden = 1;
    HeapHandle parents = 0;
    for (GObj* p : v) sketch->heap.AppendPointer(&parents, static_cast<uint32_t>(p->self));
    if (c.closed) sketch->heap.AppendPointer(&parents, static_cast<uint32_t>(v[0]->self));
    GObj* polygon = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Polygon), parents, 0,
                                             nullptr, 0, true, false, nullptr);
    ASSERT_NE(polygon, nullptr);
    polygon->label.level = c.polygonLevel;
    polygon->defined = 1;
    EXPECT_EQ(PolygonVertexCount(sketch, polygon), c.vertices);

    ShowLabel(sketch, polygon, true, nullptr, true);
    EXPECT_EQ(polygon->label.shown != 0, !c.throughVertices);
    for (GObj* p : v) {
      if (p->hidden == 0) {
        EXPECT_EQ(p->label.shown != 0, c.throughVertices);
      }
    }
    EXPECT_TRUE(IsLabelShown(sketch, polygon));
    if (c.throughVertices) {
      // Hiding goes the same way, and the polygon no longer counts as shown.
      ShowLabel(sketch, polygon, false, nullptr, true);
      for (GObj* p : v) EXPECT_EQ(p->label.shown, 0);
      EXPECT_FALSE(IsLabelShown(sketch, polygon));
    } else {
      EXPECT_GE(polygon->label.level, kLabelKindName) << "shown with a display label";
    }
  }
}

TEST_F(LabelShowTest, APolygonCountsAsShownOnlyWhileEveryVisibleVertexShows) {
  GObj* a = Point();
  GObj* b = Point();
  GObj* c = Point();
  GObj* polygon = Object(ConstraintRow::Polygon, {a, b, c});
  EXPECT_FALSE(IsLabelShown(sketch, polygon));
  ShowLabel(sketch, a, true, nullptr, false);
  ShowLabel(sketch, b, true, nullptr, false);
  EXPECT_FALSE(IsLabelShown(sketch, polygon));
  ShowLabel(sketch, c, true, nullptr, false);
  EXPECT_TRUE(IsLabelShown(sketch, polygon));
  c->hidden = 1;
  EXPECT_FALSE(IsLabelShown(sketch, polygon)) << "a hidden vertex shows nothing";
  c->hidden = 0;
  polygon->label.level = kLabelUser;
  EXPECT_FALSE(IsLabelShown(sketch, polygon)) << "a typed polygon label is its own";
}

// A polygon's vertices are read in its own sketch: with another sketch
// open, showing its label still shows theirs, and it counts as shown.
TEST_F(LabelShowTest, APolygonBesideAnotherSketchShowsThroughItsVertices) {
  GObj* a = Point();
  GObj* b = Point();
  GObj* c = Point();
  GObj* polygon = Object(ConstraintRow::Polygon, {a, b, c});
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  EXPECT_EQ(PolygonVertexCount(sketch, polygon), 3);
  ShowLabel(sketch, polygon, true, nullptr, false);
  const bool shown = IsLabelShown(sketch, polygon);
  DestroySketch(other);
  EXPECT_NE(a->label.shown, 0);
  EXPECT_NE(c->label.shown, 0);
  EXPECT_EQ(polygon->label.shown, 0) << "the vertices show for it";
  EXPECT_TRUE(shown);
}

TEST_F(LabelShowTest, ShowingAPlaceholderGivesADisplayLabelAndMarksTheDocumentOnce) {
  GObj* p = Point();
  EXPECT_EQ(LabelTextOf(p), u"#1");
  ShowLabel(sketch, p, true, nullptr, true);
  EXPECT_EQ(LabelTextOf(p), u"A");
  EXPECT_EQ(p->label.level, kLabelSequence);
  EXPECT_EQ(p->label.shown, 1);
  EXPECT_EQ(Modified(), 1u);
  ShowLabel(sketch, p, true, nullptr, true);
  EXPECT_EQ(Modified(), 1u) << "no change, no mark";
  EXPECT_EQ(LabelTextOf(p), u"A") << "a display label stays";
  ShowLabel(sketch, p, false, nullptr, true);
  EXPECT_EQ(p->label.shown, 0);
  EXPECT_EQ(Modified(), 2u);
  EXPECT_EQ(LabelTextOf(p), u"A") << "hiding keeps the text";
}

TEST_F(LabelShowTest, APointShownAgainIsPlacedAfreshAndKeepsItsStyle) {
  sketch->defaults.textStyles[0].size = 17;
  GObj* fresh = Point();
  ShowLabel(sketch, fresh, true, nullptr, false);
  EXPECT_EQ(fresh->textStyle.size, 17) << "an automatic label takes the default style";

  GObj* placed = Point();
  SetLabelByUser(sketch, placed, u"Q", false);
  placed->label.position = 0.5;
  placed->textStyle.size = 30;
  const int32_t point[2] = {100, 100};
  ShowLabel(sketch, placed, true, point, false);
  EXPECT_EQ(placed->label.position, 0.0) << "placed again from the unplaced state";
  EXPECT_EQ(placed->textStyle.size, 30) << "a typed, placed label keeps its style";

  GObj* unplaced = Point();
  SetLabelByUser(sketch, unplaced, u"R", false);
  unplaced->textStyle.size = 30;
  ShowLabel(sketch, unplaced, true, nullptr, false);
  EXPECT_EQ(unplaced->textStyle.size, 17) << "a label never placed takes the default style";
}

// A label drag keeps to the sketch it began in: moves that arrive with
// another sketch open still move that label.
TEST_F(LabelShowTest, ALabelDragMovesTheLabelOfTheSketchItBeganIn) {
  GObj* p = Point();
  p->screenRect = ShortRect{97, 97, 103, 103};
  ShowLabel(sketch, p, true, nullptr, false);
  ShortRect rect;
  ASSERT_TRUE(GetLabelRect(sketch, p, &rect));
  const int16_t startX = p->label.offsetX;
  const int16_t startY = p->label.offsetY;
  BeginLabelDrag(sketch, p, rect.left, rect.top);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  // Towards the point: a label reaches no further out than it starts.
  DragLabelTo(rect.left - 6, rect.top - 4);
  const int16_t movedX = p->label.offsetX;
  const int16_t movedY = p->label.offsetY;
  DestroySketch(other);
  EndLabelDrag(rect.left - 6, rect.top - 4);
  EXPECT_EQ(movedX - startX, -6);
  EXPECT_EQ(movedY - startY, -4);
  EXPECT_FALSE(LabelDragActive());
}

// A label comes from the counters of the object's own sketch.
TEST_F(LabelShowTest, ALabelTakesTheCountersOfItsOwnSketch) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  ResetLabelCounters(&other->labelCounters);
  GObj* there = fakes::CreateFreeObject(*other, ToIndex(ObjectClass::Point), 4);
  ASSERT_NE(there, nullptr);
  GObj* here = FreePoint();
  for (GObj* p : {there, here}) p->label.level = -1;
  EXPECT_EQ(GenerateLabel(other, there, kLabelSequence, nullptr, false, false), 0);
  EXPECT_EQ(GenerateLabel(sketch, here, kLabelSequence, nullptr, false, false), 0);
  EXPECT_EQ(LabelTextOf(there), LabelTextOf(here));
  EXPECT_FALSE(LabelTextOf(here).empty());
  GObj* next = fakes::CreateFreeObject(*other, ToIndex(ObjectClass::Point), 4);
  ASSERT_NE(next, nullptr);
  next->label.level = -1;
  EXPECT_EQ(GetLabelText(other, next, kLabelSequence).size(), 1u);
  EXPECT_NE(LabelTextOf(next), LabelTextOf(there));
  FreeLabel(there);
  FreeLabel(next);
  DestroySketch(other);
}

// The genus-and-label text of an object in another sketch (a tool's) names
// it from that sketch's counters and leaves the fixture sketch's alone.
TEST_F(LabelShowTest, AGenusAndLabelTextIsMadeInTheGivenSketch) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  ResetLabelCounters(&other->labelCounters);
  GObj* first = FreePoint();
  GObj* second = FreePoint();
  GObj* there = fakes::CreateFreeObject(*other, ToIndex(ObjectClass::Point), 4);
  ASSERT_NE(there, nullptr);
  for (GObj* p : {first, second, there}) p->label.level = -1;
  EXPECT_EQ(GenerateLabel(sketch, first, kLabelSequence, nullptr, false, false), 0);
  char16_t text[64] = {};
  const int32_t n = FormatGenusAndLabel(other, text, 64, there, 0, kLabelSequence, false);
  const std::u16string written(text);
  EXPECT_EQ(n, static_cast<int32_t>(written.size()));
  EXPECT_FALSE(LabelTextOf(there).empty());
  EXPECT_EQ(LabelTextOf(there), LabelTextOf(first));
  EXPECT_EQ(written.substr(written.size() - LabelTextOf(there).size()), LabelTextOf(there));
  // The fixture sketch's counters did not move: its next label is the
  // second one, as in the other sketch.
  GObj* thereNext = fakes::CreateFreeObject(*other, ToIndex(ObjectClass::Point), 4);
  ASSERT_NE(thereNext, nullptr);
  thereNext->label.level = -1;
  EXPECT_EQ(GenerateLabel(other, thereNext, kLabelSequence, nullptr, false, false), 0);
  EXPECT_EQ(GenerateLabel(sketch, second, kLabelSequence, nullptr, false, false), 0);
  EXPECT_NE(LabelTextOf(second), LabelTextOf(first));
  EXPECT_EQ(LabelTextOf(second), LabelTextOf(thereNext));
  FormatGenusAndLabel(other, text, 64, nullptr, 0, kLabelSequence, true);
  EXPECT_EQ(text[0], 0);
  FreeLabel(there);
  FreeLabel(thereNext);
  DestroySketch(other);
}

TEST_F(LabelShowTest, ParentLabelsAreShownThroughParentsNamedAfterTheirs) {
  GObj* a = Point();
  GObj* b = Point();
  GObj* c = Point();
  GObj* d = Point();
  // A circle through a and b, named after them, and a segment c d.
  GObj* circle = Object(ConstraintRow::CircleCenterPoint, {a, b});
  GObj* segment = Object(ConstraintRow::Segment, {c, d});
  // An interior of the circle descends into the circle's points.
  GObj* interior = Object(ConstraintRow::CircleInterior, {circle});
  ShowParentLabels(sketch, interior);
  EXPECT_EQ(a->label.shown, 1);
  EXPECT_EQ(b->label.shown, 1);
  EXPECT_EQ(circle->label.shown, 0);

  // Once the circle has a display label it is shown itself.
  GenerateLabel(sketch, circle, kLabelSequence, nullptr, false, false);
  ShowParentLabels(sketch, interior);
  EXPECT_EQ(circle->label.shown, 1);

  // An arc on a circle skips its first parent (the circle).
  GObj* e = Point();
  GObj* f = Point();
  GObj* circle2 = Object(ConstraintRow::CircleCenterPoint, {e, f});
  GObj* g = Point();
  GObj* h = Point();
  GObj* arc = Object(ConstraintRow::ArcOnCircle, {circle2, g, h});
  ShowParentLabels(sketch, arc);
  EXPECT_EQ(g->label.shown, 1);
  EXPECT_EQ(h->label.shown, 1);
  EXPECT_EQ(e->label.shown, 0);
  EXPECT_EQ(circle2->label.shown, 0);

  // A polygon parent descends into its vertices; classes whose labels do
  // not follow their geometry are left alone.
  GObj* polygon = Object(ConstraintRow::Polygon, {c, d, a});
  GObj* onPolygon = Object(ConstraintRow::CircleInterior, {polygon});
  ShowParentLabels(sketch, onPolygon);
  EXPECT_EQ(c->label.shown, 1);
  EXPECT_EQ(d->label.shown, 1);
  EXPECT_EQ(segment->label.shown, 0);
  ClassTable()[static_cast<size_t>(ToIndex(ObjectClass::Point))].NeedsLabelUpdate = nullptr;
  GObj* lone = Point();
  GObj* other = Point();
  ShowParentLabels(sketch, Object(ConstraintRow::Segment, {lone, other}));
  EXPECT_EQ(lone->label.shown, 0);
}

TEST_F(LabelShowTest, RefreshingADerivedLabelShowsWhatItIsMadeOf) {
  struct Case {
    const char* what;
    int32_t level;
    bool segmentShown;
    bool pointsShown;
  };
  const Case cases[] = {
      {"derived name", kLabelDerived, false, true},
      {"sequence label", kLabelSequence, true, false},
      {"typed label", kLabelUser, true, false},
      {"placeholder", kLabelNumbered, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GObj* a = Point();
    GObj* b = Point();
    GObj* segment = Object(ConstraintRow::Segment, {a, b});
    if (c.level == kLabelDerived) {
      GenerateLabel(sketch, segment, kLabelDerived, nullptr, false, false);
      EXPECT_EQ(LabelTextOf(segment), LabelTextOf(a) + LabelTextOf(b));
    } else if (c.level == kLabelUser) {
      SetLabelByUser(sketch, segment, u"s", false);
    } else if (c.level == kLabelSequence) {
      GenerateLabel(sketch, segment, kLabelSequence, nullptr, false, false);
    }
    ASSERT_EQ(segment->label.level, c.level);
    RefreshDerivedLabels(sketch, segment);
    EXPECT_EQ(segment->label.shown != 0, c.segmentShown);
    EXPECT_EQ(a->label.shown != 0, c.pointsShown);
    EXPECT_EQ(b->label.shown != 0, c.pointsShown);
  }
}

TEST_F(LabelShowTest, AnAngleMarkerOffersACopyOfItsLabelMadeFromItsPoints) {
  struct Case {
    int32_t request;
    int32_t form;
  };
  for (const Case& c :
       {Case{1, 1}, Case{2, kMarkerLabelCopy}, Case{10, kMarkerLabelCopy},
        Case{0, kMarkerLabelName}, Case{11, kMarkerLabelName}, Case{-5, kMarkerLabelName}}) {
    EXPECT_EQ(NormalizeMarkerLabelForm(c.request), c.form) << c.request;
  }
  struct Refreshes : LabelServices {
    void RefreshDerivedLabels(Sketch*, GObj*) override { ++count; }
    int count = 0;
  } labels;
  fakes::ScopedService<LabelServices> scoped(&labels);
  GObj* a = Point();
  GObj* v = Point();
  GObj* b = Point();
  GObj* marker = Object(ConstraintRow::MarkMinorAngle, {a, v, b});
  TextNode* copy = BuildMarkerLabelNode(*sketch, marker, 2, true);
  ASSERT_NE(copy, nullptr);
  // The automatic label rose to the kind label: the three points' labels.
  EXPECT_EQ(marker->label.level, kLabelDerived);
  EXPECT_EQ(LabelTextOf(marker), LabelTextOf(a) + LabelTextOf(v) + LabelTextOf(b));
  EXPECT_NE(copy, marker->label.node);
  EXPECT_EQ(WritePlainTextUtf8(copy), WritePlainTextUtf8(EnsureLabelNode(sketch, marker)));
  EXPECT_EQ(labels.count, 1);
  FreeTextNode(copy);
  // Without the refresh request the derived labels are left alone.
  copy = BuildMarkerLabelNode(*sketch, marker, 10, false);
  EXPECT_EQ(labels.count, 1);
  FreeTextNode(copy);
  // The label node is the object's; the fake label services leave it.
  FreeLabel(marker);
}

TEST_F(LabelShowTest, NewPointsShowTheirLabelsByTheSketchsPreference) {
  struct Case {
    const char* what;
    int32_t preference;
    bool hidden;
    bool point;
    bool shown;
  };
  const Case cases[] = {
      {"on", 1, false, true, true},
      {"off", 0, false, true, false},
      {"hidden point", 1, true, true, false},
      {"not a point", 1, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sketch->defaults.autoLabelPoints = c.preference;
    // The application's defaults are not what counts while a sketch is current.
    services.document.defaults.autoLabelPoints = 1 - c.preference;
    GObj* obj = c.point ? Point() : Object(ConstraintRow::Segment, {Point(), Point()});
    obj->defined = 1;
    obj->hidden = c.hidden ? 1 : 0;
    AutoShowPointLabel(sketch, obj);
    EXPECT_EQ(obj->label.shown != 0, c.shown);
  }
}

// A point of another sketch shows its label by its own sketch's
// preference, not the fixture sketch's.
TEST_F(LabelShowTest, APointOfAnotherSketchShowsItsLabelByThatSketchsPreference) {
  sketch->defaults.autoLabelPoints = 0;
  services.document.defaults.autoLabelPoints = 0;
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  ResetLabelCounters(&other->labelCounters);
  other->defaults.autoLabelPoints = 1;
  GObj* there = fakes::CreateFreeObject(*other, ToIndex(ObjectClass::Point), 4);
  ASSERT_NE(there, nullptr);
  there->defined = 1;
  there->hidden = 0;
  there->label.level = -1;
  GObj* here = Point();
  here->defined = 1;
  AutoShowPointLabel(other, there);
  AutoShowPointLabel(sketch, here);
  EXPECT_NE(there->label.shown, 0);
  EXPECT_EQ(here->label.shown, 0);
  FreeLabel(there);
  DestroySketch(other);
}

// A label's text is set in the italics of the object's own sketch, not in
// those of another sketch with the other preference.
TEST_F(LabelShowTest, ALabelNodeTakesItsOwnSketchsItalics) {
  GObj* p = Point();
  SetLabelByUser(sketch, p, u"P", false);
  const auto written = [&] {
    if (p->label.node != nullptr) FreeTextNode(p->label.node);
    p->label.node = nullptr;
    TextNode* node = EnsureLabelNode(sketch, p);
    return node != nullptr ? WriteTemplateString(node) : std::u16string();
  };
  sketch->defaults.italicLabels = 1;
  const std::u16string slanted = written();
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  other->defaults.italicLabels = 0;
  const std::u16string slantedElsewhere = written();
  sketch->defaults.italicLabels = 0;
  other->defaults.italicLabels = 1;
  const std::u16string uprightElsewhere = written();
  DestroySketch(other);
  EXPECT_FALSE(slanted.empty());
  EXPECT_EQ(slantedElsewhere, slanted);
  EXPECT_NE(uprightElsewhere, slanted);
  FreeLabel(p);
}

TEST_F(LabelShowTest, LabelPreferencesAreTheSketchsOrTheApplicationsWithoutOne) {
  sketch->defaults.italicLabels = 0;
  sketch->defaults.autoLabelMeasured = 0;
  services.document.defaults.italicLabels = 1;
  services.document.defaults.autoLabelMeasured = 1;
  EXPECT_FALSE(ItalicLabelsOn(sketch));
  EXPECT_FALSE(AutoLabelMeasuredOn(sketch));
  EXPECT_TRUE(ItalicLabelsOn(nullptr));
  EXPECT_TRUE(AutoLabelMeasuredOn(nullptr));
}

}  // namespace
}  // namespace vel
