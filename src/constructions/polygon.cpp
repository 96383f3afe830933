/*
 * Keeps a polygon's exact vertices, their rounded screen copies and its perimeter table in step,
 * and answers hit tests, path queries, transfers and genus updates from them. Evaluation, point
 * maps and SetVertices write the vertices, then mark the table stale and refresh the screen
 * copies. Hit tests bring the screen geometry up to date before reading those copies, while the
 * table is rebuilt only when a path query needs it. The three arrays are allocated together for
 * one vertex count and released together, and HasPolygonLayout is the check made before they are
 * read. The genus depends on the vertex count of the polygon an image descends from.
 */
#include "constructions/polygon.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "constructions/class_access.h"
#include "constructions/straight.h"
#include "engine/base/genus.h"
#include "engine/base/little_endian.h"
#include "engine/base/object_class.h"
#include "engine/geometry/screen_tests.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/document_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/construction_hooks.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"

namespace vel {
namespace {

constexpr int32_t kNoTransformation = 27;
// The record a stored vertex list starts with: the count (32-bit in files,
// a 16-bit count in an 8-byte header in memory).
constexpr int32_t kFileHeaderBytes = 4;
constexpr int32_t kMemoryHeaderBytes = 8;
constexpr int32_t kVertexBytes = 16;

bool IsExternalEnd(const TransferEndpoint& e) {
  return e.kind == kEndpointMemory || e.kind == kEndpointFile;
}

int32_t HeaderBytes(const TransferEndpoint& e) {
  return e.kind == kEndpointFile ? kFileHeaderBytes : kMemoryHeaderBytes;
}

// The three arrays for n vertices; false (and nothing changed) when memory
// runs out.
bool AllocateArrays(Polygon* p, int32_t n) {
  // A count of zero still allocates one element, so the pointers are not null and HasPolygonLayout
  // accepts a polygon without vertices. Code that passes that check must still handle vertexCount
  // 0.
  const auto count = static_cast<size_t>(std::max(n, 1));
  auto* vertices = static_cast<PointD*>(AllocWithReserve(count * sizeof(PointD), kAllocZero));
  auto* screen =
      static_cast<ScreenPoint*>(AllocWithReserve(count * sizeof(ScreenPoint), kAllocZero));
  auto* table =
      static_cast<PerimeterEntry*>(AllocWithReserve(count * sizeof(PerimeterEntry), kAllocZero));
  if (vertices == nullptr || screen == nullptr || table == nullptr) {
    FreeMemory(vertices);
    FreeMemory(screen);
    FreeMemory(table);
    return false;
  }
  // The old arrays go only after all three new ones exist. The new ones are zeroed and carry
  // nothing over, so the caller has to fill the vertices.
  FreeMemory(p->vertices);
  FreeMemory(p->screenVertices);
  FreeMemory(p->perimeterTable);
  p->vertices = vertices;
  p->screenVertices = screen;
  p->perimeterTable = table;
  // The count changes along with the arrays, because every loop over them is bounded by it.
  p->vertexCount = static_cast<uint16_t>(n);
  p->measuresValid = 0;
  return true;
}

void RefreshAfterChange(GObj* obj) {
  // Cleared first and unconditionally, since the screen update may return early for coinciding
  // vertices or be held back.
  AsPolygon(obj)->measuresValid = 0;
  Polygon::UpdateScreenGeometry(obj);
}

double ReadDouble(const uint8_t* p) {
  return std::bit_cast<double>(le::Get64(p));
}

}  // namespace

bool HasPolygonLayout(const GObj* obj) {
  // The size is checked before the array pointers are read, as a shorter record would not contain
  // them.
  return obj != nullptr && ClassOf(obj) == ObjectClass::Polygon &&
         obj->allocatedSize >= sizeof(Polygon) && AsPolygon(obj)->vertices != nullptr &&
         AsPolygon(obj)->screenVertices != nullptr && AsPolygon(obj)->perimeterTable != nullptr;
}

int32_t PolygonGenusForCount(int32_t count) {
  // Three vertices give 47 and six give 50; counts such as 2 or 7 get the general polygon genus.
  return count >= 3 && count <= 6 ? count + 44 : ToIndex(Genus::Polygon);
}

bool PolygonViewReader(Sketch& sketch, const GObj* obj, PolygonView* out) {
  if (!HasPolygonLayout(obj) || out == nullptr) return false;
  // Has to come before screenRect is copied, or the view could carry an outdated rectangle.
  EnsureScreenGeometry(sketch);
  const Polygon* p = AsPolygon(obj);
  // The view points into the object's own array, so it holds only until the arrays are replaced or
  // freed.
  out->vertices = p->vertices;
  out->count = p->vertexCount;
  out->screenRect = obj->screenRect;
  return true;
}

int32_t Polygon::Init(Sketch& sketch, GObj* obj, void*) {
  if (obj == nullptr) return 1;  // no init data to release
  if (obj->allocatedSize < sizeof(Polygon)) return 0;
  int32_t n = 0;
  // A polygon built on points has one vertex per parent. Any other row takes the count of its
  // first parent when that is a polygon, and stays at zero when it is not.
  if (RowOf(*obj) == ConstraintRow::Polygon) {
    uint32_t count = 0;
    sketch.heap.GetBlockData(obj->parents, &count);
    n = static_cast<int32_t>(count);
  } else if (const GObj* parent = ParentAt(sketch, obj, 0); HasPolygonLayout(parent)) {
    n = AsPolygon(parent)->vertexCount;
  }
  // vertexCount has 16 bits, so a larger count is cut to 65535 instead of wrapping round.
  n = std::clamp(n, 0, 0xffff);
  Polygon* p = AsPolygon(obj);
  if (!AllocateArrays(p, n)) return 0;
  // Runs after the allocation, because the genus may be derived from the vertexCount set there.
  UpdateGenusFromVertexCount(sketch, obj);
  if (sketch.creationContext == kCreateOrdinary &&
      DocumentSvc().Preferences().showNewPolygonBoundary != 0) {
    obj->styleFlags |= kStyleOutlined;
  }
  return 1;
}

void Polygon::Destroy(Sketch&, GObj* obj) {
  if (obj == nullptr || obj->allocatedSize < sizeof(Polygon)) return;
  Polygon* p = AsPolygon(obj);
  FreeMemory(p->vertices);
  FreeMemory(p->screenVertices);
  FreeMemory(p->perimeterTable);
  // With null pointers HasPolygonLayout fails, so later calls on the object return early instead
  // of reading freed arrays.
  p->vertices = nullptr;
  p->screenVertices = nullptr;
  p->perimeterTable = nullptr;
}

void Polygon::UpdateScreenGeometry(GObj* obj) {
  if (!HasPolygonLayout(obj)) return;
  const Polygon* p = AsPolygon(obj);
  bool distinct = false;
  // Looks for one vertex that differs from vertex 0, by exact comparison. With no vertices or just
  // one, none can differ, so such a polygon becomes undefined as well.
  for (int32_t i = 1; i < p->vertexCount && !distinct; ++i) {
    distinct = p->vertices[i].x != p->vertices[0].x || p->vertices[i].y != p->vertices[0].y;
  }
  if (!distinct) {
    // This method clears defined but does not set it again when the vertices move apart.
    obj->defined = 0;
    return;
  }
  // While updates are held back the screen copies stay behind the vertices; RefreshScreenCopies
  // brings them up later without repeating the test for coinciding vertices.
  if (!ScreenUpdateHeldBack(obj)) RefreshScreenCopies(obj);
}

void Polygon::RefreshScreenCopies(GObj* obj) {
  if (!HasPolygonLayout(obj)) return;
  Polygon* p = AsPolygon(obj);
  // Without this, a polygon with no vertices would have its rectangle replaced by the empty one.
  if (p->vertexCount == 0) return;
  ShortRect r = ShortRect::Empty();
  for (int32_t i = 0; i < p->vertexCount; ++i) {
    const ScreenPoint s = ToScreenPoint(p->vertices[i]);
    p->screenVertices[i] = s;
    // The sides are the extreme vertices themselves: (2, 3), (8, 5) and (4, 9) give left 2, top 3,
    // right 8 and bottom 9.
    r.left = std::min(r.left, s.x);
    r.top = std::min(r.top, s.y);
    r.right = std::max(r.right, s.x);
    r.bottom = std::max(r.bottom, s.y);
  }
  obj->screenRect = r;
}

// Works in two passes, since the fractions need the full perimeter. The triangle (0, 0), (3, 0),
// (3, 4) has edges 3, 4 and 5, running sums 3, 7 and 12, and then fractions 0.25, about 0.583 and
// 1.
void Polygon::BuildPerimeterTable(GObj* obj) {
  if (!HasPolygonLayout(obj)) return;
  Polygon* p = AsPolygon(obj);
  // The stored table is reused until something clears the flag, so code that writes vertices
  // directly must clear it.
  if (p->measuresValid) return;
  const int32_t n = p->vertexCount;
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const PointD& a = p->vertices[i];
    const PointD& b = p->vertices[(i + 1) % n];
    p->perimeterTable[i].length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    sum += p->perimeterTable[i].length;
    p->perimeterTable[i].cumulative = sum;
  }
  p->perimeter = sum;
  for (int32_t i = 0; i < n; ++i) {
    // The last entry is set to exactly 1 so that rounding in the division cannot leave the end of
    // the boundary slightly off.
    p->perimeterTable[i].cumulative = i == n - 1 ? 1.0 : p->perimeterTable[i].cumulative / sum;
  }
  p->measuresValid = 1;
}

