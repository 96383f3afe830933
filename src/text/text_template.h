#pragma once
// Template text: the stored and exchanged notation of formatted text. Each
// node is "<", its type letter, its attributes, its children and ">". The
// reader and the writer here are the only code that knows the notation.
// Templates are 8-bit text in a code page (by charset index) or UTF-16
// (charset index 8).
#include <cstdint>
#include <string>

#include "text/text_node.h"

namespace vel {

inline constexpr int32_t kTemplateUtf16 = 8;
inline constexpr int32_t kTemplateWindows1252 = 3;

// Reader results.
inline constexpr int32_t kTemplateOk = 0;
inline constexpr int32_t kTemplateTolerated = 1;
inline constexpr int32_t kTemplateNoMemory = 2;
inline constexpr int32_t kTemplateSyntax = 3;

// Nodes nest at most this deep in a template; deeper is a syntax error.
inline constexpr int32_t kTemplateMaxDepth = 200;

struct TemplateParseContext;

// Makes the node (or tree) standing for a "%" key: the key characters come
// in the template's own character size (bytes, or char16_t for charset 8).
// Answers 0 or 1 with *out set (appended to the parent when it is not yet)
// or null (an empty node stands for it), or 2 / 3 to abort.
using TemplateSubstituteFn = int32_t (*)(TextNode** out, const void* key, int32_t length,
                                         TextNode* parent, TemplateParseContext* context);
using TemplateFontFn = int32_t (*)(int32_t stored, TemplateParseContext* context);

inline constexpr int32_t kTemplateKeepWrapWidth = 0x1;
inline constexpr int32_t kTemplateIgnoreWrapRecords = 0x2;

struct TemplateParseContext {
  TemplateSubstituteFn substitute = nullptr;
  TemplateFontFn translateFont = nullptr;
  int32_t charset = kTemplateUtf16;
  int32_t lossy = 0;
  int32_t flags = 0;
  void* data = nullptr;
  // Told of every node the reader completes, children before parents.
  void (*nodeCreated)(TextNode* node, TemplateParseContext* context) = nullptr;
  // Nesting reached by substitutions that parse templates of their own.
  int32_t depth = 0;
};

// Reads one template of `length` characters (bytes or UTF-16 units by the
// context's charset); no context means UTF-16 without callbacks. On 2 or 3
// what was built is freed, except that a root complete but for its final
// ">" is still handed out (the caller frees it).
int32_t ParseTextTemplate(TemplateParseContext* context, TextNode** out, const void* text,
                          int32_t length);
// Reads the template at the start of text (length characters), where more
// may follow it: *consumed is the characters the template took.
int32_t ParseTextTemplatePrefix(TemplateParseContext* context, TextNode** out, const void* text,
                                int32_t length, int32_t* consumed);
// A NUL-terminated UTF-16 template without callbacks.
int32_t ParseTextTemplate(TextNode** out, const char16_t* text);
// A NUL-terminated 8-bit template in Windows-1252 without callbacks.
int32_t ParseTextTemplateNarrow(TextNode** out, const char* text);

// Writer flags.
inline constexpr uint16_t kWritePlainText = 0x01;
inline constexpr uint16_t kWriteNoStyles = 0x02;
inline constexpr uint16_t kWriteFlattenParagraphs = 0x04;
inline constexpr uint16_t kWriteResolveChoices = 0x08;
inline constexpr uint16_t kWriteQuoteRuns = 0x10;
inline constexpr uint16_t kWriteLossy = 0x20;
inline constexpr uint16_t kWriteLongSymbolNames = 0x40;
inline constexpr uint16_t kWriteDashAsHyphen = 0x80;
// Style wrappers keep every attribute but their font and size.
inline constexpr uint16_t kWriteNoFontAndSize = 0x100;

struct TemplateWriteOptions;
using TemplateWriteFontFn = int32_t (*)(int32_t font, TemplateWriteOptions* options);
// Non-zero when the hook wrote the node itself (count characters, output
// null while counting); the node and its subtree are then not written.
using TemplateNodeHook = int32_t (*)(const TextNode* node, void* output, int32_t* count,
                                     TemplateWriteOptions* options);

struct TemplateWriteOptions {
  TemplateWriteFontFn translateFont = nullptr;
  TemplateNodeHook nodeHook = nullptr;
  uint16_t flags = 0;
  int32_t charset = kTemplateUtf16;
  void* data = nullptr;
};

// Writes the tree as template text (characters of the options' charset) or,
// with kWritePlainText, as UTF-8 plain text; answers the count written or,
// with a null output, needed. Nothing is terminated.
int32_t WriteTextTemplate(TextNode* root, void* output, TemplateWriteOptions* options);
std::u16string WriteTemplateString(TextNode* root, TemplateWriteOptions* options = nullptr);
std::string WriteTemplateNarrow(TextNode* root, TemplateWriteOptions* options);
std::string WritePlainTextUtf8(TextNode* root, uint16_t flags = 0);

// Writes the run's template with the first occurrence of the needle
// replaced by the replacement's template (a row of the text before, the
// replacement and the text after); without one the run is written as it
// is. The options' per-node hook is off for the write.
int32_t WriteRunReplacing(const char16_t* needle, int32_t needleLength, TextNode* run,
                          TextNode* replacement, void* output, TemplateWriteOptions* options);

// A copy of the tree made by writing it as template text and reading it
// back: references stand as the texts they show (with resolveReferences),
// and the copy owns nothing of the original. Null for no tree or when the
// copy cannot be read back.
TextNode* FlattenTextCopy(TextNode* tree, bool resolveReferences, bool dropFontAndSize);

// Hexadecimal numbers of the notation: uppercase, no leading zeros, 0 as no
// digits.
int32_t WriteHexNarrow(uint32_t value, char* out);
int32_t WriteHexWide(uint32_t value, char16_t* out);

// The character form of a symbol code in exported plain text.
std::u16string SymbolCodeToText(int32_t code, uint16_t flags);

}  // namespace vel
