// Labels as a user meets them in the program: points made with the point
// tool label themselves when the preference asks for it; Display ▸ Show/Hide
// Labels (Ctrl+K) switches the labels of the selection, as one undo step;
// the label dialog of several objects names them from its start label;
// a double click on a label with the text tool opens its object's label
// page; a label the file or the user gave, shown or hidden, comes back
// from File ▸ 另存为 and a reopen as it was.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>
#include <cmath>

#include "command_records.h"
#include "constructions/circle.h"
#include "dialogs/base/control_id.h"
#include "document/preference_file.h"
#include "document/preferences.h"
#include "engine/base/short_rect.h"
#include "engine/geometry/line_geometry.h"
#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

using app_testing::kCloseRecord;

constexpr uint16_t kStartLabelField = 1252;
constexpr uint16_t kLabelTextField = 1064;
constexpr uint16_t kLabelShownBox = 1065;

class Labels : public ProgramFixture {
 protected:
  // Points made by clicks of the point tool on the paper, in order.
  std::vector<GObj*> MakePoints(int count) {
    EXPECT_TRUE(ChooseTool(kToolPoint));
    for (int i = 0; i < count; ++i) Click(QPoint(200 + 120 * i, 240 + 30 * i));
    EXPECT_TRUE(ChooseTool(kToolTranslateArrow));
    return ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  }
  // The objects chosen as a user chooses them: a click on the paper, then
  // a click on the first and Shift-clicks on the others.
  void SelectByClicks(const std::vector<GObj*>& objects) {
    Click(QPoint(20, 20));
    for (size_t i = 0; i < objects.size(); ++i) {
      Click(ClientOf(objects[i]), i == 0 ? Qt::NoModifier : Qt::ShiftModifier);
    }
  }
  bool ShowHideEnabled() {
    Idle();
    QAction* show = FindMenuAction({"显示", "显示标签"});
    QAction* hide = FindMenuAction({"显示", "隐藏标签"});
    return (show != nullptr && show->isEnabled()) || (hide != nullptr && hide->isEnabled());
  }
  // The Display menu's label item, whose text names what is selected
  // ("点的标签").
  QAction* LabelItem() {
    Idle();
    QAction* display = FindMenuAction({"显示"});
    if (display == nullptr || display->menu() == nullptr) return nullptr;
    for (QAction* action : display->menu()->actions()) {
      const QString text = action->text();
      if (text.contains(QStringLiteral("的标签(&L)"))) return action;
    }
    return nullptr;
  }
  QPoint LabelCentre(GObj* obj) {
    ShortRect rect;
    EXPECT_TRUE(LabelSvc().GetLabelRect(ActiveSketch(), obj, &rect));
    return ActiveView()->ToClient(ScreenPoint{static_cast<int16_t>((rect.left + rect.right) / 2),
                                              static_cast<int16_t>((rect.top + rect.bottom) / 2)});
  }
};

// The preference as the user's preference file holds it, read as the
// engine reads it when it starts.
class AutoLabels : public Labels, public ::testing::WithParamInterface<int> {
 protected:
  void SavedPreference(int32_t autoLabelPoints) {
    Preferences prefs;
    Preferences::SetDefaults(&prefs, true);
    prefs.doc.autoLabelPoints = autoLabelPoints;
    const std::u16string& path = PreferenceFilePath();
    QDir().mkpath(QFileInfo(QString::fromStdU16String(path)).absolutePath());
    ASSERT_EQ(WritePreferenceFile(path.c_str(), prefs), kStatusOk);
    ASSERT_EQ(DocumentSvc().LoadPreferenceFile(), kStatusOk);
  }
};

