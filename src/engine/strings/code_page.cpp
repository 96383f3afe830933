// Windows code pages on ICU. Each code page maps to an ICU converter, to one
// of our own tables of the 8-bit Mac code pages ICU lacks, or to nothing
// (the call fails, as on a system without that code page).
#include "engine/strings/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/strings/mac_code_page_tables.h"

namespace vel {
namespace {

// One row ties a Windows code page number to the name that ucnv_open is given. Several numbers may
// share a converter, as 50221 and 50222 do.
struct IcuName {
  uint32_t codePage;
  const char* name;
};

// Where Windows has a code page ICU does not carry, the nearest converter of
// the same family stands in (noted per row).
constexpr IcuName kIcuNames[] = {
    {437, "ibm-437"},
    {737, "ibm-737"},
    {775, "ibm-775"},
    {850, "ibm-850"},
    {851, "ibm-851"},
    {852, "ibm-852"},
    {855, "ibm-855"},
    {857, "ibm-857"},
    {858, "ibm-858"},
    {860, "ibm-860"},
    {861, "ibm-861"},
    {862, "ibm-862"},
    {863, "ibm-863"},
    {864, "ibm-864"},
    {865, "ibm-865"},
    {866, "ibm-866"},
    {869, "ibm-869"},
    {874, "windows-874-2000"},
    {932, "ibm-943_P15A-2003"},
    {936, "windows-936-2000"},
    {949, "windows-949-2000"},
    {950, "windows-950-2000"},
    {1250, "windows-1250"},
    {1251, "windows-1251"},
    {1252, "windows-1252"},
    {1253, "windows-1253"},
    {1254, "windows-1254"},
    {1255, "windows-1255"},
    {1256, "windows-1256"},
    {1257, "windows-1257"},
    {1258, "windows-1258"},
    {1361, "windows-949-2000"},  // Johab: nearest Korean converter
    {10000, "macintosh"},
    {10001, "ibm-943_P15A-2003"},          // Mac Japanese: Shift_JIS
    {10002, "windows-950-2000"},           // Mac Chinese Traditional: Big5
    {10003, "ibm-970_P110_P110-2006_U2"},  // Mac Korean: EUC-KR
    {10005, "windows-1255"},               // Mac Hebrew: same letter positions
    {10006, "x-mac-greek"},
    {10007, "x-mac-cyrillic"},
    {10008, "ibm-1383_P110-1999"},  // Mac Chinese Simplified: GB2312
    {10017, "x-mac-cyrillic"},      // Mac Ukrainian: the later Mac Cyrillic
    {10021, "windows-874-2000"},    // Mac Thai: same letter positions
    {10029, "x-mac-centraleurroman"},
    {10081, "x-mac-turkish"},
    {20127, "US-ASCII"},
    {20866, "KOI8-R"},
    {20932, "EUC-JP"},
    {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},
    {28600, "ISO-8859-10"},
    {28603, "ISO-8859-13"},
    {28604, "ISO-8859-14"},
    {28605, "ISO-8859-15"},
    {50220, "ISO-2022-JP"},
    {50221, "x-windows-50221"},
    {50222, "x-windows-50221"},
    {50225, "ISO-2022-KR"},
    {50227, "ISO-2022-CN"},
    {51932, "EUC-JP"},
    {51936, "ibm-1383_P110-1999"},
    {51949, "ibm-970_P110_P110-2006_U2"},
    {52936, "HZ"},
    {54936, "gb18030"},
    {65000, "UTF-7"},
    {65001, "UTF-8"},
};

const char* IcuConverterName(uint32_t codePage) {
  for (const IcuName& row : kIcuNames) {
    if (row.codePage == codePage) return row.name;
  }
  return nullptr;
}

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Opens a fresh converter for each conversion, so callbacks and shift state set for one text
// cannot reach the next. U_FAILURE ignores ICU's warnings, which leave a usable converter.
Converter OpenConverter(const char* name) {
  UErrorCode error = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &error));
  if (U_FAILURE(error)) return nullptr;
  return converter;
}

// Separates errors caused by the text itself from failures such as a lack of memory. Only the
// former are reported as untranslatable, which lets MultiByteToWideChecked try again with
// substitution.
bool IsUntranslatable(UErrorCode error) {
  return error == U_INVALID_CHAR_FOUND || error == U_ILLEGAL_CHAR_FOUND ||
         error == U_TRUNCATED_CHAR_FOUND || error == U_ILLEGAL_ESCAPE_SEQUENCE ||
         error == U_UNSUPPORTED_ESCAPE_SEQUENCE;
}

