// The Opacity, Marker, Axis and Table pages' rows on real objects: what
// loads, what the live preview does, what OK stores and Cancel puts back.
#include "properties/style_page_rows.h"

#include <gtest/gtest.h>

#include "construction_fixture.h"
#include "constructions/angle_marker.h"
#include "constructions/axis.h"
#include "constructions/tick_mark.h"
#include "engine/base/constraint_row.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"
#include "fakes/recording_shell.h"
#include "properties/install_page_rows.h"
#include "properties/properties_run.h"
#include "values/install.h"
#include "values/table.h"

namespace vel::testing {
namespace {

using K = PropertyPageKind;
// A field the user sees and can change.
constexpr int32_t kFieldUsable = kFieldEnabled | kFieldShown;

// Fixture for one page at a time: a test opens a run with Open, writes values into the page's
// fields, may call LiveApply for the preview, and ends with Close.
class StylePageRowsTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    DropTestValueReader();
    InstallValues(ProgramModules());
    InstallPropertyPageRows(ProgramModules());
  }
  GObj* Interior() { return Build(ConstraintRow::Polygon, {Pt(0, 0), Pt(100, 0), Pt(0, 100)}); }
  // Allocates an object straight from its class and row, without parents. The tests fill in the
  // settings they rely on themselves.
  GObj* Bare(ObjectClass c, ConstraintRow row = ConstraintRow::Free) {
    ObjectBasics basics;
    basics.row = ToIndex(row);
    return GObj::Alloc(*sketch, ToIndex(c), basics);
  }
  // A run on the object with the page of the kind open.
  DialogField* Open(PropertiesRun& run, GObj* obj, K kind) {
    EXPECT_TRUE(run.Begin(obj, ToIndex(kind)));
    DialogField* page = run.Block(ToIndex(kind));
    EXPECT_NE(page, nullptr);
    return page;
  }
  // Sync stores the fields (true, as OK) or puts the object back (false, as Cancel). FreeBlocks
  // comes last, and page pointers from Open are not used past this point.
  void Close(PropertiesRun& run, bool ok) {
    run.Sync(ok);
    run.FreeBlocks();
  }
};

TEST_F(StylePageRowsTest, OpacityReachesZeroOnlyWithTheBoundaryAndTheFieldShowsWhatWasTaken) {
  GObj* interior = Interior();
  interior->styleFlags &= ~kStyleOutlined;
  GObj::SetOpacity(*sketch, interior, 0.5f);
  PropertiesRun run(ProgramModules(), *sketch);
  DialogField* page = Open(run, interior, K::Opacity);
  EXPECT_DOUBLE_EQ(page[kOpacityFieldPercent].value.d, 50);
  EXPECT_NE(page[kOpacityFieldBoundary].flags & kFieldShown, 0);
  EXPECT_EQ(page[kOpacityFieldBoundary].value.i, 0);
  // The steps build on each other on one open page. Without a boundary the percentage is kept
  // within 10 to 100, with one within 0 to 100: asking 3 without it gives 10, asking 150 with it
  // gives 100.
  const struct {
    int32_t boundary;
    double asked;
    double shown;
  } steps[] = {{0, 0, 10}, {0, 35, 35}, {1, 0, 0}, {1, 150, 100}, {0, 3, 10}};
  for (const auto& s : steps) {
    page[kOpacityFieldBoundary].value.i = s.boundary;
    page[kOpacityFieldPercent].value.d = s.asked;
    // LiveApply returns 1 when it had to rewrite the field: 0 asked without a boundary comes back
    // as 10 and gives 1, while 35 stays 35 and gives 0.
    EXPECT_EQ(run.LiveApply(), s.asked != s.shown ? 1 : 0) << s.asked;
    EXPECT_DOUBLE_EQ(page[kOpacityFieldPercent].value.d, s.shown) << s.asked;
    EXPECT_FLOAT_EQ(interior->opacity, static_cast<float>(s.shown / 100)) << s.asked;
    EXPECT_EQ(MinimumOpacityPercent(*sketch, interior), s.boundary != 0 ? 0 : 10);
  }
  // The last step left the boundary off, so it is turned on together with 0 percent; otherwise the
  // minimum of 10 would apply.
  page[kOpacityFieldBoundary].value.i = 1;
  page[kOpacityFieldPercent].value.d = 0;
  run.LiveApply();
  Close(run, true);
  EXPECT_EQ(interior->opacity, 0.0f);
  EXPECT_NE(interior->styleFlags & kStyleOutlined, 0);
}