// Finds the edge whose range of fractions holds u and interpolates along it. In the triangle with
// edges 3, 4 and 5, u = 0.5 passes edge 0 (0.25), lands three quarters along edge 1 and gives (3,
// 3), which is 6 of 12 units from vertex 0. Without vertices both outputs are left untouched.
void PolygonPathPointAt(GObj* obj, double u, PointD* point, PointD* direction) {
  if (!HasPolygonLayout(obj) || AsPolygon(obj)->vertexCount == 0) return;
  Polygon::BuildPerimeterTable(obj);
  const Polygon* p = AsPolygon(obj);
  const int32_t n = p->vertexCount;
  double before = 0.0;
  int32_t i = 0;
  // The strict comparison keeps a u that falls on a vertex with the edge ending there, so u = 0.25
  // in that triangle is the end of edge 0. Stopping at n - 1 keeps the index valid for u above 1,
  // which extends the last edge.
  while (i < n - 1 && p->perimeterTable[i].cumulative < u) {
    before = p->perimeterTable[i].cumulative;
    ++i;
  }
  const double span = p->perimeterTable[i].cumulative - before;
  const PointD& a = p->vertices[i];
  const PointD& b = p->vertices[(i + 1) % n];
  // A zero-length span (coinciding vertices) stands at its start.
  const double f = span > 0.0 ? (u - before) / span : 0.0;
  if (point != nullptr) *point = PointD{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
  // Dividing by the edge's share of the boundary gives the change of the point per unit of u. Its
  // length is the perimeter on each edge: an edge of 4 in a perimeter of 12 has share 1/3, and 4
  // divided by 1/3 is 12. A zero share uses the plain difference, avoiding a division by zero.
  if (direction != nullptr) {
    *direction =
        span > 0.0 ? PointD{(b.x - a.x) / span, (b.y - a.y) / span} : PointD{b.x - a.x, b.y - a.y};
  }
}

namespace {

// The vertex count that decides a polygon's genus: the distinct parents of
// the polygon (row Polygon) it is an image of (or is), else its own count.
int32_t GenusVertexCount(const Sketch& sketch, const GObj* obj) {
  // The walk follows parent 0 while the row describes a transformation. The guard ends it even if
  // the parent links formed a loop.
  const GObj* current = obj;
  // Images of images of a polygon count the vertices of the original.
  for (int32_t guard = 0; current != nullptr && guard < 100000; ++guard) {
    if (RowOf(*current) == ConstraintRow::Polygon) break;
    const ConstraintDesc* desc = GetConstraint(current->row);
    if (desc == nullptr || desc->transformKind == kNoTransformation) break;
    current = ParentAt(sketch, current, 0);
  }
  if (current != nullptr && RowOf(*current) == ConstraintRow::Polygon) {
    // Parents are counted rather than vertices, so a point used twice can lower the genus although
    // vertexCount keeps its value.
    return std::max(sketch.heap.CountDistinctCyclic(current->parents), 1);
  }
  // Reached when the chain ends at something other than row Polygon. It reads the field from obj,
  // so callers must have checked that obj is a full polygon record.
  return AsPolygon(obj)->vertexCount;
}

}  // namespace

void Polygon::UpdateGenusFromVertexCount(Sketch& sketch, GObj* obj) {
  if (obj == nullptr || obj->allocatedSize < sizeof(Polygon)) return;
  const int32_t genus = PolygonGenusForCount(GenusVertexCount(sketch, obj));
  // An unchanged genus ends here, which spares the label and its dependents a needless name
  // change.
  if (genus == obj->genus) return;
  obj->genus = genus;
  // An automatic label names the kind: it follows the new genus.
  if (obj->label.level == 2) obj->label.level = 1;
  // Comes last, so that the new genus and label level are already in place when the name is
  // propagated.
  LabelSvc().PropagateNameChange(&sketch, obj);
}

void Polygon::UpdateGeneraAfterRedefinition(Sketch& sketch, GObj* obj) {
  if (obj == nullptr) return;
  // A polygon is updated itself before its images; any other object, such as a point, passes the
  // work to its dependent polygons.
  if (HasPolygonLayout(obj)) {
    UpdateGenusFromVertexCount(sketch, obj);
    PropagateVertexCountGenus(sketch, obj, GenusVertexCount(sketch, obj));
    return;
  }
  uint32_t n = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->dependents, &n);
  if (items == nullptr) return;
  // A point's polygons count their own vertices; their images follow them.
  const std::vector<ObjRef> dependents(items, items + n);
  // Walks the copy, because name propagation inside the loop may alter the stored list.
  for (ObjRef ref : dependents) {
    GObj* d = sketch.At(ref);
    if (!HasPolygonLayout(d)) continue;
    UpdateGenusFromVertexCount(sketch, d);
    PropagateVertexCountGenus(sketch, d, GenusVertexCount(sketch, d));
  }
}

