// The missing-givens dialog: its caption, buttons and help topic, the
// message field as tall as the message with the buttons under it, and the
// dialog run through the engine's dialog seam.
#include "dialogs/custom_tools/missing_givens_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>

#include "dialogs/base/control_id.h"
#include "dialogs/dialog_services_impl.h"
#include "engine/services/dialog_services.h"
#include "engine/services/modules.h"
#include "fakes/fake_dialog_shell.h"
#include "fakes/scoped_service.h"
#include "text/install.h"
#include "text/text_node.h"
#include "text/text_template.h"

namespace vel {
namespace {

// Lets the unique_ptr alias below release a parsed tree through FreeTextNode instead of delete, so
// each test's message is freed when its Tree goes out of scope.
struct FreeTree {
  void operator()(TextNode* node) const { FreeTextNode(node); }
};
using Tree = std::unique_ptr<TextNode, FreeTree>;

// A message of `lines` paragraph lines.
Tree Message(int lines) {
  std::u16string text = u"<VL";
  // Each pass adds one row holding a single quoted text. The digit is i % 10, which keeps it one
  // character: Message(14) numbers its rows 0 to 9 and then 0 to 3.
  for (int i = 0; i < lines; ++i)
    text += u"<H<T'这个“工具”命令缺少标记的坐标系 A" + std::u16string(1, u'0' + i % 10) + u"'>>";
  text += u">";
  TextNode* node = nullptr;
  // Any result up to kTemplateTolerated passes, not just a perfect parse. The check is non-fatal,
  // so the node is handed on even when it fails.
  EXPECT_LE(ParseTextTemplate(&node, text.c_str()), kTemplateTolerated);
  return Tree(node);
}

class MissingGivensDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTextDrawing(ProgramModules());
    main.resize(800, 600);
    main.show();
    VelDialog::SetMainWindow(&main);
  }
  // The main window is a member of the fixture and dies with it, so the static pointer to it is
  // cleared first.
  void TearDown() override { VelDialog::SetMainWindow(nullptr); }
  QMainWindow main;
};

TEST_F(MissingGivensDialogTest, CaptionButtonsAndHelpTopic) {
  Tree message = Message(2);
  MissingGivensDialog dialog(message.get());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("丢失对象"));
  EXPECT_EQ(dialog.ContinueButton()->text(), QStringLiteral("继续"));
  EXPECT_EQ(dialog.HelpButton()->text(), QStringLiteral("帮助(&H)"));
  EXPECT_EQ(ControlId(dialog.ContinueButton()), kControlIdOk);
  EXPECT_EQ(ControlId(dialog.HelpButton()), kControlIdHelp);
  EXPECT_EQ(ControlId(dialog.TextField()), kMissingGivensTextId);
  EXPECT_EQ(dialog.GetHelpTopic(), 60);
  // The field shows a copy: the message stays the caller's.
  EXPECT_NE(dialog.TextField()->Content(), message.get());

  std::vector<int32_t> opened;
  fakes::FakeDialogShell dialogShell;
  dialogShell.help = [&](int32_t topic) { opened.push_back(topic); };
  // Declared after the fake shell, so it is destroyed before the object it points to.
  fakes::ScopedService<DialogShell> usingShell(&dialogShell);
  bool openAfterHelp = false;
  // Queued before RunModal because that call blocks; the clicks run inside its event loop. Help
  // comes first to show that it leaves the dialog open, then Continue ends the loop.
  QTimer::singleShot(0, &dialog, [&] {
    QTest::mouseClick(dialog.HelpButton(), Qt::LeftButton);
    openAfterHelp = dialog.isVisible();
    QTest::mouseClick(dialog.ContinueButton(), Qt::LeftButton);
  });
  EXPECT_EQ(dialog.RunModal(), VelDialog::kResultOk);
  EXPECT_TRUE(openAfterHelp);
  EXPECT_EQ(opened, std::vector<int32_t>{60});
}

TEST_F(MissingGivensDialogTest, ALongMessageMakesTheDialogTallerWithTheButtonsUnderIt) {
  Tree shortMessage = Message(2);
  Tree longMessage = Message(14);
  MissingGivensDialog shortDialog(shortMessage.get());
  MissingGivensDialog longDialog(longMessage.get());
  const int shortText = shortDialog.TextField()->ContentSize().height();
  const int longText = longDialog.TextField()->ContentSize().height();
  // With a height of zero, the ratio check below would pass for any positive long height.
  ASSERT_GT(shortText, 0);
  // Fourteen rows against two is a ratio of 7 for the rows alone. Asking for more than 5 leaves
  // room for a fixed part of the height, up to one row.
  EXPECT_GT(longText, 5 * shortText);
  EXPECT_GT(longDialog.height(), shortDialog.height());
  for (MissingGivensDialog* dialog : {&shortDialog, &longDialog}) {
    dialog->show();
    QApplication::processEvents();
    const QRect field = dialog->TextField()->geometry();
    EXPECT_GE(field.height(), dialog->TextField()->ContentSize().height());
    // QRect::bottom() is top + height - 1, so a button starting on the field's last pixel row
    // still passes: top 10 and height 50 give 59.
    EXPECT_GE(dialog->ContinueButton()->geometry().top(), field.bottom());
    EXPECT_GE(dialog->HelpButton()->geometry().top(), field.bottom());
    dialog->hide();
  }
}

TEST_F(MissingGivensDialogTest, DrawsTheMessage) {
  Tree message = Message(3);
  MissingGivensDialog dialog(message.get());
  dialog.show();
  QApplication::processEvents();
  const QImage picture = dialog.TextField()->grab().toImage();
  int ink = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      // Lightness runs from 0 to 255, so this counts pixels in the darker half.
      if (picture.pixelColor(x, y).lightness() < 128) ++ink;
    }
  }
  EXPECT_GT(ink, 100);
}

TEST_F(MissingGivensDialogTest, RunThroughTheDialogSeam) {
  InstallDialogServicesImpl(ProgramModules());
  Tree message = Message(2);
  QString caption;
  // The seam creates the dialog itself, so the callback has to find it as the active modal widget
  // once the loop runs.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<MissingGivensDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    caption = dialog->windowTitle();
    QTest::mouseClick(dialog->ContinueButton(), Qt::LeftButton);
  });
  DialogSvc().RunMissingGivensDialog(message.get());
  EXPECT_EQ(caption, QStringLiteral("丢失对象"));
}

}  // namespace
}  // namespace vel
