// The Properties sheet's Opacity page in the program as main wires it: a
// triangle's interior goes fully transparent only with its boundary shown,
// previews while the sheet is open and comes back on Cancel.
#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <vector>

#include "dialogs/base/control_id.h"
#include "dialogs/sheets/object_properties_sheet.h"
#include "engine/base/constraint_row.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "properties/property_page_kind.h"

namespace vel {
namespace program_testing {
namespace {

// The helpers build on each other: Vertex finds the corners that Interior selects, and InSheet
// opens the sheet in which ShowPage picks a tab.
class StylePagesScenario : public ProgramFixture {
 protected:
  // Searches free points alone and returns the first with this label, or null when none has it.
  GObj* Vertex(const QString& label) {
    for (GObj* obj : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free))) {
      if (LabelOf(obj) == label) return obj;
    }
    return nullptr;
  }
  // The interior of triangle ABC, made from the Construct menu (and left
  // selected alone).
  GObj* Interior() {
    GObj* a = Vertex(QStringLiteral("A"));
    GObj* b = Vertex(QStringLiteral("B"));
    GObj* c = Vertex(QStringLiteral("C"));
    // EXPECT with a plain return, because ASSERT cannot be used in a function that returns a
    // value; the caller asserts on the null.
    EXPECT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    if (a == nullptr || b == nullptr || c == nullptr) return nullptr;
    SelectOnly(a);
    Click(ClientOf(b), Qt::ShiftModifier);
    Click(ClientOf(c), Qt::ShiftModifier);
    EXPECT_TRUE(Menu({"构造", "三角形的内部"}));
    // Looks through the whole sketch, so it relies on no polygon having been there before the menu
    // command.
    const std::vector<GObj*> found = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Polygon));
    EXPECT_EQ(found.size(), 1u);
    return found.size() == 1 ? found.front() : nullptr;
  }
  // The step is queued before the menu opens the sheet, and it must close the sheet itself, here
  // with OK or Cancel.
  void InSheet(const std::function<void(ObjectPropertiesSheet*)>& step) {
    bool ran = false;
    OnModal([&](QWidget* w) {
      auto* sheet = qobject_cast<ObjectPropertiesSheet*>(w);
      ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
      // Set only after the cast succeeds, so a dialog of another kind also counts as no sheet
      // opened.
      ran = true;
      step(sheet);
    });
    ASSERT_TRUE(Menu({"编辑", "属性"}));
    EXPECT_TRUE(ran) << "no sheet opened";
    ClearModalSteps();
  }
  // Uses the page's index as its tab's index, then checks that the click really made that page
  // active. False also when no page has this kind.
  static bool ShowPage(ObjectPropertiesSheet* sheet, PropertyPageKind kind) {
    for (int i = 0; i < sheet->PageCount(); ++i) {
      if (sheet->Page(i)->PageId() != ToIndex(kind)) continue;
      QTabBar* tabs = sheet->Tabs()->tabBar();
      QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
      return sheet->ActiveIndex() == i;
    }
    return false;
  }
};

TEST_F(StylePagesScenario, AnInteriorReachesZeroPercentOnlyWithItsBoundaryShown) {
  ASSERT_NE(Open(SamplePath(QStringLiteral("labelled_triangle.vel"))), nullptr);
  GObj* interior = Interior();
  ASSERT_NE(interior, nullptr);
  const float before = interior->opacity;
  const int32_t outlined = interior->styleFlags & kStyleOutlined;
  ASSERT_EQ(outlined, 0);
  // Cancel goes first because it restores the starting state. After OK the boundary stays shown,
  // and the 10 % stop could no longer be seen.
  for (const bool ok : {false, true}) {
    // Outside the opacity range, so the check for 0 below fails if the step never got as far as
    // reading it.
    float whileOpen = -1;
    QString shown;
    InSheet([&](ObjectPropertiesSheet* sheet) {
      ASSERT_TRUE(ShowPage(sheet, PropertyPageKind::Opacity));
      // The Object page has a 1159 of its own.
      QWidget* page = sheet->PageOfKind(ToIndex(PropertyPageKind::Opacity));
      auto* bar = qobject_cast<QSlider*>(Control(page, 1286));
      auto* edit = qobject_cast<QLineEdit*>(Control(page, 1440));
      auto* boundary = qobject_cast<QCheckBox*>(Control(page, 1159));
      ASSERT_TRUE(bar != nullptr && edit != nullptr && boundary != nullptr);
      EXPECT_EQ(bar->maximum(), 100);
      EXPECT_EQ(bar->tickInterval(), 50);
      EXPECT_EQ(boundary->text(), QStringLiteral("显示多边形边界"));
      // Without the boundary the bar stops at 10 %.
      bar->setFocus();
      QTest::keyClick(bar, Qt::Key_Home);
      EXPECT_EQ(bar->value(), 10);
      EXPECT_EQ(edit->text().toDouble(), 10.0);
      // The interior changes while the sheet is still open: 10 on the bar is 0.1 here.
      EXPECT_FLOAT_EQ(interior->opacity, 0.1f);
      // With it, all the way.
      QTest::mouseClick(boundary, Qt::LeftButton, Qt::NoModifier,
                        QPoint(4, boundary->height() / 2));
      EXPECT_TRUE(boundary->isChecked());
      QTest::keyClick(bar, Qt::Key_Home);
      EXPECT_EQ(bar->value(), 0);
      shown = edit->text();
      whileOpen = interior->opacity;
      EXPECT_TRUE(ClickControl(sheet, ok ? kControlIdOk : kControlIdCancel));
    });
    EXPECT_EQ(shown.toDouble(), 0.0);
    // An empty string also converts to 0.0, so the check above would pass without any text.
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(whileOpen, 0.0f);
    EXPECT_EQ(interior->opacity, ok ? 0.0f : before) << ok;
    EXPECT_EQ(interior->styleFlags & kStyleOutlined, ok ? kStyleOutlined : 0) << ok;
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
