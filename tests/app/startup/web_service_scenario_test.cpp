// The status bar naming the selection, and the File menu's two web-service
// items, in the program as main wires it.
#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <memory>
#include <vector>

#include "app/startup/startup.h"
#include "dialogs/base/control_id.h"
#include "engine/base/constraint_row.h"
#include "engine/base/refresh_class.h"
#include "engine/services/command_services.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

class SelectionStatusScenario : public ProgramFixture {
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
  // The pointer rests on empty paper, where nothing else speaks in the bar.
  QString StatusAway() {
    Hover(QPoint(5, 5));
    Idle();
    return StatusText();
  }
};

TEST_F(SelectionStatusScenario, TheBarNamesTheSelection) {
  GObj* a = Vertex(QStringLiteral("A"));
  GObj* b = Vertex(QStringLiteral("B"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  SelectOnly(a);
  EXPECT_EQ(StatusAway(), QStringLiteral("当前被选定的：点 A"));
  Click(ClientOf(b), Qt::ShiftModifier);
  EXPECT_EQ(StatusAway(), QStringLiteral("当前被选定的：2 点"));
  Click(QPoint(5, 5));  // nothing selected
  EXPECT_EQ(StatusAway(), QString());
  // A selection made from the menu while the pointer rests on the paper.
  ASSERT_TRUE(Menu({QStringLiteral("编辑"), QStringLiteral("全选")}));
  Idle();
  // Four points and three segments.
  EXPECT_EQ(StatusText(), QStringLiteral("当前被选定的：7 对象"));
}

class WebServiceScenario : public ProgramFixture {
 protected:
  void SetServer(const QString& server) {
    OpenProgramSettings()->setValue(QStringLiteral("Settings/WebServiceSite"), server);
    CommandSvc().MarkCommandClassDirty(RefreshClass::Static);
  }
  bool ItemEnabled(const QString& item) {
    QAction* action = FindMenuAction({QStringLiteral("文件"), item});
    return action != nullptr && action->isEnabled();
  }
};

TEST_F(WebServiceScenario, ItemsAreGreyedUntilAServerIsSetAndCancelEndsSilently) {
  EXPECT_FALSE(ItemEnabled(QStringLiteral("绘台课堂链接")));
  EXPECT_FALSE(ItemEnabled(QStringLiteral("绘台交换空间")));
  SetServer(QStringLiteral("127.0.0.1:9"));
  ASSERT_TRUE(ItemEnabled(QStringLiteral("绘台交换空间")));
  EXPECT_TRUE(ItemEnabled(QStringLiteral("绘台课堂链接")));

  bool ran = false;
  OnModal([&](QWidget* w) {
    auto* field = w->findChild<QLineEdit*>(QStringLiteral("webServiceText"));
    ASSERT_NE(field, nullptr);
    ran = true;
    EXPECT_EQ(field->text(), QString());
    // 128 characters may be entered; the field reaches one more, where OK
    // goes grey.
    EXPECT_EQ(field->maxLength(), 129);
    field->setText(QStringLiteral("中 1"));
    ClickControl(w, kControlIdCancel);
  });
  ASSERT_TRUE(Menu({QStringLiteral("文件"), QStringLiteral("绘台交换空间")}));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_TRUE(unexpectedWindows.isEmpty());
}

TEST_F(WebServiceScenario, AServerThatCannotBeReachedIsReportedAndTheKeyNotKept) {
  // Nothing listens on the discard port of this machine.
  SetServer(QStringLiteral("127.0.0.1:9"));
  std::vector<QString> shown;
  const auto enter = [&](const QString& key) {
    OnModal([&shown, key](QWidget* w) {
      auto* field = w->findChild<QLineEdit*>(QStringLiteral("webServiceText"));
      ASSERT_NE(field, nullptr);
      shown.push_back(field->text());
      field->setText(key);
      ClickControl(w, kControlIdOk);
    });
  };
  enter(QStringLiteral("中 1"));
  QString report;
  AnswerMessageBox(QMessageBox::Ok, &report);
  ASSERT_TRUE(Menu({QStringLiteral("文件"), QStringLiteral("绘台交换空间")}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  // The link was tried: the download reports the address unreachable.
  EXPECT_EQ(report, QStringLiteral("该网址目前无法访问。"));
  ClearModalSteps();
  enter(QStringLiteral("x"));
  AnswerMessageBox(QMessageBox::Ok);
  ASSERT_TRUE(Menu({QStringLiteral("文件"), QStringLiteral("绘台交换空间")}));
  ClearModalSteps();
  EXPECT_EQ(shown, (std::vector<QString>{QString(), QString()}));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// File ▸ 绘台课堂链接 opens the link dialog: OK stays grey for spaces only
// and for a text that reaches the field's limit.
TEST_F(WebServiceScenario, TheLinkDialogRefusesSpacesAndATextAtItsLimit) {
  SetServer(QStringLiteral("127.0.0.1:9"));
  bool ran = false;
  OnModal([&](QWidget* w) {
    ran = true;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("绘台课堂链接"));
    auto* field = qobject_cast<QLineEdit*>(Control(w, 1442));
    QWidget* ok = Control(w, kControlIdOk);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(ok, nullptr);
    TypeInto(field, QStringLiteral("   "));
    EXPECT_FALSE(ok->isEnabled());
    const int limit = field->maxLength();
    TypeInto(field, QString(limit, u'a'));
    EXPECT_EQ(field->text().size(), limit);
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(ok->isEnabled());
    ClickControl(w, kControlIdCancel);
  });
  ASSERT_TRUE(Menu({QStringLiteral("文件"), QStringLiteral("绘台课堂链接")}));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