TEST_F(StylePageRowsTest, CancelPutsTheBoundaryBackBeforeTheOpacityItAllows) {
  // Fully transparent with its boundary: taking the boundary away live
  // lifts the opacity; Cancel must give back both, 0 included.
  GObj* interior = Interior();
  interior->styleFlags |= kStyleOutlined;
  GObj::SetOpacity(*sketch, interior, 0.0f);
  PropertiesRun run(ProgramModules(), *sketch);
  DialogField* page = Open(run, interior, K::Opacity);
  // Several previews in a row, the middle one lifted from 0 to 10 percent, so that Cancel has to
  // return to the state at opening and not to an earlier preview.
  for (double percent : {40.0, 0.0, 75.0}) {
    page[kOpacityFieldBoundary].value.i = 0;
    page[kOpacityFieldPercent].value.d = percent;
    run.LiveApply();
  }
  EXPECT_FLOAT_EQ(interior->opacity, 0.75f);
  // The boundary has to come back first: with it still off, restoring 0 would run into the 10
  // percent minimum.
  Close(run, false);
  EXPECT_EQ(interior->opacity, 0.0f);
  EXPECT_NE(interior->styleFlags & kStyleOutlined, 0);
}

TEST_F(StylePageRowsTest, AnAngleMarkerChangesItsConstructionInPlaceAndSetsTheDefaults) {
  GObj* a = Pt(100, 0);
  GObj* v = Pt(0, 0);
  GObj* b = Pt(0, 100);
  GObj* marker = Build(ConstraintRow::MarkMinorAngle, {a, v, b});
  ASSERT_NE(marker, nullptr);
  // One arc is shown as stroke choice 0, since the field counts from zero; choice 2 below
  // therefore stores three arcs.
  AsAngleMarker(marker)->arcCount = 1;
  AsAngleMarker(marker)->flags = 0;
  PropertiesRun run(ProgramModules(), *sketch);
  DialogField* page = Open(run, marker, K::Marker);
  EXPECT_EQ(page[kMarkerFieldKind].value.i, 0);
  EXPECT_EQ(page[kMarkerFieldStrokes].value.i, 0);
  for (int32_t field : {kMarkerFieldKind, kMarkerFieldStrokes, kMarkerFieldDirection}) {
    EXPECT_EQ(page[field].flags & kFieldUsable, kFieldUsable) << field;
  }
  EXPECT_EQ(page[kMarkerFieldShape].flags & kFieldShown, 0);
  EXPECT_EQ(page[kMarkerFieldPointsBack].flags & kFieldShown, 0);
  page[kMarkerFieldKind].value.i = 3;  // 顺时针
  page[kMarkerFieldStrokes].value.i = 2;
  page[kMarkerFieldDirection].value.i = 1;
  Close(run, true);
  EXPECT_EQ(RowOf(*marker), ConstraintRow::MarkAngleCw);
  // The sketch still holds the same object under the same index, so references by index stay valid
  // after the row has changed.
  EXPECT_EQ(sketch->At(marker->self), marker);
  EXPECT_EQ(AsAngleMarker(marker)->arcCount, 3);
  EXPECT_EQ(AsAngleMarker(marker)->flags & 1, 1);
  EXPECT_EQ(DefaultMarkerSettings().arcCount, 3);
  EXPECT_EQ(DefaultMarkerSettings().flags, 1);
  // These defaults are reached without a sketch and would carry over into later tests, so they go
  // back to one arc and no flags.
  SetDefaultMarkerSettings(1, 0);
}

