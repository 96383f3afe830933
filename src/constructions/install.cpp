#include "constructions/install.h"

#include "constructions/analytic_text.h"
#include "constructions/angle_marker.h"
#include "constructions/arc.h"
#include "constructions/axis.h"
#include "constructions/caption.h"
#include "constructions/circle.h"
#include "constructions/coord_system.h"
#include "constructions/locus_setup.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/parametric_color.h"
#include "constructions/path_samplers.h"
#include "constructions/picture.h"
#include "constructions/picture_handles.h"
#include "constructions/picture_replace.h"
#include "constructions/plot_domain_undo.h"
#include "constructions/point.h"
#include "constructions/point_trace.h"
#include "constructions/polygon.h"
#include "constructions/straight.h"
#include "constructions/style_metrics.h"
#include "constructions/tick_mark.h"
#include "constructions/trace_kind.h"
#include "constructions/transformation.h"
#include "constructions/transformed_picture.h"
#include "engine/base/object_class.h"
#include "engine/objects/engine_init.h"
#include "engine/services/modules.h"
#include "engine/sketch/undo_hooks.h"

namespace vel {
namespace {

// The history and redefinition put a point back at its own coordinates
// through the point class, which refreshes its screen copy and brings a
// point on a path back onto it.
void PlaceAtOwnPosition(Sketch& sketch, GObj* obj) {
  if (obj == nullptr || ClassOf(obj) != ObjectClass::Point) return;
  const Point* point = AsPoint(obj);
  Point::MoveTo(sketch, obj, RowOf(*obj) == ConstraintRow::Free ? 1 : obj->defined, nullptr, false,
                point->x, point->y);
}

}  // namespace

void InstallConstructions(Modules& modules) {
  modules.Hooks<EngineHooks>().Set(&EngineHooks::scaleMarkShapes, &ScaleMarkShapes);

  InstallPointClass(modules);
  modules.Hooks<UndoHooks>().Set(&UndoHooks::placeAtOwnPosition, &PlaceAtOwnPosition);
  InstallStraightClass(modules);
  // Axes share the straight rows and refresh: after the straights.
  InstallAxisClass(modules);
  InstallCircleClasses();
  InstallArcClasses(modules);
  InstallStraightAndCircleSamplers();
  InstallGeneralIntersection(modules);
  InstallPolygonClass(modules);
  InstallAngleMarkerClass(modules);
  InstallTickMarkClass(modules);
  InstallCoordSystemClass(modules);
  InstallPointTraceKind();
  InstallPolygonTraceKind();
  InstallArcTraceKind();
  InstallPointFamilyOps();
  InstallStraightTraceKind();
  InstallCircleTraceKind();
  InstallTextTraceKind();
  InstallLocusTraceKind();
  InstallTransformedPictureTraceKind();
  InstallLocusClass(modules);
  InstallCaptionClass(modules);
  InstallPictureClass(modules);
  InstallPictureReplacement();
  InstallPictureHandles();
  InstallAnalyticTexts();
  // Images take the class of their pre-image: after the classes above.
  InstallTransformations(modules);
  InstallParametricColor();
  InstallMarkSlots(modules);
  // Plots' domains in the history (end-handle drags, changes of form).
  InstallPlotDomainUndo();
}

}  // namespace vel
