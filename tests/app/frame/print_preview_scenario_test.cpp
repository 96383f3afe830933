// File ▸ 打印预览 as a user runs it: the pages at the page's scale, driven
// through the preview's own bar.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "dialogs/file/print_preview.h"
#include "program_fixture.h"
#include "view/view_printing.h"

namespace vel {
namespace program_testing {
namespace {

// Opens the print preview from the File menu, runs a test's step inside it and checks what the
// preview shows. The step is queued before the menu is chosen and has run by the time the menu
// call returns, so values it captures by reference can be read afterwards. Page positions are read
// from the graphics scene behind the preview, in viewport pixels. Several tests then read the
// sketch's print choices after the preview has closed, to see that they outlive it.
class PreviewScenario : public ProgramFixture {
 protected:
  // Opens the preview from the File menu, runs the step in it and closes it.
  void InPreview(const std::function<void(PrintPreview*)>& step) {
    OnModal([step](QWidget* window) {
      auto* preview = qobject_cast<PrintPreview*>(window);
      // A failed ASSERT leaves only this lambda, so a wrong window never reaches the step, while
      // the test itself runs on.
      ASSERT_NE(preview, nullptr) << window->metaObject()->className();
      step(preview);
      // A failed ASSERT in the step returns here too, so the preview is still closed and the menu
      // call can return. A step that already closed it is left alone.
      if (preview->isVisible()) ClickControl(preview, kPreviewCloseId);
    });
    ASSERT_TRUE(Menu({"文件", "打印预览"}));
    // Without this a preview that never opened would pass, its checks never having run.
    EXPECT_EQ(PendingModalSteps(), 0u);
  }
  static QGraphicsView* PagesView(PrintPreview* preview) {
    return preview->Pages()->findChild<QGraphicsView*>();
  }
  // Viewport rectangles of the pages shown, left to right.
  static std::vector<QRect> PageRects(PrintPreview* preview) {
    QGraphicsView* view = PagesView(preview);
    std::vector<QRect> rects;
    for (QGraphicsItem* item : view->scene()->items()) {
      // Only top-level items count as pages; a child item would add a second rectangle for the
      // same page.
      if (item->parentItem() != nullptr) continue;
      rects.push_back(view->mapFromScene(item->sceneBoundingRect()).boundingRect());
    }
    // The scene lists items in stacking order, which says nothing about left and right.
    std::sort(rects.begin(), rects.end(),
              [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    return rects;
  }
  static void ClickOnPage(PrintPreview* preview) {
    // Measured afresh for each click, since the previous click may have changed the zoom and moved
    // the pages.
    const std::vector<QRect> pages = PageRects(preview);
    ASSERT_FALSE(pages.empty());
    QTest::mouseClick(PagesView(preview)->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pages.front().center());
    QApplication::processEvents();
  }
};

TEST_F(PreviewScenario, OneSheetShowsOnePageAndTheLargeSwitchIsGreyed) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  InPreview([](PrintPreview* preview) {
    EXPECT_EQ(preview->ScaleField()->text(), QStringLiteral("100"));
    EXPECT_EQ(preview->PageCount(), 1);
    EXPECT_EQ(preview->PagesShown(), 1);
    EXPECT_EQ(preview->Pages()->pageCount(), 1);
    EXPECT_FALSE(preview->LargeSwitch()->isEnabled()) << "both layouts need one sheet";
    EXPECT_FALSE(preview->PageBar()->isVisible());
  });
}

TEST_F(PreviewScenario, TheScaleFieldCorrectsOutOfRangeEntriesWithABeep) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  InPreview([](PrintPreview* preview) {
    QLineEdit* field = preview->ScaleField();
    // Zero goes back to 100, not to the nearest allowed value, while 6000 below is cut to 5000.
    // The beep count runs on through the test: 1, then 2.
    TypeInto(field, QStringLiteral("0"));
    EXPECT_EQ(field->text(), QStringLiteral("100"));
    EXPECT_EQ(preview->Beeps(), 1);
    TypeInto(field, QStringLiteral("6000"));
    EXPECT_EQ(field->text(), QStringLiteral("5000"));
    EXPECT_EQ(preview->Beeps(), 2);
    // The x is dropped and the 25 left is in range, so the count stays at 2.
    TypeInto(field, QStringLiteral("2x5"));
    EXPECT_EQ(field->text(), QStringLiteral("25")) << "digits only";
    EXPECT_EQ(preview->Beeps(), 2);
  });
  EXPECT_EQ(SketchPrintChoices(ActiveSketch()).scalePercent, 25.0);
}

// At 600 % the sketch needs several sheets: the switch spreads it, two
// pages stand side by side with a bar for the others, the buttons page,
// zoom in and out, and three clicks on a page come back to whole pages.
TEST_F(PreviewScenario, ALargeFigureSpreadsOverSheetsShownTwoByTwo) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  InPreview([](PrintPreview* preview) {
    TypeInto(preview->ScaleField(), QStringLiteral("600"));
    EXPECT_EQ(preview->PageCount(), 1) << "on one sheet it is shrunk to fit";
    ASSERT_TRUE(preview->LargeSwitch()->isEnabled());
    preview->LargeSwitch()->click();
    // Two pages are shown at once, so it takes a third for the bar to have somewhere to go.
    ASSERT_GT(preview->PageCount(), 2);
    EXPECT_EQ(preview->SideBySide(), 2);
    EXPECT_EQ(preview->PagesShown(), 2);
    EXPECT_EQ(preview->Pages()->pageCount(), 2);
    const std::vector<QRect> pages = PageRects(preview);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_LE(pages[0].right(), pages[1].left()) << "side by side";
    EXPECT_EQ(pages[0].top(), pages[1].top());
    ASSERT_TRUE(preview->PageBar()->isVisible());
    // Pages count from 1 and the bar holds the left page of the pair: with 3 pages it stops at 2,
    // showing 2 and 3.
    EXPECT_EQ(preview->PageBar()->maximum(), preview->PageCount() - 1);

    // Next moves on by one page, not by a pair.
    ASSERT_TRUE(ClickControl(preview, kPreviewNextId));
    EXPECT_EQ(preview->CurrentPage(), 2);
    EXPECT_EQ(preview->PageBar()->value(), 2);
    ASSERT_TRUE(ClickControl(preview, kPreviewPreviousId));
    EXPECT_EQ(preview->CurrentPage(), 1);
    ASSERT_TRUE(ClickControl(preview, kPreviewPreviousId));
    EXPECT_EQ(preview->CurrentPage(), 1) << "no page before the first";

    ASSERT_TRUE(ClickControl(preview, kPreviewZoomInId));
    EXPECT_EQ(preview->ZoomState(), 1);
    EXPECT_EQ(preview->PagesShown(), 1);
    EXPECT_FALSE(preview->PageBar()->isVisible());
    ASSERT_TRUE(ClickControl(preview, kPreviewZoomInId));
    // The second click reaches state 2 and this third one must leave it there.
    ASSERT_TRUE(ClickControl(preview, kPreviewZoomInId));
    EXPECT_EQ(preview->ZoomState(), 2) << "no zoom beyond the largest";
    ASSERT_TRUE(ClickControl(preview, kPreviewZoomOutId));
    ASSERT_TRUE(ClickControl(preview, kPreviewZoomOutId));
    EXPECT_EQ(preview->ZoomState(), 0);

    // Clicks on the page go round, 0 to 1 to 2 and back to 0, where the zoom button stops at 2.
    for (int32_t expected : {1, 2, 0}) {
      ClickOnPage(preview);
      EXPECT_EQ(preview->ZoomState(), expected);
    }
    EXPECT_EQ(preview->PagesShown(), 2);
  });
  EXPECT_EQ(SketchPrintChoices(ActiveSketch()).largeFigure, 1) << "kept on the page";
}

TEST_F(PreviewScenario, FitShowsTheWholeScaleItChoseAndThePageKeepsIt) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  int32_t fitted = 0;
  InPreview([&fitted](PrintPreview* preview) {
    ASSERT_TRUE(ClickControl(preview, kPreviewFitId));
    bool ok = false;
    fitted = preview->ScaleField()->text().toInt(&ok);
    // Fails on a fraction such as 137.5, so the fitted scale must be a whole number.
    ASSERT_TRUE(ok) << preview->ScaleField()->text().toStdString();
    EXPECT_GT(fitted, 100) << "a small sketch grows to fill the sheet";
    EXPECT_EQ(preview->PageCount(), 1);
  });
  EXPECT_EQ(SketchPrintChoices(ActiveSketch()).fitToPage, 1);
  // The stored scale equals the number shown, with no finer value kept behind it.
  EXPECT_EQ(SketchPrintChoices(ActiveSketch()).scalePercent, fitted);
  // Opened again, the preview shows the page's choice.
  InPreview([fitted](PrintPreview* preview) {
    EXPECT_EQ(preview->ScaleField()->text(), QString::number(fitted));
  });
}

// The labels print beside their points, not in the page's corner.
TEST_F(PreviewScenario, LabelsStandBesideTheirPointsInThePreview) {
  ASSERT_NE(Open(SamplePath(QStringLiteral("labelled_triangle.vel"))), nullptr);
  InPreview([](PrintPreview* preview) {
    const std::vector<QRect> pages = PageRects(preview);
    ASSERT_EQ(pages.size(), 1u);
    const QImage shot = PagesView(preview)->viewport()->grab().toImage();
    // Clipped to the shot, so that no pixel is read outside the image.
    const QRect page = pages.front().intersected(shot.rect());
    auto ink = [&shot](const QRect& area) {
      int count = 0;
      for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
          if (qGray(shot.pixel(x, y)) < 140) ++count;
        }
      }
      return count;
    };
    // Starts 4 pixels in to miss the page's edge, and spans a sixth of each side: 50 by 70 on a
    // page of 300 by 420.
    const QRect corner(page.topLeft() + QPoint(4, 4), page.size() / 6);
    // Also shows that the counter finds ink in this shot; on a blank page the corner check would
    // pass for nothing.
    EXPECT_GT(ink(page.adjusted(4, 4, -4, -4)), 50) << "the sketch is on the page";
    EXPECT_EQ(ink(corner), 0) << "nothing in the page's corner";
  });
}

