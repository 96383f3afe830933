// Custom transformations in the program as main wires it: A rotated about
// C by 90°, A → A′ defined through Transform ▸ 创建自定义变换 and its name
// dialog, applied to segment AB with Ctrl+1 as one step, and kept through
// a save and reopening.
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include "app/documents/document_manager.h"
#include "commands/transform/custom_transforms.h"
#include "constructions/point.h"
#include "dialogs/base/control_id.h"
#include "dialogs/custom_tools/tool_name_dialog.h"
#include "dialogs/transform/custom_transform_editor.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/custom_transforms.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

constexpr uint16_t kRotateAngleEdit = 1032;

class CustomTransformScenario : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath()), nullptr);
    const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    ASSERT_EQ(vertices.size(), 3u);
    a = vertices[0];
    b = vertices[1];
    c = vertices[2];
  }
  size_t ObjectCount() { return Objects(ActiveSketch()).size(); }
  // A click on empty paper, then on the segment a quarter of the way
  // from q: its middle may lie under another object.
  void SelectSegment(GObj* segment) {
    const QPoint p = ClientOf(ParentOf(segment, 0));
    const QPoint q = ClientOf(ParentOf(segment, 1));
    Click(QPoint(5, 5));
    Click(QPoint((p.x() + 3 * q.x()) / 4, (p.y() + 3 * q.y()) / 4));
  }
  GObj* SegmentOf(GObj* p, GObj* q) {
    for (GObj* s : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Segment))) {
      GObj* first = ParentOf(s, 0);
      GObj* second = ParentOf(s, 1);
      if ((first == p && second == q) || (first == q && second == p)) return s;
    }
    return nullptr;
  }
  // A rotated about C by 90°: the new point.
  GObj* RotateAAboutC() { return RotateAboutC(a); }
  GObj* RotateAboutC(GObj* p) {
    SelectOnly(c);
    EXPECT_TRUE(Menu({"变换", "标记中心"}));
    SelectOnly(p);
    OnModal([](QWidget* window) {
      TypeInto(Control(window, kRotateAngleEdit), QStringLiteral("90"));
      ClickControl(window, kControlIdOk);
    });
    const std::vector<GObj*> before = Objects(ActiveSketch());
    EXPECT_TRUE(Menu({"变换", "旋转"}));
    const std::vector<GObj*> after = Objects(ActiveSketch());
    return after.size() == before.size() + 1 ? after.back() : nullptr;
  }
  // Transform ▸ 创建自定义变换 with the offered name kept; the name offered.
  QString DefineKeepingName(GObj* first, GObj* second) {
    SelectOnly(first);
    Click(ClientOf(second), Qt::ShiftModifier);
    QString offered;
    OnModal([&offered](QWidget* window) {
      auto* dialog = qobject_cast<TransformNameDialog*>(window);
      ASSERT_NE(dialog, nullptr);
      offered = dialog->NameField()->text();
      ClickControl(window, kControlIdOk);
    });
    EXPECT_TRUE(Menu({"变换", "创建自定义变换"}));
    EXPECT_EQ(PendingModalSteps(), 0u);
    return offered;
  }

  // Transform ▸ 创建自定义变换 with the name typed in its dialog.
  void DefineNamed(GObj* first, GObj* second, const QString& name) {
    SelectOnly(first);
    Click(ClientOf(second), Qt::ShiftModifier);
    OnModal([name](QWidget* window) {
      auto* dialog = qobject_cast<TransformNameDialog*>(window);
      ASSERT_NE(dialog, nullptr);
      TypeInto(dialog->NameField(), name);
      ClickControl(window, kControlIdOk);
    });
    EXPECT_TRUE(Menu({"变换", "创建自定义变换"}));
    EXPECT_EQ(PendingModalSteps(), 0u);
  }
  // The editor's entry clicked as the user clicks it.
  static void ClickEntry(CustomTransformEditor* editor, int row) {
    QListWidget* list = editor->List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(row)).center());
  }
  uint32_t ItemId(const QString& name) {
    QAction* action = FindMenuAction({"变换", name});
    return action != nullptr ? action->data().toUInt() : 0;
  }

  GObj* a = nullptr;
  GObj* b = nullptr;
  GObj* c = nullptr;
};

