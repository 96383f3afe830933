#include "app/clipboard/view_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>

#include "app/clipboard/data_import.h"
#include "constructions/picture.h"
#include "constructions/picture_create.h"
#include "constructions/picture_replace.h"
#include "engine/base/genus.h"
#include "engine/sketch/sketch.h"
#include "interaction/drop_tracking.h"
#include "interaction/pointer_state.h"
#include "view/sketch_view.h"

namespace vel {

namespace {

// Later pictures of one drop step on from the drop point by this much.
constexpr double kFollowOnStep = 20;

QPoint EventPoint(QEvent* event) {
  return static_cast<QDropEvent*>(event)->position().toPoint();
}

}  // namespace

ViewDropTarget::ViewDropTarget(SketchView* view) : QObject(view), view_(view) {}

ViewDropTarget::~ViewDropTarget() {
  EndTracking();
}

void ViewDropTarget::EndTracking() {
  if (tracking_ && DropTrackingRunning()) EndDropTracking();
  tracking_ = false;
}

bool ViewDropTarget::eventFilter(QObject* /*watched*/, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto* enter = static_cast<QDragEnterEvent*>(event);
      items_ = CountDroppableItems(enter->mimeData());
      // No drop while another pointer interaction runs.
      tracking_ = items_ > 0 &&
                  BeginDropTracking(PointerMachineOf(view_->ViewWorkspace()), view_->ViewSketch());
      if (!tracking_) return false;  // the frame may still take documents
      return DragOver(event);
    }
    case QEvent::DragMove:
      if (!tracking_) return false;
      return DragOver(event);
    case QEvent::Drop:
      if (!tracking_) return false;
      return Drop(event);
    case QEvent::DragLeave:
      EndTracking();
      return false;
    default:
      return false;
  }
}

bool ViewDropTarget::DragOver(QEvent* event) {
  auto* move = static_cast<QDragMoveEvent*>(event);
  Sketch* sketch = view_->ViewSketch();
  const ScreenPoint at = view_->ToSketch(EventPoint(event));
  // Only a single image can replace the picture under it: only then is
  // that picture lit.
  DropTrackingHitTest(at, items_ == 1);
  view_->FlushRedraw(false);
  if (sketch != nullptr && items_ > 0 &&
      ShortRect::ContainsPoint(sketch->visibleRect, at.x, at.y) != 0) {
    move->setDropAction(Qt::CopyAction);
    move->accept();
  } else {
    move->ignore();
  }
  return true;
}

bool ViewDropTarget::Drop(QEvent* event) {
  auto* drop = static_cast<QDropEvent*>(event);
  Sketch* sketch = view_->ViewSketch();
  const ScreenPoint at = view_->ToSketch(EventPoint(event));
  if (sketch == nullptr || items_ < 1 || DropTrackingSketch() != sketch ||
      ShortRect::ContainsPoint(sketch->visibleRect, at.x, at.y) == 0) {
    EndTracking();
    drop->ignore();
    return true;
  }
  // One image may replace the picture it lands on: the lit one.
  GObj* target = DropTrackingHitTest(at, items_ == 1);
  const Qt::KeyboardModifiers keys = drop->modifiers();
  // Alt asks the loaders for the image's own pixel size.
  const bool alternate = keys.testFlag(Qt::AltModifier);
  int32_t placed = 0;
  {
    ImportDataObject(
        drop->mimeData(),
        [&](PictureEntry picture) {
          if (target != nullptr) {
            GObj* replaced = target;
            target = nullptr;  // later pictures of the drop become new objects
            if (ReplacePictureImage(sketch, replaced, picture, ToIndex(Genus::Picture))) ++placed;
            return true;
          }
          const PointD point{at.x + kFollowOnStep * placed, at.y + kFollowOnStep * placed};
          if (CreatePictureObject(sketch, picture, ToIndex(Genus::Picture), kPictureCornerOnPoint,
                                  point) != nullptr) {
            ++placed;
          }
          return true;
        },
        alternate);
  }
  EndTracking();
  view_->FlushRedraw(true);
  if (placed > 0) {
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
  } else {
    drop->ignore();
  }
  return true;
}

void EnableViewDrops(SketchView* view) {
  if (view == nullptr || view->viewport() == nullptr) return;
  view->viewport()->setAcceptDrops(true);
  view->viewport()->installEventFilter(new ViewDropTarget(view));
}

}  // namespace vel
