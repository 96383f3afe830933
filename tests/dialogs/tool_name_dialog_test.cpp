// The name dialogs of new custom tools and custom transformations: the
// text in and out, the script-view box acting at once (also when the
// dialog is cancelled), and OK refused for a name of spaces only.
#include "dialogs/custom_tools/tool_name_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

namespace vel {
namespace {

// The dialogs run modally over a main window, so one is shown and registered before each test.
class ToolNameDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main.resize(800, 600);
    main.show();
    VelDialog::SetMainWindow(&main);
  }
  // Clears the base's pointer while the window still exists.
  void TearDown() override { VelDialog::SetMainWindow(nullptr); }
  QMainWindow main;
};

TEST_F(ToolNameDialogTest, NameGoesInAndComesBackOnOk) {
  std::u16string name = u"工具#1";
  NameDialog dialog(&name, false, nullptr);
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_EQ(dialog.NameField()->text(), QStringLiteral("工具#1"));
    dialog.NameField()->setText(QStringLiteral("中垂线"));
    dialog.OkButton()->click();
  });
  EXPECT_EQ(dialog.RunModal(), VelDialog::kResultOk);
  // The dialog writes through the pointer it was given, and only OK has done so here.
  EXPECT_EQ(name, u"中垂线");
}

TEST_F(ToolNameDialogTest, ScriptViewBoxActsAtOnceEvenWhenCancelled) {
  std::u16string name = u"工具#2";
  std::vector<bool> shown;
  // Records the callback's calls in order, so a missing, repeated or reversed call would show.
  NameDialog dialog(&name, false, [&](bool show) { shown.push_back(show); });
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新建工具"));
  EXPECT_FALSE(dialog.ScriptViewBox()->isChecked());
  QTimer::singleShot(0, &dialog, [&] {
    dialog.ScriptViewBox()->click();
    // Checked while the dialog is still open: the callback ran on the click and did not wait for
    // the dialog to close.
    EXPECT_EQ(shown, std::vector<bool>{true});
    dialog.CancelButton()->click();
  });
  EXPECT_EQ(dialog.RunModal(), VelDialog::kResultCancel);
  // Cancel makes no second call, so the view stays shown even though the name is left as it was.
  EXPECT_EQ(shown, std::vector<bool>{true});
  EXPECT_EQ(name, u"工具#2");
}

TEST_F(ToolNameDialogTest, BoxStartsFromTheViewsState) {
  std::u16string name;
  // The second argument is the view's current state. The box and the length limit are set by the
  // constructor, so no modal run is needed.
  NameDialog dialog(&name, true, nullptr);
  EXPECT_TRUE(dialog.ScriptViewBox()->isChecked());
  EXPECT_EQ(dialog.NameField()->maxLength(), kNameDialogRoom);
}

TEST(NameHasNonSpace, OnlyTheSpaceCharacterCountsAsSpace) {
  struct Case {
    std::u16string text;
    bool expected;
  };
  const Case cases[] = {
      {u"", false}, {u"   ", false}, {u" a ", true}, {u"\t", true}, {u"\u3000", true},
  };
  // A name of spaces or of nothing has no non-space. A tab and the wide space U+3000 do count as
  // characters, so a general whitespace test would fail the last two cases.
  for (const Case& c : cases) EXPECT_EQ(NameHasNonSpace(c.text), c.expected);
}

TEST_F(ToolNameDialogTest, TransformNameNeedsMoreThanSpaces) {
  std::u16string name = u"  ";
  TransformNameDialog dialog(&name);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("创建自定义变换"));
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  QTimer::singleShot(0, &dialog, [&] {
    // Enter on a disabled OK keeps the dialog open.
    QTest::keyClick(dialog.NameField(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    dialog.NameField()->setText(QStringLiteral(" 反射 "));
    // The button follows the text as soon as it changes, with no need to leave the field.
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.OkButton()->click();
  });
  EXPECT_EQ(dialog.RunModal(), VelDialog::kResultOk);
  // The spaces are only tested, not trimmed: the name keeps the ones around it.
  EXPECT_EQ(name, u" 反射 ");
}

}  // namespace
}  // namespace vel
