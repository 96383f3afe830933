#pragma once
// The fields string templates fill in: genus names, an object's genus and
// label, its label text (raised in the object's sketch; null: none). Each writes at most capacity -
// 1 characters and a terminator and returns the number written.
#include <cstdint>

namespace vel {

struct GObj;
struct Sketch;

class TemplateFieldServices {
 public:
  virtual ~TemplateFieldServices() = default;
  virtual int32_t GetGenusName(int32_t /*genus*/, int32_t /*form*/, int32_t /*variant*/,
                               char16_t* out, int32_t capacity) {
    if (out != nullptr && capacity > 0) out[0] = 0;
    return 0;
  }
  virtual int32_t FormatGenusAndLabel(Sketch* /*sketch*/, GObj* /*obj*/, int32_t /*flags*/,
                                      int32_t /*subIndex*/, char16_t* out, int32_t capacity) {
    if (out != nullptr && capacity > 0) out[0] = 0;
    return 0;
  }
  virtual int32_t GetLabelText(Sketch* /*sketch*/, GObj* /*obj*/, int32_t /*level*/, char16_t* out,
                               int32_t capacity) {
    if (out != nullptr && capacity > 0) out[0] = 0;
    return 0;
  }
};

TemplateFieldServices& TemplateFieldSvc();

}  // namespace vel
