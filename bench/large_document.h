/*
 * Generates a one-page document of simple geometry and can save a document into a byte vector.
 * MakeLargeDocument creates the document, adds a page and has FillLargeSketch populate its sketch;
 * SaveToMemory is separate and takes any document pointer.
 */
#pragma once
// The generated document the document and start-up benchmarks share:
// groups of four objects (two points, the segment and the circle on them).
#include <cstdint>
#include <vector>

#include "constructions/point.h"
#include "document/document_format.h"
#include "document/engine_document.h"
#include "document/stream.h"
#include "engine/base/object_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"

namespace vel::bench {

// Gives 25 000 groups: 50 000 points, 25 000 segments and 25 000 circles.
inline constexpr int32_t kLargeDocumentObjects = 100000;

inline GObj* FreePoint(Sketch& sketch, double x, double y) {
  ObjectBasics basics;
  basics.row = ToIndex(ConstraintRow::Free);
  basics.classIndex = ToIndex(ObjectClass::Point);
  basics.genus = 4;
  GObj* obj =
      CreateConstrainedObject(sketch, basics, nullptr, 0, 0, nullptr, true, false, nullptr, false);
  AsPoint(obj)->x = x;
  AsPoint(obj)->y = y;
  obj->defined = 1;
  return obj;
}

inline GObj* On(Sketch& sketch, ConstraintRow row, GObj* p, GObj* q) {
  HeapHandle parents = 0;
  sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(p->self));
  sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(q->self));
  return CreateObjectWithDefaults(sketch, ToIndex(row), parents, 0, nullptr, 0, true, false,
                                  nullptr);
}

// Fills the sketch with the generated objects.
inline void FillLargeSketch(Sketch& sketch, int32_t objects) {
  // Whole groups only: the division drops a remainder, so a request for 10 objects makes 8.
  for (int32_t i = 0; i < objects / 4; ++i) {
    // The two points of a group never coincide: 700 and 300 are both multiples of 100, so the x
    // values always differ by 5 modulo 100. Group 750, for example, gets (50, 250) and (155, 157).
    // Every segment thus has a length and every circle a radius.
    GObj* p = FreePoint(sketch, i % 700, i % 500);
    GObj* q = FreePoint(sketch, i % 300 + 5, i % 200 + 7);
    On(sketch, ConstraintRow::Segment, p, q);
    On(sketch, ConstraintRow::CircleCenterPoint, p, q);
  }
}

// A document with one page of the generated objects; the engine must be up.
inline SketchDocumentPtr MakeLargeDocument(int32_t objects) {
  SketchDocument* raw = nullptr;
  NewSketchDocument(nullptr, ProgramModules(), &raw);
  // The smart pointer takes over the raw pointer, which stays usable for AddPage while the
  // document lives.
  SketchDocumentPtr document(raw);
  PageRecord* page = nullptr;
  SketchDocument::AddPage(raw, nullptr, false, &page);
  FillLargeSketch(*page->sketch, objects);
  document->pageWidth = 800;
  document->pageHeight = 600;
  return document;
}

inline std::vector<uint8_t> SaveToMemory(SketchDocument* document) {
  StreamHandle stream = kNoStream;
  OpenMemoryStream(1 << 20, true, &stream);
  SaveSketchDocument(document, stream, kCurrentSaveFormat);
  uint32_t size = 0;
  void* block = TakeMemoryStreamBlock(stream, &size);
  // The bytes are copied out before the block is released; the caller owns only the vector.
  std::vector<uint8_t> out(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
  FreeMemory(block);
  return out;
}

}  // namespace vel::bench