TEST_F(StylePageRowsTest, ATickMarksDirectionFollowsItsShapeAndOkIsOneUndoableChange) {
  GObj* mark = Bare(ObjectClass::TickMark, ConstraintRow::TickMark);
  ASSERT_NE(mark, nullptr);
  AsTickMark(mark)->data = TickMarkSettings{0.5, 1, 0, 1};
  PropertiesRun run(ProgramModules(), *sketch);
  DialogField* page = Open(run, mark, K::Marker);
  EXPECT_EQ(page[kMarkerFieldKind].flags & kFieldShown, 0);
  EXPECT_EQ(page[kMarkerFieldDirection].flags & kFieldShown, 0);
  // "线型": the direction shows, disabled.
  EXPECT_EQ(page[kMarkerFieldPointsBack].flags, kFieldShown);
  page[kMarkerFieldShape].value.i = 2;
  EXPECT_EQ(run.LiveApply(), 1);
  EXPECT_NE(page[kMarkerFieldPointsBack].flags & kFieldEnabled, 0);
  page[kMarkerFieldPointsBack].value.i = 1;
  page[kMarkerFieldStrokes].value.i = 3;
  // Taken after the live preview, so the difference counts what OK itself pushes: one step for
  // shape, direction and strokes together.
  const uint32_t steps = sketch->undoPushCount;
  Close(run, true);
  EXPECT_EQ(sketch->undoPushCount, steps + 1);
  EXPECT_EQ(AsTickMark(mark)->data.style, 2);
  EXPECT_EQ(AsTickMark(mark)->data.count, 4);
  EXPECT_EQ(AsTickMark(mark)->data.pointsForward, 0);
  // OK without a change records nothing.
  PropertiesRun again(ProgramModules(), *sketch);
  Open(again, mark, K::Marker);
  Close(again, true);
  EXPECT_EQ(sketch->undoPushCount, steps + 1);
}

TEST_F(StylePageRowsTest, APiAxisInDegreesAsksOnceAndYesSwitchesToRadians) {
  // Unit 1 is degrees and 0 radians. Yes turns 1 into 0, no leaves it at 1, and with radians
  // already set no question is asked, so the last row's answer goes unused.
  const struct {
    int32_t unit;
    bool answer;
    size_t asked;
    int32_t unitAfter;
  } cases[] = {{1, true, 1, 0}, {1, false, 1, 1}, {0, true, 0, 0}};
  for (const auto& c : cases) {
    // The question's answer comes from a shell that records it.
    fakes::BoxRecordingShell shell;
    shell.messageBoxAnswer = c.answer;
    sketch->defaults.angleUnit = c.unit;
    GObj* axis = Bare(ObjectClass::Axis);
    ASSERT_TRUE(IsAxis(axis));
    AsAxis(axis)->trig = 0;
    PropertiesRun run(ProgramModules(), *sketch);
    DialogField* page = Open(run, axis, K::Axis);
    EXPECT_EQ(page[kAxisFieldPi].value.i, 0);
    EXPECT_EQ(page[kAxisFieldPi].flags & kFieldUsable, kFieldUsable);
    page[kAxisFieldPi].value.i = 1;
    Close(run, true);
    // The axis turns to pi whatever the answer; the question decides just the angle unit.
    EXPECT_EQ(AsAxis(axis)->trig, 1);
    EXPECT_EQ(shell.messageBoxes.size(), c.asked);
    EXPECT_EQ(sketch->defaults.angleUnit, c.unitAfter);
    // Back to decimal never asks.
    PropertiesRun back(ProgramModules(), *sketch);
    Open(back, axis, K::Axis)[kAxisFieldPi].value.i = 0;
    Close(back, true);
    EXPECT_EQ(AsAxis(axis)->trig, 0);
    EXPECT_EQ(shell.messageBoxes.size(), c.asked);
    if (c.asked != 0) {
      EXPECT_EQ(shell.messageBoxes[0].flags, kMessageBoxYesNo);
    }
  }
  // The recording shells of the loop are gone by now, so the service gets the fixture's own shell
  // back.
  ProgramModules().Service<ShellServices>().Install(&services.shell);
}

TEST_F(StylePageRowsTest, TheTablesLastRowFollowsOnlyAfterOk) {
  GObj* table = Bare(ObjectClass::Table, ConstraintRow::Table);
  ASSERT_NE(table, nullptr);
  table->genus = ToIndex(Genus::ValueTable);
  AsTable(table)->followsValues = 0;
  // Cancel goes first because it leaves the setting at 0, so the OK run opens with 0 too; in the
  // other order the second run would open with 1.
  for (const bool ok : {false, true}) {
    PropertiesRun run(ProgramModules(), *sketch);
    DialogField* page = Open(run, table, K::Table);
    EXPECT_EQ(page[kTableFieldTraceLastRow].value.i, 0);
    EXPECT_EQ(page[kTableFieldTraceLastRow].flags & kFieldUsable, kFieldUsable);
    page[kTableFieldTraceLastRow].value.i = 1;
    Close(run, ok);
    EXPECT_EQ(AsTable(table)->followsValues, ok ? 1 : 0);
  }
}

}  // namespace
}  // namespace vel::testing