// Carries the count down the tree of dependents. An image takes the count it is given, while a
// dependent of row Polygon counts its own parents and hands that number on. With a count of 4,
// images and images of images all get genus 48. A dependent that is not a polygon ends its branch.
void Polygon::PropagateVertexCountGenus(Sketch& sketch, GObj* obj, int32_t count) {
  if (obj == nullptr) return;
  uint32_t n = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->dependents, &n);
  if (items == nullptr) return;
  // Copied first: the genus changes below do not touch the list, but
  // name propagation may.
  std::vector<ObjRef> dependents(items, items + n);
  for (ObjRef ref : dependents) {
    GObj* d = sketch.At(ref);
    if (d == nullptr || ClassOf(d) != ObjectClass::Polygon) continue;
    const int32_t own = RowOf(*d) == ConstraintRow::Polygon
                            ? std::max(sketch.heap.CountDistinctCyclic(d->parents), 1)
                            : count;
    const int32_t genus = PolygonGenusForCount(own);
    if (genus != d->genus) {
      d->genus = genus;
      LabelSvc().PropagateNameChange(&sketch, d);
    }
    // Goes on even when the genus here was already right, because polygons further down may still
    // have an old one.
    PropagateVertexCountGenus(sketch, d, own);
  }
}

// Tests the interior against the rounded screen vertices, so the answer matches the polygon in
// whole pixels, not its exact coordinates.
int32_t Polygon::HitTest(Sketch& sketch, ScreenPoint p, GObj* obj) {
  if (!HasPolygonLayout(obj)) return 0;
  EnsureScreenGeometry(sketch);
  const Polygon* poly = AsPolygon(obj);
  return PointInShortPolygon(p, poly->screenVertices, poly->vertexCount);
}

