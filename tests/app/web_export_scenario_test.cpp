// Saving the sample as a web page from the File menu (Save As with Shift
// held is "Save As Web Page"): the file chooser opens on the web page
// filter, the page is written beside its archive check, and what the page
// holds is read back from the file.
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>

#include "app/web_page_save.h"
#include "command_records.h"
#include "commands/command_rows.h"
#include "commands/menu_builder.h"
#include "shell_fixture.h"
#include "web_export/web_page_export.h"

namespace vel {
namespace shell_testing {
namespace {

using app_testing::kSaveAsRecord;

constexpr int32_t kWebPageFilterIndex = 3;

QByteArray WebExportReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WebExportScenario : public ShellFixture {
 protected:
  void TearDown() override {
    SetCommandAlternateMode(0);
    ShellFixture::TearDown();
  }

  // The Save As item with Shift held, as the menu shows it, triggered.
  void TriggerSaveAsWebPage() {
    // Opening the menu with Shift held.
    window->OnInitMenu(true);
    const int32_t row = GetCommandRow(kSaveAsRecord);
    ASSERT_GE(row, 0);
    const auto id = static_cast<uint32_t>(MenuIdOfCommandRow(row));
    QAction* item = nullptr;
    for (QAction* action : window->menuBar()->findChildren<QAction*>()) {
      if (!action->menu() && !action->isSeparator() && action->data().toUInt() == id) {
        item = action;
      }
    }
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    SetCommandAlternateMode(0);
  }

  static int Count(const QByteArray& page, const char* what) {
    return static_cast<int>(page.count(QByteArray(what)));
  }
};

TEST_F(WebExportScenario, SampleSavedAsAWebPageFromTheFileMenu) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  const QByteArray sampleBytes = WebExportReadAll(SamplePath());
  const QString page = work.filePath(QStringLiteral("lesson.htm"));

  dialogs.answers.push_back({page});
  ASSERT_NO_FATAL_FAILURE(TriggerSaveAsWebPage());
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_FALSE(dialogs.requests[0].open);
  EXPECT_EQ(dialogs.requests[0].filterIndex, kWebPageFilterIndex);
  EXPECT_EQ(dialogs.requests[0].defaultSuffix, QStringLiteral("htm"));
  // Every object made it; the archive is not in the folder.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], QString::number(kWebExportCompleteNoArchive));

  // The document keeps its own name and file; a later save is a document.
  EXPECT_EQ(document->PathName(), SamplePath());
  EXPECT_EQ(WebExportReadAll(SamplePath()), sampleBytes);
  EXPECT_EQ(document->SaveFormat(), kSaveFormatCurrent);

  const QByteArray written = WebExportReadAll(page);
  ASSERT_FALSE(written.isEmpty());
  EXPECT_TRUE(written.startsWith("<!--This file created by Velora 5.06-->\r\n"));
  EXPECT_TRUE(written.endsWith("</BODY>\r\n</HTML>\r\n"));
  EXPECT_TRUE(written.contains("<TITLE>lesson</TITLE>"));
  EXPECT_TRUE(written.contains("<PARAM NAME=Construction VALUE=\"\r\n{1} "));
  // The sample's three vertices, three sides and three midpoints.
  EXPECT_EQ(Count(written, "} Point("), 3);
  EXPECT_EQ(Count(written, "} Segment("), 3);
  EXPECT_EQ(Count(written, "} Midpoint("), 3);
  // Vertex A at (480, 390), written from the view's origin.
  const Sketch* sketch = SketchOf(document);
  const QByteArray first = QByteArray("{1} Point(") +
                           QByteArray::number(480 - sketch->visibleRect.left) + ',' +
                           QByteArray::number(390 - sketch->visibleRect.top) + ')';
  EXPECT_TRUE(written.contains(first)) << written.toStdString();
  const QByteArray size =
      "WIDTH=" + QByteArray::number(sketch->visibleRect.right - sketch->visibleRect.left);
  EXPECT_TRUE(written.contains(size));

  // Beside its archive the same export reports plain success, and the page
  // is replaced whole with no temporary file left behind.
  QFile archive(work.filePath(QStringLiteral("jvr5.jar")));
  ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
  archive.close();
  reported.clear();
  dialogs.answers.push_back({page});
  ASSERT_NO_FATAL_FAILURE(TriggerSaveAsWebPage());
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], QString::number(kWebExportComplete));
  EXPECT_EQ(WebExportReadAll(page), written);
  EXPECT_EQ(QDir(work.path()).entryList(QDir::Files),
            (QStringList{QStringLiteral("jvr5.jar"), QStringLiteral("lesson.htm")}));
}

TEST_F(WebExportScenario, AFailedWebPageSaveLeavesTheOldFile) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  // The page's folder is a file: nothing can be written there.
  const QString blocker = work.filePath(QStringLiteral("blocker"));
  QFile file(blocker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a folder");
  file.close();
  const Status code = SaveWebPageFile(SketchOf(document), blocker + QStringLiteral("/page.htm"));
  EXPECT_TRUE(IsFailure(code)) << code;
  EXPECT_EQ(WebExportReadAll(blocker), QByteArray("not a folder"));

  // A page over an existing file in a folder the user cannot write to.
  const QString readOnly = work.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("locked")));
  const QString old = readOnly + QStringLiteral("/page.htm");
  QFile previous(old);
  ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
  previous.write("old page");
  previous.close();
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const Status locked = SaveWebPageFile(SketchOf(document), old);
  QFile::setPermissions(readOnly,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (::geteuid() != 0) {  // the superuser writes anywhere
    EXPECT_TRUE(IsFailure(locked)) << locked;
    EXPECT_EQ(WebExportReadAll(old), QByteArray("old page"));
  }
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
