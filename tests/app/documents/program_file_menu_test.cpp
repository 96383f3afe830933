// The File menu's rows follow the document that is active: after one of
// several documents closes, the next one is active and closes in turn.
#include <QAction>
#include <QFile>
#include <QFileDialog>

#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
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

// The filter the user picks in the chooser decides what is written: the
// previous version's document is a copy under the new name, the document
// keeps its own.
TEST_F(FileMenu, TheFilterPickedInTheSaveChooserIsWhatIsWritten) {
  VelAppDoc* document = Open(SamplePath());
  ASSERT_NE(document, nullptr);
  const QString older = work.filePath(QStringLiteral("older.vel"));
  QString shown;
  OnModal([older, &shown](QWidget* window) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    ASSERT_GE(dialog->nameFilters().size(), 2);
    dialog->selectNameFilter(dialog->nameFilters()[1]);
    shown = dialog->selectedNameFilter();
    dialog->selectFile(older);
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  });
  ASSERT_TRUE(Menu({"文件", "另存为"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(shown, QStringLiteral("Vel4文档(兼容版本)(*.vel)"));
  QFile file(older);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray olderBytes = file.readAll();
  EXPECT_EQ(document->PathName(), SamplePath());

  // The first filter, as the chooser opens: a document of this version,
  // which the document takes as its name.
  const QString current = work.filePath(QStringLiteral("current.vel"));
  const QByteArray currentBytes = SaveAs(current);
  ASSERT_FALSE(currentBytes.isEmpty());
  EXPECT_NE(olderBytes, currentBytes);
  EXPECT_EQ(document->PathName(), current);
  EXPECT_TRUE(unexpectedWindows.isEmpty()) << unexpectedWindows.join(u',').toStdString();
}

// Save As over an existing file asks first; Yes replaces it with the
// document, and the document takes its name.
TEST_F(FileMenu, SaveAsOverAnExistingFileReplacesItAfterTheQuestion) {
  const QString target = work.filePath(QStringLiteral("lesson.vel"));
  {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file");
  }
  VelAppDoc* document = Open(SamplePath());
  ASSERT_NE(document, nullptr);
  const QByteArray saved = SaveAs(target);
  EXPECT_EQ(PendingModalSteps(), 0u);
  ASSERT_FALSE(saved.isEmpty());
  EXPECT_NE(saved, QByteArray("an older file"));
  EXPECT_EQ(document->PathName(), target);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
