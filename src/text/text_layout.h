#pragma once
// Layout, drawing, hit testing and caret walks of formatted text, on the
// drawing context of the render library. Every operation takes a
// TextDrawState: where to measure and draw, the style the text inherits,
// the pen position (the left end of the root's baseline) and the opacity.
#include <QFont>
#include <cstdint>

#include "render/text_draw_state.h"
#include "text/install.h"
#include "text/text_node.h"

namespace vel {

class RenderContext;

// The layout slots of a node type.
struct TextLayoutOps {
  // 1 when the node's left (or right) edge is text-like, 0 a structure;
  // *ascent the edge's text ascent, *offset the vertical offset the edge
  // lies at (right edges of containers: their last child's y offset).
  int32_t (*edgeClass)(TextNode* node, bool left, int32_t* ascent, int32_t* offset);
  // Non-zero when the node's geometry changed; places the children.
  int32_t (*measure)(TextNode* node, TextDrawState* state);
  // Draws at the state's pen.
  void (*draw)(TextNode* node, TextDrawState* state);
  // Caret index inside the node for a point relative to its origin; *hit
  // gets the deepest node the point fell in.
  int32_t (*caretFromPoint)(TextNode* node, TextDrawState* state, int32_t x, int32_t y,
                            TextNode** hit);
};
const TextLayoutOps& TextLayoutOpsOf(TextNodeKind type);

// --- layout and drawing ---
void LayoutText(TextDrawState* state, TextNode* root);
// The layout pass over a node whose text level is open (state selected).
int32_t LayoutTextPass(TextNode* node, TextDrawState* state);
void DrawText(TextNode* node, TextDrawState* state, const ShortRect* clip);
// Lays the node out in the style and draws it with the left end of its
// baseline at (x, baseline), blended toward the background by the opacity.
void DrawTextNodeAt(RenderContext* context, TextNode* node, const TextStyle& style, int32_t x,
                    int32_t baseline, float opacity, const ShortRect* clip);
// Draws the node's children at their offsets, skipping what the clip
// misses; the pen comes back to the node's origin.
void DrawTextChildren(TextNode* node, TextDrawState* state);
// The style a child is measured and drawn with.
TextStyle ChildTextStyle(const TextNode* node, const TextNode* child, const TextStyle& style);
void DrawTextSelection(TextDrawState* state, TextNode* root, int32_t start, int32_t end,
                       bool wholeNodes);
// 1 when the text fits after at most maxSteps size steps (the state's
// size steps grow by one per failed try).
int32_t FitTextToBox(TextNode* root, TextDrawState* state, int32_t maxSteps, int32_t maxWidth,
                     int32_t maxHeight);
// Sets the state's pen so that the text is centred in a box of that size.
void CentreTextInBox(int32_t boxWidth, int32_t boxHeight, TextNode* root, TextDrawState* state);
// Single-child geometry (style wrappers, choices, one-line paragraphs).
int32_t TakeChildGeometry(TextNode* node, const TextNode* child);
// Stores the measured values; non-zero when any differs from before.
int32_t SetTextGeometry(TextNode* node, int32_t width, int32_t overhang, int32_t textAscent,
                        int32_t ascent, int32_t descent, int32_t carets);

// --- hit testing and caret walks ---
// The caret index for a point (relative to the state's pen); answers the
// deepest node the point fell in.
TextNode* CaretFromPoint(TextDrawState* state, TextNode* root, int32_t x, int32_t y,
                         int32_t* caret);
struct CaretLine {
  int32_t x = 0;
  int32_t top = 0;
  int32_t bottom = 0;
};
// The caret line at a caret index, in the state's coordinates.
bool CaretGeometry(TextNode* root, TextDrawState* state, int32_t caret, CaretLine* out);
// Word bounds around a caret (one position earlier with `earlier`); with
// `following`, a caret on a space takes the word after it.
void WordBounds(int32_t* start, int32_t caret, TextNode* root, TextDrawState* state, int32_t* end,
                bool earlier, bool following = false);
// The leaf holding a caret index and the index inside it; *atStart when the
// index is the leaf's start.
TextNode* FindCaretNode(TextNode* root, int32_t caret, int32_t* offset, bool* atStart);
// Cuts [start, end) out; the removed content as a row in *removed when
// asked (else freed). 0 when nothing was cut or memory ran out.
int32_t ExtractRange(TextNode** root, TextDrawState* state, int32_t start, int32_t end,
                     TextNode** removed, int32_t* caret);
// Links `tree` into the text at *caret (moved past the tree). 0 when memory
// ran out; the tree then stays the caller's.
int32_t InsertAtCaret(TextNode** root, int32_t* caret, TextDrawState* state, TextNode* tree,
                      bool layout = true);
// Copies of the content before and after the caret.
int32_t SplitAtCaret(TextNode* root, int32_t caret, TextNode** left, TextNode** right);
// The editor's new line at the caret; 0 when no place could take it.
int32_t BreakLineAtCaret(TextNode** root, int32_t caret, TextDrawState* state);
void ApplyStyleToRange(TextNode** root, TextDrawState* state, int32_t start, int32_t end,
                       const TextStyle& style);
void GetRangeStyle(TextNode** root, TextStyle* out, TextDrawState* state, int32_t start,
                   int32_t end);
void SetRangeAlignment(TextNode** root, TextDrawState* state, int32_t start, int32_t end,
                       int32_t alignment);

// --- paragraphs ---
// A split of a line for word wrap: mode 1 breaks at the last break
// character whose prefix is narrower than the available width, mode 0 at
// the first one whose prefix is at least as wide.
struct WrapSplit {
  int32_t available = 0;
  int32_t mode = 1;
  char16_t found = 0;  // the break character, taken out between the parts
  TextNode* left = nullptr;
  TextNode* right = nullptr;
};
// Runs split at spaces, rows and style wrappers in the child holding the
// break position; other types do not split. 1 with new, detached parts in
// the record (the node stays as it was), 0 when nothing was found, -1 when
// memory ran out. The node must be measured; the state holds its style.
int32_t SplitForWrap(TextNode* node, TextDrawState* state, WrapSplit* split);
// Fits a wrapped paragraph to its widest line (wrap width -1), or, when
// asked and it has one line, switches its wrapping off; answers how far
// its owner moves it so that centred and right-aligned lines stay where
// they were.
int32_t FitParagraphWidth(TextNode* text, TextDrawState* state, bool singleLineUnwrapped);

// --- leaves ---
// Decoration height above the text for the style's O attribute and a width.
double DecorationHeight(const TextStyle& style, int32_t width);
void DrawDecoration(TextNode* node, TextDrawState* state);
// The line-drawn symbols 256, 258 and 259: 1 when drawn.
int32_t DrawSpecialSymbolGlyph(TextDrawState* state, int32_t size, int32_t code, int32_t descent,
                               int32_t x, int32_t y);
// 1 for the codes drawn with lines (256, 258, 259), with their width for
// a font ascent.
int32_t SpecialSymbolWidth(int32_t code, int32_t size, int32_t* width);
// Symbol cell width ceil(size / 2) with side bearing floor(size / 32).
int32_t GetSymbolCellMetrics(int32_t size, int32_t* sideBearing);

// The font of a style: the face of font-table entry P - 1 (drawn with the
// installed face that stands for it), the size of TextStyleFontSize in
// pixels.
QFont TextFontForStyle(const TextStyle& style);

}  // namespace vel
