#include "document/text_line.h"

#include <new>

#include "document/stream.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/strings/charset.h"

namespace vel {
namespace {

constexpr size_t kLineStep = 1024;

Status ConvertLine(const std::string& bytes, std::u16string* line) {
  if (bytes.empty()) return kStatusOk;
  if (bytes.size() > static_cast<size_t>(kUnboundedCapacity)) return kStatusOutOfMemory;
  char16_t* wide = nullptr;
  const int32_t count = ConvertToWide(kUtf8CharsetIndex, 0, bytes.data(),
                                      static_cast<int32_t>(bytes.size()), &wide, nullptr);
  if (wide == nullptr) return count == 0 ? kStatusOk : kStatusOutOfMemory;
  line->assign(wide, static_cast<size_t>(count));
  FreeMemory(wide);
  return kStatusOk;
}

}  // namespace

Status ReadTextLine(StreamHandle handle, std::u16string* line) {
  line->clear();
  try {
    std::string bytes;
    bytes.reserve(kLineStep);
    for (;;) {
      char c = 0;
      Status status = StreamRead(handle, 1, &c);
      if (status == kStatusEndOfData) {
        const Status converted = ConvertLine(bytes, line);
        return converted != kStatusOk ? converted : status;
      }
      if (status != kStatusOk) return status;
      if (c == '\n') break;
      if (c == '\r') {
        char next = 0;
        status = StreamRead(handle, 1, &next);
        // A CR at the very end still ends its line; the end shows on the next call.
        if (status == kStatusOk && next != '\n') status = StreamSeek(handle, -1, kSeekCurrent);
        if (status != kStatusOk && status != kStatusEndOfData) return status;
        break;
      }
      // The string grows by a share of its size: a long line stays linear.
      bytes.push_back(c);
    }
    return ConvertLine(bytes, line);
  } catch (const std::bad_alloc&) {
    line->clear();
    return kStatusOutOfMemory;
  }
}

}  // namespace vel