bool IcuToWide(const char* name, bool strict, const char* bytes, int32_t byteCount,
               std::u16string* result, bool* noTranslation) {
  Converter converter = OpenConverter(name);
  if (!converter) return false;
  UErrorCode error = U_ZERO_ERROR;
  // ICU substitutes bad input by default and reports no error. The stop callback turns the first
  // bad sequence into an error, which the measuring call below already meets.
  if (strict) {
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &error);
    if (U_FAILURE(error)) return false;
  }
  int32_t needed = ucnv_toUChars(converter.get(), nullptr, 0, bytes, byteCount, &error);
  // The measuring call has no room for output, so an overflow is the expected answer and needed
  // holds the full length. The error must be cleared, since ICU does nothing when it is handed a
  // failed status.
  if (error == U_BUFFER_OVERFLOW_ERROR || error == U_STRING_NOT_TERMINATED_WARNING) {
    error = U_ZERO_ERROR;
  }
  if (U_FAILURE(error) || needed < 0) {
    *noTranslation = IsUntranslatable(error);
    return false;
  }
  // The extra unit takes ICU's terminator and is cut off again afterwards: 5 units needed means 6
  // allocated and 5 kept.
  result->assign(static_cast<size_t>(needed) + 1, u'\0');
  ucnv_toUChars(converter.get(), result->data(), needed + 1, bytes, byteCount, &error);
  if (U_FAILURE(error)) return false;
  result->resize(static_cast<size_t>(needed));
  return true;
}

struct SubstitutionRecord {
  bool used = false;
};

// Substitutes like ICU's own callback and remembers that it had to.
void U_CALLCONV RecordingSubstitute(const void* context, UConverterFromUnicodeArgs* args,
                                    const UChar* codeUnits, int32_t length, UChar32 codePoint,
                                    UConverterCallbackReason reason, UErrorCode* error) {
  // ICU also calls this on reset and close, with reasons above UCNV_IRREGULAR. Those are no
  // substitutions, and at close the record is already gone, because IcuFromWide declares it after
  // the converter. The context must therefore not be touched for them.
  if (reason <= UCNV_IRREGULAR) {
    static_cast<SubstitutionRecord*>(const_cast<void*>(context))->used = true;
  }
  UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, codePoint, reason, error);
}

bool IcuFromWide(const char* name, bool noBestFit, const char16_t* text, int32_t count,
                 std::string* result, bool* usedDefault) {
  Converter converter = OpenConverter(name);
  if (!converter) return false;
  UErrorCode error = U_ZERO_ERROR;
  // UTF-8 keeps its own substitute (U+FFFD), as the system writes it.
  if (std::strcmp(name, "UTF-8") != 0) {
    ucnv_setSubstChars(converter.get(), "?", 1, &error);
    // A converter may refuse a one-byte substitute. It then keeps its own, and the conversion goes
    // on.
    error = U_ZERO_ERROR;
  }
  // Without fallbacks, a character that has only a one-way, approximate mapping goes to the
  // substitute and is recorded as a loss.
  ucnv_setFallback(converter.get(), noBestFit ? false : true);
  SubstitutionRecord record;
  ucnv_setFromUCallBack(converter.get(), RecordingSubstitute, &record, nullptr, nullptr, &error);
  if (U_FAILURE(error)) return false;
  int32_t needed = ucnv_fromUChars(converter.get(), nullptr, 0, text, count, &error);
  if (error == U_BUFFER_OVERFLOW_ERROR || error == U_STRING_NOT_TERMINATED_WARNING) {
    error = U_ZERO_ERROR;
  }
  if (U_FAILURE(error) || needed < 0) return false;
  result->assign(static_cast<size_t>(needed) + 1, '\0');
  // The measuring call ran the callback too, so the record is cleared to describe the writing call
  // alone.
  record.used = false;
  ucnv_fromUChars(converter.get(), result->data(), needed + 1, text, count, &error);
  if (U_FAILURE(error)) return false;
  result->resize(static_cast<size_t>(needed));
  if (usedDefault && record.used) *usedDefault = true;
  return true;
}

void TableToWide(const char16_t* high, const char* bytes, int32_t byteCount,
                 std::u16string* result) {
  result->resize(static_cast<size_t>(byteCount));
  for (int32_t i = 0; i < byteCount; ++i) {
    // A plain char may be signed, and the upper bytes would then give a negative index. Byte 0x8A
    // reads entry 10 of the upper half.
    auto b = static_cast<unsigned char>(bytes[i]);
    (*result)[static_cast<size_t>(i)] = b < 0x80 ? char16_t{b} : high[b - 0x80];
  }
}

