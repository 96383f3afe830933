#pragma once
// One input of the template reader's fuzz target and seed corpus: a mode
// byte, then the template (UTF-16LE units with mode bit 0, else 8-bit text
// in Windows-1252 or, with bit 1, UTF-8). Bits 2 and 3 are the reader's
// wrap-record flags; with bit 4 keys go to a substitution callback that
// reads "R" + template keys as nested templates.
//
// CheckTemplateInput reads it and, when it reads, checks the round trip:
// the written template reads back and writes the same text again.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/strings/charset.h"
#include "text/text_node.h"
#include "text/text_node_types.h"
#include "text/text_template.h"

namespace vel::template_input {

inline int32_t NestedKey(TextNode** out, const void* key, int32_t length, TextNode* parent,
                         TemplateParseContext* context) {
  const int32_t size = context->charset == kTemplateUtf16 ? 2 : 1;
  auto at = [&](int32_t i) -> uint32_t {
    return size == 2 ? static_cast<const char16_t*>(key)[i] : static_cast<const uint8_t*>(key)[i];
  };
  *out = nullptr;
  if (length >= 4 && at(0) == 'R') {
    TemplateParseContext nested = *context;
    ++nested.depth;
    const auto* rest = static_cast<const uint8_t*>(key) + size;
    const int32_t r = ParseTextTemplate(&nested, out, rest, length - 1);
    if (r >= 2) {
      FreeTextNode(*out);
      *out = nullptr;
      return r;
    }
    context->lossy |= nested.lossy;
    if (*out != nullptr && parent != nullptr) AppendTextNode(*out, parent);
    return r;
  }
  if (length == 1 && at(0) == 'N') {
    *out = NewTextRun(parent, u"name", 4);
    return *out != nullptr ? 0 : 2;
  }
  return length == 1 && at(0) == 'X' ? 3 : 0;
}

struct Outcome {
  int32_t result = -1;
  bool roundTrip = true;
  std::u16string written;
};

inline Outcome CheckTemplateInput(const uint8_t* data, size_t size) {
  Outcome outcome;
  if (size < 1) return outcome;
  const uint8_t mode = data[0];
  TemplateParseContext context;
  context.flags = (mode >> 2) & 3;
  if ((mode & 0x10) != 0) context.substitute = NestedKey;
  std::vector<char16_t> wide;
  const void* text = data + 1;
  auto length = static_cast<int32_t>(size - 1);
  if ((mode & 1) != 0) {
    wide.resize((size - 1) / 2);
    if (!wide.empty()) std::memcpy(wide.data(), data + 1, wide.size() * 2);
    text = wide.data();
    length = static_cast<int32_t>(wide.size());
    context.charset = kTemplateUtf16;
  } else {
    context.charset = (mode & 2) != 0 ? kUtf8CharsetIndex : kTemplateWindows1252;
  }
  TextNode* root = nullptr;
  outcome.result = ParseTextTemplate(&context, &root, text, length);
  if (outcome.result <= 1 && root != nullptr) {
    outcome.written = WriteTemplateString(root);
    TextNode* again = nullptr;
    TemplateParseContext plain;
    plain.flags = context.flags;
    const int32_t r = ParseTextTemplate(&plain, &again, outcome.written.data(),
                                        static_cast<int32_t>(outcome.written.size()));
    outcome.roundTrip = r == 0 && again != nullptr && WriteTemplateString(again) == outcome.written;
    // The other writers and the tree operations must cope with the tree.
    WritePlainTextUtf8(root, kWriteFlattenParagraphs);
    TemplateWriteOptions narrow;
    narrow.charset = kTemplateWindows1252;
    narrow.flags = kWriteQuoteRuns | kWriteResolveChoices | kWriteNoStyles;
    WriteTemplateNarrow(root, &narrow);
    TextNode* copy = CloneTextNode(root);
    CountCaretsDeep(copy);
    FreeTextNode(NormalizeText(copy, nullptr));
    // A paragraph read from a document turned into one row, and wrapping
    // switched on and off again.
    TextNode* lines = CloneTextNode(root);
    TextNode* paragraph = FindParagraph(lines);
    if (paragraph != nullptr && paragraph != lines) {
      ParagraphToRow(&paragraph);
    } else if (lines != nullptr && SetParagraphWrap(&lines, 1, 100) != 0) {
      SetParagraphWrap(&lines, 0, 0);
    }
    FreeTextNode(lines);
    FreeTextNode(again);
  }
  FreeTextNode(root);
  return outcome;
}

}  // namespace vel::template_input
