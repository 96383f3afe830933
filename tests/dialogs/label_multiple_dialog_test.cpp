// The label-multiple dialog: what it shows of its record, symbol names
// expanded as they are typed with the example following, OK only for a
// text, the record after OK or Cancel, the run through the dialog seam with
// an active dialog underneath kept out of reach, and the caret of a label
// field after an expansion.
#include "dialogs/display/label_multiple_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "dialogs/base/control_id.h"
#include "dialogs/base/field_exchange.h"
#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/dialog_services_impl.h"
#include "engine/base/string_list.h"
#include "engine/services/dialog_services.h"
#include "engine/services/modules.h"
#include "fakes/string_catalog_fake.h"
#include "text/install.h"
#include "text/label_multiple.h"
#include "text/labels.h"
#include "text/text_template.h"

namespace vel {
namespace {

class LabelMultipleDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTextDrawing(ProgramModules());
    catalog.Set(StringList::ShortText, kCountingMarkEntry, u"{...}");
    catalog.Set(StringList::SymbolName, 0, u"{alpha}");
    catalog.Set(StringList::SymbolName, 1, u"\u03b1");
    main.resize(800, 600);
    main.show();
    VelDialog::SetMainWindow(&main);
    // Assigned through a constructed string: GCC 12 at -O3 warns falsely
    // (-Wrestrict) about the inlined copy of a short literal.
    record.label = std::u16string(u"A");
    LabelMultipleFieldChanged(&record);
  }
  void TearDown() override { VelDialog::SetMainWindow(nullptr); }
  static std::string Shown(const LabelMultipleDialog& dialog) {
    const TextNode* text = dialog.Example()->Content();
    return text != nullptr ? WritePlainTextUtf8(const_cast<TextNode*>(text)) : "(none)";
  }
  // Runs the dialog, does the work while it is open, answers.
  int32_t WhileOpen(LabelMultipleDialog* dialog, const std::function<void()>& work) {
    QTimer::singleShot(0, dialog, [&] {
      dialog->LabelField()->setFocus();
      work();
      if (dialog->isVisible()) dialog->reject();
    });
    return dialog->RunModal();
  }

  fakes::StringCatalogFake catalog;
  QMainWindow main;
  LabelMultipleRecord record;
};

TEST_F(LabelMultipleDialogTest, ShowsTheRecord) {
  struct Case {
    const char* what;
    int32_t optionFlags;
    bool visible;
    bool enabled;
  };
  const Case cases[] = {
      {"some objects do not show their names", 3, true, true},
      {"all show their names", 2, true, false},
      {"no option", 0, false, false},
  };
  for (const Case& c : cases) {
    record.optionFlags = c.optionFlags;
    LabelMultipleDialog dialog(nullptr, &record, &LabelMultipleFieldChanged);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("多个对象的标签")) << c.what;
    EXPECT_EQ(dialog.LabelField()->text(), QStringLiteral("A")) << c.what;
    EXPECT_EQ(Shown(dialog), "示例： A， B， C， D， E …") << c.what;
    EXPECT_EQ(dialog.Option()->isVisible(), c.visible) << c.what;
    if (c.visible) {
      EXPECT_EQ(dialog.Option()->isEnabled(), c.enabled) << c.what;
    }
    EXPECT_EQ(dialog.Option()->text(), QStringLiteral("显示所有被选定对象的标签"));
    EXPECT_TRUE(dialog.OkButton()->isEnabled()) << c.what;
    EXPECT_EQ(ControlId(dialog.LabelField()), kLabelMultipleFieldId);
    EXPECT_EQ(ControlId(dialog.Example()), kLabelMultipleExampleId);
    EXPECT_EQ(ControlId(dialog.Option()), kLabelMultipleOptionId);
    dialog.hide();
  }
}

TEST_F(LabelMultipleDialogTest, TypingExpandsSymbolsUpdatesTheExampleAndAllowsOkOnlyForAText) {
  LabelMultipleDialog dialog(nullptr, &record, &LabelMultipleFieldChanged);
  std::string afterSymbol;
  QString fieldAfterSymbol;
  bool okWhileBlank = true;
  bool openAfterEnter = false;
  const int32_t answer = WhileOpen(&dialog, [&] {
    dialog.LabelField()->selectAll();
    QTest::keyClicks(dialog.LabelField(), "{alpha}");
    fieldAfterSymbol = dialog.LabelField()->text();
    afterSymbol = Shown(dialog);
    dialog.LabelField()->selectAll();
    QTest::keyClick(dialog.LabelField(), Qt::Key_Backspace);
    QTest::keyClicks(dialog.LabelField(), "  ");
    okWhileBlank = dialog.OkButton()->isEnabled();
    QTest::keyClick(dialog.LabelField(), Qt::Key_Return);
    openAfterEnter = dialog.isVisible();
  });
  EXPECT_EQ(fieldAfterSymbol, QStringLiteral("\u03b1"));
  EXPECT_EQ(afterSymbol, "示例： \u03b11， \u03b12， \u03b13， \u03b14， \u03b15 …");
  EXPECT_FALSE(okWhileBlank);
  EXPECT_TRUE(openAfterEnter) << "Enter cannot confirm a blank label";
  EXPECT_EQ(answer, VelDialog::kResultCancel);
}

