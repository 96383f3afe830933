// Saving a sketch as a web page from the File menu as a user does it: the
// menu opened with Shift held shows "另存为网页", the file chooser opens on
// the web page filter in the folder pages were last saved in, the page is
// written and read back from the file, and what the user is told is read
// from the boxes. A second export over the same name is confirmed in the
// chooser; an object the applet cannot show is left out and selected.
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>

#include "app/documents/document_class.h"
#include "constructions/point.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

// The program's texts the user reads.
const QString kWebExportSaveAsWebPage = QStringLiteral("另存为网页");
const QString kWebExportMoveBesideArchive = QStringLiteral(
    "在浏览器中测试所生成的HTML文件之前，请务必将您的HTML文档移动到一个包含有JavaVelora "
    "applet(jvr5.jar文件）文件夹中。");
const QString kWebExportPreviewQuestion =
    QStringLiteral("您的页面已成功转换为JavaVelora格式。\n\n您现在就想在浏览器中预览结果？");
// Some objects were left out, with the archive missing or beside the page.
const QString kWebExportPartialMoveBesideArchive = QStringLiteral(
    "在这个页面内某些对象不支持此JavaVelora，并且不会出现在您的程序applet界面上。\n"
    "在您的浏览器中测试之前，请务必将您的HTML文档移动到一个包含有JavaVelora "
    "applet(jvr5.jar文件）文件夹中。");
const QString kWebExportPartialPreviewQuestion = QStringLiteral(
    "在这个页面内某些对象不支持此JavaVelora，并且不会出现在您的程序applet界面上。 "
    "(这些对象已被选定。)\n\n您现在就想在浏览器中预览转换的结果？");
// The save chooser's web page filter, as it shows it.
const QString kWebExportPageFilter = QStringLiteral("HTML/Java 维创绘图文档(*.htm)");

QByteArray WebExportReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the chooser showed when it opened.
struct WebExportChooser {
  bool opened = false;
  bool save = false;
  QString filter;
  QString suffix;
  QString folder;
};

