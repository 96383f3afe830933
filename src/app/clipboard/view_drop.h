#pragma once
// The sketch view as a drop target: image files, internet shortcuts to
// images and image data dropped on the sketch become pictures at the drop
// point; a single image dropped on a picture replaces that picture's
// image, and that picture is lit while the image hovers over it. Alt asks
// the picture loaders for the image's own pixel size. Other drops
// (documents) go on to the main frame.
#include <QObject>
#include <cstdint>

namespace vel {

class SketchView;

class ViewDropTarget : public QObject {
 public:
  explicit ViewDropTarget(SketchView* view);
  ~ViewDropTarget() override;
  int32_t Items() const { return items_; }
  bool Tracking() const { return tracking_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool DragOver(QEvent* event);
  bool Drop(QEvent* event);
  void EndTracking();

  SketchView* view_;
  int32_t items_ = 0;
  bool tracking_ = false;
};

// Makes the view's window accept drops through a target owned by the view.
void EnableViewDrops(SketchView* view);

}  // namespace vel