TEST_P(AutoLabels, PointToolFollowsThePreference) {
  SavedPreference(GetParam());
  ASSERT_NE(NewSketch(), nullptr);
  const std::vector<GObj*> points = MakePoints(3);
  ASSERT_EQ(points.size(), 3u);
  const bool on = GetParam() != 0;
  QStringList names;
  for (GObj* p : points) {
    EXPECT_EQ(LabelShown(p), on) << LabelOf(p).toStdString();
    names << LabelOf(p);
  }
  if (on) {
    EXPECT_EQ(names, QStringList({"A", "B", "C"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Preference, AutoLabels, ::testing::Values(0, 1));

// Construct ▸ 中点 and Construct ▸ 交点 make points as the point tool does:
// with the preference on they show their labels, next in the sequence.
TEST_P(AutoLabels, ConstructedPointsFollowThePreference) {
  SavedPreference(GetParam());
  ASSERT_NE(NewSketch(), nullptr);
  const std::vector<GObj*> points = MakePoints(2);
  ASSERT_EQ(points.size(), 2u);
  ASSERT_TRUE(ChooseTool(kToolSegment));
  Click(ClientOf(points[0]));
  Click(ClientOf(points[1]));
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  const std::vector<GObj*> segments = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Segment));
  ASSERT_EQ(segments.size(), 1u);
  Click(QPoint(20, 20));
  Click(MiddleOf(segments[0]));
  ASSERT_TRUE(Menu({"构造", "中点"}));
  const std::vector<GObj*> mids = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Midpoint));
  ASSERT_EQ(mids.size(), 1u);
  const bool on = GetParam() != 0;
  EXPECT_EQ(LabelShown(mids[0]), on);
  if (on) {
    EXPECT_EQ(LabelOf(mids[0]), QStringLiteral("C"));
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Points made left to right and labelled together take A, B, C from left
// to right; undoing that gives the letters back, so that labelling them
// one at a time hands out A, B, C again.
TEST_F(Labels, LabelsShownTogetherGoInOrderAndUndoGivesThemBack) {
  ASSERT_NE(NewSketch(), nullptr);
  const std::vector<GObj*> points = MakePoints(3);
  ASSERT_EQ(points.size(), 3u);
  Click(QPoint(20, 20));
  Key(Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(Menu({"显示", "显示标签"}));
  EXPECT_EQ(LabelOf(points[0]) + LabelOf(points[1]) + LabelOf(points[2]), QStringLiteral("ABC"));
  ASSERT_TRUE(Command(app_testing::kUndoRecord));
  for (GObj* p : points) EXPECT_FALSE(LabelShown(p));
  QString oneByOne;
  for (GObj* p : points) {
    SelectByClicks({p});
    Key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(LabelShown(p));
    oneByOne += LabelOf(p);
  }
  EXPECT_EQ(oneByOne, QStringLiteral("ABC"));
  // Redo is gone with the new steps; the next point still takes D.
  Click(QPoint(20, 20));
  ASSERT_TRUE(ChooseTool(kToolPoint));
  Click(QPoint(300, 400));
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  const std::vector<GObj*> after = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_EQ(after.size(), 4u);
  SelectByClicks({after.back()});
  Key(Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(LabelOf(after.back()), QStringLiteral("D"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(Labels, CtrlKShowsAndHidesTheSelectionsLabelsWithUndo) {
  ASSERT_NE(NewSketch(), nullptr);
  const std::vector<GObj*> points = MakePoints(3);
  ASSERT_EQ(points.size(), 3u);
  for (GObj* p : points) ASSERT_FALSE(LabelShown(p));

  // Two of the three: the third keeps its hidden label.
  SelectByClicks({points[0], points[1]});
  ASSERT_TRUE(ShowHideEnabled());
  Key(Qt::Key_K, Qt::ControlModifier);
  EXPECT_TRUE(LabelShown(points[0]));
  EXPECT_TRUE(LabelShown(points[1]));
  EXPECT_FALSE(LabelShown(points[2]));
  EXPECT_FALSE(LabelOf(points[0]).isEmpty());

  // All shown now: the item hides them.
  Idle();
  ASSERT_NE(FindMenuAction({"显示", "隐藏标签"}), nullptr);
  ASSERT_TRUE(Menu({"显示", "隐藏标签"}));
  EXPECT_FALSE(LabelShown(points[0]));
  EXPECT_FALSE(LabelShown(points[1]));

  // Each switch is one step.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(LabelShown(points[0]));
  EXPECT_TRUE(LabelShown(points[1]));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(LabelShown(points[0]));
  EXPECT_FALSE(LabelShown(points[1]));
  EXPECT_EQ(ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free)).size(), 3u)
      << "undo went past the labels";
  Key(Qt::Key_R, Qt::ControlModifier);
  EXPECT_TRUE(LabelShown(points[0]));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(Labels, CtrlKWorksOnPointsReadFromAFile) {
  ASSERT_NE(Open(SamplePath("triangle.vel")), nullptr);
  const std::vector<GObj*> points = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_GE(points.size(), 2u);
  SelectByClicks({points[0], points[1]});
  const bool before = LabelShown(points[0]) && LabelShown(points[1]);
  ASSERT_TRUE(ShowHideEnabled());
  Key(Qt::Key_K, Qt::ControlModifier);
  EXPECT_NE(LabelShown(points[0]), before);
  EXPECT_NE(LabelShown(points[1]), before);
}

// How far a label box is from the object's own ink: the nearest of many
// points along a circle or a straight object (a line a long way beyond its
// two points); -1 for other objects.
double LabelDistanceToObject(GObj* obj, const ShortRect& box) {
  const auto toBox = [&box](double x, double y) {
    const double dx = std::max({box.left - x, 0.0, x - box.right});
    const double dy = std::max({box.top - y, 0.0, y - box.bottom});
    return std::hypot(dx, dy);
  };
  double best = 1e9;
  if (ClassOf(obj) == ObjectClass::Circle) {
    const Circle* c = AsCircle(obj);
    for (int i = 0; i < 3600; ++i) {
      const double a = i * 3.14159265358979 / 1800.0;
      best =
          std::min(best, toBox(c->cx + c->radius * std::cos(a), c->cy + c->radius * std::sin(a)));
    }
    return best;
  }
  LineGeometry line;
  int32_t kind = 0;
  int32_t chord = 0;
  if (GObj::GetLineGeometry(obj, &line, &kind, &chord) == 0) return -1.0;
  const double length = std::max(1.0, std::hypot(line.x1 - line.x0, line.y1 - line.y0));
  const double from = kind == kLineKindSegment || kind == kLineKindRay ? 0.0 : -20.0;
  const double to = kind == kLineKindSegment ? 1.0 : 21.0;
  for (double t = from; t <= to; t += 0.5 / length) {
    best =
        std::min(best, toBox(line.x0 + t * (line.x1 - line.x0), line.y0 + t * (line.y1 - line.y0)));
  }
  return best;
}

TEST_F(Labels, CtrlKPutsTheLabelsOfCirclesAndLinesBesideThem) {
  ASSERT_NE(Open(SamplePath("triangle.vel")), nullptr);
  Click(QPoint(20, 20));
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_K, Qt::ControlModifier);
  Settle();

  // Each label box reaches to within 8 pixels across and 5 down of a spot
  // on its object: a circle's at seven eighths of its turn (lower right
  // of its centre), a straight object's beside it, off its ink.
  const auto check = [&](const char* when) {
    int paths = 0;
    for (GObj* obj : Objects(ActiveSketch())) {
      if (!LabelShown(obj)) continue;
      ShortRect box;
      ASSERT_TRUE(LabelSvc().GetLabelRect(ActiveSketch(), obj, &box)) << LabelOf(obj).toStdString();
      const double distance = LabelDistanceToObject(obj, box);
      if (distance < 0.0) continue;
      ++paths;
      const std::string name = LabelOf(obj).toStdString() + " " + when;
      EXPECT_LE(distance, std::hypot(8.0, 5.0) + 1.0) << name;
      if (ClassOf(obj) == ObjectClass::Circle) {
        const Circle* c = AsCircle(obj);
        EXPECT_GT((box.left + box.right) / 2.0, c->cx) << name;
        EXPECT_GT((box.top + box.bottom) / 2.0, c->cy) << name;
      } else {
        EXPECT_GT(distance, 0.0) << name << " is drawn over its line";
      }
    }
    EXPECT_GE(paths, 4) << "the circle, the line and the segments";
  };
  check("when shown");
  // A label keeps its place on its object as the object moves.
  const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_FALSE(vertices.empty());
  Drag(ClientOf(vertices[0]), ClientOf(vertices[0]) + QPoint(-40, 30));
  Settle();
  check("after a drag");
}

TEST_F(Labels, ShowHideIsOffWithoutLabellableSelection) {
  ASSERT_NE(NewSketch(), nullptr);
  Click(QPoint(20, 20));
  EXPECT_FALSE(ShowHideEnabled());
}

TEST_F(Labels, SeveralObjectsTakeLabelsFromTheStartLabelOnOk) {
  ASSERT_NE(NewSketch(), nullptr);
  const std::vector<GObj*> points = MakePoints(3);
  ASSERT_EQ(points.size(), 3u);
  SelectByClicks(points);
  Idle();
  OnModal([](QWidget* w) {
    auto* field = qobject_cast<QLineEdit*>(Control(w, kStartLabelField));
    ASSERT_NE(field, nullptr) << w->metaObject()->className();
    TypeInto(field, QStringLiteral("P[1]"));
    EXPECT_TRUE(ClickControl(w, kControlIdOk));
  });
  QAction* item = LabelItem();
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  Settle();
  EXPECT_EQ(PendingModalSteps(), 0u);
  // In the order they were chosen.
  EXPECT_EQ(LabelOf(points[0]), QStringLiteral("P[1]"));
  EXPECT_EQ(LabelOf(points[1]), QStringLiteral("P[2]"));
  EXPECT_EQ(LabelOf(points[2]), QStringLiteral("P[3]"));
  for (GObj* p : points) EXPECT_TRUE(LabelShown(p));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// With the text tool or the arrow, a double click on a label opens the
// label page of its object; the renaming is one undo step.
TEST_F(Labels, DoubleClickOnALabelOpensItsLabelPage) {
  for (const int32_t tool : {kToolTranslateArrow, kToolText}) {
    SCOPED_TRACE(tool);
    ASSERT_NE(NewSketch(), nullptr);
    const std::vector<GObj*> points = MakePoints(2);
    ASSERT_EQ(points.size(), 2u);
    SelectByClicks({points[0]});
    Key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(LabelShown(points[0]));
    const size_t objectsBefore = Objects(ActiveSketch()).size();

    ASSERT_TRUE(ChooseTool(tool));
    OnModal([](QWidget* w) {
      auto* text = qobject_cast<QLineEdit*>(Control(w, kLabelTextField));
      ASSERT_NE(text, nullptr) << w->metaObject()->className();
      auto* shown = qobject_cast<QCheckBox*>(Control(w, kLabelShownBox));
      ASSERT_NE(shown, nullptr);
      EXPECT_TRUE(shown->isChecked());
      TypeInto(text, QStringLiteral("M"));
      EXPECT_TRUE(ClickControl(w, kControlIdOk));
    });
    DoubleClick(LabelCentre(points[0]));
    EXPECT_EQ(PendingModalSteps(), 0u);
    ClearModalSteps();
    EXPECT_EQ(LabelOf(points[0]), QStringLiteral("M"));
    EXPECT_TRUE(LabelShown(points[0]));
    // The presses on the label made no caption.
    EXPECT_EQ(Objects(ActiveSketch()).size(), objectsBefore);

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(LabelOf(points[0]), QStringLiteral("M"));
  }
}

TEST_F(Labels, TextToolPressOnAPointShowsAndHidesItsLabel) {
  ASSERT_NE(NewSketch(), nullptr);
  const std::vector<GObj*> points = MakePoints(1);
  ASSERT_EQ(points.size(), 1u);
  const size_t objectsBefore = Objects(ActiveSketch()).size();
  ASSERT_TRUE(ChooseTool(kToolText));
  Click(ClientOf(points[0]));
  EXPECT_TRUE(LabelShown(points[0]));
  Settle(600);  // not a double click
  Click(ClientOf(points[0]));
  EXPECT_FALSE(LabelShown(points[0]));
  EXPECT_EQ(Objects(ActiveSketch()).size(), objectsBefore);
}

// Each object's label text (raw, as stored: nothing asked for a name) and
// whether it shows, in list order.
struct LabelState {
  QString text;
  bool shown = false;
  bool operator==(const LabelState&) const = default;
};

void PrintTo(const LabelState& s, std::ostream* out) {
  *out << '"' << s.text.toStdString() << '"' << (s.shown ? " shown" : " not shown");
}

struct RoundTripCase {
  const char* name;
  QString path;
  // The user hides every shown label (selects them, Ctrl+K) before saving.
  bool hideAll;
  // The free points' labels when first opened.
  QStringList points;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) {
  *out << c.name;
}

class LabelRoundTrip : public Labels, public ::testing::WithParamInterface<RoundTripCase> {
 protected:
  std::vector<LabelState> States() {
    std::vector<LabelState> out;
    for (GObj* o : Objects(ActiveSketch())) out.push_back({LabelOf(o), LabelShown(o)});
    return out;
  }
};

TEST_P(LabelRoundTrip, LabelsSurviveSaveAsAndReopen) {
  const RoundTripCase& c = GetParam();
  ASSERT_NE(Open(c.path), nullptr);
  messages.clear();  // an older file's notice that it opens as a copy
  QStringList points;
  for (GObj* p : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free))) {
    if (p->classIndex == ToIndex(ObjectClass::Point)) points << LabelOf(p);
  }
  ASSERT_EQ(points, c.points);
  if (c.hideAll) {
    std::vector<GObj*> shown;
    for (GObj* o : Objects(ActiveSketch())) {
      if (LabelShown(o)) shown.push_back(o);
    }
    ASSERT_FALSE(shown.empty());
    SelectByClicks(shown);
    Key(Qt::Key_K, Qt::ControlModifier);
    for (GObj* o : Objects(ActiveSketch())) ASSERT_FALSE(LabelShown(o)) << LabelOf(o).toStdString();
  }
  const std::vector<LabelState> before = States();

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const QString copy = work.filePath(QStringLiteral("copy%1.vel").arg(round));
    ASSERT_FALSE(SaveAs(copy).isEmpty());
    ASSERT_TRUE(Command(kCloseRecord));
    ASSERT_NE(Open(copy), nullptr);
    EXPECT_EQ(States(), before);
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Stored, LabelRoundTrip,
    ::testing::Values(
        // Written by the previous version: the points are named A and B,
        // their labels hidden.
        RoundTripCase{"OlderFileHiddenLabels",
                      QStringLiteral(VELORA_FEATURES_DIR "/older/points_segment_circle_text.vl4"),
                      false,
                      {"A", "B"}},
        RoundTripCase{"ShownLabels",
                      QStringLiteral(VELORA_SAMPLES_DIR "/labelled_triangle.vel"),
                      false,
                      {"A", "B", "C"}},
        RoundTripCase{"LabelsHiddenByTheUser",
                      QStringLiteral(VELORA_SAMPLES_DIR "/labelled_triangle.vel"),
                      true,
                      {"A", "B", "C"}}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) {
      return std::string(info.param.name);
    });

// Measure ▸ 长度 names the segment's endpoints; undoing it gives them
// their labels from before (the label sequence may stay advanced: a
// letter once handed out is not handed out twice).
TEST_F(Labels, UndoingALengthGivesItsEndpointsTheirLabelsBack) {
  ASSERT_NE(NewSketch(), nullptr);
  const std::vector<GObj*> points = MakePoints(2);
  ASSERT_EQ(points.size(), 2u);
  ASSERT_TRUE(ChooseTool(kToolSegment));
  Click(ClientOf(points[0]));
  Click(ClientOf(points[1]));
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  const std::vector<GObj*> all = Objects(ActiveSketch());
  ASSERT_EQ(ClassOf(all.back()), ObjectClass::Straight);
  const QString before = LabelOf(points[0]) + u'|' + LabelOf(points[1]);
  const bool shownBefore = LabelShown(points[0]) || LabelShown(points[1]);
  Click(QPoint(20, 20));
  Click((ClientOf(points[0]) + ClientOf(points[1])) / 2);
  ASSERT_TRUE(Menu({"度量", "长度"}));
  ASSERT_NE(LabelOf(points[0]) + u'|' + LabelOf(points[1]), before) << "the measure names them";
  ASSERT_TRUE(Command(app_testing::kUndoRecord));
  EXPECT_EQ((LabelOf(points[0]) + u'|' + LabelOf(points[1])).toStdString(), before.toStdString());
  EXPECT_EQ(LabelShown(points[0]) || LabelShown(points[1]), shownBefore);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
