// Printing from the File menu as a user does it: the job goes to a PDF file
// chosen in the print dialog, the file is rendered back to a picture, and
// the picture is read where the sketch's labels, measurement and corner
// must be.
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <optional>

#include "dialogs/file/print_preview.h"
#include "constructions/point.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "render/output_state.h"
#include "values/measurement.h"

namespace vel {
namespace program_testing {
namespace {

constexpr double kRenderDpi = 150.0;
// Darker than this is ink; the page is white.
constexpr int kInk = 160;

QRectF RectOf(const ShortRect& r) {
  return QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The label box of an object in sketch pixels.
QRectF LabelBox(const GObj* obj) {
  return QRectF(obj->screenRect.left + obj->labelOriginX, obj->screenRect.top + obj->labelOriginY,
                obj->labelWidth, obj->labelHeight);
}

// The middle of the red dot (a point's face) inside the area; null when
// there is none.
std::optional<QPointF> RedDotIn(const QImage& image, const QRectF& area) {
  const QRect r = area.toAlignedRect().intersected(image.rect());
  double x = 0;
  double y = 0;
  int n = 0;
  for (int py = r.top(); py <= r.bottom(); ++py) {
    for (int px = r.left(); px <= r.right(); ++px) {
      const QRgb c = image.pixel(px, py);
      if (qRed(c) > 180 && qGreen(c) < 110 && qBlue(c) < 110) {
        x += px;
        y += py;
        ++n;
      }
    }
  }
  if (n == 0) return std::nullopt;
  return QPointF(x / n, y / n);
}

// The middle of the ink (the text) inside the area; null when none.
std::optional<QPointF> InkMiddleIn(const QImage& image, const QRectF& area) {
  const QRect r = area.toAlignedRect().intersected(image.rect());
  QRect ink;
  for (int py = r.top(); py <= r.bottom(); ++py) {
    for (int px = r.left(); px <= r.right(); ++px) {
      const QRgb c = image.pixel(px, py);
      if (qGray(c) < kInk && !(qRed(c) > 180 && qGreen(c) < 110)) ink |= QRect(px, py, 1, 1);
    }
  }
  if (ink.isEmpty()) return std::nullopt;
  return QRectF(ink).center();
}

int InkIn(const QImage& image, const QRectF& area) {
  const QRect r = area.toAlignedRect().intersected(image.rect());
  int ink = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (qGray(image.pixel(x, y)) < kInk) ++ink;
    }
  }
  return ink;
}

class ProgramPrinting : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath(QStringLiteral("labelled_triangle.vel"))), nullptr);
    // A, B, C and D, each with its label shown.
    for (GObj* o : Objects(ActiveSketch())) {
      if (ClassOf(o) == ObjectClass::Point && LabelShown(o)) labelled.push_back(o);
    }
    ASSERT_EQ(labelled.size(), 4u);
    // The distance AB, measured from the menu.
    Click(QPoint(5, 5));
    Click(ClientOf(labelled[0]));
    Click(ClientOf(labelled[1]), Qt::ShiftModifier);
    ASSERT_TRUE(Menu({"度量", "距离"}));
    const std::vector<GObj*> measured =
        ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::MeasureDistance));
    ASSERT_EQ(measured.size(), 1u);
    measurement = measured[0];
    Click(QPoint(5, 5));
  }

  // Everything the sketch shows, in sketch pixels: its own area.
  QRectF SketchArea() {
    QRectF area;
    for (GObj* o : Objects(ActiveSketch())) {
      if (o->hidden != kShown || o->defined == 0) continue;
      area |= RectOf(o->screenRect);
      if (LabelShown(o) && o->labelWidth > 0) area |= LabelBox(o);
    }
    return area;
  }

  std::vector<GObj*> labelled;
  GObj* measurement = nullptr;
};

