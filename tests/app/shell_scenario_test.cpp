// The shell end to end on the offscreen platform: the sample document
// opened through the document manager into a main window, a vertex dragged
// with the mouse on its view, saved under a new name, reopened, and closed
// with the save question answered both ways.
#include "shell_fixture.h"

namespace vel {
namespace shell_testing {
namespace {

using ShellScenario = ShellFixture;

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

TEST_F(ShellScenario, DragSaveAsAndReopenKeepTheMovedVertexAndTheSampleIsUntouched) {
  const QByteArray sampleBytes = FileBytes(SamplePath());
  ASSERT_FALSE(sampleBytes.isEmpty());
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  EXPECT_FALSE(document->IsModified());
  SketchView* view = manager->FrameOf(document)->View();
  GObj* vertex = nullptr;
  GObj* midpoint = nullptr;
  ASSERT_NO_FATAL_FAILURE(FindVertexAndMidpoint(SketchOf(document), &vertex, &midpoint));
  const PointD2 vertexBefore = At(vertex);
  const PointD2 midBefore = At(midpoint);
  // The sample as written: A (480, 390) and B (780, 420).
  ASSERT_EQ(vertexBefore.x, 480.0);
  ASSERT_EQ(vertexBefore.y, 390.0);
  ASSERT_NEAR(midBefore.x, 630.0, 1e-9);
  ASSERT_NEAR(midBefore.y, 405.0, 1e-9);

  ASSERT_NO_FATAL_FAILURE(DragBy(view, vertex, -40, 60));
  EXPECT_EQ(At(vertex).x, 440.0);
  EXPECT_EQ(At(vertex).y, 450.0);
  // The midpoint of AB moves by half the vertex's move.
  EXPECT_NEAR(At(midpoint).x, 610.0, 1e-9);
  EXPECT_NEAR(At(midpoint).y, 435.0, 1e-9);
  EXPECT_TRUE(document->IsModified());
  EXPECT_TRUE(shell.shown.empty());

  const QString saved = work.filePath(QStringLiteral("moved.vel"));
  dialogs.answers.push_back({saved});
  ASSERT_TRUE(document->DoSave(QString(), true));
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_FALSE(dialogs.requests[0].open);
  EXPECT_EQ(document->PathName(), saved);
  EXPECT_FALSE(document->IsModified());
  EXPECT_TRUE(reported.empty()) << reported.front().toStdString();
  EXPECT_EQ(FileBytes(SamplePath()), sampleBytes);

  // Unmodified after the save: closing asks nothing.
  ASSERT_TRUE(manager->CloseAllDocuments());
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(area->subWindowList().isEmpty());

  VelAppDoc* reopened = OpenChecked(saved);
  ASSERT_NE(reopened, nullptr);
  EXPECT_FALSE(reopened->OpenedAsCopy());
  GObj* reopenedVertex = nullptr;
  GObj* reopenedMidpoint = nullptr;
  ASSERT_NO_FATAL_FAILURE(
      FindVertexAndMidpoint(SketchOf(reopened), &reopenedVertex, &reopenedMidpoint));
  EXPECT_EQ(At(reopenedVertex).x, 440.0);
  EXPECT_EQ(At(reopenedVertex).y, 450.0);
  EXPECT_NEAR(At(reopenedMidpoint).x, 610.0, 1e-9);
  EXPECT_NEAR(At(reopenedMidpoint).y, 435.0, 1e-9);

  // The reopened view still drags: the document came back whole.
  ASSERT_NO_FATAL_FAILURE(DragBy(manager->FrameOf(reopened)->View(), reopenedVertex, 30, -30));
  EXPECT_NEAR(At(reopenedMidpoint).x, 625.0, 1e-9);
  EXPECT_NEAR(At(reopenedMidpoint).y, 420.0, 1e-9);
  answer = SaveAnswer::kNo;
  ASSERT_TRUE(manager->CloseAllDocuments());
}

TEST_F(ShellScenario, ClosingAfterADragSavesOnYesAndLeavesTheFileOnNo) {
  // A copy of the sample, so that a yes may write it.
  const QString path = work.filePath(QStringLiteral("triangle.vel"));
  ASSERT_TRUE(QFile::copy(SamplePath(), path));
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
  struct Case {
    const char* name;
    SaveAnswer answer;
    PointD2 vertexOnDisk;  // after the close
  };
  // Each case drags A by (20, -20) from what the file holds.
  const Case cases[] = {{"no leaves the file", SaveAnswer::kNo, {480, 390}},
                        {"yes writes the drag", SaveAnswer::kYes, {500, 370}},
                        {"no after yes keeps the saved drag", SaveAnswer::kNo, {500, 370}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelAppDoc* document = OpenChecked(path);
    ASSERT_NE(document, nullptr);
    GObj* vertex = nullptr;
    GObj* midpoint = nullptr;
    ASSERT_NO_FATAL_FAILURE(FindVertexAndMidpoint(SketchOf(document), &vertex, &midpoint));
    const PointD2 start = At(vertex);
    ASSERT_NO_FATAL_FAILURE(DragBy(manager->FrameOf(document)->View(), vertex, 20, -20));
    EXPECT_EQ(At(vertex).x, start.x + 20);
    EXPECT_EQ(At(vertex).y, start.y - 20);
    ASSERT_TRUE(document->IsModified());

    questions.clear();
    answer = c.answer;
    EXPECT_TRUE(manager->CloseDocument(document));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], QStringLiteral("要保存更改到 %1 吗？").arg(path));
    EXPECT_TRUE(manager->Documents().empty());
    EXPECT_TRUE(area->subWindowList().isEmpty());
    EXPECT_TRUE(reported.empty());

    // What the file holds now, through the shell again.
    answer = SaveAnswer::kCancel;  // nothing may ask here
    VelAppDoc* check = OpenChecked(path);
    ASSERT_NE(check, nullptr);
    GObj* checkVertex = nullptr;
    GObj* checkMidpoint = nullptr;
    ASSERT_NO_FATAL_FAILURE(FindVertexAndMidpoint(SketchOf(check), &checkVertex, &checkMidpoint));
    EXPECT_EQ(At(checkVertex).x, c.vertexOnDisk.x);
    EXPECT_EQ(At(checkVertex).y, c.vertexOnDisk.y);
    EXPECT_NEAR(At(checkMidpoint).x, (c.vertexOnDisk.x + 780) / 2, 1e-9);
    EXPECT_NEAR(At(checkMidpoint).y, (c.vertexOnDisk.y + 420) / 2, 1e-9);
    questions.clear();
    ASSERT_TRUE(manager->CloseDocument(check));
    EXPECT_TRUE(questions.empty());
  }
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
