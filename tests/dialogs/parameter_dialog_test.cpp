// The parameter dialog with a unit its caller fixes: the unit group is left
// out, the dialog is shorter than with the choice, the name field takes the
// focus when the record asks, and the record's unit stays what it was.
#include "dialogs/graph/parameter_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include "dialogs/base/vel_dialog.h"

namespace vel {
namespace {

class ParameterDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main.resize(800, 600);
    main.show();
    VelDialog::SetMainWindow(&main);
  }
  void TearDown() override { VelDialog::SetMainWindow(nullptr); }
  QMainWindow main;
};

TEST_F(ParameterDialogTest, AFixedUnitLeavesTheGroupOutAndTheDialogShorter) {
  ParameterDialogRecord choosing;
  ParameterDialogRecord fixed;
  fixed.unitFixed = 1;
  fixed.unitKind = 2;
  fixed.focusName = 1;
  fixed.name = u"t[1]";
  ParameterDialog withChoice(nullptr, &choosing);
  ParameterDialog withoutChoice(nullptr, &fixed);
  withChoice.show();
  withoutChoice.show();
  QApplication::processEvents();
  EXPECT_TRUE(withChoice.UnitGroup()->isVisible());
  EXPECT_FALSE(withoutChoice.UnitGroup()->isVisible());
  EXPECT_LT(withoutChoice.height(), withChoice.height());
  EXPECT_EQ(QApplication::focusWidget(), withoutChoice.NameEdit());
  withoutChoice.accept();
  EXPECT_EQ(fixed.unitKind, 2);
  EXPECT_EQ(fixed.name, u"t[1]");
}

}  // namespace
}  // namespace vel