int32_t Polygon::HitTestBoundary(Sketch& sketch, ScreenPoint p, GObj* obj) {
  if (!HasPolygonLayout(obj)) return 0;
  EnsureScreenGeometry(sketch);
  const Polygon* poly = AsPolygon(obj);
  const int32_t n = poly->vertexCount;
  if (n == 0) return 0;
  // The closing edge first.
  if (SegmentHitTest(1, poly->screenVertices[n - 1], poly->screenVertices[0], p)) return 1;
  for (int32_t i = 0; i + 1 < n; ++i) {
    if (SegmentHitTest(1, poly->screenVertices[i], poly->screenVertices[i + 1], p)) return 1;
  }
  return 0;
}

// Only edges are tested, so a rectangle lying wholly inside the polygon, touching no edge, does
// not select it.
int32_t Polygon::HitTestRect(Sketch& sketch, const ShortRect* rect, GObj* obj) {
  if (rect == nullptr || !HasPolygonLayout(obj)) return 0;
  EnsureScreenGeometry(sketch);
  const Polygon* poly = AsPolygon(obj);
  const int32_t n = poly->vertexCount;
  for (int32_t i = 0; i < n; ++i) {
    if (SegmentHitsShortRect(*rect, poly->screenVertices[i], poly->screenVertices[(i + 1) % n])) {
      return 1;
    }
  }
  return 0;
}