class WebExportScenario : public ProgramFixture {
 protected:
  // The chooser's answer: what it showed is kept, the name is typed and its
  // Save button pressed. Pressing it runs in the program's loop, so that
  // the chooser's own question about an existing file is answered by the
  // steps that follow.
  void ChooseWebPageName(const QString& name, WebExportChooser* seen) {
    OnModal([name, seen](QWidget* window) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
      seen->opened = true;
      seen->save = dialog->acceptMode() == QFileDialog::AcceptSave;
      seen->filter = dialog->selectedNameFilter();
      seen->suffix = dialog->defaultSuffix();
      seen->folder = dialog->directory().absolutePath();
      dialog->selectFile(name);
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
  }

  // The File menu opened with Shift held, its web page row clicked with
  // Shift still down, then Shift let go.
  bool SaveAsWebPageWithShift() {
    QWidget* target = ActiveView()->viewport();
    QTest::keyPress(target, Qt::Key_Shift, Qt::ShiftModifier);
    QAction* item = FindMenuAction({QStringLiteral("文件"), kWebExportSaveAsWebPage});
    const bool clicked = item != nullptr && item->isEnabled();
    if (clicked) {
      item->trigger();
      Settle();
    }
    QTest::keyRelease(target, Qt::Key_Shift, Qt::NoModifier);
    Settle();
    return clicked;
  }

  static int Count(const QByteArray& page, const char* what) {
    return static_cast<int>(page.count(QByteArray(what)));
  }
};

TEST_F(WebExportScenario, SampleSavedAsAWebPageFromTheFileMenu) {
  VelAppDoc* document = Open(SamplePath());
  ASSERT_NE(document, nullptr);
  const QByteArray sampleBytes = WebExportReadAll(SamplePath());
  // Vertex A dragged: the page shows the sketch as it is, unsaved.
  GObj* vertex = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free)).at(0);
  Click(QPoint(5, 5));
  const QPoint from = ClientOf(vertex);
  Drag(from, from + QPoint(12, 7));
  ASSERT_TRUE(document->IsModified());

  // Without Shift the row is the plain Save As.
  EXPECT_EQ(FindMenuAction({QStringLiteral("文件"), kWebExportSaveAsWebPage}), nullptr);

  // A name typed without extension gets the page's.
  WebExportChooser chooser;
  ChooseWebPageName(work.filePath(QStringLiteral("lesson")), &chooser);
  ASSERT_TRUE(SaveAsWebPageWithShift());
  EXPECT_EQ(PendingModalSteps(), 0u);
  ASSERT_TRUE(chooser.opened);
  EXPECT_TRUE(chooser.save);
  EXPECT_EQ(chooser.filter, kWebExportPageFilter);
  EXPECT_EQ(chooser.suffix, QStringLiteral("htm"));
  // Before any page was saved the chooser starts in the program's folder,
  // not in the document's.
  EXPECT_EQ(chooser.folder, QDir(QCoreApplication::applicationDirPath()).absolutePath());
  // Every object made it; the archive is not in the folder.
  EXPECT_EQ(messages, QStringList{kWebExportMoveBesideArchive});
  EXPECT_TRUE(unexpectedWindows.isEmpty()) << unexpectedWindows.join(u',').toStdString();

  // The document keeps its own name and file, and its changes are still
  // unsaved; a later save is a document.
  EXPECT_EQ(document->PathName(), SamplePath());
  EXPECT_EQ(WebExportReadAll(SamplePath()), sampleBytes);
  EXPECT_TRUE(document->IsModified());
  EXPECT_EQ(document->SaveFormat(), kSaveFormatCurrent);

  const QString page = work.filePath(QStringLiteral("lesson.htm"));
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
  // Vertex A where it was dragged to, written from the view's origin.
  const Sketch* sketch = ActiveSketch();
  const QByteArray first = QByteArray("{1} Point(") +
                           QByteArray::number(AsPoint(vertex)->x - sketch->visibleRect.left) + ',' +
                           QByteArray::number(AsPoint(vertex)->y - sketch->visibleRect.top) + ')';
  EXPECT_TRUE(written.contains(first)) << first.toStdString() << "\n" << written.toStdString();
  const QByteArray size =
      "WIDTH=" + QByteArray::number(sketch->visibleRect.right - sketch->visibleRect.left);
  EXPECT_TRUE(written.contains(size));

  // The user puts the archive beside the page and exports again over the
  // same name: the chooser starts in the page's folder and asks before
  // replacing it, the export reports plain success with the
  // preview question, and the page is replaced whole with no temporary file left.
  QFile archive(work.filePath(QStringLiteral("jvr5.jar")));
  ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
  archive.close();
  messages.clear();
  WebExportChooser again;
  ChooseWebPageName(page, &again);
  QString replaceQuestion;
  AnswerMessageBox(QMessageBox::Yes, &replaceQuestion);
  QString asked;
  // No preview in a browser from a test.
  AnswerMessageBox(QMessageBox::No, &asked);
  ASSERT_TRUE(SaveAsWebPageWithShift());
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(again.filter, kWebExportPageFilter);
  EXPECT_EQ(again.folder, QDir(work.path()).absolutePath());
  EXPECT_TRUE(replaceQuestion.contains(QStringLiteral("lesson.htm")))
      << replaceQuestion.toStdString();
  EXPECT_EQ(asked, kWebExportPreviewQuestion);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_TRUE(unexpectedWindows.isEmpty()) << unexpectedWindows.join(u',').toStdString();
  EXPECT_EQ(WebExportReadAll(page), written);
  EXPECT_EQ(QDir(work.path()).entryList(QDir::Files),
            (QStringList{QStringLiteral("jvr5.jar"), QStringLiteral("lesson.htm")}));
}

