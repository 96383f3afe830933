// The object Properties sheet in the program as main wires it: Edit ▸
// 属性(O)… on the selection, the Object page's 隐藏 with OK, Cancel and
// undo, a click on another object moving the sheet there, and the Label
// item opening the sheet on its Label page.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "dialogs/base/control_id.h"
#include "dialogs/sheets/object_label_pages.h"
#include "dialogs/sheets/object_properties_sheet.h"
#include "engine/base/constraint_row.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"
#include "program_fixture.h"
#include "properties/properties_run.h"

namespace vel {
namespace program_testing {
namespace {

class PropertiesSheetScenario : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath(QStringLiteral("labelled_triangle.vel"))), nullptr);
  }
  GObj* Vertex(const QString& label) {
    for (GObj* obj : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free))) {
      if (LabelOf(obj) == label) return obj;
    }
    return nullptr;
  }
  // The steps the Undo item can take back.
  uint32_t Steps() const {
    uint32_t n = 0;
    for (const UndoRecord* r = ActiveSketch()->undoCurrent; r != nullptr; r = r->prev) ++n;
    return n;
  }
  // Opens the sheet on `obj` from the Edit menu and runs `step` in it.
  void PropertiesOf(GObj* obj, const std::function<void(ObjectPropertiesSheet*)>& step) {
    SelectOnly(obj);
    bool ran = false;
    OnModal([&](QWidget* w) {
      auto* sheet = qobject_cast<ObjectPropertiesSheet*>(w);
      ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
      ran = true;
      step(sheet);
    });
    ASSERT_TRUE(Menu({"编辑", "属性"}));
    EXPECT_TRUE(ran) << "no sheet opened";
    EXPECT_EQ(PendingModalSteps(), 0u);
    ClearModalSteps();
  }
  // The Object page's 隐藏 box, its tab clicked first: the sheet opens on
  // the page a sheet showed last.
  static QCheckBox* HiddenBox(ObjectPropertiesSheet* sheet) {
    QTabBar* tabs = sheet->Tabs()->tabBar();
    if (sheet->ActiveIndex() != 0) {
      QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    }
    return qobject_cast<QCheckBox*>(Control(sheet, kObjectPageHiddenId));
  }
};

TEST_F(PropertiesSheetScenario, HidingFromTheObjectPageIsOneUndoStepAndCancelChangesNothing) {
  GObj* a = Vertex(QStringLiteral("A"));
  ASSERT_NE(a, nullptr);
  const uint32_t steps = Steps();
  PropertiesOf(a, [](ObjectPropertiesSheet* sheet) {
    EXPECT_TRUE(sheet->windowTitle().contains(QStringLiteral("A")))
        << sheet->windowTitle().toStdString();
    EXPECT_TRUE(sheet->windowTitle().endsWith(QStringLiteral("的属性")));
    // A point has the Object and Label pages.
    ASSERT_EQ(sheet->PageCount(), 2);
    EXPECT_EQ(sheet->Tabs()->tabText(0), QStringLiteral("对象"));
    EXPECT_EQ(sheet->Tabs()->tabText(1), QStringLiteral("标签"));
    QCheckBox* hidden = HiddenBox(sheet);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isChecked());
    hidden->click();
    EXPECT_TRUE(ClickControl(sheet, kControlIdCancel));
  });
  EXPECT_EQ(a->hidden, kShown);
  EXPECT_EQ(Steps(), steps);

  PropertiesOf(a, [](ObjectPropertiesSheet* sheet) {
    ASSERT_NE(HiddenBox(sheet), nullptr);
    HiddenBox(sheet)->click();
    EXPECT_TRUE(ClickControl(sheet, kControlIdOk));
  });
  EXPECT_EQ(a->hidden, kHiddenByUser);
  EXPECT_EQ(Steps(), steps + 1);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(a->hidden, kShown);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Every object of the sketch has its sheet: the item is enabled for each,
// and the sheet opens titled by it.
TEST_F(PropertiesSheetScenario, EveryObjectOpensItsSheet) {
  for (GObj* obj : Objects(ActiveSketch())) {
    if (obj->hidden != kShown) continue;
    SCOPED_TRACE(LabelOf(obj).toStdString());
    SelectOnly(obj);
    Idle();
    QAction* item = FindMenuAction({"编辑", "属性"});
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    QString title;
    OnModal([&title](QWidget* w) {
      title = w->windowTitle();
      EXPECT_TRUE(ClickControl(w, kControlIdCancel));
    });
    item->trigger();
    Settle();
    EXPECT_TRUE(title.endsWith(QStringLiteral("的属性"))) << title.toStdString();
    ClearModalSteps();
  }
}

TEST_F(PropertiesSheetScenario, AClickOnAnotherObjectMovesTheSheetThere) {
  GObj* a = Vertex(QStringLiteral("A"));
  GObj* b = Vertex(QStringLiteral("B"));
  ASSERT_TRUE(a != nullptr && b != nullptr);
  const QPoint atB = ClientOf(b);
  PropertiesOf(a, [&](ObjectPropertiesSheet* sheet) {
    // What was ticked for A is stored when the sheet moves on.
    ASSERT_NE(HiddenBox(sheet), nullptr);
    HiddenBox(sheet)->click();
    Click(atB);
    EXPECT_TRUE(sheet->windowTitle().contains(QStringLiteral("B")))
        << sheet->windowTitle().toStdString();
    EXPECT_FALSE(sheet->windowTitle().contains(QStringLiteral("A")));
    ASSERT_NE(HiddenBox(sheet), nullptr);
    EXPECT_FALSE(HiddenBox(sheet)->isChecked());
    EXPECT_TRUE(ClickControl(sheet, kControlIdCancel));
  });
  EXPECT_EQ(a->hidden, kHiddenByUser);
  EXPECT_EQ(b->hidden, kShown);
}

TEST_F(PropertiesSheetScenario, TheLabelItemOpensTheSheetOnTheLabelPage) {
  GObj* a = Vertex(QStringLiteral("A"));
  ASSERT_NE(a, nullptr);
  SelectOnly(a);
  bool ran = false;
  OnModal([&ran](QWidget* w) {
    auto* sheet = qobject_cast<ObjectPropertiesSheet*>(w);
    ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
    ran = true;
    ASSERT_NE(sheet->ActivePage(), nullptr);
    EXPECT_EQ(sheet->ActivePage()->PageId(), 1);
    auto* text = qobject_cast<QLineEdit*>(Control(w, kLabelPageTextId));
    ASSERT_NE(text, nullptr);
    TypeInto(text, QStringLiteral("Q"));
    EXPECT_TRUE(ClickControl(w, kControlIdOk));
  });
  ASSERT_TRUE(Menu({"显示", "点的标签"}));
  EXPECT_TRUE(ran);
  EXPECT_EQ(LabelOf(a), QStringLiteral("Q"));
  // Edit ▸ 属性 now starts where the last sheet ended: the Label page.
  PropertiesOf(a, [](ObjectPropertiesSheet* sheet) {
    ASSERT_NE(sheet->ActivePage(), nullptr);
    EXPECT_EQ(sheet->ActivePage()->PageId(), 1);
    EXPECT_TRUE(ClickControl(sheet, kControlIdCancel));
  });
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(LabelOf(a), QStringLiteral("A"));
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
