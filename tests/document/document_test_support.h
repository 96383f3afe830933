#pragma once
// A sketch of points, straights, circles, intersections, measurements and
// calculations; documents saved to and loaded from bytes; a readable dump
// of every object's stored state for exact comparison; record surgery on
// saved bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "constructions/angle_marker.h"
#include "constructions/arc.h"
#include "constructions/axis.h"
#include "constructions/circle.h"
#include "constructions/point.h"
#include "constructions/polygon.h"
#include "constructions/straight.h"
#include "constructions/tick_mark.h"
#include "document/document_environment.h"
#include "document/document_format.h"
#include "document/engine_document.h"
#include "document/engine_document_hooks.h"
#include "document/page.h"
#include "document/sketch_records.h"
#include "document/stream.h"
#include "document/tagged_record.h"
#include "engine/base/little_endian.h"
#include "engine/base/object_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/engine_init.h"
#include "engine/runtime/exit_request.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "values/calculation.h"
#include "values/measurement.h"
#include "values/value_test_support.h"

namespace vel::testing {

// Fonts 1 to 5 have face names "Face1" to "Face5".
class FontEnvironment : public DocumentEnvironment {
 public:
  bool FontFaceName(int32_t font, std::string* name, uint16_t* word) override {
    if (font < 1 || font > 5) return false;
    *name = "Face" + std::to_string(font);
    *word = static_cast<uint16_t>(font * 16);
    return true;
  }
  int16_t LookupFileFont(const char* name, size_t length) override {
    const std::string face(name, length);
    if (face.size() == 5 && face.rfind("Face", 0) == 0) return static_cast<int16_t>(face[4] - '0');
    return 1;
  }
};

// A tool list of the commands library, reduced to what documents use:
// the tool sketches in order, each entry's state bits and use count.
struct FakeToolList {
  std::vector<Sketch*> sketches;  // owned; null is an entry without a sketch
  std::vector<uint32_t> flags;
  std::vector<int32_t> holds;
  int32_t saved = 0;  // times the list was told the document was saved
};

class FakeToolHooks : public EngineDocumentHooks {
 public:
  static FakeToolList* List(ToolList* list) { return reinterpret_cast<FakeToolList*>(list); }
  static FakeToolList* Of(const SketchDocument* document) { return List(document->tools); }
  static size_t Count(const SketchDocument* document) {
    return document->tools == nullptr ? 0 : Of(document)->sketches.size();
  }

  Status AppendTool(SketchDocument* document, Sketch* tool) override {
    if (document->tools == nullptr) document->tools = reinterpret_cast<ToolList*>(new FakeToolList);
    FakeToolList* list = Of(document);
    list->sketches.push_back(tool);
    list->flags.push_back(0);
    list->holds.push_back(0);
    return kStatusOk;
  }
  bool ToolListModified(ToolList* list) override {
    for (uint32_t f : List(list)->flags) {
      if ((f & 5u) != 0) return true;
    }
    return false;
  }
  void ToolListSaved(ToolList* list) override {
    for (uint32_t& f : List(list)->flags) f &= ~5u;
    ++List(list)->saved;
  }
  int32_t ToolCount(ToolList* list) override {
    return static_cast<int32_t>(List(list)->sketches.size());
  }
  Sketch* ToolSketch(ToolList* list, int32_t index) override {
    return List(list)->sketches.at(static_cast<size_t>(index));
  }
  void HoldTool(ToolList* list, int32_t index, bool hold) override {
    List(list)->holds.at(static_cast<size_t>(index)) += hold ? 1 : -1;
    if (hold) ++holdsTaken;
  }
  void FreeToolList(ToolList* list) override {
    for (Sketch* tool : List(list)->sketches) DestroySketch(tool);
    delete List(list);
  }

