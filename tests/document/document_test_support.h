#pragma once
// A sketch of points, straights, circles, intersections, measurements and
// calculations; documents saved to and loaded from bytes; a readable dump
// of every object's stored state for exact comparison; record surgery on
// saved bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "constructions/circle.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "document/document_environment.h"
#include "document/document_format.h"
#include "document/little_endian.h"
#include "document/sketch_records.h"
#include "document/stream.h"
#include "document/tagged_record.h"
#include "engine/engine_init.h"
#include "engine/exit_request.h"
#include "engine/reserve_alloc.h"
#include "engine/selection.h"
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

class DocumentFixture : public ValueFixture {
 protected:
  void SetUp() override {
    ASSERT_NE(InitEngine(), 0);
    ValueFixture::SetUp();
    InstallDocumentEnvironment(&fonts);
  }
  void TearDown() override {
    InstallDocumentEnvironment(nullptr);
    ValueFixture::TearDown();
    ShutdownEngine();
    ResetExitRequestForTesting();
  }

  // Free points, a segment, a line, a circle, an intersection, two
  // measurements, a calculation on one of them and a free calculation.
  void BuildSketch() {
    a = Pt(10, 20);
    b = Pt(200, 50.25);
    c = Pt(120.5, 300);
    segment = Build(kRowSegment, {a, b});
    line = Build(kRowLine, {b, c});
    circle = Build(kRowCircleCenterPoint, {a, c});
    crossing = Build(kRowIntersectLineCircle1, {line, circle});
    length = Measure(kRowMeasureLength, {segment});
    distance = Measure(kRowMeasureDistance, {a, c});
    twice = Calc("$0*2", {length});
    number = Calc("1+2.5", {});
    number->screenRect = ShortRect{40, 50, 90, 70};
    Eval(number);
    b->hidden = 1;
    circle->traced = 1;
    segment->color = 0x00336699;
    segment->lineWidth = 2;
    segment->lineStyle = 1;
    a->pointStyle = 3;
    a->labelNumber = 7;
    c->draggable = 0;
    // Font attribute 0 (inherit) has no face name to store.
    for (GObj* obj : {a, b, c, segment, line, circle, crossing, length, distance, twice, number}) {
      obj->textStyle.font = 1;
    }
    length->textStyle.font = 3;
    length->textStyle.size = 14;
    twice->textStyle.font = 2;
    SketchSetName(sketch, u"第一页 page");
    SelectObject(circle);
    SelectObject(a);
  }

  // Every object's stored state, one line per object, reals in hex.
  static std::string Dump(Sketch* target) {
    Sketch* previous = nullptr;
    SetCurrentSketch(target, &previous);
    std::vector<GObj*> list;
    for (ObjRef ref = target->firstObject; ref > 0;) {
      GObj* obj = ObjectAt(ref);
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
                    obj->draggable, obj->textStyle.font, obj->textStyle.size, obj->textStyle.weight,
                    IsSelected(obj) ? 1 : 0);
      out += buffer;
      for (int32_t i = 0; i < ParentCount(obj); ++i) {
        out += " " + std::to_string(position(ParentAt(obj, i)));
      }
      if (obj->classIndex == kClassPoint) {
        std::snprintf(buffer, sizeof buffer, " xy %a %a", AsPoint(obj)->x, AsPoint(obj)->y);
      } else if (obj->classIndex == kClassStraight) {
        const LineGeometry& l = AsStraight(obj)->line;
        std::snprintf(buffer, sizeof buffer, " line %a %a %a %a", l.x0, l.y0, l.x1, l.y1);
      } else if (obj->classIndex == kClassCircle) {
        const Circle* k = AsCircle(obj);
        std::snprintf(buffer, sizeof buffer, " circle %a %a %a", k->cx, k->cy, k->radius);
      } else if (obj->classIndex == kClassMeasurement || obj->classIndex == kClassCalculation) {
        const ValueObject* v = AsValueObject(obj);
        std::snprintf(buffer, sizeof buffer, " value %a precision %d mode %d", v->value,
                      v->precision, v->displayMode);
        out += buffer;
        buffer[0] = 0;
        if (obj->classIndex == kClassCalculation) {
          const Calculation* k = AsCalculation(obj);
          out += " tokens";
          for (int32_t i = 0; i < k->source.count; ++i)
            out += " " + std::to_string(k->source.tokens[i]);
          if (obj->row == kRowFree) {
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
    SetCurrentSketch(previous, nullptr);
    return out;
  }

  // The fixture's sketch as the one page of a document the test does not
  // own (Release gives it back before the document goes).
  void AsDocument(DocumentContent* document, uint16_t pageId = 0x8123) {
    document->pages.push_back(DocumentPage{sketch, pageId});
    document->pageWidth = 800;
    document->pageHeight = 600;
  }
  static void Release(DocumentContent* document) {
    document->pages.clear();
    document->tools.clear();
  }

  static std::vector<uint8_t> Save(DocumentContent* document, int32_t format, Status* status) {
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
    DocumentContent document;
    AsDocument(&document);
    Status status = 0;
    std::vector<uint8_t> bytes = Save(&document, format, &status);
    EXPECT_EQ(status, format == 0 ? kStatusOldFormatSave : kStatusOk);
    Release(&document);
    return bytes;
  }
  static LoadResult Load(const std::vector<uint8_t>& bytes, DocumentContent* document,
                         bool toolsOnly = false) {
    return LoadDocumentFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), document,
                                  toolsOnly);
  }
  static size_t ObjectCount(Sketch* target) {
    size_t n = 0;
    Sketch* previous = nullptr;
    SetCurrentSketch(target, &previous);
    for (ObjRef ref = target->firstObject; ref > 0; ++n) ref = ObjectAt(ref)->next;
    SetCurrentSketch(previous, nullptr);
    return n;
  }

  FontEnvironment fonts;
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