TEST_F(WebExportScenario, AnObjectTheAppletCannotShowIsSelectedAndToldOf) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  // An arc through the three vertices: the applet has no arcs.
  const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_EQ(vertices.size(), 3u);
  const std::vector<GObj*> before = Objects(ActiveSketch());
  Click(QPoint(5, 5));
  for (size_t i = 0; i < vertices.size(); ++i) {
    Click(ClientOf(vertices[i]), i == 0 ? Qt::NoModifier : Qt::ShiftModifier);
  }
  ASSERT_TRUE(Menu({QStringLiteral("构造"), QStringLiteral("过三点的弧")}));
  const std::vector<GObj*> after = Objects(ActiveSketch());
  ASSERT_EQ(after.size(), before.size() + 1);
  GObj* arc = after.back();
  Click(QPoint(5, 5));

  // No archive beside the page: the page is written without the arc, the
  // arc is selected, and the user reads that something is missing and
  // where the page must go; nothing claims the file is locked.
  const QString page = work.filePath(QStringLiteral("arc.htm"));
  WebExportChooser chooser;
  ChooseWebPageName(page, &chooser);
  ASSERT_TRUE(SaveAsWebPageWithShift());
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(messages, QStringList{kWebExportPartialMoveBesideArchive});
  EXPECT_TRUE(unexpectedWindows.isEmpty()) << unexpectedWindows.join(u',').toStdString();
  const QByteArray written = WebExportReadAll(page);
  ASSERT_FALSE(written.isEmpty());
  EXPECT_EQ(Count(written, "} Point("), 3);
  EXPECT_TRUE(written.contains(QByteArray("{") +
                               QByteArray::number(static_cast<int>(before.size())) + "} "));
  EXPECT_FALSE(
      written.contains(QByteArray("{") + QByteArray::number(static_cast<int>(after.size())) + "} "))
      << written.toStdString();
  EXPECT_TRUE(IsSelected(arc));
  for (GObj* o : before) EXPECT_FALSE(IsSelected(o));

  // Beside an archive the same export asks about a preview, saying what
  // is missing.
  const QString folder = work.filePath(QStringLiteral("site"));
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile archive(folder + QStringLiteral("/jvr5.jar"));
  ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
  archive.close();
  messages.clear();
  ChooseWebPageName(folder + QStringLiteral("/arc.htm"), &chooser);
  QString asked;
  AnswerMessageBox(QMessageBox::No, &asked);
  ASSERT_TRUE(SaveAsWebPageWithShift());
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(asked, kWebExportPartialPreviewQuestion);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(WebExportScenario, AFailedWebPageSaveLeavesTheOldFile) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  // The page's folder is a file: nothing can be written there.
  const QString blocker = work.filePath(QStringLiteral("blocker"));
  QFile file(blocker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a folder");
  file.close();
  WebExportChooser chooser;
  ChooseWebPageName(blocker + QStringLiteral("/page.htm"), &chooser);
  ASSERT_TRUE(SaveAsWebPageWithShift());
  EXPECT_EQ(PendingModalSteps(), 0u);
  // One error, and no question about a preview of a page that is not there.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_NE(messages[0], kWebExportMoveBesideArchive);
  EXPECT_NE(messages[0], kWebExportPreviewQuestion) << messages[0].toStdString();
  EXPECT_EQ(WebExportReadAll(blocker), QByteArray("not a folder"));
  EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList{QStringLiteral("blocker")});

  // A page over an existing file in a folder the user cannot write to.
  const QString readOnly = work.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("locked")));
  const QString old = readOnly + QStringLiteral("/page.htm");
  QFile previous(old);
  ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
  previous.write("old page");
  previous.close();
  if (::geteuid() == 0) return;  // the superuser writes anywhere
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  messages.clear();
  ChooseWebPageName(old, &chooser);
  AnswerMessageBox(QMessageBox::Yes);
  ASSERT_TRUE(SaveAsWebPageWithShift());
  QFile::setPermissions(readOnly,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(WebExportReadAll(old), QByteArray("old page"));
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
