/*
 * Turns template text, in code page bytes or UTF-16, into a tree of text nodes by recursive
 * descent. The public entries supply a default context when none is given and call ParseWith,
 * which sets up a Cursor; it is passed by reference, so position and nesting depth carry over from
 * one parser to the next. ParseNodeOpen reads "<" and the type letter and picks the parser for the
 * rest, and ParseNode adds the closing ">". Results are ordered: 0 and 1 carry on, 2 and 3 abort,
 * and half-built nodes are freed on the way out.
 */
#include <algorithm>
#include <cstring>

#include "engine/memory/reserve_alloc.h"
#include "engine/strings/charset.h"
#include "text/text_node_types.h"
#include "text/text_style_ops.h"
#include "text/text_template.h"

namespace vel {
namespace {

// A read position in a template of bytes or UTF-16 units. Every read stays
// inside [pos, end); structural reads see a UTF-16 unit of 256 or more, and
// the end of the text, as the character 0.
struct Cursor {
  // Not null during a parse, because the entries put a default here, so the parsers read charset
  // and flags without a test.
  TemplateParseContext* context = nullptr;
  // One of the two pointers is set, chosen by the charset; Wide() tells which.
  const uint8_t* bytes = nullptr;
  const char16_t* wide = nullptr;
  int32_t pos = 0;
  int32_t end = 0;
  // Nodes open at this point, counted on from the context's depth when a substitution parses a
  // template of its own.
  int32_t depth = 0;