TEST_F(LabelMultipleDialogTest, OkLeavesTheTextAndTheOptionInTheRecord) {
  LabelMultipleDialog dialog(nullptr, &record, &LabelMultipleFieldChanged);
  const int32_t answer = WhileOpen(&dialog, [&] {
    dialog.LabelField()->selectAll();
    QTest::keyClicks(dialog.LabelField(), "P[1]");
    QTest::mouseClick(dialog.Option(), Qt::LeftButton);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
  });
  EXPECT_EQ(answer, VelDialog::kResultOk);
  EXPECT_EQ(record.label, u"P[1]");
  EXPECT_EQ(record.showAll, 0);

  // The option cannot change while it is disabled.
  record.optionFlags = kFieldFlagShown;
  record.showAll = 1;
  LabelMultipleDialog again(nullptr, &record, &LabelMultipleFieldChanged);
  WhileOpen(&again, [&] {
    again.Option()->setChecked(false);
    QTest::mouseClick(again.OkButton(), Qt::LeftButton);
  });
  EXPECT_EQ(record.showAll, 1);
}

// The seam runs the dialog over the main window; a dialog that was active
// is disabled meanwhile, with the program's modeless windows, and comes
// back enabled.
TEST_F(LabelMultipleDialogTest, RunThroughTheSeamWithTheActiveDialogOutOfReach) {
  InstallDialogServicesImpl(ProgramModules());
  QDialog underneath(&main);
  underneath.open();
  QWidget palette(nullptr, Qt::Tool);
  palette.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &underneath; }));
  bool underneathEnabled = true;
  bool paletteEnabled = true;
  QString caption;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<LabelMultipleDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    caption = dialog->windowTitle();
    underneathEnabled = underneath.isEnabled();
    paletteEnabled = palette.isEnabled();
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  });
  void* token = DialogSvc().DisableActiveDialog();
  EXPECT_NE(token, nullptr);
  const int32_t answer =
      DialogSvc().RunLabelMultipleDialog(nullptr, &record, &LabelMultipleFieldChanged);
  DialogSvc().RestoreActiveDialog(token);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(caption, QStringLiteral("多个对象的标签"));
  EXPECT_FALSE(underneathEnabled);
  EXPECT_FALSE(paletteEnabled);
  EXPECT_TRUE(underneath.isEnabled());
  EXPECT_TRUE(palette.isEnabled());
  underneath.close();
  // No dialog active: nothing to disable.
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
  EXPECT_EQ(DialogSvc().DisableActiveDialog(), nullptr);
  DialogSvc().RestoreActiveDialog(nullptr);
  EXPECT_TRUE(palette.isEnabled());
}

TEST_F(LabelMultipleDialogTest, TheCaretOfALabelFieldStaysWhereTheUserTyped) {
  struct Case {
    const char* what;
    QString text;
    int caret;
    QString expanded;
    int expectedCaret;
  };
  const Case cases[] = {
      // Closing the name: the caret moves back with the text's change.
      {"after }", QStringLiteral("x{alpha}y"), 8, QStringLiteral("x\u03b1y"), 2},
      // Opening a brace in front of a name: the caret goes one back.
      {"after {", QStringLiteral("{{alpha}"), 1, QStringLiteral("{\u03b1"), 0},
      {"elsewhere", QStringLiteral("{alpha}ab"), 8, QStringLiteral("\u03b1ab"), 3},
      {"nothing to expand", QStringLiteral("alpha"), 2, QStringLiteral("alpha"), 2},
  };
  for (const Case& c : cases) {
    QLineEdit edit;
    edit.setText(c.text);
    edit.setCursorPosition(c.caret);
    ExpandLabelField(&edit);
    EXPECT_EQ(edit.text(), c.expanded) << c.what;
    EXPECT_EQ(edit.cursorPosition(), c.expectedCaret) << c.what;
  }
}

}  // namespace
}  // namespace vel
