#pragma once
// The operations of the leaf and wrapper node types: runs, symbols,
// choices, style wrappers, paragraphs' break lists and custom nodes.
#include <cstdint>

#include "text/text_node.h"

namespace vel {

// --- runs ---
TextRunNode* AsRun(TextNode* node);  // null unless run, empty or extension
const TextRunNode* AsRun(const TextNode* node);
TextNode* NewTextRun(TextNode* parent, const char16_t* chars, int32_t length);
TextNode* NewTextRunNarrow(TextNode* parent, const char* ascii);
// A run holding "?".
TextNode* NewPlaceholderRun(TextNode* parent);
// 1, or 0 when memory ran out (the run unchanged). Equal text changes
// nothing and marks nothing.
int32_t SetRunText(TextNode* run, const char16_t* chars, int32_t length);
int32_t SetRunTextNarrow(TextNode* run, const char* bytes, int32_t length);
int32_t SetRunString(TextNode* run, const char16_t* text);
int32_t SetRunAsciiText(TextNode* run, const char* text);
int32_t AppendRunText(TextNode* run, const char16_t* chars, int32_t count);
// The characters (null when none) and their count.
const char16_t* GetRunText(const TextNode* run, int32_t* length);

// --- symbols ---
TextNode* NewSymbolNode(TextNode* parent, int32_t code);
void SetSymbolCode(TextNode* node, int32_t code);
int32_t SymbolCodeOf(const TextNode* node);

// --- choices ---
TextChoiceNode* AsChoice(TextNode* node);
const TextChoiceNode* AsChoice(const TextNode* node);
// The chosen alternative (index 1-based in *index, 0 none) or null.
TextNode* ChoiceChosen(const TextNode* node, int32_t* index);
void SetChoiceChosen(TextNode* node, int32_t index);
// The new count, 0 when memory ran out (the tree stays the caller's).
int32_t AddChoiceAlternative(TextNode* node, TextNode* tree);
int32_t ChoiceCount(const TextNode* node);
TextNode* ChoiceAlternative(const TextNode* node, int32_t index);  // 1-based
void RemoveChoiceAlternative(int32_t index, TextNode* node);
void MarkChoiceDirtyWithChosen(TextNode* node);

// --- style wrappers ---
TextStyleNodeRec* AsStyleNode(TextNode* node);
const TextStyleNodeRec* AsStyleNode(const TextNode* node);
TextNode* NewStyleNode(TextNode* parent, const TextStyle& style);
void SetStyleNodeAttribute(TextNode* node, int32_t index, int16_t value);
void MergeStyleIntoNode(TextNode* node, const TextStyle& style);

// --- paragraphs ---
TextParagraphNode* AsParagraph(TextNode* node);
const TextParagraphNode* AsParagraph(const TextNode* node);
void SetParagraphAlignment(TextNode* node, int32_t alignment);
// The character line `index` was broken at (0 beyond the list).
char16_t ParagraphBreakEntry(const TextNode* node, int32_t index);
// Grows the list (filling with 0); 0 when memory ran out.
int32_t SetParagraphBreakEntry(TextNode* node, int32_t index, char16_t ch);
// Inserts an entry before `index` (the list follows a line put in there);
// nothing while the paragraph does not wrap. 0 when memory ran out.
int32_t InsertParagraphBreakEntry(TextNode* node, int32_t index, char16_t ch);
// Takes the entry of a line that went out of the paragraph.
void RemoveParagraphBreakEntry(TextNode* node, int32_t index);
void ResetParagraphBreaks(TextNode* node);

// The paragraph of a text: the text itself or the one inside its style
// wrappers; null otherwise.
TextNode* FindParagraph(TextNode* text);
// Without a paragraph: alignment 0, one line, wrap width 0.
void GetParagraphInfo(TextNode* text, TextNode** paragraph, int32_t* alignment, int32_t* lines,
                      int32_t* wrapWidth);
// Sets the wrap width (0 none, -1 fit the widest line, else pixels) and
// the grow flag of the text's paragraph, putting the text into a new
// paragraph when it has none (*text then names it). Turning wrapping on
// makes the break list, turning it off frees it. 0 when memory ran out.
int32_t SetParagraphWrap(TextNode** text, int32_t grow, int32_t wrapWidth);
// Replaces a paragraph by one row of its lines, each line followed by the
// character it was broken at (as a one-character run) when it was soft
// broken; *text then names what stands in its place. 0 when memory ran out
// (the paragraph stays).
int32_t ParagraphToRow(TextNode** text);
// The program-wide switch that lets wrapped paragraphs re-flow (on at
// start); answers the previous value.
bool SetWordWrapEnabled(bool enabled);
bool WordWrapEnabled();

// --- structures ---
// What the editor's structure commands get with a new structure: the "?"
// runs to select at a caret, to select after wrapping a selection, and to
// receive the selection.
struct StructurePlaceholders {
  TextNode* atCaret = nullptr;
  TextNode* afterWrap = nullptr;
  TextNode* receiver = nullptr;
};
// A new bracket, radical, fraction or script whose parts hold "?" runs;
// null for other types or when memory ran out.
TextNode* NewTextStructure(TextNodeKind type, StructurePlaceholders* placeholders);

// --- custom nodes ---
TextCustomNode* AsCustom(TextNode* node);
// The framed box of measurement values: a custom node whose first child
// is its content.
TextNode* NewCustomTextNode(TextNode* parent);
void SetCustomMeasureCallback(TextNode* node, CustomMeasureFn fn);
void SetCustomDrawCallback(TextNode* node, CustomDrawFn fn);
void SetCustomContentCallback(TextNode* node, CustomContentFn fn);
void SetCustomLifetimeCallbacks(TextNode* node, CustomDestroyFn destroy, CustomCopyFn copy);
void SetCustomEdgeClass(TextNode* node, int32_t edgeClass, bool left);
void SetCustomFixedSize(TextNode* node, int32_t ascent, int32_t width, int32_t descent);
void SetCustomData(TextNode* node, int32_t word, intptr_t value);
// Margins of the framed box: left, top, right, bottom.
inline constexpr int32_t kFramedBoxMarginX = 5;
inline constexpr int32_t kFramedBoxMarginY = 3;
// Drawing belongs to the layout part, which installs the default draw of
// a new custom node (a 50-pixel square) and the framed box's callbacks.
struct CustomNodeDrawing {
  CustomDrawFn defaultDraw = nullptr;
  CustomMeasureFn boxMeasure = nullptr;
  CustomDrawFn boxDraw = nullptr;
};

}  // namespace vel
