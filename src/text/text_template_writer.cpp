/*
 * Writes a tree of text nodes as template text or as UTF-8 plain text, through a Sink that counts
 * characters and stores them when it has an output. The string functions run the same walk twice,
 * first for the size and then to fill the buffer, so both passes must give the same characters,
 * callbacks included. WriteTree walks the links in a loop: Open writes a node up to its children
 * and Close ends it, while choices and custom nodes start a nested WriteTree. Plain text takes the
 * separate, recursive path through Plain. WriteTree changes the root's links while it runs, so the
 * tree must not be used elsewhere meanwhile.
 */
#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "engine/base/catalogue.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/strings/charset.h"
#include "text/symbol_table.h"
#include "text/text_node_types.h"
#include "text/text_style_ops.h"
#include "text/text_template.h"

namespace vel {
namespace {

constexpr char16_t kEnDash = 0x2013;

// Where the writer puts characters: UTF-16 units or bytes, counted always,
// stored only when there is an output.
class Sink {
 public:
  Sink(void* output, bool wide) : output_(output), wide_(wide) {}
  bool Wide() const { return wide_; }
  int32_t Count() const { return count_; }
  void* Position() const {
    if (output_ == nullptr) return nullptr;
    return wide_ ? static_cast<void*>(static_cast<char16_t*>(output_) + count_)
                 : static_cast<void*>(static_cast<char*>(output_) + count_);
  }
  // Counts characters that a node hook has stored itself through Position().
  void Skip(int32_t n) { count_ += n; }
  void Ascii(char c) {
    if (output_ != nullptr) {
      if (wide_) {
        // The cast through unsigned char keeps a byte of 128 or more from being sign-extended into
        // a wide unit.
        static_cast<char16_t*>(output_)[count_] = static_cast<unsigned char>(c);
      } else {
        static_cast<char*>(output_)[count_] = c;
      }
    }
    ++count_;
  }
  void Ascii(const char* s) {
    while (*s != 0) Ascii(*s++);
  }
  // Meant for a wide sink, as Bytes is for a narrow one: neither looks at wide_, and count_ is in
  // units of the sink's own size.
  void Units(const char16_t* s, int32_t n) {
    if (output_ != nullptr && n > 0) {
      std::memcpy(static_cast<char16_t*>(output_) + count_, s, sizeof(char16_t) * n);
    }
    count_ += n;
  }
  void Bytes(const char* s, int32_t n) {
    if (output_ != nullptr && n > 0) std::memcpy(static_cast<char*>(output_) + count_, s, n);
    count_ += n;
  }
  // Digits come out lowest first and are written in reverse: 300 gives C, 2, 1 and then "12C".
  // Eight places hold 32 bits, and 0 writes nothing, which the reader takes as 0.
  void Hex(uint32_t v) {
    char digits[8];
    int32_t n = 0;
    while (v != 0) {
      const uint32_t d = v & 15;
      digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
      v >>= 4;
    }
    while (n > 0) Ascii(digits[--n]);
  }

