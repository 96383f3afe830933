#pragma once
// The print preview: the pages of the active view's sketch as the printer
// would print them, with a bar of the program's own: print, paging, zoom,
// the scale in percent, fit to page and the large-figure switch. What it
// chooses is kept on the sketch's page for the next print.
#include <QDialog>
#include <QImage>
#include <cstdint>

#include "view/view_printing.h"

class QCheckBox;
class QGraphicsView;
class QLineEdit;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QScrollBar;

namespace vel {

class Modules;
class SketchView;

// A page's print choices go with its sketch.
void InstallPrintPreview(Modules& modules);

// Control ids of the preview's bar.
inline constexpr uint16_t kPreviewPrintId = 58116;
inline constexpr uint16_t kPreviewNextId = 58114;
inline constexpr uint16_t kPreviewPreviousId = 58115;
inline constexpr uint16_t kPreviewZoomInId = 58117;
inline constexpr uint16_t kPreviewZoomOutId = 58118;
inline constexpr uint16_t kPreviewScaleId = 1252;
inline constexpr uint16_t kPreviewCloseId = 58112;
inline constexpr uint16_t kPreviewLargeId = 1261;
inline constexpr uint16_t kPreviewFitId = 58119;

inline constexpr int32_t kPreviewZoomWhole = 0;
inline constexpr int32_t kPreviewZoomLargest = 2;

// The pictures of the next, previous, zoom-in and zoom-out buttons.
enum class PreviewPicture { kNext, kPrevious, kZoomIn, kZoomOut };
QImage PreviewButtonPicture(PreviewPicture which, int size);

class PrintPreview : public QDialog {
  Q_OBJECT

 public:
  // ask runs the print dialog of the print button; false cancels.
  PrintPreview(SketchView* view, QPrinter* printer, PrintDialogRunner ask,
               QWidget* parent = nullptr);
  ~PrintPreview() override;

  QPrintPreviewWidget* Pages() const { return pages_; }
  QLineEdit* ScaleField() const { return scale_; }
  QCheckBox* LargeSwitch() const { return large_; }
  QScrollBar* PageBar() const { return pageBar_; }
  QPrinter* PagePrinter() const { return printer_; }
  // Pages the sketch needs, pages shown side by side when zoomed out, the
  // zoom state (0 whole pages, 1 middle, 2 largest), the first page shown.
  int32_t PageCount() const { return pageCount_; }
  int32_t SideBySide() const { return sideBySide_; }
  int32_t ZoomState() const { return zoom_; }
  int32_t CurrentPage() const { return current_; }
  // Pages in the preview's picture now.
  int32_t PagesShown() const;
  // Whether the two layouts (one sheet, large figure) differ.
  bool LargeSwitchUseful() const { return largeUseful_; }
  // Beeps the scale field gave (corrections).
  int32_t Beeps() const { return beeps_; }

  // Sets the page count: n, or with 0 the sketch's pages at its choices.
  void SetPreviewPageCount(int32_t n);
  void ZoomIn();
  void ZoomOut();
  // A click at a point of the pages' view: on a page, the zoom goes round.
  void ClickAt(QPoint viewportPoint);
  void NextPage();
  void PreviousPage();
  void FitToPage();
  void SetLargeFigure(bool large);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildBar();
  void OnScaleEdited(const QString& text);
  void SetZoom(int32_t zoom);
  void UpdatePageBar();
  void Refresh();
  void PaintPages(QPrinter* printer);
  void PrintNow();
  Sketch* PageSketch() const;

  SketchView* view_;
  QPrinter* printer_;
  PrintDialogRunner ask_;
  QPrintPreviewWidget* pages_ = nullptr;
  QGraphicsView* pagesView_ = nullptr;
  QLineEdit* scale_ = nullptr;
  QCheckBox* large_ = nullptr;
  QScrollBar* pageBar_ = nullptr;
  int32_t pageCount_ = 1;
  int32_t sideBySide_ = 1;
  int32_t zoom_ = kPreviewZoomWhole;
  int32_t current_ = 1;
  bool largeUseful_ = false;
  int32_t beeps_ = 0;
  bool settingScale_ = false;
};

}  // namespace vel