  int32_t holdsTaken = 0;
};

struct Record {
  uint32_t tag = 0;
  size_t offset = 0;  // of the record header
  uint32_t length = 0;
  size_t Body() const { return offset + 8; }
  size_t End() const { return offset + 8 + ((length + 1) & ~1u); }
};

// The records after the magic of a padded document (or of a bare run).
inline std::vector<Record> Records(const std::vector<uint8_t>& bytes, size_t from = 4) {
  std::vector<Record> out;
  size_t at = from;
  while (at + 8 <= bytes.size()) {
    Record r;
    r.offset = at;
    r.length = le::Get32(bytes.data() + at);
    r.tag = le::Get32(bytes.data() + at + 4);
    if (r.End() > bytes.size()) break;
    out.push_back(r);
    at = r.End();
  }
  return out;
}

inline std::vector<Record> WithTag(const std::vector<Record>& records, uint32_t tag) {
  std::vector<Record> out;
  for (const Record& r : records) {
    if (r.tag == tag) out.push_back(r);
  }
  return out;
}

// Replaces a record by one of another tag and payload.
inline std::vector<uint8_t> ReplaceRecord(const std::vector<uint8_t>& bytes, const Record& r,
                                          uint32_t tag, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(r.offset));
  uint8_t head[8];
  le::Put32(head, static_cast<uint32_t>(payload.size()));
  le::Put32(head + 4, tag);
  out.insert(out.end(), head, head + 8);
  out.insert(out.end(), payload.begin(), payload.end());
  if (payload.size() % 2 != 0) out.push_back(0);
  out.insert(out.end(), bytes.begin() + static_cast<ptrdiff_t>(r.End()), bytes.end());
  return out;
}

inline std::vector<uint8_t> RecordBytes(uint32_t tag, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out(8);
  le::Put32(out.data(), static_cast<uint32_t>(payload.size()));
  le::Put32(out.data() + 4, tag);
  out.insert(out.end(), payload.begin(), payload.end());
  if (payload.size() % 2 != 0) out.push_back(0);
  return out;
}

inline std::vector<uint8_t> Body(const std::vector<uint8_t>& bytes, const Record& r) {
  return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(r.Body()),
                              bytes.begin() + static_cast<ptrdiff_t>(r.Body() + r.length));
}