void Polygon::SetVertices(GObj* obj, const PointD* vertices) {
  if (!HasPolygonLayout(obj) || vertices == nullptr) return;
  Polygon* p = AsPolygon(obj);
  // The length comes from the object, so the caller must supply at least vertexCount points.
  // memmove allows the source to overlap the object's own array.
  std::memmove(p->vertices, vertices, sizeof(PointD) * p->vertexCount);
  RefreshAfterChange(obj);
}

// First determines and checks the vertex count of the source, whatever the operation, then reports
// a size, swaps coordinates or copies. For a triangle the file form takes 4 + 48 = 52 bytes and
// the memory form 8 + 48 = 56.
Status Polygon::TransferState(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  const bool fromObject = src.kind == kEndpointObject;
  GObj* srcObj = fromObject ? EndpointObject(*context, src) : nullptr;
  if (fromObject && !HasPolygonLayout(srcObj)) return kStatusMissingBlock;
  // A size of -1 stands for an unstated length: the bounds checks below apply only to sizes of
  // zero or more.
  if (!fromObject && (!IsExternalEnd(src) || src.position == nullptr || src.size < -1)) {
    return kStatusMalformed;
  }

  // The count the source holds, checked against what it offers.
  int32_t n = 0;
  Status status = kStatusOk;
  if (fromObject) {
    n = AsPolygon(srcObj)->vertexCount;
  } else {
    const int32_t header = HeaderBytes(src);
    // The header must be complete before the count can be read from it.
    if (src.size >= 0 && src.size < header) return kStatusMalformed;
    // Only the low 16 bits of a file's count are used, in keeping with the 16-bit vertexCount.
    n = src.kind == kEndpointFile ? static_cast<int32_t>(le::Get32(src.position) & 0xffff)
                                  : static_cast<int32_t>(le::Get16(src.position));
    const int64_t needed = header + int64_t{kVertexBytes} * n;
    if (src.size >= 0 && src.size < needed) return kStatusMalformed;
    // A file record with extra bytes is still copied, and the longer length is reported through
    // the status. A longer memory buffer is accepted without remark.
    if (src.size > needed && src.kind == kEndpointFile) status = kStatusLongRecord;
  }
  const int32_t fileBytes = kFileHeaderBytes + kVertexBytes * n;
  const int32_t memoryBytes = kMemoryHeaderBytes + kVertexBytes * n;

  if (context->op == kTransferSize) {
    // The size follows the destination's form, so asking about a file destination for a memory
    // source gives the file size.
    dst.size = dst.kind == kEndpointFile ? fileBytes : memoryBytes;
    return kStatusOk;
  }

  if (context->op == kTransferSwap) {
    // The object and a memory buffer exchange coordinates; the counts stay.
    GObj* obj = fromObject ? srcObj : EndpointObject(*context, dst);
    TransferEndpoint& buffer = fromObject ? dst : src;
    if (!HasPolygonLayout(obj) || buffer.kind != kEndpointMemory || buffer.position == nullptr) {
      return kStatusMalformed;
    }
    const int32_t bufferCount = le::Get16(buffer.position);
    if (buffer.size >= 0 && buffer.size < kMemoryHeaderBytes + kVertexBytes * bufferCount) {
      return kStatusMalformed;
    }
    Polygon* p = AsPolygon(obj);
    // Only the vertices both sides have are exchanged. With 5 in the object and 3 in the buffer,
    // the object's last two stay.
    const int32_t m = std::min<int32_t>(p->vertexCount, bufferCount);
    for (int32_t i = 0; i < m; ++i) {
      uint8_t* slot = buffer.position + kMemoryHeaderBytes + kVertexBytes * i;
      PointD stored;
      // Moved bytewise through a local, since the slot in the buffer need not be aligned for
      // doubles.
      std::memcpy(&stored, slot, sizeof stored);
      std::memcpy(slot, &p->vertices[i], sizeof stored);
      p->vertices[i] = stored;
    }
    p->measuresValid = 0;
    return kStatusOk;
  }
  if (context->op != kTransferCopy) return kStatusMalformed;

  // Vertex i of the source.
  auto vertexAt = [&](int32_t i) {
    // Gives all three source forms one shape: the object's array, little-endian doubles from a
    // file, or doubles in native layout from memory.
    if (fromObject) return AsPolygon(srcObj)->vertices[i];
    const uint8_t* at = src.position + HeaderBytes(src) + kVertexBytes * i;
    if (src.kind == kEndpointFile) return PointD{ReadDouble(at), ReadDouble(at + 8)};
    PointD v;
    std::memcpy(&v, at, sizeof v);
    return v;
  };

  if (dst.kind == kEndpointObject) {
    GObj* obj = EndpointObject(*context, dst);
    // The arrays are not required here, unlike for a source, because AllocateArrays can supply
    // them below.
    if (obj == nullptr || ClassOf(obj) != ObjectClass::Polygon ||
        obj->allocatedSize < sizeof(Polygon)) {
      return kStatusMissingBlock;
    }
    Polygon* p = AsPolygon(obj);
    // Copying an object onto itself changes nothing and leaves the perimeter table valid.
    if (obj != srcObj) {
      std::vector<PointD> copy(static_cast<size_t>(n));
      // All vertices are read before AllocateArrays can free the old arrays or the copy below
      // overwrites them.
      for (int32_t i = 0; i < n; ++i) copy[static_cast<size_t>(i)] = vertexAt(i);
      // Arrays of the right length are reused; new ones are made only when the count differs or an
      // array is missing.
      if ((p->vertexCount != n || !HasPolygonLayout(obj)) && !AllocateArrays(p, n)) {
        return kStatusOutOfMemory;
      }
      std::copy(copy.begin(), copy.end(), p->vertices);
      p->measuresValid = 0;
    }
    return status;
  }
  if (!IsExternalEnd(dst) || dst.position == nullptr) return kStatusMalformed;
  const int32_t bytes = dst.kind == kEndpointFile ? fileBytes : memoryBytes;
  if (dst.size >= 0 && dst.size < bytes) return kStatusMalformed;
  // The source is read completely before the first byte is written, so overlapping buffers do not
  // spoil vertices still to be read.
  std::vector<PointD> copy(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) copy[static_cast<size_t>(i)] = vertexAt(i);
  if (dst.kind == kEndpointFile) {
    le::Put32(dst.position, static_cast<uint32_t>(n));
  } else {
    // Clears the whole 8-byte header, because the count fills only its first two bytes.
    std::memset(dst.position, 0, kMemoryHeaderBytes);
    le::Put16(dst.position, static_cast<uint16_t>(n));
  }
  for (int32_t i = 0; i < n; ++i) {
    uint8_t* at = dst.position + HeaderBytes(dst) + kVertexBytes * i;
    const PointD& v = copy[static_cast<size_t>(i)];
    if (dst.kind == kEndpointFile) {
      le::Put64(at, std::bit_cast<uint64_t>(v.x));
      le::Put64(at + 8, std::bit_cast<uint64_t>(v.y));
    } else {
      std::memcpy(at, &v, sizeof v);
    }
  }
  return status;
}

