// The web-service entry dialog: its two forms' texts, OK only for a text
// with a non-space character that stays shorter than the caller's room
// (counted in UTF-16 units), the text back as typed without half a
// surrogate pair, and Help opening the caller's topic.
#include "dialogs/edit/web_service_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "dialogs/base/control_id.h"
#include "engine/services/modules.h"
#include "fakes/fake_dialog_shell.h"
#include "fakes/scoped_service.h"

namespace vel {
namespace {

class WebServiceDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main.resize(800, 600);
    main.show();
    VelDialog::SetMainWindow(&main);
  }
  void TearDown() override { VelDialog::SetMainWindow(nullptr); }
  QMainWindow main;
};

TEST(WebServiceTextAcceptable, NeedsANonSpaceAndRoomForTheTerminator) {
  struct Case {
    QString text;
    size_t room;
    bool expected;
  };
  const Case cases[] = {
      {QString(), 5, false},
      {QStringLiteral("   "), 5, false},
      {QStringLiteral(" a "), 5, true},
      {QStringLiteral("\t"), 5, true},             // only U+0020 is a space
      {QStringLiteral("\u3000"), 5, true},         // the ideographic space too
      {QStringLiteral("abcd"), 5, true},           // one short of the room
      {QStringLiteral("abcde"), 5, false},         // at the room
      {QStringLiteral("ab\U0001F600"), 4, false},  // four units: the pair counts twice
      {QStringLiteral("a\U0001F600"), 4, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WebServiceTextAcceptable(c.text, c.room), c.expected) << c.text.toStdString();
  }
}

TEST_F(WebServiceDialogTest, EachFormShowsItsOwnTexts) {
  struct Case {
    WebServiceForm form;
    QString caption;
    QString prompt;
    QString hint;
    QString ok;
  };
  const Case cases[] = {
      {WebServiceForm::kLessonLink, QStringLiteral("绘台课堂链接"), QStringLiteral("链接地址："),
       QStringLiteral("请输入一个包含绘台课堂的远程服务器地址。"), QStringLiteral("从网络打开")},
      {WebServiceForm::kExchangeKey, QStringLiteral("绘台交换空间"), QStringLiteral("交换密钥："),
       QStringLiteral("一个交换密钥标识一个发表在绘台交换空间的文件收藏。"),
       QStringLiteral("从绘台交换空间打开")},
  };
  for (const Case& c : cases) {
    WebServiceDialog dialog(c.form, 20, u"", 0);
    EXPECT_EQ(dialog.windowTitle(), c.caption);
    auto* prompt = qobject_cast<QLabel*>(FindControl(&dialog, kWebServiceCaptionId));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text(), c.prompt);
    EXPECT_EQ(prompt->buddy(), dialog.Field());
    EXPECT_EQ(FindControl(&dialog, kWebServiceFieldId), dialog.Field());
    EXPECT_EQ(dialog.Hint()->text(), c.hint);
    EXPECT_EQ(dialog.OkButton()->text(), c.ok);
    EXPECT_EQ(ControlId(dialog.OkButton()), kControlIdOk);
    auto* cancel = qobject_cast<QPushButton*>(FindControl(&dialog, kControlIdCancel));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    auto* help = qobject_cast<QPushButton*>(FindControl(&dialog, kControlIdHelp));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), QStringLiteral("帮助"));
  }
}

TEST_F(WebServiceDialogTest, OkFollowsTheTextAsItIsTyped) {
  WebServiceDialog dialog(WebServiceForm::kExchangeKey, 6, u"", 0);
  // Empty at start: OK is grey from the first moment.
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  QTimer::singleShot(0, &dialog, [&] {
    QLineEdit* field = dialog.Field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    // Enter cannot confirm what OK may not.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    // Six units reach the room.
    QTest::keyClicks(field, QStringLiteral("c"));
    EXPECT_EQ(field->text().size(), 6);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.OkButton()->click();
  });
  EXPECT_EQ(dialog.RunModal(), VelDialog::kResultOk);
  // As typed: the spaces stay, the command encodes the text itself.
  EXPECT_EQ(dialog.Text(), u"   ab");
}

TEST_F(WebServiceDialogTest, ACutTextNeverEndsInHalfAPair) {
  // a, b, then a pair whose second half lies beyond a room of 3.
  const std::u16string text = u"ab\U0001F600";
  WebServiceDialog dialog(WebServiceForm::kLessonLink, 3, text, 0);
  EXPECT_EQ(dialog.Field()->text(), QStringLiteral("ab"));
  EXPECT_EQ(dialog.Text(), u"ab");
  WebServiceDialog wider(WebServiceForm::kLessonLink, 5, text, 0);
  EXPECT_EQ(wider.Text(), text);
  EXPECT_TRUE(wider.OkButton()->isEnabled());
}

TEST_F(WebServiceDialogTest, HelpOpensTheCallersTopicAndCancelKeepsTheDialogsAnswer) {
  std::vector<int32_t> opened;
  fakes::FakeDialogShell dialogShell;
  dialogShell.help = [&](int32_t topic) { opened.push_back(topic); };
  fakes::ScopedService<DialogShell> usingShell(&dialogShell);
  WebServiceDialog dialog(WebServiceForm::kLessonLink, 20, u"host", 77);
  QTimer::singleShot(0, &dialog, [&] {
    QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(&dialog, kControlIdHelp)),
                      Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(&dialog, kControlIdCancel)),
                      Qt::LeftButton);
  });
  EXPECT_EQ(dialog.RunModal(), VelDialog::kResultCancel);
  EXPECT_EQ(opened, std::vector<int32_t>{77});
}

}  // namespace
}  // namespace vel