#ifdef VELORA_DOCUMENT_DATA_DIR
// A document stored under tests/document/data; empty when it cannot be read.
inline std::vector<uint8_t> ReadDataFile(const std::string& name) {
  std::ifstream in(std::string(VELORA_DOCUMENT_DATA_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
#endif

class DocumentFixture : public ValueFixture {
 protected:
  void SetUp() override {
    ASSERT_NE(InitEngine(ProgramModules()), 0);
    ValueFixture::SetUp();
    ProgramModules().Service<DocumentEnvironment>().Install(&fonts);
    ProgramModules().Hooks<DocumentHooksChain>().Replace<EngineDocumentHooks*>(
        &DocumentHooksChain::top, &tools);
    // Default text styles name a font of the table, as the program's own
    // do: a page's preference records store the style with its face name.
    for (SketchDefaults* defaults : {&services.document.defaults, &sketch->defaults}) {
      for (TextStyle& style : defaults->textStyles) style.font = 1;
    }
  }
  void TearDown() override {
    // The fixture's sketch is only lent to its documents: let go of it first.
    for (SketchDocumentPtr& document : borrowing) {
      if (document->pages.empty()) continue;
      PageRecord* page = document->pages[0];
      RemoveDocumentEntry(kDocumentPages, document.get(), 0, false);
      page->sketch->page = nullptr;
      delete page;
    }
    borrowing.clear();
    ValueFixture::TearDown();
    ShutdownEngine(ProgramModules());
    ResetExitRequestForTesting();
  }

  // In the target sketch (the fixture's when not given): free points, a
  // segment, a line, a circle, an intersection, two measurements, a
  // calculation on one of them and a free calculation.
  void BuildSketch() { BuildSketch(*sketch); }
  void BuildSketch(Sketch& target) {
    a = Pt(target, 10, 20);
    b = Pt(target, 200, 50.25);
    c = Pt(target, 120.5, 300);
    segment = Build(target, ConstraintRow::Segment, {a, b});
    line = Build(target, ConstraintRow::Line, {b, c});
    circle = Build(target, ConstraintRow::CircleCenterPoint, {a, c});
    crossing = Build(target, ConstraintRow::IntersectLineCircle1, {line, circle});
    length = Measure(target, ConstraintRow::MeasureLength, {segment});
    distance = Measure(target, ConstraintRow::MeasureDistance, {a, c});
    twice = Calc(target, "$0*2", {length});
    number = Calc(target, "1+2.5", {});
    number->screenRect = ShortRect{40, 50, 90, 70};
    Eval(target, number);
    b->hidden = 1;
    circle->traced = 1;
    segment->color = 0x00336699;
    segment->lineWidth = 2;
    segment->lineStyle = 1;
    a->pointStyle = 3;
    a->labelNumber = 7;
    c->draggable = 0;
    // Font attribute 0 (inherit) has no face name to store.
    // A value object's text is drawn in its label style, which files keep.
    for (GObj* obj : {a, b, c, segment, line, circle, crossing, length, distance, twice, number}) {
      TextStyleSlot(obj)->font = 1;
    }
    TextStyleSlot(length)->font = 3;
    TextStyleSlot(length)->size = 14;
    TextStyleSlot(twice)->font = 2;
    SketchSetName(&target, u"第一页 page");
    SelectObject(target, circle);
    SelectObject(target, a);
  }

  // Every object's stored state, one line per object, reals in hex.
  static std::string Dump(Sketch* target) {
    std::vector<GObj*> list;
    for (ObjRef ref = target->firstObject; ref > 0;) {
      GObj* obj = target->At(ref);
      if (obj == nullptr) break;
      list.push_back(obj);
      ref = obj->next;
    }
    auto position = [&](const GObj* obj) {
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == obj) return static_cast<int>(i);
      }
      return -1;
    };
    std::string out;
    char buffer[512];
    for (GObj* obj : list) {
      std::snprintf(buffer, sizeof buffer,
                    "row %d class %d genus %d hidden %d traced %d color %x opacity %a lw %d ls %d "
                    "ps %d flags %d label %d defined %d drag %d style %d/%d/%d selected %d parents",
                    obj->row, obj->classIndex, obj->genus, obj->hidden, obj->traced, obj->color,
                    static_cast<double>(obj->opacity), obj->lineWidth, obj->lineStyle,
                    obj->pointStyle, obj->styleFlags, obj->labelNumber, obj->defined,
                    obj->draggable, TextStyleSlot(obj)->font, TextStyleSlot(obj)->size,
                    TextStyleSlot(obj)->weight, IsSelected(obj) ? 1 : 0);
      out += buffer;
      for (int32_t i = 0; i < ParentCount(*target, obj); ++i) {
        // Appended: g++ 12 at -O3 warns falsely (-Wrestrict) on "text" + string.
        out.append(" ").append(std::to_string(position(ParentAt(*target, obj, i))));
      }
      if (ClassOf(obj) == ObjectClass::Point) {
        std::snprintf(buffer, sizeof buffer, " xy %a %a", AsPoint(obj)->x, AsPoint(obj)->y);
      } else if (ClassOf(obj) == ObjectClass::Straight) {
        const LineGeometry& l = AsStraight(obj)->line;
        std::snprintf(buffer, sizeof buffer, " line %a %a %a %a", l.x0, l.y0, l.x1, l.y1);
      } else if (ClassOf(obj) == ObjectClass::Circle) {
        const Circle* k = AsCircle(obj);
        std::snprintf(buffer, sizeof buffer, " circle %a %a %a", k->cx, k->cy, k->radius);
      } else if (ClassOf(obj) == ObjectClass::Arc || ClassOf(obj) == ObjectClass::ArcInterior) {
        const Arc* k = AsArc(obj);
        std::snprintf(buffer, sizeof buffer, " arc %a %a %a %a %a %d", k->cx, k->cy, k->radius,
                      k->startAngle, k->endAngle, k->orientation);
      } else if (ClassOf(obj) == ObjectClass::Polygon && HasPolygonLayout(obj)) {
        const Polygon* k = AsPolygon(obj);
        out += " vertices";
        for (int32_t i = 0; i < k->vertexCount; ++i) {
          std::snprintf(buffer, sizeof buffer, " %a %a", k->vertices[i].x, k->vertices[i].y);
          out += buffer;
        }
        buffer[0] = 0;
      } else if (ClassOf(obj) == ObjectClass::AngleMarker && HasAngleMarkerLayout(obj)) {
        const AngleMarker* k = AsAngleMarker(obj);
        std::snprintf(buffer, sizeof buffer, " marker %d %d sweep %a", k->arcCount, k->flags,
                      k->sweep);
      } else if (ClassOf(obj) == ObjectClass::Axis && IsAxis(obj)) {
        const Axis* k = AsAxis(obj);
        std::snprintf(buffer, sizeof buffer, " axis %d %d unit %a at %a %a", k->horizontal, k->trig,
                      k->unitLength, k->origin.x, k->origin.y);
      } else if (ClassOf(obj) == ObjectClass::TickMark && HasTickMarkLayout(obj)) {
        const TickMarkSettings& k = AsTickMark(obj)->data;
        std::snprintf(buffer, sizeof buffer, " tick %a %d %d %d", k.position, k.count, k.style,
                      k.pointsForward);
      } else if (ClassOf(obj) == ObjectClass::Measurement ||
                 ClassOf(obj) == ObjectClass::Calculation) {
        const ValueObject* v = AsValueObject(obj);
        std::snprintf(buffer, sizeof buffer, " value %a precision %d mode %d", v->value,
                      v->precision, v->displayMode);
        out += buffer;
        buffer[0] = 0;
        if (ClassOf(obj) == ObjectClass::Calculation) {
          const Calculation* k = AsCalculation(obj);
          out += " tokens";
          // Appended: g++ 12 at -O3 warns falsely (-Wrestrict) on "text" + string.
          for (int32_t i = 0; i < k->source.count; ++i)
            out.append(" ").append(std::to_string(k->source.tokens[i]));
          if (RowOf(*obj) == ConstraintRow::Free) {
            std::snprintf(buffer, sizeof buffer, " at %d %d %d %d", obj->screenRect.left,
                          obj->screenRect.top, obj->screenRect.right, obj->screenRect.bottom);
          }
        }
      } else {
        buffer[0] = 0;
      }
      out += buffer;
      out += "\n";
    }
    return out;
  }

  static SketchDocumentPtr NewDocument() {
    SketchDocument* document = nullptr;
    EXPECT_EQ(NewSketchDocument(nullptr, ProgramModules(), &document), kStatusOk);
    return SketchDocumentPtr(document);
  }
  // A document whose first page is the fixture's sketch, lent to it until
  // the test ends; further pages and tools belong to the document.
  SketchDocument* AsDocument(uint16_t pageId = 0x8123) {
    borrowing.push_back(NewDocument());
    SketchDocument* document = borrowing.back().get();
    PageRecord* page = NewPageForSketch(sketch);
    page->id = pageId;
    EXPECT_EQ(SketchDocument::InsertPage(document, page), kStatusOk);
    document->pageWidth = 800;
    document->pageHeight = 600;
    return document;
  }
  // A page of the document with the objects that make() builds in the
  // page's sketch, which it is handed.
  template <typename Make>
  PageRecord* AddPageWith(SketchDocument* document, Make make) {
    PageRecord* page = nullptr;
    EXPECT_EQ(SketchDocument::AddPage(document, nullptr, false, &page), kStatusOk);
    page->sketch->defaults = sketch->defaults;
    page->sketch->canvas = sketch->canvas;
    page->sketch->visibleRect = sketch->visibleRect;
    make(*page->sketch);
    return page;
  }
  // A custom tool sketch with the objects make() builds in it, appended to
  // the document's tools.
  template <typename Make>
  Sketch* AddToolWith(SketchDocument* document, Make make) {
    Sketch* tool = CreateSketch(nullptr, ProgramModules());
    make(*tool);
    EXPECT_EQ(SketchDocument::InsertTool(document, tool), kStatusOk);
    return tool;
  }

  static std::vector<uint8_t> Save(SketchDocument* document, int32_t format, Status* status) {
    StreamHandle stream = kNoStream;
    EXPECT_EQ(OpenMemoryStream(0, true, &stream), kStatusOk);
    *status = SaveSketchDocument(document, stream, format);
    uint32_t size = 0;
    void* block = TakeMemoryStreamBlock(stream, &size);
    std::vector<uint8_t> out(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    FreeMemory(block);
    return out;
  }
  std::vector<uint8_t> SaveSketch(int32_t format = 2) {
    SketchDocument* document = AsDocument();
    Status status = 0;
    std::vector<uint8_t> bytes = Save(document, format, &status);
    EXPECT_EQ(status, format == 0 ? kStatusOldFormatSave : kStatusOk);
    return bytes;
  }
  static LoadResult Load(const std::vector<uint8_t>& bytes, SketchDocument* document,
                         bool toolsOnly = false) {
    return LoadDocumentFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), document,
                                  toolsOnly);
  }
  static Sketch* PageSketch(const SketchDocumentPtr& document, int32_t index) {
    PageRecord* page = PageAt(document.get(), index);
    return page != nullptr ? page->sketch : nullptr;
  }
  static size_t ObjectCount(Sketch* target) {
    size_t n = 0;
    for (ObjRef ref = target->firstObject; ref > 0; ++n) ref = target->At(ref)->next;
    return n;
  }

  FontEnvironment fonts;
  FakeToolHooks tools;
  std::vector<SketchDocumentPtr> borrowing;  // documents lent the fixture's sketch
  GObj* a = nullptr;
  GObj* b = nullptr;
  GObj* c = nullptr;
  GObj* segment = nullptr;
  GObj* line = nullptr;
  GObj* circle = nullptr;
  GObj* crossing = nullptr;
  GObj* length = nullptr;
  GObj* distance = nullptr;
  GObj* twice = nullptr;
  GObj* number = nullptr;
};

}  // namespace vel::testing
