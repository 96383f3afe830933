// Quitting with changed documents, as main wires the program: the frame's
// close (what the Quit command ends in) asks about every changed document
// before any window goes, and a document saved on the way out is whole on
// disk, though the program leaves its sketches to the process's end.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QMessageBox>
#include <QString>
#include <vector>

#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/frame/main_frame.h"
#include "constructions/point.h"
#include "document/document_format.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "engine/base/constraint_row.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

class QuitScenario : public ProgramFixture {
 protected:
  static QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The free points of the document's first page, as read from the file.
  static std::vector<PointD> FreePointsIn(const QString& path) {
    std::vector<PointD> points;
    SketchDocument* read = nullptr;
    if (NewSketchDocument(nullptr, ProgramModules(), &read) != kStatusOk) return points;
    SketchDocumentPtr owned(read);
    if (LoadDocumentFile(path.toStdU16String().c_str(), read, false).status != kStatusOk ||
        read->pages.empty() || read->pages.front()->sketch == nullptr) {
      return points;
    }
    for (GObj* obj : ObjectsOfRow(read->pages.front()->sketch, ToIndex(ConstraintRow::Free))) {
      points.push_back(PointD{AsPoint(obj)->x, AsPoint(obj)->y});
    }
    return points;
  }
};

TEST_F(QuitScenario, AsksEveryDocumentFirstAndSavesWhole) {
  const QString path = work.filePath(QStringLiteral("triangle.vel"));
  ASSERT_TRUE(QFile::copy(SamplePath(), path));
  const QByteArray original = ReadAll(path);
  const std::vector<PointD> before = FreePointsIn(path);
  ASSERT_FALSE(before.empty());

  VelAppDoc* triangle = Open(path);
  ASSERT_NE(triangle, nullptr);
  std::vector<GObj*> free = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_FALSE(free.empty());
  const QPoint from = ClientOf(free.front());
  Drag(from, from + QPoint(40, 25));
  const PointD moved{AsPoint(free.front())->x, AsPoint(free.front())->y};
  ASSERT_NE(moved.x, before.front().x);
  ASSERT_TRUE(triangle->IsModified());
  VelAppDoc* untitled = NewSketch();
  ASSERT_NE(untitled, nullptr);
  ASSERT_NE(MakeParameter(QStringLiteral("2")), nullptr);
  ASSERT_TRUE(untitled->IsModified());
  ASSERT_EQ(Documents()->Documents().front(), triangle);

  // No for the first, Cancel at the second: the program runs on with both
  // documents open and changed, the file as it was.
  QString first;
  AnswerMessageBox(QMessageBox::No, &first);
  AnswerMessageBox(QMessageBox::Cancel);
  EXPECT_FALSE(Frame()->close());
  EXPECT_TRUE(first.contains(QStringLiteral("triangle.vel"))) << first.toStdString();
  EXPECT_EQ(Documents()->Documents().size(), 2u);
  EXPECT_TRUE(triangle->IsModified());
  EXPECT_TRUE(untitled->IsModified());
  EXPECT_EQ(ReadAll(path), original);

  // Yes for the triangle, No for the new sketch: the program ends, and the
  // file holds every object with the point where the drag left it.
  AnswerMessageBox(QMessageBox::Yes);
  AnswerMessageBox(QMessageBox::No);
  EXPECT_TRUE(Frame()->close());
  EXPECT_TRUE(Documents()->Documents().empty());
  const std::vector<PointD> after = FreePointsIn(path);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_DOUBLE_EQ(after.front().x, moved.x);
  EXPECT_DOUBLE_EQ(after.front().y, moved.y);
  for (size_t i = 1; i < after.size(); ++i) {
    EXPECT_DOUBLE_EQ(after[i].x, before[i].x);
    EXPECT_DOUBLE_EQ(after[i].y, before[i].y);
  }
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
