// String templates, typed numbers and number texts on arbitrary input:
// nothing may crash or touch memory outside the buffers it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sketch/gobj.h"
#include "values/number_display.h"
#include "values/number_format.h"
#include "values/string_template.h"

namespace {

// Deals the input out as typed values from one shared cursor. Past the end Byte gives 0, so
// numbers fill up with zero bytes and texts come out short, and no read goes beyond size_.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // The first byte is the highest: 00 00 01 02 gives 258.
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<int32_t>(v);
  }
  // Any bit pattern may come out, NaN and infinities included.
  double Double() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | Byte();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  // Up to n UTF-16 units, terminated.
  std::u16string Wide(size_t n) {
    std::u16string s;
    // Takes whole units, low byte first, so 41 00 gives u'A'; a single byte left at the end is not
    // used.
    while (s.size() < n && pos_ + 1 < size_) {
      s.push_back(static_cast<char16_t>(data_[pos_] | (data_[pos_ + 1] << 8)));
      pos_ += 2;
    }
    return s;
  }
  std::string Narrow(size_t n) {
    std::string s;
    while (s.size() < n && pos_ < size_) s.push_back(static_cast<char>(data_[pos_++]));
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// What CaretField gives out: the text, and an amount by which the length it reports is off.
struct CaretInput {
  std::u16string text;
  int32_t lie = 0;
};

int32_t CaretField(int32_t field, int32_t, void* context, int32_t capacity, char16_t* out) {
  auto* input = static_cast<CaretInput*>(context);
  // The reported length departs from the text on purpose: 5 units, field 4 and a lie of -10 report
  // 5 + 1 - 10 = -4. What is written stays within capacity and is terminated.
  const int32_t n = static_cast<int32_t>(input->text.size()) + field % 3;
  if (out != nullptr && capacity > 0) {
    int32_t w = 0;
    for (; w < capacity - 1 && w < static_cast<int32_t>(input->text.size()); ++w) {
      out[w] = input->text[static_cast<size_t>(w)];
    }
    out[w] = 0;
  }
  return n + input->lie;
}

// Writes into a heap block of exactly the capacity so that ASan sees any
// write past it.
std::vector<char16_t> Buffer(int32_t capacity) {
  // Capacity 0 still gets one element, so data() points at real storage. The '#' fill is not zero,
  // so a terminator is there only if somebody wrote it.
  return std::vector<char16_t>(static_cast<size_t>(capacity > 0 ? capacity : 1), u'#');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t mode = in.Byte();
  if (mode % 3 == 0) {
    const int32_t capacity = in.Byte();
    const int32_t count = in.Byte() % 8;
    // Sized before the loop and not resized after it, because params keeps c_str() pointers into
    // these strings until FormatTemplate has run.
    std::vector<std::string> narrow(static_cast<size_t>(count));
    std::vector<std::u16string> wide(static_cast<size_t>(count));
    std::vector<vel::TemplateParam> params(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      auto& p = params[static_cast<size_t>(i)];
      p.type = in.Byte() % 9;
      p.value = in.Int();
      p.extra = in.Int();
      narrow[static_cast<size_t>(i)] = in.Narrow(in.Byte() % 40);
      wide[static_cast<size_t>(i)] = in.Wide(in.Byte() % 300);
      p.narrow = narrow[static_cast<size_t>(i)].c_str();
      p.wide = wide[static_cast<size_t>(i)].c_str();
    }
    const std::u16string templ = in.Wide(512);
    std::vector<char16_t> out = Buffer(capacity);
    vel::FormatTemplate(out.data(), params.data(), templ.c_str(), count, capacity);

    // Braces evaluate left to right, so the text is read before the lie, which runs from -128 to
    // 127.
    CaretInput caret{in.Wide(64), static_cast<int8_t>(in.Byte())};
    // Bit 3 varies independently of the branch: mode 9 comes here with cut set, mode 6 without.
    const bool cut = (mode & 8) != 0;
    std::vector<char16_t> expanded = Buffer(capacity);
    vel::ExpandCaretTemplate(CaretField, &caret, templ.c_str(), -1, cut, capacity, expanded.data());
    vel::ExpandCaretTemplate(CaretField, &caret, templ.c_str(), static_cast<int32_t>(templ.size()),
                             cut, 0, nullptr);

    std::vector<char16_t> appended = Buffer(capacity);
    // Plants a terminator among the '#' units so that there is a text to append to; with capacity
    // 10, byte 23 lands on index 3.
    if (capacity > 0) appended[static_cast<size_t>(in.Byte()) % appended.size()] = 0;
    vel::AppendWideText(appended.data(), capacity, templ.c_str(), in.Byte());
  } else if (mode % 3 == 1) {
    const std::u16string text = in.Wide(1024);
    double value = 0;
    int32_t decimals = 0;
    vel::ParseNumberText(text.c_str(), &value, &decimals);
  } else {
    const double x = in.Double();
    const int32_t capacity = in.Byte();
    // Read as signed, so byte FF asks for -1 decimals.
    const int32_t decimals = static_cast<int8_t>(in.Byte());
    std::vector<char16_t> out = Buffer(capacity);
    vel::FormatNumber(out.data(), x, capacity, decimals);
    vel::ComposeNumberText(x, static_cast<int8_t>(in.Byte()), in.Byte() % 6);
  }
  return 0;
}
