// A custom tool whose step is a picture, in the program as main wires it:
// an image pasted with a point selected hangs on it; the point and the picture made
// into a tool through the custom tools' menu; the tool applied to another
// point makes a picture that shows the same image.
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "app/custom_tools/custom_tools_menu_qt.h"
#include "app/frame/main_frame.h"
#include "constructions/picture.h"
#include "constructions/picture_store.h"
#include "dialogs/custom_tools/tool_name_dialog.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

constexpr int32_t kPasteRecord = 113;

class PictureTool : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath()), nullptr);
    vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    ASSERT_EQ(vertices.size(), 3u);
  }
  std::vector<Picture*> Pictures() {
    std::vector<Picture*> out;
    for (GObj* o : Objects(ActiveSketch())) {
      if (IsPicture(o)) out.push_back(AsPicture(o));
    }
    return out;
  }
  std::vector<GObj*> vertices;
};

TEST_F(PictureTool, APictureMadeByACustomToolShowsTheImage) {
  QImage image(60, 40, QImage::Format_ARGB32);
  image.fill(qRgba(200, 30, 40, 255));
  // Pasted with the point selected: the picture hangs on the point.
  QGuiApplication::clipboard()->setImage(image);
  Click(QPoint(5, 5));
  Click(ClientOf(vertices[0]));
  ASSERT_TRUE(Command(kPasteRecord));
  std::vector<Picture*> pictures = Pictures();
  ASSERT_EQ(pictures.size(), 1u);
  Picture* hung = pictures[0];
  ASSERT_NE(hung->imageId, 0);
  ASSERT_NE(hung->parents, 0u);

  // The point and its picture (clicked inside, away from the point) make
  // the tool.
  Click(QPoint(5, 5));
  Click(ClientOf(vertices[0]));
  Click(ClientOf(vertices[0]) + QPoint(22, 14), Qt::ShiftModifier);
  OnModal([](QWidget* window) {
    auto* dialog = qobject_cast<NameDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    dialog->NameField()->setText(QStringLiteral("挂图"));
    dialog->OkButton()->click();
  });
  ASSERT_TRUE(ChooseCustomTool(QStringLiteral("创建新工具…")));
  EXPECT_EQ(PendingModalSteps(), 0u);

  // Applied at once (Alt) to another selected point.
  Click(QPoint(5, 5));
  Click(ClientOf(vertices[1]));
  ASSERT_TRUE(ChooseCustomTool(QStringLiteral("挂图"), Qt::AltModifier));
  pictures = Pictures();
  ASSERT_EQ(pictures.size(), 2u);
  Picture* made = pictures[1];
  EXPECT_EQ(made->row, hung->row);
  EXPECT_EQ(made->imageId, hung->imageId);
  const PictureEntry* entry = PictureStore::Get(made->imageId);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->width, 60);
  EXPECT_EQ(entry->height, 40);
  // And the view shows it, as it shows the first: inside each picture,
  // away from its point, the image's red.
  Click(QPoint(5, 5));
  Settle();
  const QImage view = ViewImage();
  for (Picture* picture : {hung, made}) {
    const QColor inside = view.pixelColor(MiddleOf(picture) + QPoint(22, 14));
    EXPECT_EQ(inside, QColor(200, 30, 40)) << inside.name().toStdString();
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