int32_t Polygon::ApplyPointMap(Sketch&, GObj* source, GObj* destination, void* argument,
                               PointMapFn map) {
  if (map == nullptr || !HasPolygonLayout(source) || !HasPolygonLayout(destination)) return 0;
  const Polygon* from = AsPolygon(source);
  Polygon* to = AsPolygon(destination);
  // The map writes as many points as the source has, so a smaller destination would be overrun.
  if (to->vertexCount != from->vertexCount) return 0;
  // The vertices are passed as a flat run of x, y pairs, and the count is in points, not in
  // doubles.
  const int32_t result = map(reinterpret_cast<const double*>(from->vertices),
                             reinterpret_cast<double*>(to->vertices), from->vertexCount, argument);
  // The refresh does not depend on the result, as the map may have written vertices whatever it
  // returns.
  RefreshAfterChange(destination);
  return result;
}

void EvaluatePolygon(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!HasPolygonLayout(obj)) {
    if (obj != nullptr) obj->defined = 0;
    return;
  }
  Polygon* p = AsPolygon(obj);
  // The arrays keep the length set earlier, so a shorter parent list would be read past its end.
  // Parents beyond vertexCount are ignored.
  if (ParentCount(sketch, obj) < p->vertexCount || p->vertexCount == 0) {
    obj->defined = 0;
    return;
  }
  for (int32_t i = 0; i < p->vertexCount; ++i) {
    PointD v{};
    // A readable position is not enough: the parent must also be of class Point.
    if (!ReadPointPosition(parents[i], &v) || ClassOf(parents[i]) != ObjectClass::Point) {
      obj->defined = 0;
      return;
    }
    p->vertices[i] = v;
  }
  RefreshAfterChange(obj);
}

