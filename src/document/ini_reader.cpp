/*
 * Reads INI-style text from a stream and hands its sections and keys to a callback in file order.
 * IniRead fetches one line at a time and HandleLine sorts it: a bracketed line is a section, a
 * line with an equals sign is a key, and other lines are passed over. A value is trimmed,
 * unquoted, unescaped and given CR LF line ends, in that order, before the handler sees it.
 */
#include "document/ini_reader.h"

#include <cstdlib>
#include <new>

#include "document/file_io.h"
#include "document/file_string.h"
#include "document/text_line.h"
#include "engine/memory/reserve_alloc.h"

namespace vel {
namespace {

bool IsAsciiSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

Status HandleLine(std::u16string line, const IniHandler& handler) {
  TrimSpace(&line);
  // The size test also keeps front() and back() away from an empty line. A line of just the two
  // brackets reports an empty section name.
  if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
    return handler(IniLineKind::kSection, line.substr(1, line.size() - 2), std::u16string());
  }
  // The first equals sign splits the line, so a=b=c gives key a and value b=c.
  const size_t equals = line.find(u'=');
  if (equals == std::u16string::npos) return kStatusOk;
  std::u16string key = line.substr(0, equals);
  std::u16string value = line.substr(equals + 1);
  TrimSpace(&key);
  TrimSpace(&value);
  // Quotes come off after the trimming, so blanks inside them survive. The closing quote may be
  // missing.
  if (!value.empty() && value.front() == u'"') {
    value.erase(0, 1);
    if (!value.empty() && value.back() == u'"') value.pop_back();
  }
  UnescapeText(&value);
  // Runs after the unescaping, so a line end written as an escape also becomes CR LF.
  char16_t* normalized = NormalizeNewlinesToCrLf(value.c_str());
  if (normalized == nullptr) return kStatusOutOfMemory;
  std::u16string copy(normalized);
  FreeMemory(normalized);
  return handler(IniLineKind::kKey, key, copy);
}

}  // namespace

void TrimSpace(std::u16string* text) {
  size_t end = text->size();
  while (end > 0 && IsAsciiSpace((*text)[end - 1])) --end;
  size_t start = 0;
  while (start < end && IsAsciiSpace((*text)[start])) ++start;
  *text = text->substr(start, end - start);
}

void UnescapeText(std::u16string* text) {
  // Entry k of one array answers entry k of the other. The loop below stops at 7 to leave out the
  // string's own terminator.
  static constexpr char16_t kFrom[] = u"abfnrtv";
  static constexpr char16_t kTo[] = {u'\a', u'\b', u'\f', u'\n', u'\r', u'\t', u'\v'};
  std::u16string out;
  out.reserve(text->size());
  for (size_t i = 0; i < text->size(); ++i) {
    char16_t c = (*text)[i];
    // The index moves past both characters, so a doubled backslash gives one and cannot start
    // another escape. A single backslash at the very end is kept.
    if (c == u'\\' && i + 1 < text->size()) {
      c = (*text)[++i];
      for (size_t k = 0; k < 7; ++k) {
        if (kFrom[k] == c) {
          c = kTo[k];
          break;
        }
      }
    }
    out.push_back(c);
  }
  *text = std::move(out);
}

Status IniRead(StreamHandle stream, const IniHandler& handler) {
  try {
    for (;;) {
      std::u16string line;
      const Status read = ReadTextLine(stream, &line);
      if (read == kStatusEndOfData) {
        // The last line may lack its ending: it is a line all the same.
        return line.empty() ? kStatusOk : HandleLine(std::move(line), handler);
      }
      // End of data was dealt with above, so what is left here is a real read error.
      if (IsFailure(read)) return read;
      const Status handled = HandleLine(std::move(line), handler);
      // Any non-zero result stops the read, even one that is only a warning.
      if (handled != kStatusOk) return handled;
    }
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
}

}  // namespace vel