  bool Wide() const { return wide != nullptr; }
  uint32_t RawAt(int32_t i) const {
    if (i < 0 || i >= end) return 0;
    return Wide() ? wide[i] : bytes[i];
  }
  char16_t At(int32_t i) const {
    const uint32_t u = RawAt(i);
    return u >= 256 ? 0 : static_cast<char16_t>(u);
  }
  char16_t Peek() const { return At(pos); }
  // At the end this answers 0 and stays put, so a check such as Take() != u'>' fails there without
  // a separate test for the end.
  char16_t Take() {
    const char16_t c = Peek();
    if (pos < end) ++pos;
    return c;
  }
  bool AtEnd() const { return pos >= end; }
  int32_t Left() const { return end - pos; }
  const void* Address(int32_t i) const {
    return Wide() ? static_cast<const void*>(wide + i) : static_cast<const void*>(bytes + i);
  }
};

int32_t HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Stops at the first character that is no hex digit and leaves it for the caller. No digits read
// as 0, and "12C" gives (1 * 16 + 2) * 16 + 12 = 300. Beyond eight digits the unsigned value wraps
// to its last eight, so callers that use it as a length compare it with the text left first.
uint32_t ReadHex(Cursor& c) {
  uint32_t v = 0;
  for (int32_t d = HexValue(c.Peek()); d >= 0; d = HexValue(c.Peek())) {
    v = v * 16 + static_cast<uint32_t>(d);
    c.Take();
  }
  return v;
}

int32_t ParseNode(Cursor& c, TextNode** out, TextNode* parent);

void Notify(Cursor& c, TextNode* node) {
  if (node != nullptr && c.context != nullptr && c.context->nodeCreated != nullptr) {
    c.context->nodeCreated(node, c.context);
  }
}

// Children while the next character is "<"; a failing child frees the node.
int32_t ParseChildren(Cursor& c, TextNode* node) {
  int32_t worst = kTemplateOk;
  while (c.Peek() == u'<') {
    TextNode* child = nullptr;
    // Passing node as the parent lets the child's own parser append it; nothing is appended here.
    const int32_t r = ParseNode(c, &child, node);
    if (r >= kTemplateNoMemory) {
      // The node is gone after this, so a caller that gets 2 or 3 must neither touch it nor store
      // it in *out.
      FreeTextNode(node);
      return r;
    }
    worst = std::max(worst, r);
  }
  return worst;
}

// For types without attributes of their own: the body is just children, and an immediate ">" gives
// a childless node.
int32_t ParseGeneric(TextNodeKind type, Cursor& c, TextNode** out, TextNode* parent) {
  TextNode* node = CreateTextNode(type, parent, 0);
  if (node == nullptr) return kTemplateNoMemory;
  const int32_t r = ParseChildren(c, node);
  if (r < kTemplateNoMemory) *out = node;
  return r;
}

// The characters [start, start + count) of the template as a run's text.
int32_t SetRunFromTemplate(Cursor& c, TextNode* run, int32_t start, int32_t count) {
  if (count <= 0) return kTemplateOk;
  if (c.Wide()) return SetRunText(run, c.wide + start, count) ? kTemplateOk : kTemplateNoMemory;
  const char* bytes = reinterpret_cast<const char*>(c.bytes + start);
  char16_t* converted = nullptr;
  int32_t lossy = 0;
  const int32_t n = ConvertToWide(c.context->charset, 0, bytes, count, &converted, &lossy);
  int32_t result = kTemplateOk;
  if (n > 0) {
    if (SetRunText(run, converted, n) == 0) result = kTemplateNoMemory;
    FreeMemory(converted);
  } else {
    // Bytes the code page cannot convert are kept one unit each.
    if (SetRunTextNarrow(run, bytes, count) == 0) result = kTemplateNoMemory;
    lossy = 1;
  }
  // Set here and not cleared by the reader, so the mark stays across parses until the context's
  // owner resets it.
  if (lossy != 0) c.context->lossy = 1;
  return result;
}

// RUNTEXT: quoted, or HEX count "x" and that many characters.
int32_t ReadRunText(Cursor& c, int32_t* start, int32_t* count) {
  const char16_t q = c.Peek();
  // Quoted text has no escape: the first repeat of the opening quote ends it, so text holding both
  // kinds of quote needs the counted form.
  if (q == u'\'' || q == u'"') {
    c.Take();
    *start = c.pos;
    while (c.pos < c.end && c.RawAt(c.pos) != q) ++c.pos;
    if (c.pos >= c.end) return kTemplateSyntax;
    *count = c.pos - *start;
    c.Take();
    return kTemplateOk;
  }
  const uint32_t n = ReadHex(c);
  if (c.Take() != u'x') return kTemplateSyntax;
  // Compared as unsigned before the cast, so a count such as FFFFFFFF is refused instead of
  // turning negative. For "3xabc" n is 3, start is at "a" and the position ends after "c".
  if (n > static_cast<uint32_t>(c.Left())) return kTemplateSyntax;
  *start = c.pos;
  *count = static_cast<int32_t>(n);
  c.pos += *count;
  return kTemplateOk;
}

int32_t ParseRun(Cursor& c, TextNode** out, TextNode* parent) {
  int32_t start = 0;
  int32_t count = 0;
  const int32_t r = ReadRunText(c, &start, &count);
  if (r != kTemplateOk) return r;
  // Made without a parent and appended once its text is set, so a failure leaves the parent as it
  // was.
  TextNode* run = CreateTextNode(TextNodeKind::Run, nullptr, 0);
  if (run == nullptr) return kTemplateNoMemory;
  if (SetRunFromTemplate(c, run, start, count) != kTemplateOk) {
    FreeTextNode(run);
    return kTemplateNoMemory;
  }
  AppendTextNode(run, parent);
  *out = run;
  return kTemplateOk;
}

// Attributes are a letter and a hex number run together: "W1+2" sets attribute 2 to 1 and
// attribute 10 to 2. No separator is needed because none of the style letters is a hex digit.
int32_t ParseStyle(Cursor& c, TextNode** out, TextNode* parent) {
  TextNode* node = CreateTextNode(TextNodeKind::Style, parent, 0);
  if (node == nullptr) return kTemplateNoMemory;
  TextStyle& style = AsStyleNode(node)->style;
  for (;;) {
    const char16_t letter = c.Peek();
    if (letter == u'<' || letter == u'>') break;
    // Peek answers 0 both at the end and for a unit of 256 or more, so the end is tested by
    // position. Without this the loop would never finish on cut-off text, as Take no longer moves
    // there.
    if (c.AtEnd()) {
      FreeTextNode(node);
      return kTemplateSyntax;
    }
    c.Take();
    const int32_t index = TextStyleLetterIndex(letter);
    int32_t v = static_cast<int32_t>(ReadHex(c));
    // The number was read before this test so that an unknown letter is dropped together with its
    // digits.
    if (index >= kTextStyleAttributeCount) continue;
    if (index == 0 && c.context->translateFont != nullptr) {
      v = c.context->translateFont(v, c.context);
    }
    // Narrowing restores negative values: the writer puts -1 out as FFFFFFFF, which becomes -1
    // again in 16 bits.
    SetStyleAttribute(&style, index, static_cast<int16_t>(v));
  }
  const int32_t r = ParseChildren(c, node);
  if (r < kTemplateNoMemory) *out = node;
  return r;
}

int32_t ParseSymbol(Cursor& c, TextNode** out, TextNode* parent) {
  const auto code = static_cast<int32_t>(ReadHex(c));
  TextNode* node = NewSymbolNode(parent, code);
  if (node == nullptr) return kTemplateNoMemory;
  *out = node;
  return kTemplateOk;
}

int32_t ParseEmpty(TextNode** out, TextNode* parent) {
  TextNode* node = CreateTextNode(TextNodeKind::Empty, parent, 0);
  if (node == nullptr) return kTemplateNoMemory;
  *out = node;
  return kTemplateOk;
}

// Finds the key's characters and asks the callback for a node. A key is empty, bracketed or
// quoted, a single character right before ">", or a hex count with "x". The single character is
// tested before the count, so "<%5>" has the key "5" and not a length of 5.
int32_t ParseKey(Cursor& c, TextNode** out, TextNode* parent) {
  int32_t start = c.pos;
  int32_t length = 0;
  const char16_t first = c.Peek();
  if (first == u'>') {
    length = 0;
  } else if (first == u'[' || first == u'\'' || first == u'"') {
    const uint32_t close = first == u'[' ? u']' : first;
    c.Take();
    start = c.pos;
    while (c.pos < c.end && c.RawAt(c.pos) != close) ++c.pos;
    if (c.pos >= c.end) return kTemplateSyntax;
    length = c.pos - start;
    c.Take();
  } else if (!c.AtEnd() && c.At(c.pos + 1) == u'>') {
    length = 1;
    c.Take();
  } else {
    const uint32_t n = ReadHex(c);
    if (c.Take() != u'x') return kTemplateSyntax;
    if (n > static_cast<uint32_t>(c.Left())) return kTemplateSyntax;
    start = c.pos;
    length = static_cast<int32_t>(n);
    c.pos += length;
  }
  TemplateParseContext* context = c.context;
  TextNode* node = nullptr;
  // Without a callback the key still reads, as an empty node, and the result reports it as
  // tolerated.
  int32_t r = kTemplateTolerated;
  if (context->substitute != nullptr) {
    const int32_t saved = context->depth;
    // A template the callback parses with this context goes on counting from this depth, so keys
    // that expand to further keys still meet the nesting limit. The old value is put back because
    // the context outlives the key.
    context->depth = c.depth;
    r = context->substitute(&node, c.Address(start), length, parent, context);
    context->depth = saved;
    if (r >= kTemplateNoMemory) {
      // Only a loose node is freed here; one that already hangs in a tree goes with that tree.
      if (node != nullptr && node->parent == nullptr && node != parent) FreeTextNode(node);
      return r;
    }
  }
  if (node == nullptr) {
    node = CreateTextNode(TextNodeKind::Empty, parent, 0);
    if (node == nullptr) return kTemplateNoMemory;
  } else if (node->parent != parent && parent != nullptr) {
    // A node the callback left loose or hung elsewhere is moved under the parent.
    DetachTextNode(node);
    AppendTextNode(node, parent);
  }
  *out = node;
  return r;
}

// Reads the chosen number, an optional "x" with the node's value, then the alternatives: "2x1F"
// means chosen 2 and value 31.
int32_t ParseChoice(Cursor& c, TextNode** out, TextNode* parent) {
  TextNode* node = CreateTextNode(TextNodeKind::Choice, parent, 0);
  if (node == nullptr) return kTemplateNoMemory;
  const uint32_t chosen = ReadHex(c);
  if (c.Peek() == u'x') {
    c.Take();
    node->value = static_cast<int32_t>(ReadHex(c));
  }
  int32_t worst = kTemplateOk;
  while (c.Peek() == u'<') {
    TextNode* alternative = nullptr;
    // Parsed without a parent because alternatives go into the choice's own list, not among its
    // children.
    const int32_t r = ParseNode(c, &alternative, nullptr);
    if (r >= kTemplateNoMemory) {
      FreeTextNode(node);
      return r;
    }
    worst = std::max(worst, r);
    if (AddChoiceAlternative(node, alternative) == 0) {
      // The list did not take the alternative, so it is still loose and has to be freed apart from
      // the choice.
      FreeTextNode(alternative);
      FreeTextNode(node);
      return kTemplateNoMemory;
    }
  }
  // Checked after the alternatives because their count is not known earlier. The count itself is
  // allowed, so three alternatives permit 0 to 3.
  if (chosen > static_cast<uint32_t>(ChoiceCount(node))) {
    FreeTextNode(node);
    return kTemplateSyntax;
  }
  AsChoice(node)->chosen = static_cast<int32_t>(chosen);
  *out = node;
  return worst;
}

// Nodes after an extension record's region: parsed and thrown away.
int32_t SkipFollowingNodes(Cursor& c) {
  while (c.Peek() == u'<') {
    TextNode* thrown = nullptr;
    const int32_t r = ParseNode(c, &thrown, nullptr);
    // Thrown-away nodes must still be readable: an abort in one of them fails the whole record.
    if (r >= kTemplateNoMemory) return r;
    FreeTextNode(thrown);
  }
  return kTemplateOk;
}

int32_t ReadRegion(Cursor& c, int32_t* start, int32_t* count) {
  const uint32_t n = ReadHex(c);
  if (c.Take() != u'x') return kTemplateSyntax;
  if (n > static_cast<uint32_t>(c.Left())) return kTemplateSyntax;
  *start = c.pos;
  *count = static_cast<int32_t>(n);
  c.pos += *count;
  return kTemplateOk;
}

// The counted region lets a record of another kind than "P" be stepped over without reading its
// contents; it then stands as an empty node.
int32_t ParseExtension(Cursor& c, TextNode** out, TextNode* parent) {
  const char16_t kind = c.Take();
  int32_t start = 0;
  int32_t count = 0;
  int32_t r = ReadRegion(c, &start, &count);
  if (r != kTemplateOk) return r;
  TextNode* candidate = CreateTextNode(TextNodeKind::Empty, nullptr, 0);
  if (candidate == nullptr) return kTemplateNoMemory;
  if (kind == u'P') {
    // A fallback list: the last alternative that reads stands.
    Cursor region = c;
    region.pos = start;
    // The copied cursor ends with the region, so an alternative cannot read beyond it whatever
    // lengths it states.
    region.end = start + count;
    while (region.Peek() == u'<') {
      TextNode* node = nullptr;
      // A failure ends the list and not the record, since c is already past the region. Of
      // alternatives A, B and C with C unreadable, B stands; if A is unreadable, the empty node
      // made above does.
      if (ParseNode(region, &node, nullptr) >= kTemplateNoMemory) break;
      FreeTextNode(candidate);
      candidate = node;
    }
  }
  r = SkipFollowingNodes(c);
  if (r >= kTemplateNoMemory) {
    FreeTextNode(candidate);
    return r;
  }
  AppendTextNode(candidate, parent);
  *out = candidate;
  return kTemplateOk;
}

// "<F1" N "x" FIELD "x" W "x" C "x" BITS "x" [NESTED] ">" inside a paragraph.
int32_t ParseWrapRecord(Cursor& c, TextNode* paragraph, bool* first) {
  // Records nest by calling this function directly, without ParseNodeOpen, so the depth limit is
  // tested here as well.
  if (c.depth >= kTemplateMaxDepth) return kTemplateSyntax;
  c.Take();  // "<"
  c.Take();  // "F"
  c.Take();  // "1"
  const uint32_t n = ReadHex(c);
  if (c.Take() != u'x') return kTemplateSyntax;
  if (n > static_cast<uint32_t>(c.Left())) return kTemplateSyntax;
  // n counts from here to the nested record or the closing ">", so any other character at that
  // place means a damaged record. The fields are still read one by one below.
  const char16_t at = c.At(c.pos + static_cast<int32_t>(n));
  if (at != u'<' && at != u'>') return kTemplateSyntax;
  while (!c.AtEnd() && c.Peek() != u'x') c.Take();
  if (c.Take() != u'x') return kTemplateSyntax;
  const uint32_t width = ReadHex(c);
  if (width == 0 || c.Take() != u'x') return kTemplateSyntax;
  const uint32_t ch = ReadHex(c);
  if (c.Take() != u'x') return kTemplateSyntax;
  const int32_t bitsStart = c.pos;
  while (HexValue(c.Peek()) >= 0) c.Take();
  const int32_t bitsEnd = c.pos;
  if (c.Take() != u'x') return kTemplateSyntax;
  const int32_t flags = c.context->flags;
  if ((flags & kTemplateIgnoreWrapRecords) == 0) {
    TextParagraphNode* p = AsParagraph(paragraph);
    // The first record clears the old breaks and the following ones add to them, one break
    // character each. The flag is shared by reference, so a nested record does not wipe what the
    // outer one set.
    if (*first) {
      *first = false;
      ResetParagraphBreaks(paragraph);
      p->wrapWidth = (flags & kTemplateKeepWrapWidth) != 0 ? static_cast<int32_t>(width) : -1;
    }
    // Bits are matched against the lines read so far and those beyond are dropped, so a record has
    // to follow its lines.
    const int32_t lines = CountTextChildren(paragraph);
    for (int32_t i = bitsStart; i < bitsEnd; ++i) {
      const int32_t digit = HexValue(c.At(i));
      for (int32_t b = 0; b < 4; ++b) {
        const int32_t line = (i - bitsStart) * 4 + b;
        if (line >= lines || (digit & (8 >> b)) == 0) continue;
        if (SetParagraphBreakEntry(paragraph, line, static_cast<char16_t>(ch)) == 0) {
          return kTemplateNoMemory;
        }
      }
    }
  }
  if (c.Peek() == u'<' && c.At(c.pos + 1) == u'F' && c.At(c.pos + 2) == u'1') {
    ++c.depth;
    const int32_t r = ParseWrapRecord(c, paragraph, first);
    --c.depth;
    if (r != kTemplateOk) return r;
  }
  if (c.Take() != u'>') return kTemplateSyntax;
  return kTemplateOk;
}

int32_t ParseParagraph(Cursor& c, TextNode** out, TextNode* parent) {
  TextNode* node = CreateTextNode(TextNodeKind::Paragraph, parent, 0);
  if (node == nullptr) return kTemplateNoMemory;
  int32_t worst = kTemplateOk;
  switch (c.Take()) {
    case u'L':
      AsParagraph(node)->alignment = 0;
      break;
    case u'C':
      AsParagraph(node)->alignment = 1;
      break;
    case u'R':
      AsParagraph(node)->alignment = 2;
      break;
    default:
      // Any other letter is used up too, and the paragraph is centred.
      AsParagraph(node)->alignment = 1;
      worst = kTemplateTolerated;
      break;
  }
  bool first = true;
  while (c.Peek() == u'<') {
    int32_t r = kTemplateOk;
    // Wrap records are recognised before ParseNode sees them, since they change the paragraph and
    // make no node.
    if (c.At(c.pos + 1) == u'F' && c.At(c.pos + 2) == u'1') {
      r = ParseWrapRecord(c, node, &first);
    } else {
      TextNode* line = nullptr;
      r = ParseNode(c, &line, node);
    }
    if (r >= kTemplateNoMemory) {
      FreeTextNode(node);
      return r;
    }
    worst = std::max(worst, r);
  }
  *out = node;
  return worst;
}

// One node from its "<" up to (not including) its ">".
int32_t ParseNodeOpen(Cursor& c, TextNode** out, TextNode* parent) {
  *out = nullptr;
  if (c.depth >= kTemplateMaxDepth) return kTemplateSyntax;
  if (c.Take() != u'<') return kTemplateSyntax;
  TextNodeKind type = TextNodeKind::Row;
  if (!TextNodeKindForLetter(c.Take(), &type)) return kTemplateSyntax;
  ++c.depth;
  int32_t r = kTemplateSyntax;
  switch (type) {
    case TextNodeKind::Paragraph:
      r = ParseParagraph(c, out, parent);
      break;
    case TextNodeKind::Run:
      r = ParseRun(c, out, parent);
      break;
    case TextNodeKind::Style:
      r = ParseStyle(c, out, parent);
      break;
    case TextNodeKind::Symbol:
      r = ParseSymbol(c, out, parent);
      break;
    case TextNodeKind::Empty:
      r = ParseEmpty(out, parent);
      break;
    case TextNodeKind::Key:
      r = ParseKey(c, out, parent);
      break;
    case TextNodeKind::Choice:
      r = ParseChoice(c, out, parent);
      break;
    case TextNodeKind::Extension:
      r = ParseExtension(c, out, parent);
      break;
    default:
      r = ParseGeneric(type, c, out, parent);
      break;
  }
  --c.depth;
  // Keeps a pointer to a node that was already freed from reaching the caller.
  if (r >= kTemplateNoMemory) *out = nullptr;
  return r;
}

int32_t ParseNode(Cursor& c, TextNode** out, TextNode* parent) {
  // Looked at before the cursor moves. What a "%" key yields is not announced here; if the
  // callback parses a template with this context, that parse announces its nodes itself.
  const bool substituted = c.Peek() == u'<' && c.At(c.pos + 1) == u'%';
  int32_t r = ParseNodeOpen(c, out, parent);
  if (r >= kTemplateNoMemory) return r;
  if (c.Take() != u'>') {
    FreeTextNode(*out);
    *out = nullptr;
    return kTemplateSyntax;
  }
  if (!substituted) Notify(c, *out);
  return r;
}

// The root goes through ParseNodeOpen and not ParseNode, which would free it when just the final
// ">" is missing. Text after the root is not looked at.
int32_t ParseWith(TemplateParseContext* context, TextNode** out, const void* text, int32_t length,
                  int32_t* consumed = nullptr) {
  if (out == nullptr) return kTemplateSyntax;
  *out = nullptr;
  if (text == nullptr || length < 0) return kTemplateSyntax;
  Cursor c;
  c.context = context;
  if (context->charset == kTemplateUtf16) {
    c.wide = static_cast<const char16_t*>(text);
  } else {
    c.bytes = static_cast<const uint8_t*>(text);
  }
  c.end = length;
  c.depth = context->depth;
  const bool substituted = c.Peek() == u'<' && c.At(1) == u'%';
  const int32_t r = ParseNodeOpen(c, out, nullptr);
  if (r >= kTemplateNoMemory) return r;
  if (c.Take() != u'>') return kTemplateSyntax;
  if (!substituted) Notify(c, *out);
  if (consumed != nullptr) *consumed = c.pos;
  return r;
}

}  // namespace

int32_t ParseTextTemplatePrefix(TemplateParseContext* context, TextNode** out, const void* text,
                                int32_t length, int32_t* consumed) {
  // Stays 0 on failure, because ParseWith stores the count as its last step.
  if (consumed != nullptr) *consumed = 0;
  TemplateParseContext plain;
  return ParseWith(context == nullptr ? &plain : context, out, text, length, consumed);
}

int32_t ParseTextTemplate(TemplateParseContext* context, TextNode** out, const void* text,
                          int32_t length) {
  if (context == nullptr) {
    TemplateParseContext plain;
    return ParseWith(&plain, out, text, length);
  }
  return ParseWith(context, out, text, length);
}

int32_t ParseTextTemplate(TextNode** out, const char16_t* text) {
  // A null text gets length 0 here and is then refused by ParseWith.
  int32_t n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  TemplateParseContext plain;
  return ParseWith(&plain, out, text, n);
}

int32_t ParseTextTemplateNarrow(TextNode** out, const char* text) {
  TemplateParseContext narrow;
  narrow.charset = kTemplateWindows1252;
  return ParseWith(&narrow, out, text,
                   text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0);
}

}  // namespace vel