void InstallPolygonClass(Modules& modules) {
  modules.Hooks<ConstructionHooks>().Set(&ConstructionHooks::onParentsRedefined,
                                         &Polygon::UpdateGeneraAfterRedefinition);
  GObjClass* cls = MutableClass(ObjectClass::Polygon);
  cls->instanceSize = InstanceSizeOf<Polygon>();
  // The class slot takes the interior test; HitTestBoundary is not installed here and has to be
  // called directly.
  cls->HitTest = &Polygon::HitTest;
  cls->HitTestRect = &Polygon::HitTestRect;
  cls->Init = &Polygon::Init;
  cls->Destroy = &Polygon::Destroy;
  cls->TransferState = &Polygon::TransferState;
  cls->ApplyPointMap = &Polygon::ApplyPointMap;
  cls->NeedsLabelUpdate = &ClassSlotTrue;
  cls->DefaultOpacity = &InteriorDefaultOpacity;
  cls->GetStyleAttributes = &InteriorStyleAttributes;
  cls->GetDefaultColorSlot = &ColorSlotInterior;
  cls->GetAnchorPoint = &PathAnchorPoint;
  // The type of the slot picks the overload that also takes a Sketch, which forwards to the one
  // taking the object alone.
  cls->RefreshScreenCopies = &Polygon::RefreshScreenCopies;
  MutableConstraint(ConstraintRow::Polygon)->Evaluate = &EvaluatePolygon;
  InstallPolygonPathRow();

  modules.Hooks<ClassAccess>().Set(&ClassAccess::polygonView, &PolygonViewReader);
}

}  // namespace vel