TEST_F(ProgramPrinting, APrintedSketchHasItsLabelsAndMeasurementInPlaceOnOnePage) {
  const QRectF area = SketchArea();
  ASSERT_FALSE(area.isEmpty());
  const QString path = work.filePath(QStringLiteral("printed.pdf"));
  const std::optional<PrintedFile> job = PrintToPdf(path);
  ASSERT_TRUE(job.has_value());
  ASSERT_EQ(job->path, path);
  ASSERT_GT(job->resolution, 0);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

  QPdfDocument pdf;
  ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
  // A sketch of a few hundred pixels fits one sheet.
  ASSERT_EQ(pdf.pageCount(), 1);
  const QSizeF points = pdf.pagePointSize(0);
  const QImage rendered = pdf.render(0, (points * kRenderDpi / 72.0).toSize());
  ASSERT_FALSE(rendered.isNull());
  // The sheet is white where nothing was printed.
  QImage page(rendered.size(), QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter(&page).drawImage(0, 0, rendered);

  // The sketch at 100 %, printer pixels per screen pixel, its own area
  // centred on the printable part of the sheet.
  const double scale = static_cast<double>(job->resolution) / ScreenPixelsPerInch();
  const QRectF printable = job->layout.paintRectPixels(job->resolution);
  const double toImage = kRenderDpi / job->resolution;
  auto map = [&](const QRectF& r) {
    const QPointF centre = printable.center() + (r.center() - area.center()) * scale;
    const QSizeF size = r.size() * scale;
    return QRectF(centre - QPointF(size.width(), size.height()) / 2, size);
  };
  auto inImage = [&](const QRectF& r) { return QRectF(r.topLeft() * toImage, r.size() * toImage); };
  // A few screen pixels of slack for the margins' rounding.
  const double slack = 3 * scale * toImage;
  auto grown = [slack](const QRectF& r) { return r.adjusted(-slack, -slack, slack, slack); };

  for (GObj* point : labelled) {
    SCOPED_TRACE(LabelOf(point).toStdString());
    const QRectF label = inImage(map(LabelBox(point)));
    EXPECT_GT(InkIn(page, grown(label)), 4) << "no label at its point";
    const QRectF dot = inImage(map(RectOf(point->screenRect)));
    EXPECT_GT(InkIn(page, grown(dot)), 4) << "no point";
  }
  const QRectF text = inImage(map(RectOf(measurement->screenRect)));
  EXPECT_GT(InkIn(page, grown(text)), 20) << "no measurement";

  // Nothing of the sketch lands in the printable area's top-left corner.
  const QRectF content = grown(inImage(map(area)));
  const QRectF corner =
      inImage(QRectF(printable.topLeft(), QSizeF(60, 60) * scale)).intersected(page.rect());
  ASSERT_FALSE(corner.intersects(content));
  EXPECT_EQ(InkIn(page, corner), 0);
}

// The printed page is the previewed page: the preview at the page's
// choices and the PDF the print dialog writes show the points, their
// labels and the measurement at the same places of the sheet, and the side
// AB prints as long as the measurement says at 100 %.
TEST_F(ProgramPrinting, ThePrintedPageIsThePreviewedPage) {
  const QString path = work.filePath(QStringLiteral("printed.pdf"));
  const std::optional<PrintedFile> job = PrintToPdf(path);
  ASSERT_TRUE(job.has_value());
  QPdfDocument pdf;
  ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
  ASSERT_EQ(pdf.pageCount(), 1);
  const QSize size = (pdf.pagePointSize(0) * kRenderDpi / 72.0).toSize();
  QImage printed(size, QImage::Format_RGB32);
  printed.fill(Qt::white);
  QPainter(&printed).drawImage(0, 0, pdf.render(0, size));

  // The preview's sheet drawn at the same size.
  QImage previewed(size, QImage::Format_RGB32);
  previewed.fill(Qt::white);
  OnModal([&previewed](QWidget* window) {
    auto* dialog = qobject_cast<PrintPreview*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    auto* view = dialog->Pages()->findChild<QGraphicsView*>();
    ASSERT_NE(view, nullptr);
    QGraphicsItem* sheet = nullptr;
    for (QGraphicsItem* item : view->scene()->items()) {
      if (item->parentItem() == nullptr) sheet = item;
    }
    ASSERT_NE(sheet, nullptr);
    // The sheet's item holds the paper at its origin, its shadow beyond.
    const QPrinter* printer = dialog->PagePrinter();
    const QSizeF paper = printer->pageLayout().fullRectPixels(printer->resolution()).size();
    const QRectF source = sheet->mapRectToScene(QRectF(QPointF(0, 0), paper));
    QPainter painter(&previewed);
    view->scene()->render(&painter, QRectF(previewed.rect()), source);
    painter.end();
    dialog->reject();
  });
  ASSERT_TRUE(Menu({"文件", "打印预览"}));
  ASSERT_EQ(PendingModalSteps(), 0u);

  const double scale = static_cast<double>(job->resolution) / ScreenPixelsPerInch();
  const double toImage = kRenderDpi / job->resolution;
  const QRectF printable = job->layout.paintRectPixels(job->resolution);
  const QRectF area = SketchArea();
  auto at = [&](const QPointF& p) {
    return (printable.center() + (p - area.center()) * scale) * toImage;
  };
  const double reach = 12 * scale * toImage;
  auto around = [reach](const QPointF& p) {
    return QRectF(p - QPointF(reach, reach), p + QPointF(reach, reach));
  };
  // Within a pixel or two of the rendering at 150 dpi.
  constexpr double kSame = 2.5;
  std::vector<QPointF> dots;
  for (GObj* point : labelled) {
    SCOPED_TRACE(LabelOf(point).toStdString());
    const QPointF where = at(QPointF(AsPoint(point)->x, AsPoint(point)->y));
    const std::optional<QPointF> onSheet = RedDotIn(printed, around(where));
    const std::optional<QPointF> inPreview = RedDotIn(previewed, around(where));
    ASSERT_TRUE(onSheet.has_value()) << "the point is not printed where it belongs";
    ASSERT_TRUE(inPreview.has_value()) << "the point is not previewed where it belongs";
    EXPECT_LT(QLineF(*onSheet, *inPreview).length(), kSame);
    dots.push_back(*onSheet);
    // The label's own box on the sheet, so that the point's dot and its
    // neighbours stay out.
    const QRectF box(at(LabelBox(point).topLeft()), at(LabelBox(point).bottomRight()));
    const std::optional<QPointF> label = InkMiddleIn(printed, box);
    const std::optional<QPointF> previewLabel = InkMiddleIn(previewed, box);
    ASSERT_TRUE(label.has_value() && previewLabel.has_value()) << "a label is missing";
    EXPECT_LT(QLineF(*label, *previewLabel).length(), 2 * kSame);
  }
  const QRectF text(at(RectOf(measurement->screenRect).topLeft()),
                    at(RectOf(measurement->screenRect).bottomRight()));
  const std::optional<QPointF> printedText = InkMiddleIn(printed, text);
  const std::optional<QPointF> previewedText = InkMiddleIn(previewed, text);
  ASSERT_TRUE(printedText.has_value() && previewedText.has_value()) << "no measurement";
  EXPECT_LT(QLineF(*printedText, *previewedText).length(), 2 * kSame);

  // AB on paper, in inches, is the length the sketch measures at 100 %.
  const double screenLength = std::hypot(AsPoint(labelled[1])->x - AsPoint(labelled[0])->x,
                                         AsPoint(labelled[1])->y - AsPoint(labelled[0])->y);
  const double inches = QLineF(dots[0], dots[1]).length() / kRenderDpi;
  EXPECT_NEAR(inches, screenLength / ScreenPixelsPerInch(), 0.03);
}

TEST_F(ProgramPrinting, ASketchWiderThanTheSheetIsPrintedOnOne) {
  // The line AB reaches across the whole view, wider than an A4 sheet at
  // 100 %.
  ASSERT_GT(ActiveSketch()->visibleRect.right - ActiveSketch()->visibleRect.left, 800);
  Click(ClientOf(labelled[0]));
  Click(ClientOf(labelled[1]), Qt::ShiftModifier);
  ASSERT_TRUE(Menu({"构造", "直线"}));
  Click(QPoint(5, 5));
  int pages = -1;
  OnModal([&pages](QWidget* window) {
    auto* dialog = qobject_cast<PrintPreview*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    pages = dialog->Pages()->pageCount();
    dialog->reject();
  });
  ASSERT_TRUE(Menu({"文件", "打印预览"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(pages, 1);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
