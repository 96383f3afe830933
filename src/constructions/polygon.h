#pragma once
// Polygons (ObjectClass::Polygon): a filled region bounded by a closed chain of vertices.
// The boundary is a path too, parametrised by arc length from vertex 0
// (u in [0, 1]); a point on it stores {fraction along its edge, edge index}.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/status.h"
#include "engine/geometry/intersections.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

class Modules;

struct TransferContext;

// Genus of polygons; triangles to hexagons take count + 44.

struct PerimeterEntry {
  double length;      // edge i: vertex i to vertex i + 1 (the last closes to 0)
  double cumulative;  // length up to the end of edge i over the perimeter
};

struct Polygon : GObj {
  uint16_t vertexCount;
  PointD* vertices;
  ScreenPoint* screenVertices;
  // The perimeter table follows the vertices; it is rebuilt on first use
  // after they change.
  int32_t measuresValid;
  PerimeterEntry* perimeterTable;
  double perimeter;

  static int32_t Init(Sketch& sketch, GObj* obj, void* initData);
  static void Destroy(Sketch& sketch, GObj* obj);
  // Rounded vertices and screenRect; a polygon whose vertices all coincide
  // is undefined (its rectangle is left as it was).
  static void UpdateScreenGeometry(GObj* obj);
  static void RefreshScreenCopies(GObj* obj);
  // The slot form; the screen copies follow from the object alone.
  static void RefreshScreenCopies(Sketch&, GObj* obj) { RefreshScreenCopies(obj); }
  static void BuildPerimeterTable(GObj* obj);
  static void UpdateGenusFromVertexCount(Sketch& sketch, GObj* obj);
  static void PropagateVertexCountGenus(Sketch& sketch, GObj* obj, int32_t count);
  // After redefinition re-pointed parent lists: the genus of the object (a
  // polygon) or of its dependent polygons (a merged or split point), and
  // of the polygons that depend on those.
  static void UpdateGeneraAfterRedefinition(Sketch& sketch, GObj* obj);
  static int32_t HitTest(Sketch& sketch, ScreenPoint p, GObj* obj);
  static int32_t HitTestBoundary(Sketch& sketch, ScreenPoint p, GObj* obj);
  static int32_t HitTestRect(Sketch& sketch, const ShortRect* rect, GObj* obj);
  static Status TransferState(TransferContext* context);
  static int32_t ApplyPointMap(Sketch& sketch, GObj* source, GObj* destination, void* argument,
                               PointMapFn map);
  // Replaces the vertices (count must match the object's); marks the
  // perimeter table stale and refreshes the screen geometry.
  static void SetVertices(GObj* obj, const PointD* vertices);
};
static_assert(IsObjectRecord<Polygon>());

inline Polygon* AsPolygon(GObj* obj) {
  return static_cast<Polygon*>(obj);
}
inline const Polygon* AsPolygon(const GObj* obj) {
  return static_cast<const Polygon*>(obj);
}

// A polygon record with its arrays in place.
bool HasPolygonLayout(const GObj* obj);
// Genus of a polygon with that many distinct vertices.
int32_t PolygonGenusForCount(int32_t count);
// Point and direction at boundary parameter u in [0, 1].
void PolygonPathPointAt(GObj* obj, double u, PointD* point, PointD* direction);
// The vertices and screen rectangle, brought up to date in the sketch; the
// class reader.
bool PolygonViewReader(Sketch& sketch, const GObj* obj, PolygonView* out);

void EvaluatePolygon(Sketch& sketch, GObj* obj, GObj** parents);

// Class slots, the evaluator of row Polygon, path row 4 and the polygon reader.
void InstallPolygonClass(Modules& modules);
void InstallPolygonPathRow();

}  // namespace vel