 private:
  void* output_;
  bool wide_;
  int32_t count_ = 0;
};

// Must agree with Sink::Hex, because a wrap record states its length before its digits are
// written.
int32_t HexDigits(uint32_t v) {
  int32_t n = 0;
  for (; v != 0; v >>= 4) ++n;
  return n;
}

// State of one write, shared with the nested WriteTree calls, so a loss inside an alternative is
// reported for the whole write.
struct Writer {
  TemplateWriteOptions* options;
  uint16_t flags;
  int32_t charset;
  bool lossy = false;
};

void WriteTree(TextNode* root, Sink& sink, Writer& w);

// Run text of 8-bit output: the bytes of the characters in the output's
// code page.
std::vector<char> NarrowText(const char16_t* chars, int32_t length, Writer& w) {
  std::vector<char> bytes;
  if (length <= 0) return bytes;
  char* converted = nullptr;
  int32_t lossy = 0;
  const int32_t n = ConvertFromWide(w.charset, 0, chars, length, &converted, &lossy);
  if (n > 0 && converted != nullptr) {
    bytes.assign(converted, converted + n);
    FreeMemory(converted);
  } else {
    // When the conversion yields nothing, ASCII is kept and each other unit becomes "?".
    for (int32_t i = 0; i < length; ++i) {
      bytes.push_back(chars[i] < 128 ? static_cast<char>(chars[i]) : '?');
    }
    lossy = 1;
  }
  if (lossy != 0) w.lossy = true;
  return bytes;
}

void WriteRunText(const TextRunNode* run, Sink& sink, Writer& w) {
  const int32_t length = run->chars != nullptr ? run->length : 0;
  if (length == 0) {
    sink.Ascii("''");
    return;
  }
  const char16_t* chars = run->chars;
  char quote = 0;
  if ((w.flags & kWriteQuoteRuns) != 0) {
    const bool apostrophe = std::find(chars, chars + length, u'\'') != chars + length;
    const bool doubleQuote = std::find(chars, chars + length, u'"') != chars + length;
    // The notation has no escape, so a quote that occurs in the text cannot enclose it. The text
    // don't gets double quotes, and text with both kinds falls back to the counted form.
    quote = !apostrophe ? '\'' : !doubleQuote ? '"' : 0;
  }
  if (sink.Wide()) {
    if (quote != 0) {
      sink.Ascii(quote);
      sink.Units(chars, length);
      sink.Ascii(quote);
    } else {
      sink.Hex(static_cast<uint32_t>(length));
      sink.Ascii('x');
      sink.Units(chars, length);
    }
    return;
  }
  // Converted before the count is written, because the count is in bytes and a character can take
  // more than one.
  const std::vector<char> bytes = NarrowText(chars, length, w);
  const auto n = static_cast<int32_t>(bytes.size());
  // Searched again in the converted bytes, since the conversion can produce a quote byte that the
  // UTF-16 text did not have.
  if (quote != 0 && std::find(bytes.begin(), bytes.end(), quote) == bytes.end()) {
    sink.Ascii(quote);
    sink.Bytes(bytes.data(), n);
    sink.Ascii(quote);
  } else {
    sink.Hex(static_cast<uint32_t>(n));
    sink.Ascii('x');
    sink.Bytes(bytes.data(), n);
  }
}

// Values other than 0 and 2 are written as centred, in line with the reader, which centres on a
// letter it does not know.
char AlignmentLetter(int32_t alignment) {
  return alignment == 0 ? 'L' : alignment == 2 ? 'R' : 'C';
}

void WriteAttributes(TextNode* node, Sink& sink, Writer& w) {
  switch (node->type) {
    case TextNodeKind::Paragraph:
      // A flattened paragraph is written under another letter, one that takes no alignment.
      if ((w.flags & kWriteFlattenParagraphs) == 0) {
        sink.Ascii(AlignmentLetter(AsParagraph(node)->alignment));
      }
      break;
    case TextNodeKind::Run:
      WriteRunText(AsRun(node), sink, w);
      break;
    case TextNodeKind::Style: {
      const TextStyle& style = AsStyleNode(node)->style;
      for (int32_t i = 0; i < kTextStyleAttributeCount; ++i) {
        int32_t v = StyleAttribute(style, i);
        // 0 means inherit and is left out, which also keeps the font callback from being asked
        // about it.
        if (v == 0) continue;
        if ((w.flags & kWriteNoFontAndSize) != 0 && (i == 0 || i == 1)) continue;
        if (i == 0 && w.options != nullptr && w.options->translateFont != nullptr) {
          v = w.options->translateFont(v, w.options);
        }
        sink.Ascii(static_cast<char>(TextStyleLetter(i)));
        // A negative value goes out as eight digits, -1 as FFFFFFFF, and the reader narrows it
        // back.
        sink.Hex(static_cast<uint32_t>(v));
      }
      break;
    }
    case TextNodeKind::Symbol:
      sink.Hex(static_cast<uint32_t>(SymbolCodeOf(node)));
      break;
    case TextNodeKind::Choice: {
      const TextChoiceNode* c = AsChoice(node);
      sink.Hex(static_cast<uint32_t>(c->chosen));
      // Chosen 2 and value 31 give "2x1F"; a value of 0 is left out together with its "x".
      if (node->value != 0) {
        sink.Ascii('x');
        sink.Hex(static_cast<uint32_t>(node->value));
      }
      for (int32_t i = 0; i < c->count; ++i) {
        if (c->entries[i].tree != nullptr) {
          WriteTree(c->entries[i].tree, sink, w);
        } else {
          // Holds the place of a missing tree, so the alternatives after it keep the numbers that
          // the chosen one refers to.
          sink.Ascii("<0>");
        }
      }
      break;
    }
    default:
      break;
  }
}

// Wrap records: one per distinct break character, ascending, each nested
// in the one before.
void WriteWrapRecords(TextNode* paragraph, Sink& sink) {
  const TextParagraphNode* p = AsParagraph(paragraph);
  const int32_t lines = CountTextChildren(paragraph);
  if (p->wrapWidth == 0 || lines < 2) return;
  std::set<char16_t> characters;
  for (int32_t i = 0; i < lines; ++i) {
    // An entry of 0 is an ordinary line end and needs no record, so a paragraph with no other
    // entries writes none.
    if (const char16_t ch = ParagraphBreakEntry(paragraph, i)) characters.insert(ch);
  }
  const auto width = static_cast<uint32_t>(p->wrapWidth);
  // Four lines share a digit, rounded up: 5 lines need (5 + 3) / 4 = 2 digits.
  const int32_t digits = (lines + 3) / 4;
  for (char16_t ch : characters) {
    // N: the characters after the first "x" up to ">" or the nested "<".
    const int32_t n = 1 + HexDigits(width) + 1 + HexDigits(ch) + 1 + digits + 1;
    sink.Ascii("<F1");
    sink.Hex(static_cast<uint32_t>(n));
    sink.Ascii("xx");
    sink.Hex(width);
    sink.Ascii('x');
    sink.Hex(ch);
    sink.Ascii('x');
    for (int32_t d = 0; d < digits; ++d) {
      int32_t bits = 0;
      for (int32_t b = 0; b < 4; ++b) {
        if (ParagraphBreakEntry(paragraph, d * 4 + b) == ch && d * 4 + b < lines) bits |= 8 >> b;
      }
      sink.Ascii(static_cast<char>(bits < 10 ? '0' + bits : 'A' + bits - 10));
    }
    sink.Ascii('x');
  }
  // Each record is still open when the next one starts, so their ends come together here.
  for (size_t i = 0; i < characters.size(); ++i) sink.Ascii('>');
}

// Asked when a node is opened and again when it is closed; both answers must agree or the brackets
// would not pair.
bool SkippedWrapper(const TextNode* node, const Writer& w) {
  return (w.flags & kWriteNoStyles) != 0 && node->type == TextNodeKind::Style;
}

char LetterOf(const TextNode* node, const Writer& w) {
  if (node->type == TextNodeKind::Paragraph && (w.flags & kWriteFlattenParagraphs) != 0) return 'H';
  if (node->type == TextNodeKind::Extension) return '0';
  return static_cast<char>(TypeOf(node).letter);
}

void Close(TextNode* node, Sink& sink, Writer& w) {
  if (SkippedWrapper(node, w)) return;
  if (node->type == TextNodeKind::Paragraph && (w.flags & kWriteFlattenParagraphs) == 0) {
    // Written after the lines because the reader matches the bits against the lines it already
    // has.
    WriteWrapRecords(node, sink);
  }
  sink.Ascii('>');
}

// Writes one node that is not descended into; answers true when the node
// is open and its children follow.
bool Open(TextNode* node, Sink& sink, Writer& w) {
  // Done before the hook is asked, so with this flag the hook sees the nodes of the chosen tree
  // but not the choice itself.
  if (node->type == TextNodeKind::Choice && (w.flags & kWriteResolveChoices) != 0) {
    if (TextNode* chosen = ChoiceChosen(node, nullptr)) {
      WriteTree(chosen, sink, w);
    } else {
      sink.Ascii("<0>");
    }
    return false;
  }
  if (w.options != nullptr && w.options->nodeHook != nullptr) {
    int32_t count = 0;
    // The hook has to report the same count with and without an output, or the characters after it
    // land in the wrong place. A negative count is taken as 0.
    if (w.options->nodeHook(node, sink.Position(), &count, w.options) != 0) {
      sink.Skip(std::max(0, count));
      return false;
    }
  }
  if (node->type == TextNodeKind::Custom) {
    TextCustomNode* c = AsCustom(node);
    // The content is handed over to the writer, which frees it after use. It is requested again in
    // each pass, so it must come out the same both times.
    TextNode* content = c->content != nullptr ? c->content(c) : nullptr;
    if (content != nullptr) {
      WriteTree(content, sink, w);
      FreeTextNode(content);
    } else {
      sink.Ascii("<0>");
    }
    return false;
  }
  sink.Ascii('<');
  sink.Ascii(LetterOf(node, w));
  WriteAttributes(node, sink, w);
  // A childless node is closed at once, as Close runs just for nodes that WriteTree climbs out of.
  if (node->firstChild != nullptr) return true;
  sink.Ascii('>');
  return false;
}

void WriteTree(TextNode* root, Sink& sink, Writer& w) {
  if (root == nullptr) return;
  // During the walk the root has no parent or sibling, also in the eyes of hooks that look at it.
  // Both links are restored after the loop, so the loop must be left by its break and not by a
  // return.
  TextNode* savedParent = root->parent;
  TextNode* savedNext = root->next;
  root->parent = nullptr;
  root->next = nullptr;
  TextNode* n = root;
  for (;;) {
    bool descend = false;
    if (SkippedWrapper(n, w)) {
      // The children of a left-out wrapper are written in its place; when it has none, an empty
      // node stands for it.
      if (n->firstChild != nullptr) {
        descend = true;
      } else {
        sink.Ascii("<0>");
      }
    } else {
      descend = Open(n, sink, w);
    }
    if (descend) {
      n = n->firstChild;
      continue;
    }
    // Climb to the next sibling, closing what was opened.
    while (n != root && n->next == nullptr) {
      // The climb closes the root too when it gets there, so a root with children receives its ">"
      // here.
      n = n->parent;
      Close(n, sink, w);
    }
    if (n == root) break;
    // Lines of a flattened paragraph stand side by side, so a run of one space is put between
    // neighbours to keep their words apart.
    if (n->parent->type == TextNodeKind::Paragraph && (w.flags & kWriteFlattenParagraphs) != 0) {
      sink.Ascii("<T1x >");
    }
    n = n->next;
  }
  root->parent = savedParent;
  root->next = savedNext;
}

// --- plain text ---

void Utf8(Sink& sink, char32_t c) {
  // The sink has to be a narrow one, since each call stores one byte of the encoded character.
  // U+221A takes three: E2, 88, 9A.
  if (c < 0x80) {
    sink.Ascii(static_cast<char>(c));
  } else if (c < 0x800) {
    sink.Ascii(static_cast<char>(0xC0 | (c >> 6)));
    sink.Ascii(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    sink.Ascii(static_cast<char>(0xE0 | (c >> 12)));
    sink.Ascii(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    sink.Ascii(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    sink.Ascii(static_cast<char>(0xF0 | (c >> 18)));
    sink.Ascii(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    sink.Ascii(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    sink.Ascii(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void Utf16ToUtf8(Sink& sink, const char16_t* s, int32_t n, uint16_t flags) {
  for (int32_t i = 0; i < n; ++i) {
    char32_t c = s[i];
    if (c == kEnDash && (flags & kWriteDashAsHyphen) != 0) c = u'-';
    // A surrogate pair is joined into one character: D83D DE00 gives 10000 + (3D << 10) + 200 =
    // 1F600 in hex. Testing i + 1 first keeps a pair cut off by the end from being read beyond it.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      // Half a pair has no UTF-8 form, so the replacement character stands for it.
      c = 0xFFFD;
    }
    Utf8(sink, c);
  }
}

void Plain(const TextNode* node, Sink& sink, uint16_t flags);

void PlainChildren(const TextNode* node, Sink& sink, uint16_t flags) {
  for (const TextNode* c = node->firstChild; c != nullptr; c = c->next) Plain(c, sink, flags);
}

// A missing part writes nothing while the caller's signs stay, so a fraction with just a numerator
// a gives "(a/)".
void PlainPart(const TextNode* node, int32_t index, Sink& sink, uint16_t flags) {
  if (const TextNode* part = TextChildAt(node, index)) Plain(part, sink, flags);
}

void Plain(const TextNode* node, Sink& sink, uint16_t flags) {
  switch (node->type) {
    case TextNodeKind::Run: {
      int32_t n = 0;
      const char16_t* s = GetRunText(node, &n);
      if (s != nullptr) Utf16ToUtf8(sink, s, n, flags);
      break;
    }
    case TextNodeKind::Symbol: {
      const std::u16string s = SymbolCodeToText(SymbolCodeOf(node), flags);
      Utf16ToUtf8(sink, s.data(), static_cast<int32_t>(s.size()), flags);
      break;
    }
    case TextNodeKind::Paragraph: {
      int32_t i = 0;
      for (const TextNode* line = node->firstChild; line != nullptr; line = line->next, ++i) {
        if (i > 0) {
          // Entry i - 1 belongs to the gap before line i. With "-" in entry 0 and 0 in entry 1,
          // the lines A, B and C give "A-B", a line end and "C".
          const char16_t ch = ParagraphBreakEntry(node, i - 1);
          if (ch != 0) {
            // A break character of 256 or more shows as a space.
            Utf8(sink, ch >= 256 ? u' ' : ch);
          } else if ((flags & kWriteFlattenParagraphs) != 0) {
            sink.Ascii(' ');
          } else {
            sink.Ascii("\r\n");
          }
        }
        Plain(line, sink, flags);
      }
      break;
    }
    case TextNodeKind::Fraction:
      sink.Ascii('(');
      PlainPart(node, 0, sink, flags);
      sink.Ascii('/');
      PlainPart(node, 1, sink, flags);
      sink.Ascii(')');
      break;
    case TextNodeKind::Superscript:
      sink.Ascii('(');
      PlainPart(node, 0, sink, flags);
      sink.Ascii('^');
      PlainPart(node, 1, sink, flags);
      sink.Ascii(')');
      break;
    case TextNodeKind::Subscript:
      PlainPart(node, 0, sink, flags);
      sink.Ascii('[');
      PlainPart(node, 1, sink, flags);
      sink.Ascii(']');
      break;
    case TextNodeKind::Parens:
    case TextNodeKind::SquareBrackets:
    case TextNodeKind::Braces:
    case TextNodeKind::Bars: {
      static const char kOpen[] = "([{|";
      static const char kClose[] = ")]}|";
      // Indexed by the distance from Parens, so the four types must stay consecutive and in this
      // order in the enumeration.
      sink.Ascii(kOpen[ToIndex(node->type) - ToIndex(TextNodeKind::Parens)]);
      PlainChildren(node, sink, flags);
      sink.Ascii(kClose[ToIndex(node->type) - ToIndex(TextNodeKind::Parens)]);
      break;
    }
    case TextNodeKind::Radical:
      Utf8(sink, 0x221A);
      sink.Ascii('(');
      PlainChildren(node, sink, flags);
      sink.Ascii(')');
      break;
    case TextNodeKind::Choice:
      // Plain text shows the chosen alternative with or without kWriteResolveChoices.
      if (const TextNode* chosen = ChoiceChosen(node, nullptr)) Plain(chosen, sink, flags);
      break;
    case TextNodeKind::Custom: {
      TextCustomNode* c = AsCustom(const_cast<TextNode*>(node));
      TextNode* content = c->content != nullptr ? c->content(c) : nullptr;
      if (content != nullptr) {
        Plain(content, sink, flags);
        FreeTextNode(content);
      }
      break;
    }
    case TextNodeKind::Empty:
    case TextNodeKind::Extension:
      break;
    default:
      // The remaining types, style wrappers among them, add no signs and show just their children.
      PlainChildren(node, sink, flags);
      break;
  }
}

}  // namespace

std::u16string SymbolCodeToText(int32_t code, uint16_t flags) {
  // These answers come before the symbol table, so 215 gives "*" whatever the table holds for it.
  switch (code) {
    case 256:
      return u"圆";
    case 257:
      return u"∥";
    case 215:
      return u"*";
    case 259:
      return u"-";
    case 32:
      return u" ";
    default:
      break;
  }
  (void)flags;
  const char16_t ch = SymbolCodeToUnicode(code);
  if (ch != kNoSymbolChar) return std::u16string(1, ch);
  // Codes 33 to 126 that the table does not know stand as their own ASCII character; what is left
  // becomes "?".
  if (code > 32 && code < 127) return std::u16string(1, static_cast<char16_t>(code));
  return u"?";
}

int32_t WriteTextTemplate(TextNode* root, void* output, TemplateWriteOptions* options) {
  if (root == nullptr) return 0;
  const uint16_t flags = options != nullptr ? options->flags : 0;
  // Plain text returns before the charset is read or the lossy flag is touched, as its output is
  // UTF-8 bytes in any case.
  if ((flags & kWritePlainText) != 0) {
    Sink sink(output, false);
    Plain(root, sink, flags);
    return sink.Count();
  }
  Writer w{options, flags, options != nullptr ? options->charset : kTemplateUtf16};
  // The flag reports on this write alone, so an earlier result is cleared first. A counting pass
  // converts the text as well and sets the flag just the same.
  if (options != nullptr) options->flags = static_cast<uint16_t>(options->flags & ~kWriteLossy);
  Sink sink(output, w.charset == kTemplateUtf16);
  WriteTree(root, sink, w);
  if (w.lossy && options != nullptr) {
    options->flags = static_cast<uint16_t>(options->flags | kWriteLossy);
  }
  return sink.Count();
}

std::u16string WriteTemplateString(TextNode* root, TemplateWriteOptions* options) {
  TemplateWriteOptions plain;
  TemplateWriteOptions* o = options != nullptr ? options : &plain;
  // Both changes stay in the caller's options after the call. Plain text is switched off because
  // it is written as bytes, while the buffer here holds UTF-16 units.
  o->charset = kTemplateUtf16;
  o->flags = static_cast<uint16_t>(o->flags & ~kWritePlainText);
  const int32_t n = WriteTextTemplate(root, nullptr, o);
  std::u16string text(static_cast<size_t>(n), u'\0');
  WriteTextTemplate(root, text.data(), o);
  return text;
}

std::string WriteTemplateNarrow(TextNode* root, TemplateWriteOptions* options) {
  TemplateWriteOptions narrow;
  narrow.charset = kTemplateWindows1252;
  if (options == nullptr) options = &narrow;
  // UTF-16 template text does not fit here: the count would be in units, and the second pass would
  // store two bytes for each in a buffer sized for one. Plain text does not depend on the charset
  // and may pass.
  if (options->charset == kTemplateUtf16 && (options->flags & kWritePlainText) == 0) return {};
  const int32_t n = WriteTextTemplate(root, nullptr, options);
  std::string text(static_cast<size_t>(n), '\0');
  WriteTextTemplate(root, text.data(), options);
  return text;
}

std::string WritePlainTextUtf8(TextNode* root, uint16_t flags) {
  TemplateWriteOptions o;
  o.flags = static_cast<uint16_t>(flags | kWritePlainText);
  return WriteTemplateNarrow(root, &o);
}

int32_t WriteRunReplacing(const char16_t* needle, int32_t needleLength, TextNode* run,
                          TextNode* replacement, void* output, TemplateWriteOptions* options) {
  TemplateWriteOptions plain;
  TemplateWriteOptions* o = options != nullptr ? options : &plain;
  const TemplateNodeHook hook = o->nodeHook;
  // The paths below all run on to the line that puts the hook back; a return in between would
  // leave the caller's options without it.
  o->nodeHook = nullptr;
  int32_t length = 0;
  const char16_t* chars = GetRunText(run, &length);
  int32_t at = -1;
  // An empty needle or a missing replacement counts as not found, and the run is then written
  // whole.
  if (chars != nullptr && needle != nullptr && needleLength > 0 && replacement != nullptr) {
    const std::u16string_view text(chars, static_cast<size_t>(length));
    const size_t found = text.find(std::u16string_view(needle, static_cast<size_t>(needleLength)));
    if (found != std::u16string_view::npos) at = static_cast<int32_t>(found);
  }
  int32_t count = 0;
  if (at < 0) {
    count = WriteTextTemplate(run, output, o);
  } else {
    // The row is built from copies so that the run and the replacement
    // stay where they are.
    TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
    TextNode* copy = CloneTextNode(replacement);
    bool ok = row != nullptr && copy != nullptr;
    // For the run "abNcd" and the needle "N", at is 2 and after is 3, so the row gets "ab", the
    // copy and "cd". No run is made for an empty side.
    if (ok && at > 0) ok = NewTextRun(row, chars, at) != nullptr;
    if (ok) AppendTextNode(copy, row);
    // Once appended, the copy belongs to the row, and dropping the pointer keeps it from being
    // freed twice. If an earlier step failed, the copy is still loose and is freed on its own
    // below.
    copy = ok ? nullptr : copy;
    const int32_t after = at + needleLength;
    if (ok && after < length) ok = NewTextRun(row, chars + after, length - after) != nullptr;
    // When the row could not be built, the unchanged run is written instead.
    count = ok ? WriteTextTemplate(row, output, o) : WriteTextTemplate(run, output, o);
    FreeTextNode(copy);
    FreeTextNode(row);
  }
  o->nodeHook = hook;
  return count;
}

// Stores at most eight characters; a null out just counts them.
int32_t WriteHexNarrow(uint32_t value, char* out) {
  Sink sink(out, false);
  sink.Hex(value);
  return sink.Count();
}

int32_t WriteHexWide(uint32_t value, char16_t* out) {
  Sink sink(out, true);
  sink.Hex(value);
  return sink.Count();
}

TextNode* FlattenTextCopy(TextNode* tree, bool resolveReferences, bool dropFontAndSize) {
  if (tree == nullptr) return nullptr;
  TemplateWriteOptions options;
  if (resolveReferences) options.flags |= kWriteResolveChoices;
  if (dropFontAndSize) options.flags |= kWriteNoFontAndSize;
  // Custom nodes come back as the nodes of their content, since the writer does not write them as
  // such. No callbacks take part in either direction.
  const std::u16string text = WriteTemplateString(tree, &options);
  TextNode* copy = nullptr;
  const int32_t r = ParseTextTemplate(&copy, text.c_str());
  if (r == kTemplateOk || r == kTemplateTolerated) return copy;
  // A syntax failure can still hand out a root that lacks its final ">", so it is freed here.
  FreeTextNode(copy);
  return nullptr;
}

}  // namespace vel
