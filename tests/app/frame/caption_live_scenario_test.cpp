// A caption that shows a measurement stays live as a teacher works: it
// follows the measurement after the measurement's sheet is OKed (precision
// changed), names built from a point follow its rename at once, and a
// session of paste, undo, print, About and the Properties sheet runs
// through without harm.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/frame/frame_commands.h"
#include "app/frame/main_frame.h"
#include "commands/menu_builder.h"
#include "dialogs/base/control_id.h"
#include "dialogs/sheets/object_label_pages.h"
#include "dialogs/sheets/object_properties_sheet.h"
#include "dialogs/sheets/value_function_pages.h"
#include "engine/base/constraint_row.h"
#include "engine/base/object_class.h"
#include "engine/objects/caption_record.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "properties/property_page_kind.h"
#include "text/captions.h"
#include "text/in_place_edit.h"
#include "text/text_template.h"
#include "values/value_object.h"

namespace vel {
namespace program_testing {
namespace {

class CaptionLiveScenario : public ProgramFixture {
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
  static std::string Shown(GObj* obj) {
    if (IsValueObject(obj)) return WritePlainTextUtf8(AsValueObject(obj)->labelNode);
    return WritePlainTextUtf8(AsCaption(obj)->text.root);
  }
  // Measure ▸ 距离 of two vertices.
  GObj* Distance(GObj* a, GObj* b) {
    SelectOnly(a);
    Click(ClientOf(b), Qt::ShiftModifier);
    if (!Menu({"度量", "距离"})) return nullptr;
    const std::vector<GObj*> found =
        ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::MeasureDistance));
    return found.empty() ? nullptr : found.back();
  }
  // A caption typed with the text tool, "d=" and a click on the value:
  // the property chooser's first entry (its value) goes in.
  GObj* CaptionShowing(GObj* value, const QString& typed = QStringLiteral("d=")) {
    if (!ChooseTool(kToolText)) return nullptr;
    Click(ActiveView()->ToClient(ScreenPoint{40, 40}));
    Type(typed);
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) {
        if (++*tries > 500) timer->deleteLater();
        return;
      }
      timer->stop();
      timer->deleteLater();
      if (!menu->actions().isEmpty()) menu->actions().at(0)->trigger();
      menu->close();
    });
    timer->start(5);
    Click(MiddleOf(value));
    Settle(700);
    Key(Qt::Key_Escape);
    if (!ChooseTool(kToolTranslateArrow)) return nullptr;
    GObj* made = nullptr;
    for (GObj* obj : Objects(ActiveSketch())) {
      if (ClassOf(obj) == ObjectClass::Caption) made = obj;
    }
    return made != nullptr && CaptionReferenceCount(*ActiveSketch(), made) == 1 ? made : nullptr;
  }
  // Edit ▸ 属性 on the selected object, the step run in the sheet.
  void PropertiesOfSelection(const std::function<void(ObjectPropertiesSheet*)>& step) {
    bool ran = false;
    OnModal([&](QWidget* w) {
      auto* sheet = qobject_cast<ObjectPropertiesSheet*>(w);
      ASSERT_NE(sheet, nullptr) << w->metaObject()->className();
      ran = true;
      step(sheet);
    });
    ASSERT_TRUE(Menu({"编辑", "属性"}));
    EXPECT_TRUE(ran) << "no sheet opened";
    ClearModalSteps();
  }
  void PropertiesOf(GObj* obj, const std::function<void(ObjectPropertiesSheet*)>& step) {
    Click(QPoint(5, 5));
    if (ClassOf(obj) == ObjectClass::Point) {
      Click(ClientOf(obj));
    } else {
      Click(QPoint(ActiveView()
                       ->ToClient(ScreenPoint{static_cast<int16_t>(obj->screenRect.left + 4),
                                              obj->screenRect.top})
                       .x(),
                   MiddleOf(obj).y()));
    }
    ASSERT_TRUE(IsSelected(obj));
    PropertiesOfSelection(step);
  }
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

