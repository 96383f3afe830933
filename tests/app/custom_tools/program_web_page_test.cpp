// Saving a sketch as a web page as a new user does it: the sample's
// triangle translated from the Transform menu, the distance from C to its
// image measured, and the sketch saved under a name ending in .htm.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

#include "app/custom_tools/tool_folder_wiring.h"
#include "constructions/point.h"
#include "dialogs/base/control_id.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "program_fixture.h"
#include "values/measurement.h"

namespace vel {
namespace program_testing {
namespace {
// Message 18: the page is written and the applet archive is not beside it.
const QString kMoveBesideArchive = QStringLiteral(
    "在浏览器中测试所生成的HTML文件之前，请务必将您的HTML文档移动到一个包含有JavaVelora "
    "applet(jvr5.jar文件）文件夹中。");
// Message 16's question.
const QString kPreviewQuestion =
    QStringLiteral("您的页面已成功转换为JavaVelora格式。\n\n您现在就想在浏览器中预览结果？");

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ProgramWebPage : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath()), nullptr);
    const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    ASSERT_EQ(vertices.size(), 3u);
    // The three vertices translated by the dialog's amounts.
    SelectByClicks(vertices);
    OnModal([](QWidget* dialog) { ASSERT_TRUE(ClickControl(dialog, kControlIdOk)); });
    ASSERT_TRUE(Menu({"变换", "平移"}));
    ASSERT_EQ(PendingModalSteps(), 0u);
    images = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::TranslatePolarFixed));
    ASSERT_EQ(images.size(), 3u);
    // CC'.
    SelectByClicks({vertices[2], images[2]});
    ASSERT_TRUE(Menu({"度量", "距离"}));
    ASSERT_EQ(ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::MeasureDistance)).size(), 1u);
    Click(QPoint(5, 5));
  }

  void TearDown() override {
    SetSupportFolder(QString());
    ProgramFixture::TearDown();
  }

  void SelectByClicks(const std::vector<GObj*>& objects) {
    Click(QPoint(5, 5));
    bool first = true;
    for (GObj* o : objects) {
      Click(ClientOf(o), first ? Qt::NoModifier : Qt::ShiftModifier);
      first = false;
    }
  }

  static int Count(const QByteArray& page, const char* what) {
    return static_cast<int>(page.count(QByteArray(what)));
  }

  std::vector<GObj*> images;
};

TEST_F(ProgramWebPage, EveryObjectIsWrittenAndTheSaveReportsNoError) {
  const size_t objects = Objects(ActiveSketch()).size();
  const QString path = work.filePath(QStringLiteral("lesson1.htm"));
  const QByteArray page = SaveAs(path);
  ASSERT_FALSE(page.isEmpty());

  // The one note: the page wants the applet archive beside it.
  EXPECT_EQ(messages, QStringList{kMoveBesideArchive});
  EXPECT_TRUE(unexpectedWindows.isEmpty()) << unexpectedWindows.join(u',').toStdString();
  // Nothing of the sketch is left out, the images and CC' among them.
  const QByteArray construction =
      page.mid(page.indexOf("<PARAM NAME=Construction VALUE=\""),
               page.indexOf("\">", page.indexOf("<PARAM NAME=Construction")) -
                   page.indexOf("<PARAM NAME=Construction"));
  static const QRegularExpression line(QStringLiteral("\\{(\\d+)\\} "));
  int lines = 0;
  auto it = line.globalMatch(QString::fromUtf8(construction));
  while (it.hasNext()) {
    ++lines;
    EXPECT_EQ(it.next().captured(1).toInt(), lines);
  }
  EXPECT_EQ(lines, static_cast<int>(objects)) << construction.toStdString();
  EXPECT_EQ(Count(construction, "} Translation("), 3) << construction.toStdString();
  EXPECT_EQ(Count(construction, "} Distance("), 1) << construction.toStdString();
  // Nothing was selected as missing.
  for (GObj* o : Objects(ActiveSketch())) EXPECT_EQ(o->nextSelected, kUnlinked);
  // The document stays what it was: its own name, still a document.
  EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList{QStringLiteral("lesson1.htm")});
}

