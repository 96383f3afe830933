// The File menu's rows follow the document that is active: after one of
// several documents closes, the next one is active and closes in turn.
#include <QAction>

#include "app/document_class.h"
#include "app/document_manager.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

class FileMenu : public ProgramFixture {};

TEST_F(FileMenu, CloseStaysAvailableWhileDocumentsRemain) {
  for (int i = 0; i < 3; ++i) ASSERT_NE(NewSketch(), nullptr);
  ASSERT_EQ(Documents()->Documents().size(), 3u);
  for (size_t left = 3; left > 0; --left) {
    SCOPED_TRACE(left);
    Idle();
    QAction* close = FindMenuAction({"文件", "关闭"});
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isEnabled());
    ASSERT_TRUE(Menu({"文件", "关闭"}));
    EXPECT_EQ(Documents()->Documents().size(), left - 1);
  }
  Idle();
  QAction* close = FindMenuAction({"文件", "关闭"});
  ASSERT_NE(close, nullptr);
  EXPECT_FALSE(close->isEnabled()) << "nothing is left to close";
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
