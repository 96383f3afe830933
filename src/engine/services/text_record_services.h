#pragma once
// The caption text records of text-like objects, as the value classes
// transfer and read them.
#include <cstdint>
#include <vector>

namespace vel {

struct GObj;
struct TextNode;
struct TransferContext;

// Where a text-like object's text stands (its screen position), written
// with its caption text record and read back from it.
struct TextRecordPlace {
  int16_t x = 0;
  int16_t y = 0;
};

class TextRecordServices {
 public:
  virtual ~TextRecordServices() = default;
  // The caption text record (tag 2300) of a text-like object's class data,
  // between the context's endpoints: *node is written from (object side)
  // or read into (creation side); *bytes gets the record's external size,
  // also for size queries. With a place, the record's position is written
  // from it (object side) or read into it (other sides). Codes of 20 and
  // above are errors.
  virtual int32_t TransferTextRecord(TransferContext* /*context*/, TextNode** /*node*/,
                                     int32_t* bytes, TextRecordPlace* /*place*/ = nullptr) {
    if (bytes != nullptr) *bytes = 0;
    return 0;
  }
  // Adds to *fonts (once each) the font attributes that the texts the
  // object keeps in its class data name, so that a document's font table
  // lists them before the objects are written.
  virtual void CollectTextFonts(GObj* /*obj*/, std::vector<uint16_t>* /*fonts*/) {}
  // Cuts the text of a text record held in `record` (size bytes) to
  // nameLength characters and then after its last character that is neither
  // a blank nor "="; the characters left, or -1 when the text is not longer
  // than nameLength (left as it is).
  virtual int32_t TrimLegacyTextRecord(uint8_t* /*record*/, int32_t /*size*/,
                                       int32_t /*nameLength*/) {
    return -1;
  }
};

TextRecordServices& TextRecordSvc();

}  // namespace vel