// After OK on the measurement's sheet (a new precision), the caption
// shows the measurement's text then and after every later change.
TEST_F(CaptionLiveScenario, ACaptionFollowsItsMeasurementAfterTheSheetsOk) {
  GObj* a = Vertex(QStringLiteral("A"));
  GObj* b = Vertex(QStringLiteral("B"));
  ASSERT_TRUE(a != nullptr && b != nullptr);
  GObj* distance = Distance(a, b);
  ASSERT_NE(distance, nullptr);
  GObj* caption = CaptionShowing(distance);
  ASSERT_NE(caption, nullptr);
  auto value = [&] {
    const std::string shown = Shown(distance);
    const size_t eq = shown.find("= ");
    return eq == std::string::npos ? shown : shown.substr(eq + 2);
  };
  EXPECT_NE(Shown(caption).find(value()), std::string::npos) << Shown(caption);

  PropertiesOf(distance, [](ObjectPropertiesSheet* sheet) {
    ASSERT_TRUE(ShowPage(sheet, PropertyPageKind::Value));
    auto* precision = qobject_cast<QComboBox*>(Control(sheet, kValuePagePrecisionId));
    ASSERT_NE(precision, nullptr);
    precision->setCurrentIndex(3);
    EXPECT_TRUE(ClickControl(sheet, kControlIdOk));
  });
  Idle();
  EXPECT_NE(Shown(caption).find(value()), std::string::npos)
      << Shown(caption) << " / " << Shown(distance);
  // A vertex dragged: both show the new length.
  const std::string before = value();
  Click(QPoint(5, 5));
  Drag(ClientOf(a), ClientOf(a) + QPoint(-37, 23));
  Idle();
  ASSERT_NE(value(), before);
  EXPECT_NE(Shown(caption).find(value()), std::string::npos)
      << Shown(caption) << " / " << Shown(distance);
}

// A vertex renamed on its Label page: the measurement built from it and
// the caption that shows that measurement name it at once.
TEST_F(CaptionLiveScenario, ARenameReachesTheNamesBuiltFromThePoint) {
  GObj* a = Vertex(QStringLiteral("A"));
  GObj* b = Vertex(QStringLiteral("B"));
  ASSERT_TRUE(a != nullptr && b != nullptr);
  GObj* distance = Distance(b, a);
  ASSERT_NE(distance, nullptr);
  ASSERT_NE(Shown(distance).find("B"), std::string::npos) << Shown(distance);
  GObj* caption = CaptionShowing(distance);
  ASSERT_NE(caption, nullptr);
  PropertiesOf(b, [](ObjectPropertiesSheet* sheet) {
    ASSERT_TRUE(ShowPage(sheet, PropertyPageKind::Label));
    auto* text = qobject_cast<QLineEdit*>(Control(sheet, kLabelPageTextId));
    ASSERT_NE(text, nullptr);
    TypeInto(text, QStringLiteral("P"));
    EXPECT_TRUE(ClickControl(sheet, kControlIdOk));
  });
  Idle();
  EXPECT_EQ(LabelOf(b), QStringLiteral("P"));
  const std::string shown = Shown(distance);
  EXPECT_EQ(shown.find("B"), std::string::npos) << shown;
  EXPECT_NE(shown.find("P"), std::string::npos) << shown;
}

// Copy takes what was selected: two vertices come without the measurement
// and the caption built on them; a caption copied alone comes back with
// its style.
TEST_F(CaptionLiveScenario, CopyTakesTheSelectionAndPasteKeepsItsStyles) {
  GObj* a = Vertex(QStringLiteral("A"));
  GObj* b = Vertex(QStringLiteral("B"));
  ASSERT_TRUE(a != nullptr && b != nullptr);
  GObj* distance = Distance(a, b);
  ASSERT_NE(distance, nullptr);
  GObj* caption = CaptionShowing(distance);
  ASSERT_NE(caption, nullptr);
  SelectOnly(a);
  Click(ClientOf(b), Qt::ShiftModifier);
  const size_t before = Objects(ActiveSketch()).size();
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_FALSE(IsSelected(distance));
  Key(Qt::Key_V, Qt::ControlModifier);
  Idle();
  EXPECT_EQ(Objects(ActiveSketch()).size(), before + 2);

  // The caption, bold and red, copied and pasted alone.
  Click(QPoint(5, 5));
  Click(MiddleOf(caption));
  ASSERT_TRUE(IsSelected(caption));
  Key(Qt::Key_B, Qt::ControlModifier);
  Idle();
  ASSERT_TRUE(Frame()->OnCommand(kFirstColorSwatchId + 4, CommandSource::kMenu));
  const TextStyle style = AsCaption(caption)->text.style;
  EXPECT_EQ(style.weight, 2);
  const size_t count = Objects(ActiveSketch()).size();
  Key(Qt::Key_C, Qt::ControlModifier);
  Key(Qt::Key_V, Qt::ControlModifier);
  Idle();
  // The caption, and the value it shows standing in for its measurement.
  const std::vector<GObj*> all = Objects(ActiveSketch());
  ASSERT_GT(all.size(), count);
  GObj* pasted = nullptr;
  for (size_t i = count; i < all.size(); ++i) {
    if (ClassOf(all[i]) == ObjectClass::Caption) pasted = all[i];
  }
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(AsCaption(pasted)->text.style, style);
  EXPECT_EQ(pasted->textStyle, caption->textStyle);
  // The copy stands beside its original, where the eye finds it.
  EXPECT_TRUE(pasted->screenRect.left != caption->screenRect.left ||
              pasted->screenRect.top != caption->screenRect.top);
  EXPECT_TRUE(IsSelected(pasted));

  // A point and the caption without the measurement between them: the
  // measurement comes along with the other point it needs, and the paste
  // builds every step.
  Click(QPoint(5, 5));
  SelectOnly(a);
  Click(MiddleOf(caption), Qt::ShiftModifier);
  ASSERT_TRUE(IsSelected(caption) && IsSelected(a) && !IsSelected(distance));
  const size_t third = Objects(ActiveSketch()).size();
  Key(Qt::Key_C, Qt::ControlModifier);
  Key(Qt::Key_V, Qt::ControlModifier);
  Idle();
  EXPECT_TRUE(messages.empty()) << messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(Objects(ActiveSketch()).size(), third + 4);
}