// 打印(&P)... runs the print dialog and prints, and the preview closes.
TEST_F(PreviewScenario, PrintFromThePreviewWritesTheFile) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const QString path = work.filePath(QStringLiteral("from_preview.pdf"));
  // The print button is pressed from the preview's own loop, as a click
  // comes; the print dialog then opens over the preview.
  OnModal([](QWidget* window) {
    auto* preview = qobject_cast<PrintPreview*>(window);
    ASSERT_NE(preview, nullptr);
    // The zero timer fires once this step has returned, so the print dialog does not open inside
    // it.
    QTimer::singleShot(0, preview, [preview] { ClickControl(preview, kPreviewPrintId); });
  });
  // Queued second, for the second window to open: the print dialog.
  OnModal([path](QWidget* window) {
    auto* dialog = qobject_cast<QPrintDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    ASSERT_NE(printers, nullptr);
    // Picked by position, not by name; the test relies on the last entry printing to the file
    // named below.
    printers->setCurrentIndex(printers->count() - 1);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  });
  // No step clicks the close button here, so the menu call returns only if printing closes the
  // preview.
  ASSERT_TRUE(Menu({"文件", "打印预览"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_TRUE(unexpectedWindows.isEmpty()) << unexpectedWindows.join(u',').toStdString();
  // The size of a missing file is 0, so this covers both no file and an empty one.
  EXPECT_TRUE(QFileInfo(path).size() > 0);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
