// The shell end to end, as a user runs the program: the sample opened from
// File ▸ 打开, a vertex dragged with the mouse on its view, saved under a new
// name from File ▸ 另存为, closed from File ▸ 关闭 and reopened, and closed
// after a drag with the save question answered both ways.
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/frame/main_frame.h"
#include "command_records.h"
#include "constructions/point.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

using app_testing::kCloseRecord;

struct PointD2 {
  double x;
  double y;
};

QByteArray ShellFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

class ShellScenario : public ProgramFixture {
 protected:
  // The sample's first vertex and the midpoint of its first side.
  void FindVertexAndMidpoint(GObj** vertex, GObj** midpoint) {
    const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    const std::vector<GObj*> midpoints =
        ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Midpoint));
    ASSERT_EQ(vertices.size(), 3u);
    ASSERT_EQ(midpoints.size(), 3u);
    *vertex = vertices[0];
    *midpoint = midpoints[0];
  }
  static PointD2 At(GObj* obj) { return PointD2{AsPoint(obj)->x, AsPoint(obj)->y}; }
  void DragBy(GObj* vertex, int dx, int dy) {
    const QPoint from = ClientOf(vertex);
    ASSERT_TRUE(ActiveView()->viewport()->rect().contains(from + QPoint(dx, dy)));
    Drag(from, from + QPoint(dx, dy));
  }
};

TEST_F(ShellScenario, DragSaveAsAndReopenKeepTheMovedVertexAndTheSampleIsUntouched) {
  const QByteArray sampleBytes = ShellFileBytes(SamplePath());
  ASSERT_FALSE(sampleBytes.isEmpty());
  VelAppDoc* document = Open(SamplePath());
  ASSERT_NE(document, nullptr);
  EXPECT_FALSE(document->IsModified());
  GObj* vertex = nullptr;
  GObj* midpoint = nullptr;
  ASSERT_NO_FATAL_FAILURE(FindVertexAndMidpoint(&vertex, &midpoint));
  // The sample as written: A (480, 390) and B (780, 420).
  ASSERT_EQ(At(vertex).x, 480.0);
  ASSERT_EQ(At(vertex).y, 390.0);
  ASSERT_NEAR(At(midpoint).x, 630.0, 1e-9);

  ASSERT_NO_FATAL_FAILURE(DragBy(vertex, -40, 60));
  EXPECT_EQ(At(vertex).x, 440.0);
  EXPECT_EQ(At(vertex).y, 450.0);
  // The midpoint of AB moves by half the vertex's move.
  EXPECT_NEAR(At(midpoint).x, 610.0, 1e-9);
  EXPECT_NEAR(At(midpoint).y, 435.0, 1e-9);
  EXPECT_TRUE(document->IsModified());

  const QString saved = work.filePath(QStringLiteral("moved.vel"));
  EXPECT_FALSE(SaveAs(saved).isEmpty());
  EXPECT_EQ(document->PathName(), saved);
  EXPECT_FALSE(document->IsModified());
  EXPECT_EQ(ShellFileBytes(SamplePath()), sampleBytes);

  // Unmodified after the save: closing asks nothing.
  ASSERT_TRUE(Command(kCloseRecord));
  EXPECT_TRUE(Documents()->Documents().empty());

  ASSERT_NE(Open(saved), nullptr);
  ASSERT_NO_FATAL_FAILURE(FindVertexAndMidpoint(&vertex, &midpoint));
  EXPECT_EQ(At(vertex).x, 440.0);
  EXPECT_EQ(At(vertex).y, 450.0);
  EXPECT_NEAR(At(midpoint).x, 610.0, 1e-9);
  EXPECT_NEAR(At(midpoint).y, 435.0, 1e-9);
  // The reopened view still drags: the document came back whole.
  ASSERT_NO_FATAL_FAILURE(DragBy(vertex, 30, -30));
  EXPECT_NEAR(At(midpoint).x, 625.0, 1e-9);
  EXPECT_NEAR(At(midpoint).y, 420.0, 1e-9);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  EXPECT_TRUE(unexpectedWindows.isEmpty()) << unexpectedWindows.join(u'|').toStdString();
}

TEST_F(ShellScenario, ClosingAfterADragSavesOnYesAndLeavesTheFileOnNo) {
  // A copy of the sample, so that a yes may write it.
  const QString path = work.filePath(QStringLiteral("triangle.vel"));
  ASSERT_TRUE(QFile::copy(SamplePath(), path));
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
  struct Case {
    const char* name;
    QMessageBox::StandardButton answer;
    PointD2 vertexOnDisk;  // after the close
  };
  // Each case drags A by (20, -20) from what the file holds.
  const Case cases[] = {{"no leaves the file", QMessageBox::No, {480, 390}},
                        {"yes writes the drag", QMessageBox::Yes, {500, 370}},
                        {"no after yes keeps the saved drag", QMessageBox::No, {500, 370}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Open(path), nullptr);
    GObj* vertex = nullptr;
    GObj* midpoint = nullptr;
    ASSERT_NO_FATAL_FAILURE(FindVertexAndMidpoint(&vertex, &midpoint));
    const PointD2 start = At(vertex);
    ASSERT_NO_FATAL_FAILURE(DragBy(vertex, 20, -20));
    EXPECT_EQ(At(vertex).x, start.x + 20);
    EXPECT_EQ(At(vertex).y, start.y - 20);

    QString question;
    OnModal([&question, answer = c.answer](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr) << w->metaObject()->className();
      question = box->text();
      ASSERT_NE(box->button(answer), nullptr);
      box->button(answer)->click();
    });
    ASSERT_TRUE(Command(kCloseRecord));
    EXPECT_EQ(question, QStringLiteral("要保存更改到 %1 吗？").arg(path));
    EXPECT_TRUE(Documents()->Documents().empty());

    // What the file holds now, through the program again.
    ASSERT_NE(Open(path), nullptr);
    ASSERT_NO_FATAL_FAILURE(FindVertexAndMidpoint(&vertex, &midpoint));
    EXPECT_EQ(At(vertex).x, c.vertexOnDisk.x);
    EXPECT_EQ(At(vertex).y, c.vertexOnDisk.y);
    EXPECT_NEAR(At(midpoint).x, (c.vertexOnDisk.x + 780) / 2, 1e-9);
    ASSERT_TRUE(Command(kCloseRecord));
    EXPECT_TRUE(Documents()->Documents().empty());
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