// A caption whose words wrap (its width handle pulled in) keeps showing
// its measurement: the line that holds the value is laid out anew, and
// the value it shows, a press on it and the next drag find it there.
TEST_F(CaptionLiveScenario, AWrappedCaptionKeepsFollowingItsMeasurement) {
  GObj* a = Vertex(QStringLiteral("A"));
  GObj* b = Vertex(QStringLiteral("B"));
  ASSERT_TRUE(a != nullptr && b != nullptr);
  GObj* distance = Distance(a, b);
  ASSERT_NE(distance, nullptr);
  GObj* caption = CaptionShowing(distance, QStringLiteral("one two three four d="));
  ASSERT_NE(caption, nullptr);
  auto value = [&] {
    const std::string shown = Shown(distance);
    const size_t eq = shown.find("= ");
    return eq == std::string::npos ? shown : shown.substr(eq + 2);
  };
  // The width handle at the lower right corner, pulled to a third.
  Click(QPoint(5, 5));
  Click(MiddleOf(caption));
  ASSERT_TRUE(IsSelected(caption));
  const ShortRect wide = caption->screenRect;
  const QPoint handle = ActiveView()->ToClient(
      ScreenPoint{static_cast<int16_t>(wide.right - 2), static_cast<int16_t>(wide.bottom - 2)});
  Drag(handle, handle - QPoint((wide.right - wide.left) * 2 / 3, 0));
  Idle();
  ASSERT_GT(caption->screenRect.bottom - caption->screenRect.top, wide.bottom - wide.top)
      << "the words wrap";
  EXPECT_NE(Shown(caption).find(value()), std::string::npos) << Shown(caption);

  // A press on the caption, then a vertex dragged: the caption follows.
  Click(QPoint(5, 5));
  Click(MiddleOf(caption));
  Click(QPoint(5, 5));
  const std::string before = value();
  Drag(ClientOf(a), ClientOf(a) + QPoint(-37, 23));
  Idle();
  ASSERT_NE(value(), before);
  EXPECT_NE(Shown(caption).find(value()), std::string::npos)
      << Shown(caption) << " / " << Shown(distance);
  // Printed and pressed again, then dragged back.
  ASSERT_TRUE(PrintToPdf(work.filePath(QStringLiteral("wrapped.pdf"))).has_value());
  Idle();
  Click(MiddleOf(caption));
  Click(QPoint(5, 5));
  Drag(ClientOf(a), ClientOf(a) + QPoint(30, -20));
  Idle();
  EXPECT_NE(Shown(caption).find(value()), std::string::npos)
      << Shown(caption) << " / " << Shown(distance);
}

// The session the crash came from: paste of a measurement, undo, print,
// About, clicks on empty paper and on a segment, and the segment's sheet.
TEST_F(CaptionLiveScenario, PasteUndoPrintAboutAndTheSheetRunThrough) {
  GObj* a = Vertex(QStringLiteral("A"));
  GObj* b = Vertex(QStringLiteral("B"));
  ASSERT_TRUE(a != nullptr && b != nullptr);
  GObj* distance = Distance(a, b);
  ASSERT_NE(distance, nullptr);
  GObj* caption = CaptionShowing(distance);
  ASSERT_NE(caption, nullptr);
  PropertiesOf(distance, [](ObjectPropertiesSheet* sheet) {
    EXPECT_TRUE(ClickControl(sheet, kControlIdOk));
  });
  Key(Qt::Key_C, Qt::ControlModifier);
  Key(Qt::Key_V, Qt::ControlModifier);
  Idle();
  Key(Qt::Key_Z, Qt::ControlModifier);
  Idle();
  ASSERT_TRUE(PrintToPdf(work.filePath(QStringLiteral("session.pdf"))).has_value());
  Idle();
  ASSERT_TRUE(Menu({"帮助", "关于维创绘图"}));
  Settle();
  Click(QPoint(5, 5));
  Click(MiddleOf(caption));
  Click(QPoint(5, 5));
  Click((ClientOf(a) + ClientOf(b)) / 2);
  PropertiesOfSelection(
      [](ObjectPropertiesSheet* sheet) { EXPECT_TRUE(ClickControl(sheet, kControlIdOk)); });
  Idle();
  EXPECT_NE(Shown(caption).find("d="), std::string::npos);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