void TableFromWide(const char16_t* high, const char16_t* text, int32_t count, std::string* result,
                   bool* usedDefault) {
  result->clear();
  for (int32_t i = 0; i < count; ++i) {
    char16_t c = text[i];
    if (c < 0x80) {
      result->push_back(static_cast<char>(c));
      continue;
    }
    int found = -1;
    // Reverses the table by search: a match at entry 10 gives byte 0x8A, and the lowest byte wins
    // if a character occurs twice.
    for (int k = 0; k < 128; ++k) {
      if (high[k] == c) {
        found = k;
        break;
      }
    }
    if (found >= 0) {
      result->push_back(static_cast<char>(0x80 + found));
      continue;
    }
    // One default character per code point, also for a surrogate pair.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // Steps over the low half, so a pair yields one question mark. A lone surrogate gets its
      // own.
      ++i;
    }
    result->push_back('?');
    if (usedDefault) *usedDefault = true;
  }
}

}  // namespace

bool CodePageSupported(uint32_t codePage) {
  return MacCodePageHighHalf(codePage) != nullptr || IcuConverterName(codePage) != nullptr;
}

std::u16string CodePageName(uint32_t codePage) {
  std::string name = std::to_string(codePage);
  // The ICU name comes first here, although the conversions prefer the Mac table. Code page 1252
  // reads "1252 (windows-1252)", and an unknown one is just its number. Widening byte by byte at
  // the end works because the names are ASCII.
  if (const char* converter = IcuConverterName(codePage)) {
    name += std::string(" (") + converter + ")";
  } else if (MacCodePageHighHalf(codePage) != nullptr) {
    name += " (Macintosh)";
  }
  return std::u16string(name.begin(), name.end());
}

int32_t CodePageToWide(uint32_t codePage, bool strict, const char* bytes, int32_t byteCount,
                       char16_t* out, int32_t capacity, bool* noTranslation) {
  bool untranslatable = false;
  if (noTranslation) *noTranslation = false;
  if (bytes == nullptr || byteCount <= 0 || capacity < 0) return 0;
  std::u16string text;
  // The Mac tables take precedence over ICU. They translate every byte to one unit, so the strict
  // setting has no effect and nothing is reported as untranslatable.
  if (const char16_t* high = MacCodePageHighHalf(codePage)) {
    TableToWide(high, bytes, byteCount, &text);
  } else if (const char* name = IcuConverterName(codePage)) {
    if (!IcuToWide(name, strict, bytes, byteCount, &text, &untranslatable)) {
      if (noTranslation) *noTranslation = untranslatable;
      return 0;
    }
  } else {
    return 0;
  }
  if (text.size() > static_cast<size_t>(INT32_MAX)) return 0;
  auto n = static_cast<int32_t>(text.size());
  // The whole text has been converted by now, so measuring costs as much as converting and gives
  // the exact length.
  if (out == nullptr || capacity == 0) return n;
  // Text that does not fit is not cut: 6 units into a capacity of 5 give 0 and leave the buffer
  // untouched. The untranslatable flag stays false, so callers can tell this from bad input.
  if (n > capacity) return 0;
  std::memcpy(out, text.data(), static_cast<size_t>(n) * sizeof(char16_t));
  return n;
}

int32_t CodePageFromWide(uint32_t codePage, bool noBestFit, const char16_t* text, int32_t count,
                         char* out, int32_t capacity, bool* usedDefault) {
  if (usedDefault) *usedDefault = false;
  if (text == nullptr || count <= 0 || capacity < 0) return 0;
  std::string bytes;
  bool used = false;
  if (const char16_t* high = MacCodePageHighHalf(codePage)) {
    TableFromWide(high, text, count, &bytes, &used);
  } else if (const char* name = IcuConverterName(codePage)) {
    if (!IcuFromWide(name, noBestFit, text, count, &bytes, &used)) return 0;
  } else {
    return 0;
  }
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return 0;
  auto n = static_cast<int32_t>(bytes.size());
  if (out != nullptr && capacity != 0) {
    if (n > capacity) return 0;
    std::memcpy(out, bytes.data(), static_cast<size_t>(n));
  }
  // Set only once the conversion has succeeded, so each failure, including a buffer that is too
  // small, leaves the caller's flag false. Measuring reports substitutions as well.
  if (usedDefault) *usedDefault = used;
  return n;
}

}  // namespace vel
