/*
 * Lets pictures be dropped on a sketch view by filtering its viewport's drag events. Entering
 * counts the usable items and decides whether this drag is followed at all; moves and the drop
 * rely on that decision and count. A drag not followed passes on to other handlers, while a
 * followed one is consumed even where the drop is refused. The drop then replaces the picture
 * under it or creates new ones.
 */
#include "app/view_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>

#include "app/data_import.h"
#include "constructions/picture.h"
#include "constructions/picture_create.h"
#include "constructions/picture_replace.h"
#include "engine/engine_context.h"
#include "engine/services/pointer_services.h"
#include "engine/sketch.h"
#include "interaction/picture_at_point.h"
#include "view/sketch_view.h"

namespace vel {

namespace {

// Later pictures of one drop step on from the drop point by this much.
constexpr double kFollowOnStep = 20;

// The source picture of the picture-related object under the point; null
// when there is none or a point lies on top.
GObj* PictureAtPoint(Sketch* sketch, ScreenPoint point) {
  ScopedCurrentSketch scope(sketch);
  GObj* object = nullptr;
  GObj* source = nullptr;
  return FindPictureAtPoint(&point, &object, &source) ? source : nullptr;
}

QPoint EventPoint(QEvent* event) {
  // One cast serves enter, move and drop, since Qt derives the first two from QDropEvent. A leave
  // event is not one and must not come here.
  return static_cast<QDropEvent*>(event)->position().toPoint();
}

}  // namespace

ViewDropTarget::ViewDropTarget(SketchView* view) : QObject(view), view_(view) {}

bool ViewDropTarget::eventFilter(QObject* /*watched*/, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto* enter = static_cast<QDragEnterEvent*>(event);
      items_ = CountDroppableItems(enter->mimeData());
      // No drop while another pointer interaction runs.
      tracking_ = items_ > 0 && PointerSvc().PointerState() == 0;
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
      tracking_ = false;
      return false;
    default:
      return false;
  }
}

bool ViewDropTarget::DragOver(QEvent* event) {
  auto* move = static_cast<QDragMoveEvent*>(event);
  Sketch* sketch = view_->ViewSketch();
  const ScreenPoint at = view_->ToSketch(EventPoint(event));
  if (sketch != nullptr && items_ > 0 &&
      ShortRect::ContainsPoint(sketch->visibleRect, at.x, at.y) != 0) {
    // Asks for a copy whatever the source proposed, so that a source offering a move does not
    // delete its own data.
    move->setDropAction(Qt::CopyAction);
    move->accept();
  } else {
    move->ignore();
  }
  return true;
}

bool ViewDropTarget::Drop(QEvent* event) {
  auto* drop = static_cast<QDropEvent*>(event);
  // Ends the tracking before any of the exits below, so the next drag has to enter anew.
  tracking_ = false;
  Sketch* sketch = view_->ViewSketch();
  const ScreenPoint at = view_->ToSketch(EventPoint(event));
  if (sketch == nullptr || items_ < 1 ||
      ShortRect::ContainsPoint(sketch->visibleRect, at.x, at.y) == 0) {
    drop->ignore();
    return true;
  }
  // One image may replace the picture it lands on.
  GObj* target = items_ == 1 ? PictureAtPoint(sketch, at) : nullptr;
  const Qt::KeyboardModifiers keys = drop->modifiers();
  // Holding Shift at the drop turns size keeping off.
  const bool keepSize = !keys.testFlag(Qt::ShiftModifier);
  int32_t placed = 0;
  {
    ScopedCurrentSketch scope(sketch);
    ImportDataObject(
        drop->mimeData(),
        [&](PictureEntry picture) {
          if (target != nullptr) {
            GObj* replaced = target;
            target = nullptr;  // later pictures of the drop become new objects
            if (ReplacePictureImage(replaced, picture, kGenusPicture)) ++placed;
            return true;
          }
          // Only placed pictures move the point on, so a failed one leaves no gap. Three created
          // by a drop at (100, 50) land at (100, 50), (120, 70) and (140, 90).
          const PointD point{at.x + kFollowOnStep * placed, at.y + kFollowOnStep * placed};
          if (CreatePictureObject(picture, kGenusPicture, kPictureCornerOnPoint, point) !=
              nullptr) {
            ++placed;
          }
          return true;
        },
        keepSize);
  }
  // When nothing was placed, the view is not redrawn and the source learns that the drop was not
  // taken.
  if (placed > 0) {
    view_->FlushRedraw(true);
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
  } else {
    drop->ignore();
  }
  return true;
}

// Call it once per view, as each call installs another filter. The filter is the view's child and
// is deleted with it, so nobody else has to keep the pointer.
void EnableViewDrops(SketchView* view) {
  if (view == nullptr || view->viewport() == nullptr) return;
  view->viewport()->setAcceptDrops(true);
  view->viewport()->installEventFilter(new ViewDropTarget(view));
}

}  // namespace vel
