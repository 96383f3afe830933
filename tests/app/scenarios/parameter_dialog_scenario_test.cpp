// Data ▸ 新建参数 in the program as main wires it: the dialog's title, the
// unit choice with its unit text in the sketch's units, the precision taken
// from the typed value, a long name cut to its room, and Enter refused
// while the value cannot be read; a value that is not finite gets the
// field's message.
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "dialogs/base/control_id.h"
#include "dialogs/graph/parameter_dialog.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "values/calculation.h"
#include "values/value_object.h"

namespace vel {
namespace program_testing {
namespace {

constexpr uint16_t kUnitNone = 1266;
constexpr uint16_t kUnitAngle = 1267;
constexpr uint16_t kUnitDistance = 1268;

class NewParameterDialog : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(NewSketch(), nullptr);
  }
  std::vector<GObj*> Parameters() {
    std::vector<GObj*> out;
    for (GObj* o : Objects(ActiveSketch())) {
      if (IsParameterObject(o)) out.push_back(o);
    }
    return out;
  }
};

// Each unit shows its text in the sketch's units at once, and the one
// chosen at OK is the parameter's kind.
TEST_F(NewParameterDialog, TheChosenUnitShowsItsTextAndMakesTheParameter) {
  struct Case {
    int32_t lengthUnit;
    int32_t angleUnit;
    uint16_t radio;
    const char* text;
    Genus genus;
  };
  const Case cases[] = {
      {1, 1, kUnitDistance, "厘米", Genus::DistanceParameter},
      {0, 1, kUnitDistance, "像素", Genus::DistanceParameter},
      {2, 1, kUnitDistance, "英寸", Genus::DistanceParameter},
      {1, 1, kUnitAngle, "度", Genus::AngleParameter},
      {1, 0, kUnitAngle, "弧度", Genus::AngleParameter},
      {1, 1, kUnitNone, "", Genus::Parameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ActiveSketch()->defaults.lengthUnit = c.lengthUnit;
    ActiveSketch()->defaults.angleUnit = c.angleUnit;
    QString title, shown;
    OnModal([&](QWidget* w) {
      auto* dialog = qobject_cast<ParameterDialog*>(w);
      ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
      title = dialog->windowTitle();
      ASSERT_TRUE(ClickControl(dialog, c.radio));
      shown = dialog->UnitText();
      ASSERT_TRUE(ClickControl(dialog, kControlIdOk));
    });
    const size_t before = Parameters().size();
    ASSERT_TRUE(Menu({"数据", "新建参数"}));
    EXPECT_EQ(title, QStringLiteral("新建参数"));
    EXPECT_EQ(shown.toStdString(), c.text);
    ASSERT_EQ(Parameters().size(), before + 1);
    EXPECT_NE(GenusIsA(Parameters().back()->genus, c.genus), 0);
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// The value field takes the focus with its text selected; the typed
// decimals become the parameter's precision.
TEST_F(NewParameterDialog, TypedDecimalsAreThePrecision) {
  bool valueFocused = false;
  OnModal([&](QWidget* w) {
    auto* dialog = qobject_cast<ParameterDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    valueFocused = dialog->ValueEdit()->hasFocus() && dialog->ValueEdit()->hasSelectedText();
    TypeInto(dialog->ValueEdit(), QStringLiteral("2.345"));
    ASSERT_TRUE(ClickControl(dialog, kControlIdOk));
  });
  ASSERT_TRUE(Menu({"数据", "新建参数"}));
  ASSERT_EQ(Parameters().size(), 1u);
  EXPECT_TRUE(valueFocused);
  EXPECT_DOUBLE_EQ(AsValueObject(Parameters()[0])->value, 2.345);
  EXPECT_EQ(AsValueObject(Parameters()[0])->precision, 3);
}

// A name longer than the room is cut there, never inside a surrogate pair.
TEST_F(NewParameterDialog, ALongNameIsCutOnACharacterBoundary) {
  // 254 letters and then pairs: the cut at 255 units falls inside one.
  const QString name = QString(254, u'a') + QString::fromUtf16(u"\U0001D49C\U0001D49C");
  OnModal([&](QWidget* w) {
    auto* dialog = qobject_cast<ParameterDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->NameEdit()->setFocus();
    dialog->NameEdit()->setText(name);
    ASSERT_TRUE(ClickControl(dialog, kControlIdOk));
  });
  ASSERT_TRUE(Menu({"数据", "新建参数"}));
  ASSERT_EQ(Parameters().size(), 1u);
  EXPECT_EQ(LabelOf(Parameters()[0]), QString(254, u'a'));
}

// Enter while the value cannot be read: OK is greyed and Enter does not
// take its place; Escape leaves without a parameter.
TEST_F(NewParameterDialog, EnterIsRefusedWhileOkIsGreyed) {
  bool okGreyed = false;
  bool stayed = false;
  OnModal([&](QWidget* w) {
    auto* dialog = qobject_cast<ParameterDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    TypeInto(dialog->ValueEdit(), QStringLiteral("2*"));
    okGreyed = !dialog->OkButton()->isEnabled();
    QTest::keyClick(dialog->ValueEdit(), Qt::Key_Return);
    Settle(30);
    stayed = dialog->isVisible();
    QTest::keyClick(dialog->ValueEdit(), Qt::Key_Escape);
  });
  ASSERT_TRUE(Menu({"数据", "新建参数"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_TRUE(okGreyed);
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(Parameters().empty());
}

}  // namespace
}  // namespace program_testing
}  // namespace vel

namespace vel {
namespace program_testing {
namespace {

// A value that is not a finite number (a division by zero, or past the
// largest number) gets the field's message when the field is left, and
// no parameter is made from it.
TEST_F(NewParameterDialog, AValueThatIsNotFiniteGetsTheFieldsMessage) {
  const char* const typed[] = {"1/0", "9^999"};
  for (const char* text : typed) {
    SCOPED_TRACE(text);
    bool okGreyed = false;
    QStringList shown;
    OnModal([&](QWidget* w) {
      auto* dialog = qobject_cast<ParameterDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      // The message opens inside this step: answered here.
      QTimer answer;
      QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          shown.push_back(box->text());
          box->accept();
        }
      });
      answer.start(20);
      Settle(30);
      dialog->ValueEdit()->setFocus();
      TypeInto(dialog->ValueEdit(), QString::fromUtf8(text));
      okGreyed = !dialog->OkButton()->isEnabled();
      QTest::keyClick(dialog->ValueEdit(), Qt::Key_Tab);
      Settle(100);
      answer.stop();
      dialog->reject();
    });
    ASSERT_TRUE(Menu({"数据", "新建参数"}));
    EXPECT_TRUE(okGreyed);
    EXPECT_TRUE(shown.contains(QStringLiteral("请输入一个合法的表达式。")))
        << shown.join(u'|').toStdString();
    EXPECT_TRUE(Parameters().empty());
  }
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
