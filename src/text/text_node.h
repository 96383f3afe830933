#pragma once
// Formatted math text as a tree of typed nodes: rows, paragraphs, runs,
// symbols, brackets, fractions, scripts, style wrappers, choices and custom
// boxes. Each type answers through a row of operation slots; a missing slot
// means the type has no such behaviour. Portable: no Qt here. Layout and
// drawing slots live in the layout part of the library (text_layout.h).
#include <cstdint>

#include "engine/base/text_node_kind.h"
#include "engine/base/text_style.h"

namespace vel {

struct TextDrawState;
struct StructurePlaceholders;

// Layout states.
inline constexpr int32_t kLayoutMeasured = 0;
inline constexpr int32_t kLayoutDirty = 1;
inline constexpr int32_t kLayoutDescendantDirty = 2;

// The value of an empty node left by splitting a run at its first or last
// character; normalisation keeps it as content.
inline constexpr int32_t kSplitPlaceholder = -3;

// Type flags.
inline constexpr int32_t kTypeEndsInLastChild = 0x1;
inline constexpr int32_t kTypeTextFlow = 0x2;
inline constexpr int32_t kTypeStartsInFirstChild = 0x4;

struct TextNode {
  TextNodeKind type = TextNodeKind::Row;
  TextNode* firstChild = nullptr;
  TextNode* next = nullptr;
  int32_t value = 0;
  int32_t layoutState = 0;
  int32_t measuredChildCount = 0;
  TextNode* parent = nullptr;
  int32_t changed = 1;
  int16_t x = 0;  // origin relative to the parent's origin
  int16_t y = 0;
  int32_t width = 0;
  int32_t overhang = 0;
  int32_t textAscent = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t caretLength = 0;
  // The choice whose alternative this tree is (alternatives are not
  // children); null otherwise.
  TextNode* owner = nullptr;
};

// Runs, empty nodes and extension placeholders share this record.
struct TextRunNode : TextNode {
  char16_t* chars = nullptr;  // NUL-terminated, owned; null when empty
  int32_t length = 0;
  int32_t capacity = 0;
  uint32_t measureCache = 1;  // fallback status word of the run measuring
};

struct TextParagraphNode : TextNode {
  int32_t alignment = 0;  // 0 left, 1 centre, 2 right
  int32_t wrapWidth = 0;  // 0 none, -1 fit the widest line, else pixels
  int32_t grow = 1;
  int32_t breakCapacity = 0;
  int32_t breakCount = 0;
  char16_t* breaks = nullptr;  // per line: the character it was broken at, 0 hard
};

struct TextStyleNodeRec : TextNode {
  TextStyle style;
};

struct TextSymbolNode : TextNode {
  int32_t code = 0;
};

struct ChoiceEntry {
  TextNode* tree = nullptr;
  int32_t needsLayout = 0;
};

struct TextChoiceNode : TextNode {
  int32_t chosen = 0;  // 1-based; 0 none
  int32_t capacity = 0;
  int32_t count = 0;
  ChoiceEntry* entries = nullptr;
};

// Brackets and the radical: layout results.
struct TextBracketNode : TextNode {
  int32_t mode = 0;  // 0 lines, 1 font glyphs, 2 stretched glyphs
  int32_t offset = 0;
  int32_t totalHeight = 0;
  int32_t openWidth = 0;
  int32_t closeWidth = 0;
  int32_t stroke = 0;
  int32_t strokeWidth = 0;
  int32_t radicalGap = 0;
  int32_t glyphAscent = 0;
  int32_t glyphDescent = 0;
};

struct TextFractionNode : TextNode {
  int32_t barThickness = 0;
  int32_t barExtension = 0;
  int32_t barMargin = 0;
  int32_t barGap = 0;
};

struct TextCustomNode;
using CustomMeasureFn = int32_t (*)(TextCustomNode* node, TextDrawState* state);
using CustomDrawFn = void (*)(TextCustomNode* node, TextDrawState* state);
// A new tree standing for the node's content (template and plain text), or
// null for none; the caller frees it.
using CustomContentFn = TextNode* (*)(TextCustomNode* node);
using CustomDestroyFn = void (*)(TextCustomNode* node);
using CustomCopyFn = int32_t (*)(TextCustomNode* copy, const TextCustomNode* original);

struct TextCustomNode : TextNode {
  int32_t leftEdge = 1;
  int32_t rightEdge = 1;
  CustomMeasureFn measure = nullptr;
  CustomDrawFn draw = nullptr;
  CustomContentFn content = nullptr;
  CustomDestroyFn destroy = nullptr;
  CustomCopyFn copy = nullptr;
  intptr_t data[4] = {0, 0, 0, 0};
};

// One constant row per node type.
struct TextNodeType {
  int32_t recordSize;
  int32_t flags;
  int32_t selfLayout;
  char16_t letter;
  // 0 refuses the node.
  int32_t (*init)(TextNode* node);
  // Frees the type's own buffers (children are freed by the caller).
  void (*destroy)(TextNode* node);
  // Caret index at which the child begins, counted from the node's start.
  int32_t (*childCaretOffset)(const TextNode* node, const TextNode* child);
  // Adjusts the style a child is measured and drawn with; null when the
  // children take the node's style.
  void (*childStyle)(const TextNode* node, const TextNode* child, TextStyle* style);
  // After the children were normalised: the node or the one standing in
  // its place.
  TextNode* (*normalizeHook)(TextNode* node, const TextStyle& inherited);
  // 0 refuses: copies the type's fields for cloning.
  int32_t (*copyData)(TextNode* copy, const TextNode* original);
  int32_t (*hasOperator)(const TextNode* node);
  int32_t (*keepsSingleLine)(const TextNode* node, const TextNode* child);
  void (*countCarets)(TextNode* node);
  // The editor's structure commands: a new node of the type with "?" runs
  // in its parts.
  TextNode* (*insertStructure)(TextNodeKind type, StructurePlaceholders* placeholders);
};

const TextNodeType& TextNodeTypeOf(TextNodeKind type);
inline const TextNodeType& TypeOf(const TextNode* node) {
  return TextNodeTypeOf(node->type);
}
// The first kind whose template letter matches; false for none.
bool TextNodeKindForLetter(char16_t letter, TextNodeKind* out);

// --- creation and tree edits ---
TextNode* CreateTextNode(TextNodeKind type, TextNode* parent, int32_t value);
void FreeTextNode(TextNode* node);
// Last-child append; answers the parent (the child when there is none).
TextNode* AppendTextNode(TextNode* child, TextNode* parent);
// Puts `wrapper` in old's place with old as its only child.
void WrapTextNode(TextNode* old, TextNode* wrapper);
// Puts the replacement (or nothing) in the child's place.
void ReplaceTextChild(TextNode* child, TextNode* replacement, TextNode* parent);
// Splices the node's children into its place and frees it.
void UnwrapTextNode(TextNode* node);
// Detaches the node from its parent without marking anything.
void DetachTextNode(TextNode* node);
int32_t CountTextChildren(const TextNode* node);
TextNode* TextChildAt(const TextNode* node, int32_t index);
TextNode* LastTextChild(const TextNode* node);

void MarkTextDirty(TextNode* node);
void MarkTextSubtreeDirty(TextNode* node);
void MarkTextChanged(TextNode* node);

TextNode* CloneTextNode(const TextNode* node);
TextNode* CloneTextNodeShallow(const TextNode* node);
// 0, or 2 when memory ran out (*out null).
int32_t CloneTextNodeInto(const TextNode* node, TextNode** out);

// Recomputes caret lengths, children first, of every node whose layout
// state is not 0.
void CountCaretsDeep(TextNode* node);
// Caret index of the child's start counted from the start of the whole
// text.
int32_t ChildCaretOffsetInText(const TextNode* child);
// The child whose caret range holds the index (index relative to the node;
// *base gets the child's start).
TextNode* FindChildAtCaret(const TextNode* node, int32_t index, int32_t* base);

struct TextBox {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
// 0 when the node or an ancestor still needs measuring.
int32_t GetTextBoxInRoot(const TextNode* node, TextBox* out);
// The root of the node's tree.
TextNode* TextRootOf(TextNode* node);

// Normalisation: answers the node or the one that now stands in its place
// (the caller stores it where the node was).
TextNode* NormalizeText(TextNode* node, const TextStyle* inherited);

// Normalises the children of a root that its owner keeps: the root itself
// stays (a row applies only the rules that keep it in place).
void NormalizeTextInPlace(TextNode* root, const TextStyle* inherited);

// 1 when the node shows an operator.
int32_t TextHasOperator(const TextNode* node);
// 1 when paragraphs inside the node's part must become single rows
// (brackets, radicals, fractions and scripts).
int32_t TextKeepsSingleLine(const TextNode* node, const TextNode* child);

}  // namespace vel