// One plain point is no colour copy: the item offers no colour
// transformation, and stays greyed as the plain one it then reads.
TEST_F(CustomTransformScenario, OnePlainPointOffersNoColourTransformation) {
  SelectOnly(a);
  EXPECT_FALSE(Menu({"变换", "创建自定义颜色变换"}));
  QAction* item = FindMenuAction({"变换", "创建自定义变换"});
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->isEnabled());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(CustomTransformScenario, DefinedAppliedWithCtrl1SavedAndReopened) {
  GObj* aImage = RotateAAboutC();
  ASSERT_NE(aImage, nullptr);
  const QString name = DefineKeepingName(a, aImage);
  // Named after the labels when both show them, else "变换 1".
  if (LabelShown(a) && LabelShown(aImage)) {
    EXPECT_EQ(name, QStringLiteral("%1 → %2 变换").arg(LabelOf(a), LabelOf(aImage)));
  } else {
    EXPECT_EQ(name, QStringLiteral("变换 1"));
  }
  ASSERT_EQ(CustomTransformCount(*ActiveSketch()), 1);
  EXPECT_NE(FindMenuAction({"变换", name}), nullptr);

  GObj* ab = SegmentOf(a, b);
  ASSERT_NE(ab, nullptr);
  SelectSegment(ab);
  ASSERT_TRUE(IsSelected(ab));
  size_t before = ObjectCount();
  Key(Qt::Key_1, Qt::ControlModifier);
  Settle();
  ASSERT_EQ(ObjectCount(), before + 1);
  GObj* image = Objects(ActiveSketch()).back();
  EXPECT_EQ(image->classIndex, ab->classIndex);
  EXPECT_EQ(image->row, aImage->row);
  // One step: one undo takes it back.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ObjectCount(), before);

  const QString path = work.filePath(QStringLiteral("transform.vel"));
  SaveAs(path);
  Documents()->CloseAllDocuments();
  ASSERT_NE(Open(path), nullptr);
  ASSERT_EQ(CustomTransformCount(*ActiveSketch()), 1);
  EXPECT_EQ(GetCustomTransformName(*ActiveSketch(), 0), name.toStdU16String());
  CustomTransform* node = CustomTransformAt(*ActiveSketch(), 0);
  a = node->preImage;
  aImage = node->image;
  GObj* reopened = nullptr;
  for (GObj* s : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Segment))) {
    if (ParentOf(s, 0) == a || ParentOf(s, 1) == a) reopened = s;
  }
  ASSERT_NE(reopened, nullptr);
  SelectSegment(reopened);
  before = ObjectCount();
  Key(Qt::Key_1, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(ObjectCount(), before + 1);

  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Deleting A′ takes the item out of the Transform menu; Ctrl+1 then says
// the transformation's points are gone, and undoing the deletion brings the
// item back in working order.
TEST_F(CustomTransformScenario, DeletingTheImageTakesTheItemOutUntilUndone) {
  GObj* aImage = RotateAAboutC();
  ASSERT_NE(aImage, nullptr);
  const QString name = DefineKeepingName(a, aImage);
  ASSERT_NE(FindMenuAction({"变换", name}), nullptr);

  SelectOnly(aImage);
  Key(Qt::Key_Delete);
  Settle();
  ASSERT_FALSE(GObj::IsLinked(aImage));
  EXPECT_EQ(FindMenuAction({"变换", name}), nullptr);
  // The list keeps it: the deletion can still be undone.
  EXPECT_EQ(CustomTransformCount(*ActiveSketch()), 1);

  GObj* ab = SegmentOf(a, b);
  ASSERT_NE(ab, nullptr);
  SelectSegment(ab);
  size_t before = ObjectCount();
  Key(Qt::Key_1, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(ObjectCount(), before);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("您的页面已被编辑")))
      << messages[0].toStdString();
  messages.clear();

  Key(Qt::Key_Z, Qt::ControlModifier);
  Settle();
  ASSERT_TRUE(GObj::IsLinked(aImage));
  EXPECT_NE(FindMenuAction({"变换", name}), nullptr);
  SelectSegment(ab);
  before = ObjectCount();
  Key(Qt::Key_1, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(ObjectCount(), before + 1);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Transform ▸ 编辑自定义变换 over two transformations: Cancel after a
// rename and a deletion keeps both names in the menu; OK after a rename
// and a move changes the menu's names and order; OK after a deletion
// takes the item out.
TEST_F(CustomTransformScenario, TheEditorRenamesMovesAndDeletesThroughTheMenu) {
  GObj* aImage = RotateAboutC(a);
  ASSERT_NE(aImage, nullptr);
  DefineNamed(a, aImage, QStringLiteral("Ta"));
  GObj* bImage = RotateAboutC(b);
  ASSERT_NE(bImage, nullptr);
  DefineNamed(b, bImage, QStringLiteral("Tb"));
  Sketch* sketch = ActiveSketch();
  ASSERT_EQ(CustomTransformCount(*sketch), 2);
  ASSERT_EQ(ItemId(QStringLiteral("Ta")), kFirstCustomTransformItemId);

  OnModal([](QWidget* window) {
    auto* editor = qobject_cast<CustomTransformEditor*>(window);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("编辑自定义变换"));
    ASSERT_EQ(editor->List()->count(), 2);
    ClickEntry(editor, 0);
    EXPECT_EQ(editor->NameField()->text(), QStringLiteral("Ta"));
    TypeInto(editor->NameField(), QStringLiteral("Spin"));
    EXPECT_EQ(editor->List()->item(0)->text(), QStringLiteral("Spin"));
    ClickEntry(editor, 1);
    ClickControl(window, kTransformEditorDeleteId);
    EXPECT_EQ(editor->List()->count(), 1);
    ClickControl(window, kControlIdCancel);
  });
  ASSERT_TRUE(Menu({"变换", "编辑自定义变换"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(CustomTransformCount(*sketch), 2);
  EXPECT_EQ(ItemId(QStringLiteral("Ta")), kFirstCustomTransformItemId);
  EXPECT_EQ(ItemId(QStringLiteral("Tb")), kFirstCustomTransformItemId + 1);
  EXPECT_EQ(FindMenuAction({"变换", "Spin"}), nullptr);
  // The pair lit while its entry was selected is plain again.
  EXPECT_EQ(a->displayFlags & kDisplayEmphasized, 0);

  OnModal([](QWidget* window) {
    auto* editor = qobject_cast<CustomTransformEditor*>(window);
    ASSERT_NE(editor, nullptr);
    ClickEntry(editor, 0);
    TypeInto(editor->NameField(), QStringLiteral("Spin"));
    // Spaces only are refused: the entry keeps the name it took last.
    TypeInto(editor->NameField(), QStringLiteral("  "));
    EXPECT_EQ(editor->List()->item(0)->text(), QStringLiteral("Spin"));
    // The first entry dropped below the last.
    UserStringListBox* list = editor->List();
    list->Dropped(0, list->visualItemRect(list->item(1)).bottomLeft() + QPoint(5, 3));
    EXPECT_EQ(editor->List()->item(1)->text(), QStringLiteral("Spin"));
    ClickControl(window, kControlIdOk);
  });
  ASSERT_TRUE(Menu({"变换", "编辑自定义变换"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(ItemId(QStringLiteral("Tb")), kFirstCustomTransformItemId);
  EXPECT_EQ(ItemId(QStringLiteral("Spin")), kFirstCustomTransformItemId + 1);
  EXPECT_EQ(FindMenuAction({"变换", "Ta"}), nullptr);
  EXPECT_EQ(GetCustomTransformName(*sketch, 1), u"Spin");

  OnModal([](QWidget* window) {
    auto* editor = qobject_cast<CustomTransformEditor*>(window);
    ASSERT_NE(editor, nullptr);
    ClickEntry(editor, 0);
    ClickControl(window, kTransformEditorDeleteId);
    ClickControl(window, kControlIdOk);
  });
  ASSERT_TRUE(Menu({"变换", "编辑自定义变换"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  ASSERT_EQ(CustomTransformCount(*sketch), 1);
  EXPECT_EQ(FindMenuAction({"变换", "Tb"}), nullptr);
  EXPECT_EQ(ItemId(QStringLiteral("Spin")), kFirstCustomTransformItemId);
  // The remaining item applies the transformation that was renamed: A's.
  EXPECT_EQ(CustomTransformAt(*sketch, 0)->preImage, a);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