TEST_F(ProgramWebPage, ExportingTwiceOverTheSameNameReportsNoError) {
  const QString path = work.filePath(QStringLiteral("lesson1.htm"));
  const QByteArray first = SaveAs(path);
  ASSERT_FALSE(first.isEmpty());
  ASSERT_EQ(messages, QStringList{kMoveBesideArchive});
  messages.clear();

  // The same name again: the chooser asks before replacing the page, and
  // the export says only what it said the first time.
  OnModal([path](QWidget* window) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    dialog->selectFile(path);
    // Pressed in the program's loop: the chooser's question comes next.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  QString replaceQuestion;
  AnswerMessageBox(QMessageBox::Yes, &replaceQuestion);
  ASSERT_TRUE(Menu({"文件", "另存为"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_TRUE(replaceQuestion.contains(QStringLiteral("lesson1.htm")))
      << replaceQuestion.toStdString();
  EXPECT_EQ(messages, QStringList{kMoveBesideArchive});
  EXPECT_TRUE(unexpectedWindows.isEmpty()) << unexpectedWindows.join(u',').toStdString();
  EXPECT_EQ(ReadAll(path), first);
  EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList{QStringLiteral("lesson1.htm")});
}

TEST_F(ProgramWebPage, ThePagesOwnTextsAreTheProgramsChineseTexts) {
  const QByteArray page = SaveAs(work.filePath(QStringLiteral("lesson1.htm")));
  ASSERT_FALSE(page.isEmpty());
  QString shown = QString::fromUtf8(page);
  // What the script writes when the archive is missing is shown too.
  static const QRegularExpression written(QStringLiteral("document\\.write\\(([^;]*)\\);"));
  const QRegularExpressionMatch warning = written.match(shown);
  ASSERT_TRUE(warning.hasMatch());
  QString texts = warning.captured(1);
  // The page's visible text: no script, no construction, no markup.
  static const QRegularExpression script(QStringLiteral("<SCRIPT.*</SCRIPT>"),
                                         QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression params(QStringLiteral("<PARAM [^>]*>"));
  static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
  shown.remove(script).remove(params).remove(tags);
  texts += shown;
  // Names stay as they are; every other word is the program's language.
  for (const char* name :
       {"JavaVelora", "JavaFigure", "Velora", "Java", "applet", "jvr5.jar", "lesson1"}) {
    texts.remove(QString::fromLatin1(name));
  }
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
  const QRegularExpressionMatch english = word.match(texts);
  EXPECT_FALSE(english.hasMatch())
      << english.captured(0).toStdString() << " in " << texts.toStdString();
  static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]{4,}"));
  EXPECT_TRUE(chinese.match(texts).hasMatch()) << texts.toStdString();
}

TEST_F(ProgramWebPage, TheProgramsAppletArchiveIsCopiedBesideThePage) {
  // The program's support files, with the applet archive among them.
  const QString support = home.filePath(QStringLiteral("support"));
  ASSERT_TRUE(QDir().mkpath(support));
  QFile archive(support + QStringLiteral("/jvr5.jar"));
  ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
  archive.write("applet");
  archive.close();
  SetSupportFolder(support);

  const QString path = work.filePath(QStringLiteral("lesson1.htm"));
  OnModal([path](QWidget* window) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  });
  QString asked;
  // No preview in a browser from a test.
  AnswerMessageBox(QMessageBox::No, &asked);
  ASSERT_TRUE(Menu({"文件", "另存为"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_FALSE(ReadAll(path).isEmpty());
  EXPECT_EQ(asked, kPreviewQuestion);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
  EXPECT_EQ(ReadAll(work.filePath(QStringLiteral("jvr5.jar"))), QByteArray("applet"));
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
