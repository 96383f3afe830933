/*
 * Gives the tree nodes of a text their per-kind behaviour through one constant table indexed by
 * node kind, whose rows say how a record is set up, released, copied, counted in caret positions,
 * styled and normalised. A normalisation hook receives a node and returns the node that stands in
 * its place, often a different one, and the caller must link that result. The functions after the
 * table edit runs, symbols, choices, style wrappers, paragraphs and custom nodes; edits that
 * affect layout mark the node dirty so it is measured again. Failure to allocate is reported as 0,
 * null or false. The word-wrap switch is the one mutable global here.
 */
#include "text/text_node_types.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/base/catalogue.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"
#include "text/text_node_internal.h"
#include "text/text_style_ops.h"

namespace vel {
namespace {

// Spare code units added when a run's buffer is allocated. One of them holds the terminating zero,
// the rest let later appends go in place.
constexpr int32_t kRunSpare = 17;
constexpr int32_t kChoiceStep = 5;
// Break lists are sized in whole multiples of this, so typing at the end of a paragraph does not
// reallocate for each new line.
constexpr int32_t kBreakStep = 32;
// Ascent given to a new custom node, in the same unit as the other geometry fields; with the width
// below it gives the node a visible size before a measure callback or SetCustomFixedSize replaces
// it.
constexpr int32_t kCustomSquare = 50;
constexpr int32_t kCustomSquareWidth = 52;

// Fetches the drawing functions for custom nodes from the module registry, so this code depends on
// a hook structure and not on the drawing code itself.
const CustomNodeDrawing& CustomDrawing() {
  return ProgramModules().Hooks<CustomNodeDrawing>().Get();
}
// Holds the global setting alone: SetParagraphWrap does not consult it, so a caller that wants the
// setting respected has to ask WordWrapEnabled first.
bool g_wordWrap = true;

// These three kinds share the TextRunNode record, which is what makes the casts in AsRun valid. A
// kind added here needs a table row with the run size and with InitRun and DestroyRun.
bool IsRunRecord(TextNodeKind type) {
  return type == TextNodeKind::Run || type == TextNodeKind::Empty ||
         type == TextNodeKind::Extension;
}

// Lets the counting functions treat a missing part, such as a fraction without a denominator, as
// zero carets wide.
int32_t CaretsOf(const TextNode* node) {
  return node != nullptr ? node->caretLength : 0;
}

// Copies position, size and caret count. Tree links, the changed flag and the layout state are
// left out on purpose of the copy hooks, since they belong to the place a node has in its own
// tree.
void CopyGeometry(TextNode* copy, const TextNode* original) {
  copy->x = original->x;
  copy->y = original->y;
  copy->width = original->width;
  copy->overhang = original->overhang;
  copy->textAscent = original->textAscent;
  copy->ascent = original->ascent;
  copy->descent = original->descent;
  copy->caretLength = original->caretLength;
}

// --- init and destroy ---

int32_t InitRun(TextNode* node) {
  // An empty run has no buffer at all: null chars, length 0 and capacity 0 go together, and
  // SetRunText returns to the same state when the text is cleared.
  auto* r = static_cast<TextRunNode*>(node);
  r->chars = nullptr;
  r->length = 0;
  r->capacity = 0;
  r->measureCache = 1;
  return 1;
}
void DestroyRun(TextNode* node) {
  auto* r = static_cast<TextRunNode*>(node);
  FreeMemory(r->chars);
  r->chars = nullptr;
}

int32_t InitParagraph(TextNode* node) {
  auto* p = static_cast<TextParagraphNode*>(node);
  p->alignment = 0;
  p->wrapWidth = 0;
  // A wrapWidth of 0 means the paragraph does not wrap, and then it needs no break list. The list
  // is allocated when SetParagraphWrap turns wrapping on, or by the first entry that is set.
  p->grow = 1;
  p->breakCapacity = 0;
  p->breakCount = 0;
  p->breaks = nullptr;
  return 1;
}
void DestroyParagraph(TextNode* node) {
  auto* p = static_cast<TextParagraphNode*>(node);
  FreeMemory(p->breaks);
  p->breaks = nullptr;
}

int32_t InitStyle(TextNode* node) {
  static_cast<TextStyleNodeRec*>(node)->style = TextStyle{};
  return 1;
}

// Allocates the first five entries zeroed, so unused slots hold null trees. This can fail, and
// then 0 is returned with a capacity of 0 that matches the missing array.
int32_t InitChoice(TextNode* node) {
  auto* c = static_cast<TextChoiceNode*>(node);
  c->chosen = 0;
  c->count = 0;
  c->entries =
      static_cast<ChoiceEntry*>(AllocWithReserve(sizeof(ChoiceEntry) * kChoiceStep, kAllocZero));
  c->capacity = c->entries != nullptr ? kChoiceStep : 0;
  return c->entries != nullptr ? 1 : 0;
}
void DestroyChoice(TextNode* node) {
  auto* c = static_cast<TextChoiceNode*>(node);
  // The alternatives hang in the entries array and not in the child chain, so a walk over the
  // children does not reach them and they have to be freed here.
  for (int32_t i = c->count; i-- > 0;) {
    TextNode* tree = c->entries[i].tree;
    if (tree != nullptr) {
      // Cuts the link back to this choice before the free, as the tree must count as linked
      // nowhere for FreeDetachedSubtree.
      tree->owner = nullptr;
      FreeDetachedSubtree(tree);
    }
  }
  FreeMemory(c->entries);
  c->entries = nullptr;
  c->count = 0;
  c->capacity = 0;
}

// Fills in a fixed box of 50 by 52 with one caret position and the default drawing function.
// NewCustomTextNode then swaps in the framed-box functions; a record made directly through
// CreateTextNode keeps these defaults.
int32_t InitCustom(TextNode* node) {
  auto* c = static_cast<TextCustomNode*>(node);
  c->leftEdge = 1;
  c->rightEdge = 1;
  c->measure = nullptr;
  c->draw = CustomDrawing().defaultDraw;
  c->content = nullptr;
  c->destroy = nullptr;
  c->copy = nullptr;
  std::fill(std::begin(c->data), std::end(c->data), 0);
  c->width = kCustomSquareWidth;
  c->overhang = 0;
  c->ascent = kCustomSquare;
  c->textAscent = kCustomSquare;
  c->descent = 0;
  c->caretLength = 1;
  return 1;
}
void DestroyCustom(TextNode* node) {
  auto* c = static_cast<TextCustomNode*>(node);
  // Gives the installed callback its chance to release what the data words refer to while the
  // record still exists.
  if (c->destroy != nullptr) c->destroy(c);
}

// --- copy ---

int32_t CopyRun(TextNode* copy, const TextNode* original) {
  const auto* o = static_cast<const TextRunNode*>(original);
  CopyGeometry(copy, original);
  // Text of length 0 needs no call, because InitRun already left a new run empty. A failed
  // allocation reports 0 so that the clone can be given up.
  if (o->length > 0 && SetRunText(copy, o->chars, o->length) == 0) return 0;
  // Has to follow SetRunText, which resets measureCache to 1 when it stores new text.
  static_cast<TextRunNode*>(copy)->measureCache = o->measureCache;
  return 1;
}

int32_t CopyParagraph(TextNode* copy, const TextNode* original) {
  const auto* o = static_cast<const TextParagraphNode*>(original);
  auto* p = static_cast<TextParagraphNode*>(copy);
  CopyGeometry(copy, original);
  p->alignment = o->alignment;
  p->wrapWidth = o->wrapWidth;
  p->grow = o->grow;
  // A list without entries is not copied: the copy then keeps null breaks and capacity 0, and
  // SetParagraphBreakEntry allocates when the first entry arrives.
  if (o->breakCount > 0) {
    p->breaks = static_cast<char16_t*>(
        AllocWithReserve(sizeof(char16_t) * static_cast<size_t>(o->breakCapacity), 0));
    if (p->breaks == nullptr) return 0;
    // Copies the used entries alone, so the slots between breakCount and breakCapacity stay
    // uninitialised. SetParagraphBreakEntry clears such slots before the count moves past them.
    std::memcpy(p->breaks, o->breaks, sizeof(char16_t) * static_cast<size_t>(o->breakCount));
    p->breakCapacity = o->breakCapacity;
    p->breakCount = o->breakCount;
  }
  return 1;
}

int32_t CopyBracket(TextNode* copy, const TextNode* original) {
  const auto* o = static_cast<const TextBracketNode*>(original);
  auto* b = static_cast<TextBracketNode*>(copy);
  CopyGeometry(copy, original);
  b->mode = o->mode;
  b->offset = o->offset;
  b->totalHeight = o->totalHeight;
  b->openWidth = o->openWidth;
  b->closeWidth = o->closeWidth;
  b->stroke = o->stroke;
  b->strokeWidth = o->strokeWidth;
  b->radicalGap = o->radicalGap;
  b->glyphAscent = o->glyphAscent;
  b->glyphDescent = o->glyphDescent;
  return 1;
}

int32_t CopyStyle(TextNode* copy, const TextNode* original) {
  CopyGeometry(copy, original);
  static_cast<TextStyleNodeRec*>(copy)->style =
      static_cast<const TextStyleNodeRec*>(original)->style;
  return 1;
}

int32_t CopySymbol(TextNode* copy, const TextNode* original) {
  CopyGeometry(copy, original);
  static_cast<TextSymbolNode*>(copy)->code = static_cast<const TextSymbolNode*>(original)->code;
  return 1;
}

// Clones the alternatives in order so that the numbers stay the same, and sets `chosen` last, once
// the entries it refers to exist.
int32_t CopyChoice(TextNode* copy, const TextNode* original) {
  const auto* o = static_cast<const TextChoiceNode*>(original);
  CopyGeometry(copy, original);
  for (int32_t i = 0; i < o->count; ++i) {
    TextNode* tree = CloneTextNode(o->entries[i].tree);
    // An entry may legitimately have a null tree, so a null clone is a failure just when the
    // original entry had a tree.
    if (tree == nullptr && o->entries[i].tree != nullptr) return 0;
    if (AddChoiceAlternative(copy, tree) == 0) {
      // A refused alternative still belongs to the caller, so the clone is released here.
      FreeDetachedSubtree(tree);
      return 0;
    }
  }
  static_cast<TextChoiceNode*>(copy)->chosen = o->chosen;
  return 1;
}

int32_t CopyCustom(TextNode* copy, const TextNode* original) {
  const auto* o = static_cast<const TextCustomNode*>(original);
  auto* c = static_cast<TextCustomNode*>(copy);
  CopyGeometry(copy, original);
  c->leftEdge = o->leftEdge;
  c->rightEdge = o->rightEdge;
  c->measure = o->measure;
  c->draw = o->draw;
  c->content = o->content;
  c->destroy = o->destroy;
  c->copy = o->copy;
  // The data words are copied as plain values. If they own something, the copy callback must
  // duplicate it, because both nodes now carry the same destroy callback and DestroyCustom runs it
  // for each.
  std::copy(std::begin(o->data), std::end(o->data), std::begin(c->data));
  // Runs last so the callback finds a complete copy and can overwrite fields. Its result decides
  // whether the copy counts as successful.
  if (c->copy != nullptr) return c->copy(c, o);
  return 1;
}

// --- caret counts and offsets ---

int32_t SumOfChildren(const TextNode* node) {
  int32_t n = 0;
  for (const TextNode* c = node->firstChild; c != nullptr; c = c->next) n += c->caretLength;
  return n;
}

void CountSum(TextNode* node) {
  node->caretLength = SumOfChildren(node);
}
// Adds one caret position for each boundary between lines. Lines of 3 and 4 give 3 + 4 + 1 = 8;
// the max keeps a paragraph without lines at 0 instead of -1.
void CountParagraph(TextNode* node) {
  const int32_t lines = CountTextChildren(node);
  node->caretLength = SumOfChildren(node) + std::max(0, lines - 1);
}
// The two extra positions lie on either side of the content: content of 3 gives 5 and starts at
// offset 1, as OffsetBracket says.
void CountBracket(TextNode* node) {
  node->caretLength = CaretsOf(node->firstChild) + 2;
}
// Kinds that share the run record but are not Run count as 0, even if text is stored in them.
void CountRun(TextNode* node) {
  const auto* r = static_cast<const TextRunNode*>(node);
  node->caretLength = node->type == TextNodeKind::Run && r->chars != nullptr ? r->length : 0;
}
// One position stands before, between and after the parts. With parts of 2 and 3 the total is 8:
// the first part starts at 1, the second at 2 + 2 = 4 and ends at 7, and one position follows.
// OffsetFraction must change together with this.
void CountFraction(TextNode* node) {
  node->caretLength = CaretsOf(TextChildAt(node, 0)) + CaretsOf(TextChildAt(node, 1)) + 3;
}
// No position precedes the base, so the extra two stand before and after the script. A base of 2
// and a script of 1 give 5, with the script starting at 3; OffsetScript relies on the same scheme.
void CountScript(TextNode* node) {
  node->caretLength = CaretsOf(TextChildAt(node, 0)) + CaretsOf(TextChildAt(node, 1)) + 2;
}
void CountOne(TextNode* node) {
  node->caretLength = 1;
}
// A choice with something chosen is a single position to the caret, however long the chosen tree
// is. With nothing chosen it takes no room.
void CountChoice(TextNode* node) {
  node->caretLength = static_cast<TextChoiceNode*>(node)->chosen > 0 ? 1 : 0;
}

// Sums the siblings ahead of `child`. If `child` is not among the children, the loop runs to the
// end and the result is the whole sum.
int32_t OffsetPreceding(const TextNode* node, const TextNode* child) {
  int32_t n = 0;
  for (const TextNode* c = node->firstChild; c != nullptr && c != child; c = c->next) {
    n += c->caretLength;
  }
  return n;
}
// Counts one more per line than OffsetPreceding, for the boundary CountParagraph adds. After a
// first line of 3 the second starts at 4.
int32_t OffsetLines(const TextNode* node, const TextNode* child) {
  int32_t n = 0;
  for (const TextNode* c = node->firstChild; c != nullptr && c != child; c = c->next) {
    n += c->caretLength + 1;
  }
  return n;
}
int32_t OffsetBracket(const TextNode*, const TextNode*) {
  return 1;
}
// Whatever is not the first child is treated as the second part; there is no check that it belongs
// to the node.
int32_t OffsetFraction(const TextNode* node, const TextNode* child) {
  if (child == node->firstChild) return 1;
  return CaretsOf(node->firstChild) + 2;
}
int32_t OffsetScript(const TextNode* node, const TextNode* child) {
  if (child == node->firstChild) return 0;
  return CaretsOf(node->firstChild) + 1;
}

// --- child styles ---

void StyleChildStyle(const TextNode* node, const TextNode*, TextStyle* style) {
  // The style is both input and output of the call below, so the inherited values need a copy of
  // their own.
  const TextStyle inherited = *style;
  ResolveTextStyle(style, inherited, static_cast<const TextStyleNodeRec*>(node)->style);
}
// Raises the size step for the script and leaves the base alone. As the style is handed down from
// level to level, a script inside a script ends up two steps from the outer base.
void ScriptChildStyle(const TextNode* node, const TextNode* child, TextStyle* style) {
  if (child != node->firstChild) style->sizeSteps = static_cast<int16_t>(style->sizeSteps + 1);
}

// --- operators ---

int32_t AnyChildOperator(const TextNode* node) {
  for (const TextNode* c = node->firstChild; c != nullptr; c = c->next) {
    if (TextHasOperator(c)) return 1;
  }
  return 0;
}
int32_t AlwaysOperator(const TextNode*) {
  return 1;
}
// Looks for one character of a fixed set, the space included: "ab" gives 0, while "a+b" and "a b"
// give 1. Empty and extension nodes give 0.
int32_t RunOperator(const TextNode* node) {
  const auto* r = static_cast<const TextRunNode*>(node);
  if (node->type != TextNodeKind::Run || r->chars == nullptr) return 0;
  for (int32_t i = 0; i < r->length; ++i) {
    switch (r->chars[i]) {
      case u' ':
      case u'+':
      case u'-':
      case u'/':
      case u'*':
      case u'<':
      case u'>':
      case u'!':
        return 1;
      default:
        break;
    }
  }
  return 0;
}
// Only the base decides; operators inside the script do not count.
int32_t BaseOperator(const TextNode* node) {
  return TextHasOperator(node->firstChild);
}
// The listed codes are the exceptions. A code that is not listed counts as an operator, so a new
// symbol that should not be one has to be added here.
int32_t SymbolOperator(const TextNode* node) {
  switch (static_cast<const TextSymbolNode*>(node)->code) {
    case 63:
    case 97:
    case 98:
    case 101:
    case 103:
    case 106:
    case 112:
    case 113:
    case 165:
    case 176:
    case 208:
      return 0;
    default:
      return 1;
  }
}
// Asks the chosen tree and ignores the other alternatives, so the answer can change with
// SetChoiceChosen.
int32_t ChoiceOperator(const TextNode* node) {
  return TextHasOperator(ChoiceChosen(node, nullptr));
}

int32_t KeepsSingle(const TextNode*, const TextNode*) {
  return 1;
}

// --- normalisation hooks ---

// The node that stands in place of `node` after a hook: linked nowhere
// yet (the caller links it), marked changed with the ancestors.
TextNode* Standing(TextNode* node, TextNode* standIn) {
  // Reads the parent from the node being replaced, so this must run before that node's record is
  // destroyed.
  standIn->parent = node->parent;
  standIn->next = nullptr;
  standIn->owner = nullptr;
  standIn->changed = 1;
  MarkTextChanged(node->parent);
  return standIn;
}

// Removes a wrapper that holds exactly one child: the child stands in its
// place.
TextNode* DropWrapper(TextNode* node) {
  TextNode* child = node->firstChild;
  // The child has to be cut loose before the record goes, otherwise two nodes would claim it.
  // Callers must have checked that there is exactly one child, as it is used here without a null
  // test.
  node->firstChild = nullptr;
  child->next = nullptr;
  TextNode* result = Standing(node, child);
  MarkTextDirty(child);
  DestroyTextRecord(node);
  return result;
}

// Removes style wrappers that do no work: a wrapper directly around another one, one that changes
// nothing compared with the inherited style, and one around an empty node. On failed allocation
// the wrapper stays, which is still a valid tree.
TextNode* StyleHook(TextNode* node, const TextStyle& inherited) {
  auto* s = static_cast<TextStyleNodeRec*>(node);
  TextNode* first = node->firstChild;
  const bool only = first != nullptr && first->next == nullptr;
  if (only && first->type == TextNodeKind::Style) {
    auto* inner = static_cast<TextStyleNodeRec*>(first);
    // Resolving writes into the inner style while also reading it, hence the copy. The outer style
    // serves as the base and the inner one is applied on top, the same order as in
    // StyleChildStyle.
    const TextStyle own = inner->style;
    ResolveTextStyle(&inner->style, s->style, own);
    return DropWrapper(node);
  }
  // The reduction works on a copy, since the node must keep its full style if the wrapper turns
  // out to be needed.
  TextStyle reduced = s->style;
  const bool nothingLeft = !ReduceTextStyle(&reduced, inherited);
  // An empty node loses its wrapper even when the style has something left. One marked
  // kSplitPlaceholder is exempt and keeps a style that still has an effect.
  const bool emptyFirst =
      only && first->type == TextNodeKind::Empty && first->value != kSplitPlaceholder;
  if (!nothingLeft && !emptyFirst) return node;
  if (only) return DropWrapper(node);
  // A wrapper without children gets here just when its style adds nothing. An empty node takes its
  // place because the hook has to return some node.
  if (first == nullptr) {
    TextNode* empty = CreateTextNode(TextNodeKind::Empty, nullptr, 0);
    if (empty == nullptr) return node;
    TextNode* result = Standing(node, empty);
    DestroyTextRecord(node);
    return result;
  }
  // Several children lose a wrapper that adds nothing: they stay together
  // in a row (a style with something left is never dropped from them).
  if (!nothingLeft) return node;
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) return node;
  row->firstChild = node->firstChild;
  // Clears the old link so the row is the sole holder of the children before the wrapper's record
  // is destroyed.
  node->firstChild = nullptr;
  for (TextNode* c = row->firstChild; c != nullptr; c = c->next) c->parent = row;
  TextNode* result = Standing(node, row);
  DestroyTextRecord(node);
  return result;
}

// Casts without checking, so both nodes must be style wrappers.
bool SameStyle(const TextNode* a, const TextNode* b) {
  return static_cast<const TextStyleNodeRec*>(a)->style ==
         static_cast<const TextStyleNodeRec*>(b)->style;
}

// Tells which children a row may drop: empty nodes other than split placeholders, and runs of
// length 0. A split placeholder has to survive normalisation.
bool IsEmptyContent(const TextNode* c) {
  if (c->type == TextNodeKind::Empty) return c->value != kSplitPlaceholder;
  if (c->type == TextNodeKind::Run) return static_cast<const TextRunNode*>(c)->length == 0;
  return false;
}

// Moves `from`'s children to the end of `to`.
void MoveChildren(TextNode* from, TextNode* to) {
  // Nothing is marked dirty or changed here; callers do that once the move is complete.
  TextNode* first = from->firstChild;
  from->firstChild = nullptr;
  if (first == nullptr) return;
  for (TextNode* c = first; c != nullptr; c = c->next) c->parent = to;
  TextNode** link = &to->firstChild;
  while (*link != nullptr) link = &(*link)->next;
  *link = first;
}

// Rule of rows, fractions, scripts and paragraphs: when every child is a
// style wrapper with one and the same style (empty nodes may stand
// between), one wrapper with that style goes around the node and the
// children's wrappers go. In a row the wrappers' children are spliced in;
// elsewhere each part keeps its place, as the wrapper's only child or as a
// row of its children.
TextNode* HoistCommonStyle(TextNode* node) {
  // The first pass only reads. It finds the common style and counts the wrappers that do not have
  // exactly one child, since outside a row such a part needs a row to remain a single child. A
  // fraction of S[a, b] and S[c] needs one row and becomes S[fraction of row[a, b] and c].
  const TextNode* model = nullptr;
  int32_t rowsNeeded = 0;
  for (const TextNode* c = node->firstChild; c != nullptr; c = c->next) {
    if (c->type == TextNodeKind::Empty) continue;
    if (c->type != TextNodeKind::Style) return node;
    if (model == nullptr) {
      model = c;
    } else if (!SameStyle(model, c)) {
      return node;
    }
    if (c->firstChild == nullptr || c->firstChild->next != nullptr) ++rowsNeeded;
  }
  // Without a wrapper among the children, for instance with empty nodes alone, there is no style
  // to hoist.
  if (model == nullptr) return node;
  const bool splice = node->type == TextNodeKind::Row;
  // A row can take the children of its wrappers directly into its own chain, so no extra rows are
  // made: row[S[a, b], S[c]] becomes S[row[a, b, c]].
  if (splice) rowsNeeded = 0;
  // The wrapper and the rows are allocated before the tree is touched, so running out of memory
  // leaves the node exactly as it was.
  TextNode* wrapper = CreateTextNode(TextNodeKind::Style, nullptr, 0);
  std::vector<TextNode*> rows;
  for (int32_t i = 0; i < rowsNeeded && wrapper != nullptr; ++i) {
    TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
    if (row == nullptr) break;
    rows.push_back(row);
  }
  if (wrapper == nullptr || static_cast<int32_t>(rows.size()) < rowsNeeded) {
    for (TextNode* row : rows) FreeDetachedSubtree(row);
    FreeDetachedSubtree(wrapper);
    return node;
  }
  static_cast<TextStyleNodeRec*>(wrapper)->style =
      static_cast<const TextStyleNodeRec*>(model)->style;
  TextNode* parent = node->parent;
  wrapper->parent = parent;
  wrapper->firstChild = node;
  node->parent = wrapper;
  node->next = nullptr;
  TextNode* c = node->firstChild;
  while (c != nullptr) {
    // Saved up front because the wrapper is replaced or dissolved inside the loop, and its next
    // link goes with it.
    TextNode* following = c->next;
    if (c->type == TextNodeKind::Style) {
      if (!splice && (c->firstChild == nullptr || c->firstChild->next != nullptr)) {
        TextNode* row = rows.back();
        rows.pop_back();
        // The children leave the wrapper first, then the row takes its place, and the emptied
        // record is destroyed last.
        MoveChildren(c, row);
        ReplaceTextChild(c, row, node);
        row->changed = 1;
        MarkTextDirty(row);
        DestroyTextRecord(c);
      } else {
        UnwrapTextNode(c);
      }
    }
    c = following;
  }
  node->changed = 1;
  MarkTextDirty(node);
  wrapper->changed = 1;
  MarkTextChanged(parent);
  wrapper->next = nullptr;
  return wrapper;
}

// Rule e of rows: the row becomes the paragraph, the children before and
// after it joining its first and last lines.
bool SpliceParagraph(TextNode* row, TextNode* paragraph) {
  // With L1 and L2 as lines, row[a, P[L1, L2], b] becomes P[row[a, L1], row[L2, b]]. The number of
  // lines stays the same unless the paragraph had none, so entries of its break list keep their
  // index.
  const bool before = row->firstChild != paragraph;
  const bool after = paragraph->next != nullptr;
  TextNode* headRow = before ? CreateTextNode(TextNodeKind::Row, nullptr, 0) : nullptr;
  TextNode* tailRow = after ? CreateTextNode(TextNodeKind::Row, nullptr, 0) : nullptr;
  // Both rows must exist before the first link changes; otherwise the half that was made is freed
  // and the caller keeps the row as it stood.
  if ((before && headRow == nullptr) || (after && tailRow == nullptr)) {
    FreeDetachedSubtree(headRow);
    FreeDetachedSubtree(tailRow);
    return false;
  }
  TextNode* firstLine = paragraph->firstChild;
  TextNode* lastLine = LastTextChild(paragraph);
  if (before) {
    TextNode* c = row->firstChild;
    while (c != paragraph) {
      TextNode* following = c->next;
      c->next = nullptr;
      AppendTextNode(c, headRow);
      c = following;
    }
    // Keeps the row's chain valid, as its earlier children have moved away and the paragraph now
    // leads it.
    row->firstChild = paragraph;
    if (firstLine != nullptr) {
      TextNode* rest = firstLine->next;
      firstLine->next = nullptr;
      AppendTextNode(firstLine, headRow);
      headRow->parent = paragraph;
      headRow->next = rest;
      paragraph->firstChild = headRow;
      // With a single line, the head row has become the last line too. For row[a, P[L1], b] the
      // tail row then takes in the head row, giving P[row[row[a, L1], b]].
      if (lastLine == firstLine) lastLine = headRow;
    } else {
      AppendTextNode(headRow, paragraph);
      // A paragraph without lines gets the head row as its one line, and following children join
      // that same line below.
      lastLine = headRow;
    }
  }
  if (after) {
    TextNode* c = paragraph->next;
    paragraph->next = nullptr;
    TextNode* target = tailRow;
    if (lastLine != nullptr) {
      // The last line moves into the tail row ahead of the following
      // children.
      TextNode** link = &paragraph->firstChild;
      while (*link != lastLine) link = &(*link)->next;
      *link = tailRow;
      tailRow->parent = paragraph;
      lastLine->next = nullptr;
      AppendTextNode(lastLine, tailRow);
    } else {
      AppendTextNode(tailRow, paragraph);
    }
    while (c != nullptr) {
      TextNode* following = c->next;
      c->next = nullptr;
      AppendTextNode(c, target);
      c = following;
    }
  }
  MarkTextSubtreeDirty(paragraph);
  return true;
}

// The row rules; with keepNode only those that leave the row in place
// (the root of a text whose owner holds it).
TextNode* RowRules(TextNode* node, bool keepNode) {
  // Applies one rule per pass and starts over, because a rule can make room for another. In
  // row["ab", empty, "cd"] the first pass drops the empty node, the second merges the runs to
  // "abcd", and the third finds a single child and returns it in place of the row. With keepNode
  // the rules that end by replacing the row are skipped. If an allocation fails, the row is
  // returned with the changes made so far.
  if (!keepNode) {
    TextNode* hoisted = HoistCommonStyle(node);
    if (hoisted != node) return hoisted;
  }
  for (;;) {
    if (!keepNode && node->firstChild != nullptr && node->firstChild->next == nullptr) {
      return DropWrapper(node);
    }
    bool applied = false;
    for (TextNode* c = node->firstChild; c != nullptr && !applied;) {
      // Taken before the rules run, as several of them free or unlink `c`.
      TextNode* following = c->next;
      if (IsEmptyContent(c)) {
        DetachTextNode(c);
        FreeDetachedSubtree(c);
        applied = true;
      } else if (c->type == TextNodeKind::Row) {
        c->parent = node;
        UnwrapTextNode(c);
        applied = true;
      } else if (!keepNode && c->type == TextNodeKind::Style && c->firstChild != nullptr &&
                 c->firstChild->type == TextNodeKind::Paragraph && c->firstChild->next == nullptr) {
        // Moves the style inside the paragraph: S[P[L1, L2]] becomes P[S[L1], S[L2]]. The bare
        // paragraph is then a direct child of the row, and the next pass can splice it.
        TextNode* paragraph = c->firstChild;
        bool ok = true;
        for (TextNode* line = paragraph->firstChild; line != nullptr && ok; line = line->next) {
          TextNode* copy = CloneTextNodeShallow(c);
          if (copy == nullptr) {
            ok = false;
          } else {
            WrapTextNode(line, copy);
            // The copy now stands in the chain where the line was, so the loop has to continue
            // from the copy to reach the next line.
            line = copy;
          }
        }
        if (!ok) return node;
        UnwrapTextNode(c);
        applied = true;
      } else if (c->type == TextNodeKind::Style && following != nullptr &&
                 following->type == TextNodeKind::Style && SameStyle(c, following)) {
        // Joins neighbours with equal style: S[a], S[b] becomes S[row[a, b]]. The new row starts
        // without a parent, takes both sets of children in order and goes in as the single child
        // of the first wrapper.
        TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
        if (row == nullptr) return node;
        MoveChildren(c, row);
        MoveChildren(following, row);
        AppendTextNode(row, c);
        DetachTextNode(following);
        FreeDetachedSubtree(following);
        MarkTextSubtreeDirty(c);
        applied = true;
      } else if (!keepNode && c->type == TextNodeKind::Paragraph) {
        if (!SpliceParagraph(node, c)) return node;
        // The paragraph replaces the row altogether, so it is unlinked from the row before the
        // row's record is destroyed, and the loop ends here.
        c->changed = 1;
        DetachTextNode(c);
        TextNode* result = Standing(node, c);
        DestroyTextRecord(node);
        return result;
      } else if (c->type == TextNodeKind::Run && following != nullptr &&
                 following->type == TextNodeKind::Run) {
        // The text is appended before the second run is freed; if the append fails, both runs are
        // still in place.
        const auto* f = static_cast<const TextRunNode*>(following);
        if (f->length > 0 && AppendRunText(c, f->chars, f->length) == 0) return node;
        DetachTextNode(following);
        FreeDetachedSubtree(following);
        applied = true;
      }
      c = following;
    }
    if (!applied) return node;
    // Marks the row after a successful pass, since its list of children no longer matches what was
    // measured.
    node->changed = 1;
    MarkTextDirty(node);
  }
}

TextNode* RowHook(TextNode* node, const TextStyle&) {
  return RowRules(node, false);
}

TextNode* FractionHook(TextNode* node, const TextStyle&) {
  return HoistCommonStyle(node);
}

TextNode* ScriptHook(TextNode* node, const TextStyle&) {
  TextNode* hoisted = HoistCommonStyle(node);
  if (hoisted != node) return hoisted;
  // When the second part is an empty node with nothing after it, the script is dropped and the
  // base stands alone. A script node with a missing second part is left as it is.
  TextNode* script = TextChildAt(node, 1);
  if (script == nullptr || script->type != TextNodeKind::Empty || script->next != nullptr)
    return node;
  DetachTextNode(script);
  FreeDetachedSubtree(script);
  return DropWrapper(node);
}

// The paragraph a line stands for when it is one, or a style wrapper around
// one (*wrapper then names the wrapper); null otherwise.
TextNode* InnerParagraph(TextNode* line, TextNode** wrapper) {
  *wrapper = nullptr;
  if (line->type == TextNodeKind::Paragraph) return line;
  if (line->type == TextNodeKind::Style && line->firstChild != nullptr &&
      line->firstChild->type == TextNodeKind::Paragraph && line->firstChild->next == nullptr) {
    *wrapper = line;
    return line->firstChild;
  }
  return nullptr;
}

// Puts the lines of an inner paragraph (or of a style wrapper around one)
// in place of the line that holds it; the break list follows. False when
// memory ran out (nothing changed).
bool FlattenLine(TextNode* paragraph, TextNode* line, int32_t index) {
  TextNode* wrapper = nullptr;
  TextNode* inner = InnerParagraph(line, &wrapper);
  // Callers make sure the line really holds an inner paragraph, so `inner` is not tested for null.
  const int32_t count = CountTextChildren(inner);
  std::vector<TextNode*> copies;
  // Each inner line gets its own copy of the style wrapper. The copies are made ahead of the
  // changes, so a failure here can still be undone by freeing them.
  if (wrapper != nullptr) {
    for (int32_t i = 0; i < count; ++i) {
      TextNode* copy = CloneTextNodeShallow(wrapper);
      if (copy == nullptr) {
        for (TextNode* c : copies) FreeDetachedSubtree(c);
        return false;
      }
      copies.push_back(copy);
    }
  }
  const auto* p = static_cast<const TextParagraphNode*>(paragraph);
  const auto* q = static_cast<const TextParagraphNode*>(inner);
  std::vector<char16_t> entries;
  for (int32_t i = 0; i < count; ++i) {
    // A paragraph that does not wrap has no meaningful break list, so its lines are entered as 0,
    // the value of a hard break.
    entries.push_back(q->wrapWidth != 0 ? ParagraphBreakEntry(inner, i) : u'\0');
  }
  if (p->wrapWidth != 0) {
    // The entry of the replaced line gives way to one entry per inner line. With outer entries x,
    // y, z, index 1 and inner entries p, q, the list becomes x, p, q, z, so later entries still
    // match their lines.
    RemoveParagraphBreakEntry(paragraph, index);
    for (int32_t i = 0; i < count; ++i) {
      if (InsertParagraphBreakEntry(paragraph, index + i, entries[static_cast<size_t>(i)]) == 0) {
        break;
      }
    }
  }
  // The inner lines take the line's place, in order.
  TextNode** link = &paragraph->firstChild;
  while (*link != line) link = &(*link)->next;
  TextNode* after = line->next;
  TextNode* first = inner->firstChild;
  // Takes the lines away from the inner paragraph, so that freeing the old line at the end does
  // not free them as well.
  inner->firstChild = nullptr;
  int32_t k = 0;
  for (TextNode* l = first; l != nullptr; ++k) {
    TextNode* following = l->next;
    l->next = nullptr;
    TextNode* standing = l;
    if (wrapper != nullptr) {
      TextNode* copy = copies[static_cast<size_t>(k)];
      copy->firstChild = l;
      l->parent = copy;
      standing = copy;
    }
    standing->parent = paragraph;
    standing->changed = 1;
    *link = standing;
    // Moves on to the next link of the node just placed; the rest of the outer lines is attached
    // there after the loop.
    link = &standing->next;
    MarkTextSubtreeDirty(standing);
    l = following;
  }
  *link = after;
  // What remains is the inner paragraph without lines and perhaps its wrapper. It must be unlinked
  // before FreeDetachedSubtree may have it.
  line->next = nullptr;
  line->parent = nullptr;
  FreeDetachedSubtree(line);
  return true;
}

TextNode* ParagraphHook(TextNode* node, const TextStyle&) {
  const auto* p = static_cast<const TextParagraphNode*>(node);
  // A single line needs no paragraph unless the paragraph wraps: wrapWidth lives in the paragraph
  // record and would be lost with it.
  if (p->wrapWidth == 0 && node->firstChild != nullptr && node->firstChild->next == nullptr) {
    return DropWrapper(node);
  }
  TextNode* hoisted = HoistCommonStyle(node);
  if (hoisted != node) return hoisted;
  bool flattened = false;
  int32_t index = 0;
  for (TextNode* line = node->firstChild; line != nullptr;) {
    TextNode* wrapper = nullptr;
    TextNode* inner = InnerParagraph(line, &wrapper);
    // An inner paragraph without lines stays as it is, because flattening it would remove a line
    // from the outer paragraph.
    if (inner == nullptr || inner->firstChild == nullptr) {
      line = line->next;
      ++index;
      continue;
    }
    const int32_t count = CountTextChildren(inner);
    // Read before the call, which frees `line`. Continuing from here also skips the lines just put
    // in.
    TextNode* after = line->next;
    // Stops at the first failure; lines flattened before it stay, and the marking after the loop
    // still covers them.
    if (!FlattenLine(node, line, index)) break;
    flattened = true;
    index += count;
    line = after;
  }
  if (flattened) {
    node->changed = 1;
    MarkTextDirty(node);
    MarkTextChanged(node->parent);
  }
  return node;
}

TextNode* NewStructureOfType(TextNodeKind type, StructurePlaceholders* out) {
  TextNode* node = CreateTextNode(type, nullptr, 0);
  if (node == nullptr) return nullptr;
  const bool twoParts = type == TextNodeKind::Fraction || type == TextNodeKind::Superscript ||
                        type == TextNodeKind::Subscript;
  // The placeholders attach themselves to the node in order, so the first is the numerator, the
  // base or the bracket content. If the second fails, freeing the node takes the first along.
  TextNode* first = NewPlaceholderRun(node);
  TextNode* second = twoParts && first != nullptr ? NewPlaceholderRun(node) : nullptr;
  if (first == nullptr || (twoParts && second == nullptr)) {
    FreeDetachedSubtree(node);
    return nullptr;
  }
  if (out != nullptr) {
    // A selection becomes the numerator or the base; the other part is
    // selected after it.
    out->atCaret = first;
    out->receiver = first;
    out->afterWrap = twoParts ? second : first;
  }
  return node;
}

// Supplies the record size for a table row. It must name the type that the init, copy and destroy
// functions of that row cast to, or they would reach past the allocated record.
template <typename T>
constexpr int32_t Size() {
  return static_cast<int32_t>(sizeof(T));
}

// Rows in type order: size, flags, self-layout, letter, init, destroy,
// child offset, child style, normalise, copy, operator, single line, carets,
// structure insertion.
const TextNodeType kTypes[kTextNodeKindCount] = {
    {Size<TextNode>(), 0x7, 0, u'H', nullptr, nullptr, OffsetPreceding, nullptr, RowHook, nullptr,
     AnyChildOperator, nullptr, CountSum, nullptr},
    {Size<TextParagraphNode>(), 0x1, 1, u'V', InitParagraph, DestroyParagraph, OffsetLines, nullptr,
     ParagraphHook, CopyParagraph, AlwaysOperator, nullptr, CountParagraph, nullptr},
    {Size<TextBracketNode>(), 0, 0, u'(', nullptr, nullptr, OffsetBracket, nullptr, nullptr,
     CopyBracket, nullptr, KeepsSingle, CountBracket, NewStructureOfType},
    {Size<TextBracketNode>(), 0, 0, u'[', nullptr, nullptr, OffsetBracket, nullptr, nullptr,
     CopyBracket, nullptr, KeepsSingle, CountBracket, NewStructureOfType},
    {Size<TextBracketNode>(), 0, 0, u'{', nullptr, nullptr, OffsetBracket, nullptr, nullptr,
     CopyBracket, nullptr, KeepsSingle, CountBracket, NewStructureOfType},
    {Size<TextBracketNode>(), 0, 0, u'|', nullptr, nullptr, OffsetBracket, nullptr, nullptr,
     CopyBracket, nullptr, KeepsSingle, CountBracket, NewStructureOfType},
    {Size<TextBracketNode>(), 0, 0, u'R', nullptr, nullptr, OffsetBracket, nullptr, nullptr,
     CopyBracket, nullptr, KeepsSingle, CountBracket, NewStructureOfType},
    {Size<TextRunNode>(), 0x2, 0, u'T', InitRun, DestroyRun, nullptr, nullptr, nullptr, CopyRun,
     RunOperator, nullptr, CountRun, nullptr},
    {Size<TextFractionNode>(), 0, 0, u'/', nullptr, nullptr, OffsetFraction, nullptr, FractionHook,
     nullptr, nullptr, KeepsSingle, CountFraction, NewStructureOfType},
    {Size<TextStyleNodeRec>(), 0x7, 0, u'S', InitStyle, nullptr, OffsetPreceding, StyleChildStyle,
     StyleHook, CopyStyle, AnyChildOperator, nullptr, CountSum, nullptr},
    {Size<TextNode>(), 0, 0, u'+', nullptr, nullptr, OffsetScript, ScriptChildStyle, ScriptHook,
     nullptr, BaseOperator, KeepsSingle, CountScript, NewStructureOfType},
    {Size<TextSymbolNode>(), 0x2, 0, u'!', nullptr, nullptr, nullptr, nullptr, nullptr, CopySymbol,
     SymbolOperator, nullptr, CountOne, nullptr},
    {Size<TextNode>(), 0, 0, u'-', nullptr, nullptr, OffsetScript, ScriptChildStyle, ScriptHook,
     nullptr, BaseOperator, KeepsSingle, CountScript, NewStructureOfType},
    {Size<TextRunNode>(), 0, 0, u'0', InitRun, DestroyRun, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, CountRun, nullptr},
    {Size<TextNode>(), 0, 0, u'%', nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr},
    {Size<TextChoiceNode>(), 0, 0, u'?', InitChoice, DestroyChoice, nullptr, nullptr, nullptr,
     CopyChoice, ChoiceOperator, nullptr, CountChoice, nullptr},
    {Size<TextRunNode>(), 0, 0, u'F', InitRun, DestroyRun, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, CountRun, nullptr},
    {Size<TextCustomNode>(), 0, 0, u'0', InitCustom, DestroyCustom, nullptr, nullptr, nullptr,
     CopyCustom, nullptr, nullptr, CountOne, nullptr},
};

}  // namespace

// An index outside the table gets the row for empty nodes, so callers receive a usable reference
// without testing the kind themselves.
const TextNodeType& TextNodeTypeOf(TextNodeKind type) {
  const int32_t index = ToIndex(type);
  if (index < 0 || index >= kTextNodeKindCount) return kTypes[ToIndex(TextNodeKind::Empty)];
  return kTypes[index];
}

// Searches in kind order and takes the first match. The letter u'0' stands in two rows, so it
// yields the lower kind and not the custom node. *out stays untouched when nothing matches.
bool TextNodeKindForLetter(char16_t letter, TextNodeKind* out) {
  for (int32_t i = 0; i < kTextNodeKindCount; ++i) {
    if (kTypes[i].letter == letter) {
      *out = static_cast<TextNodeKind>(i);
      return true;
    }
  }
  return false;
}

// --- runs ---

TextRunNode* AsRun(TextNode* node) {
  return node != nullptr && IsRunRecord(node->type) ? static_cast<TextRunNode*>(node) : nullptr;
}
const TextRunNode* AsRun(const TextNode* node) {
  return node != nullptr && IsRunRecord(node->type) ? static_cast<const TextRunNode*>(node)
                                                    : nullptr;
}

// Attaches the run to its parent last, so a failed text allocation leaves the parent without a
// half-made child.
TextNode* NewTextRun(TextNode* parent, const char16_t* chars, int32_t length) {
  TextNode* run = CreateTextNode(TextNodeKind::Run, nullptr, 0);
  if (run == nullptr) return nullptr;
  if (length > 0 && SetRunText(run, chars, length) == 0) {
    FreeDetachedSubtree(run);
    return nullptr;
  }
  if (parent != nullptr) AppendTextNode(run, parent);
  return run;
}

TextNode* NewTextRunNarrow(TextNode* parent, const char* ascii) {
  TextNode* run = CreateTextNode(TextNodeKind::Run, nullptr, 0);
  if (run == nullptr) return nullptr;
  if (ascii != nullptr && SetRunAsciiText(run, ascii) == 0) {
    FreeDetachedSubtree(run);
    return nullptr;
  }
  if (parent != nullptr) AppendTextNode(run, parent);
  return run;
}

TextNode* NewPlaceholderRun(TextNode* parent) {
  return NewTextRunNarrow(parent, "?");
}

// Replaces the text and returns 1 on success, 0 for other node kinds or when memory runs out.
// Negative lengths and null text count as empty. Equal text returns early without marking the node
// dirty, which spares a new measurement.
int32_t SetRunText(TextNode* node, const char16_t* chars, int32_t length) {
  TextRunNode* run = AsRun(node);
  if (run == nullptr) return 0;
  if (length < 0 || (chars == nullptr && length > 0)) length = 0;
  if (run->length == length &&
      (length == 0 ||
       (run->chars != nullptr && std::memcmp(run->chars, chars, sizeof(char16_t) * length) == 0))) {
    return 1;
  }
  if (length == 0) {
    FreeMemory(run->chars);
    run->chars = nullptr;
    run->length = 0;
    run->capacity = 0;
  } else {
    // Leaves room for the terminating zero and 16 more units: text of 5 gets a capacity of 22.
    const int32_t capacity = length + kRunSpare;
    auto* buffer = static_cast<char16_t*>(
        AllocWithReserve(sizeof(char16_t) * static_cast<size_t>(capacity), 0));
    if (buffer == nullptr) return 0;
    std::memcpy(buffer, chars, sizeof(char16_t) * static_cast<size_t>(length));
    buffer[length] = 0;
    // The old buffer goes after the copy is made. A failed allocation therefore keeps the old
    // text, and `chars` may point into the run's own text.
    FreeMemory(run->chars);
    run->chars = buffer;
    run->length = length;
    run->capacity = capacity;
  }
  run->measureCache = 1;
  MarkTextDirty(run);
  return 1;
}

int32_t SetRunTextNarrow(TextNode* run, const char* bytes, int32_t length) {
  if (length <= 0 || bytes == nullptr) return SetRunText(run, nullptr, 0);
  char16_t* wide =
      static_cast<char16_t*>(AllocWithReserve(sizeof(char16_t) * static_cast<size_t>(length), 0));
  if (wide == nullptr) return 0;
  // Goes through unsigned char so that bytes from 0x80 up are not sign-extended: 0xE9 becomes
  // 0x00E9 and not 0xFFE9.
  for (int32_t i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(bytes[i]);
  const int32_t result = SetRunText(run, wide, length);
  FreeMemory(wide);
  return result;
}

int32_t SetRunString(TextNode* run, const char16_t* text) {
  // placeholder
  int32_t n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  return SetRunText(run, text, n);
}

int32_t SetRunAsciiText(TextNode* run, const char* text) {
  return SetRunTextNarrow(run, text, text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0);
}

// Appends in place while the text and its terminating zero fit. A run of 5 with capacity 22 takes
// 16 more units that way; with 17 the new length is 22, and a buffer of 39 is allocated. `chars`
// must not point into this run, whose buffer may be freed before the copy. Nothing to append
// counts as success.
int32_t AppendRunText(TextNode* node, const char16_t* chars, int32_t count) {
  TextRunNode* run = AsRun(node);
  if (run == nullptr) return 0;
  if (count <= 0 || chars == nullptr) return 1;
  const int32_t length = run->length + count;
  if (run->chars == nullptr || length + 1 > run->capacity) {
    const int32_t capacity = length + kRunSpare;
    auto* buffer = static_cast<char16_t*>(
        AllocWithReserve(sizeof(char16_t) * static_cast<size_t>(capacity), 0));
    if (buffer == nullptr) return 0;
    if (run->length > 0) {
      std::memcpy(buffer, run->chars, sizeof(char16_t) * static_cast<size_t>(run->length));
    }
    FreeMemory(run->chars);
    run->chars = buffer;
    run->capacity = capacity;
  }
  std::memcpy(run->chars + run->length, chars, sizeof(char16_t) * static_cast<size_t>(count));
  run->length = length;
  run->chars[length] = 0;
  run->measureCache = 1;
  MarkTextDirty(run);
  return 1;
}

// Returns the run's own buffer, which later calls to SetRunText or AppendRunText may free. It is
// null for an empty run as well as for other kinds, so the length is the value to test.
const char16_t* GetRunText(const TextNode* node, int32_t* length) {
  const TextRunNode* run = AsRun(node);
  if (length != nullptr) *length = run != nullptr ? run->length : 0;
  return run != nullptr ? run->chars : nullptr;
}

// --- symbols ---

TextNode* NewSymbolNode(TextNode* parent, int32_t code) {
  TextNode* node = CreateTextNode(TextNodeKind::Symbol, parent, 0);
  if (node != nullptr) static_cast<TextSymbolNode*>(node)->code = code;
  return node;
}

void SetSymbolCode(TextNode* node, int32_t code) {
  if (node == nullptr || node->type != TextNodeKind::Symbol) return;
  auto* s = static_cast<TextSymbolNode*>(node);
  if (s->code == code) return;
  s->code = code;
  MarkTextDirty(node);
}

// Returns 0 for nodes that are not symbols, so a caller that must tell this from a stored code of
// 0 has to check the kind first.
int32_t SymbolCodeOf(const TextNode* node) {
  if (node == nullptr || node->type != TextNodeKind::Symbol) return 0;
  return static_cast<const TextSymbolNode*>(node)->code;
}

// --- choices ---

TextChoiceNode* AsChoice(TextNode* node) {
  return node != nullptr && node->type == TextNodeKind::Choice ? static_cast<TextChoiceNode*>(node)
                                                               : nullptr;
}
const TextChoiceNode* AsChoice(const TextNode* node) {
  return node != nullptr && node->type == TextNodeKind::Choice
             ? static_cast<const TextChoiceNode*>(node)
             : nullptr;
}

// Choices are numbered from 1, and 0 means nothing is chosen; hence the index minus one into the
// array. *index is also 0 whenever no valid choice is found.
TextNode* ChoiceChosen(const TextNode* node, int32_t* index) {
  const TextChoiceNode* c = AsChoice(node);
  if (index != nullptr) *index = 0;
  if (c == nullptr || c->chosen <= 0 || c->chosen > c->count) return nullptr;
  if (index != nullptr) *index = c->chosen;
  return c->entries[c->chosen - 1].tree;
}

// Accepts 0 to clear the choice. Numbers past the count are ignored, which keeps `chosen` within
// the range that ChoiceChosen expects.
void SetChoiceChosen(TextNode* node, int32_t index) {
  TextChoiceNode* c = AsChoice(node);
  if (c == nullptr || index < 0 || index > c->count || c->chosen == index) return;
  c->chosen = index;
  MarkTextDirty(node);
}

// Takes ownership of the tree and returns its number, counted from 1. On 0 the tree still belongs
// to the caller. The node is not marked dirty, because a new alternative at the end does not alter
// the chosen one.
int32_t AddChoiceAlternative(TextNode* node, TextNode* tree) {
  TextChoiceNode* c = AsChoice(node);
  if (c == nullptr) return 0;
  if (c->count >= c->capacity) {
    const int32_t capacity = c->capacity + kChoiceStep;
    auto* entries = static_cast<ChoiceEntry*>(
        AllocWithReserve(sizeof(ChoiceEntry) * static_cast<size_t>(capacity), kAllocZero));
    if (entries == nullptr) return 0;
    if (c->count > 0) {
      std::memcpy(entries, c->entries, sizeof(ChoiceEntry) * static_cast<size_t>(c->count));
    }
    FreeMemory(c->entries);
    c->entries = entries;
    c->capacity = capacity;
  }
  c->entries[c->count].tree = tree;
  c->entries[c->count].needsLayout = 1;
  if (tree != nullptr) {
    // The tree is tied to the choice through `owner` alone. It is the root of its own text, not a
    // child or sibling in the surrounding one.
    tree->parent = nullptr;
    tree->next = nullptr;
    tree->owner = node;
  }
  return ++c->count;
}

int32_t ChoiceCount(const TextNode* node) {
  const TextChoiceNode* c = AsChoice(node);
  return c != nullptr ? c->count : 0;
}

TextNode* ChoiceAlternative(const TextNode* node, int32_t index) {
  const TextChoiceNode* c = AsChoice(node);
  if (c == nullptr || index < 1 || index > c->count) return nullptr;
  return c->entries[index - 1].tree;
}

// Removes an alternative by its number and frees its tree. The higher ones move down: with 2 of 4
// removed, the former 3 and 4 become 2 and 3.
void RemoveChoiceAlternative(int32_t index, TextNode* node) {
  TextChoiceNode* c = AsChoice(node);
  if (c == nullptr || index < 1 || index > c->count) return;
  TextNode* tree = c->entries[index - 1].tree;
  for (int32_t i = index; i < c->count; ++i) c->entries[i - 1] = c->entries[i];
  --c->count;
  // Clears the vacated slot, which after the shift still holds a second copy of the last entry's
  // pointer.
  c->entries[c->count] = ChoiceEntry{};
  if (tree != nullptr) {
    tree->owner = nullptr;
    FreeDetachedSubtree(tree);
  }
  if (c->chosen == index) {
    c->chosen = 0;
    MarkTextDirty(node);
  } else if (c->chosen > index) {
    // Follows the chosen tree to its new number. With 3 chosen and 1 removed, 2 now names the same
    // tree, so no new layout is needed.
    --c->chosen;
  }
}

// An alternative has no parent link, so this carries the need for layout from the chosen tree over
// to the choice node that displays it.
void MarkChoiceDirtyWithChosen(TextNode* node) {
  TextNode* chosen = ChoiceChosen(node, nullptr);
  if (chosen != nullptr && chosen->layoutState != kLayoutMeasured) MarkTextDirty(node);
}

// --- style wrappers ---

TextStyleNodeRec* AsStyleNode(TextNode* node) {
  return node != nullptr && node->type == TextNodeKind::Style ? static_cast<TextStyleNodeRec*>(node)
                                                              : nullptr;
}
const TextStyleNodeRec* AsStyleNode(const TextNode* node) {
  return node != nullptr && node->type == TextNodeKind::Style
             ? static_cast<const TextStyleNodeRec*>(node)
             : nullptr;
}

TextNode* NewStyleNode(TextNode* parent, const TextStyle& style) {
  TextNode* node = CreateTextNode(TextNodeKind::Style, parent, 0);
  if (node != nullptr) static_cast<TextStyleNodeRec*>(node)->style = style;
  return node;
}

void SetStyleNodeAttribute(TextNode* node, int32_t index, int16_t value) {
  TextStyleNodeRec* s = AsStyleNode(node);
  if (s == nullptr || StyleAttribute(s->style, index) == value) return;
  SetStyleAttribute(&s->style, index, value);
  MarkTextDirty(node);
}

// Lets MergeTextStyle combine the attributes and then adds the size steps of `style` to what the
// node holds. The node is marked dirty even if the merge changed nothing.
void MergeStyleIntoNode(TextNode* node, const TextStyle& style) {
  TextStyleNodeRec* s = AsStyleNode(node);
  if (s == nullptr) return;
  MergeTextStyle(style, &s->style);
  s->style.sizeSteps = static_cast<int16_t>(s->style.sizeSteps + style.sizeSteps);
  MarkTextDirty(node);
}

// --- paragraphs ---

TextParagraphNode* AsParagraph(TextNode* node) {
  return node != nullptr && node->type == TextNodeKind::Paragraph
             ? static_cast<TextParagraphNode*>(node)
             : nullptr;
}
const TextParagraphNode* AsParagraph(const TextNode* node) {
  return node != nullptr && node->type == TextNodeKind::Paragraph
             ? static_cast<const TextParagraphNode*>(node)
             : nullptr;
}

void SetParagraphAlignment(TextNode* node, int32_t alignment) {
  TextParagraphNode* p = AsParagraph(node);
  if (p == nullptr || p->alignment == alignment) return;
  p->alignment = alignment;
  MarkTextDirty(node);
}

// Reading past the list gives 0, so the list may be shorter than the number of lines and callers
// need not check its length.
char16_t ParagraphBreakEntry(const TextNode* node, int32_t index) {
  const TextParagraphNode* p = AsParagraph(node);
  if (p == nullptr || index < 0 || index >= p->breakCount) return 0;
  return p->breaks[index];
}

// Stores an entry and extends the list when the index lies beyond it. Returns 0 when the node is
// not a paragraph, the index is negative or memory runs out.
int32_t SetParagraphBreakEntry(TextNode* node, int32_t index, char16_t ch) {
  TextParagraphNode* p = AsParagraph(node);
  if (p == nullptr || index < 0) return 0;
  if (index >= p->breakCapacity) {
    // Rounds up to the next multiple of 32 that contains the index: 31 gives 32 and 32 gives 64.
    const int32_t capacity = (index / kBreakStep + 1) * kBreakStep;
    auto* breaks = static_cast<char16_t*>(
        AllocWithReserve(sizeof(char16_t) * static_cast<size_t>(capacity), kAllocZero));
    if (breaks == nullptr) return 0;
    if (p->breakCount > 0) {
      std::memcpy(breaks, p->breaks, sizeof(char16_t) * static_cast<size_t>(p->breakCount));
    }
    FreeMemory(p->breaks);
    p->breaks = breaks;
    p->breakCapacity = capacity;
  }
  // Slots past the count can hold old values, as ResetParagraphBreaks and
  // RemoveParagraphBreakEntry lower the count without clearing. They have to become 0 before the
  // count covers them.
  for (int32_t i = p->breakCount; i < index; ++i) p->breaks[i] = 0;
  p->breaks[index] = ch;
  p->breakCount = std::max(p->breakCount, index + 1);
  return 1;
}

void ResetParagraphBreaks(TextNode* node) {
  TextParagraphNode* p = AsParagraph(node);
  if (p == nullptr) return;
  // Keeps the buffer and its capacity, so the next layout can fill the list again without
  // allocating.
  p->breakCount = 0;
}

int32_t InsertParagraphBreakEntry(TextNode* node, int32_t index, char16_t ch) {
  TextParagraphNode* p = AsParagraph(node);
  if (p == nullptr || index < 0) return 0;
  if (p->wrapWidth == 0) return 1;
  // Entries past the count read as 0: a hard break there needs no room.
  if (index >= p->breakCount) return ch == 0 ? 1 : SetParagraphBreakEntry(node, index, ch);
  // Grows the list by one slot at its end, then shifts from the back so nothing is overwritten
  // early. Inserting x at 1 into a, b, c gives a, b, c, 0 and then a, x, b, c.
  if (SetParagraphBreakEntry(node, p->breakCount, 0) == 0) return 0;
  for (int32_t i = p->breakCount - 1; i > index; --i) p->breaks[i] = p->breaks[i - 1];
  p->breaks[index] = ch;
  return 1;
}

// Closes the gap by moving later entries down. An index past the count needs no work, since
// entries there already read as 0.
void RemoveParagraphBreakEntry(TextNode* node, int32_t index) {
  TextParagraphNode* p = AsParagraph(node);
  if (p == nullptr || index < 0 || index >= p->breakCount) return;
  for (int32_t i = index + 1; i < p->breakCount; ++i) p->breaks[i - 1] = p->breaks[i];
  --p->breakCount;
}

// Looks through style wrappers as long as they have exactly one child. A wrapper with several
// children ends the search, for the text as a whole is then not one paragraph.
TextNode* FindParagraph(TextNode* text) {
  TextNode* n = text;
  while (n != nullptr && n->type == TextNodeKind::Style && n->firstChild != nullptr &&
         n->firstChild->next == nullptr) {
    n = n->firstChild;
  }
  return n != nullptr && n->type == TextNodeKind::Paragraph ? n : nullptr;
}

// Text that is not a paragraph is reported as one line with alignment 0 and no wrapping. Each
// output pointer may be null if the caller does not need that value.
void GetParagraphInfo(TextNode* text, TextNode** paragraph, int32_t* alignment, int32_t* lines,
                      int32_t* wrapWidth) {
  TextNode* node = FindParagraph(text);
  const TextParagraphNode* p = AsParagraph(node);
  if (paragraph != nullptr) *paragraph = node;
  if (alignment != nullptr) *alignment = p != nullptr ? p->alignment : 0;
  if (lines != nullptr) *lines = p != nullptr ? CountTextChildren(node) : 1;
  if (wrapWidth != nullptr) *wrapWidth = p != nullptr ? p->wrapWidth : 0;
}

// Sets the wrapping of the text and creates a paragraph around it if there is none. In that case
// *text is changed to the new paragraph; a paragraph found inside style wrappers leaves *text as
// it was. Returns 0 when there is no text or the paragraph cannot be created.
int32_t SetParagraphWrap(TextNode** text, int32_t grow, int32_t wrapWidth) {
  if (text == nullptr || *text == nullptr) return 0;
  TextNode* node = FindParagraph(*text);
  if (node == nullptr) {
    node = CreateTextNode(TextNodeKind::Paragraph, nullptr, 0);
    if (node == nullptr) return 0;
    // Text inside a larger tree must keep its place there, so the paragraph is wrapped around it;
    // a root is simply appended as the first line.
    if ((*text)->parent != nullptr) {
      WrapTextNode(*text, node);
    } else {
      AppendTextNode(*text, node);
    }
    MarkTextChanged(node);
    *text = node;
  }
  TextParagraphNode* p = AsParagraph(node);
  if (p->grow == grow && p->wrapWidth == wrapWidth) return 1;
  // Remembers the old state, because the break list is created or freed when wrapping is switched.
  // Going from one nonzero width to another keeps the list.
  const bool wasWrapping = p->wrapWidth != 0;
  p->grow = grow;
  p->wrapWidth = wrapWidth;
  if (!wasWrapping && wrapWidth != 0 && p->breaks == nullptr) {
    // A failed allocation leaves no list; entries then grow on first use.
    p->breaks = static_cast<char16_t*>(
        AllocWithReserve(sizeof(char16_t) * static_cast<size_t>(kBreakStep), kAllocZero));
    p->breakCapacity = p->breaks != nullptr ? kBreakStep : 0;
    p->breakCount = 0;
  } else if (wasWrapping && wrapWidth == 0) {
    FreeMemory(p->breaks);
    p->breaks = nullptr;
    p->breakCapacity = 0;
    p->breakCount = 0;
  }
  // The lines are marked as well as the paragraph, since the new width can change how each of them
  // is laid out.
  for (TextNode* line = node->firstChild; line != nullptr; line = line->next) MarkTextDirty(line);
  MarkTextDirty(node);
  return 1;
}

// Turns a paragraph into a single row and frees the paragraph. *text must be the paragraph itself,
// as style wrappers are not looked through here. The row is built from clones, so a failure
// returns 0 with the original intact.
int32_t ParagraphToRow(TextNode** text) {
  if (text == nullptr) return 0;
  TextNode* paragraph = *text;
  if (AsParagraph(paragraph) == nullptr) return 0;
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) return 0;
  int32_t index = 0;
  for (const TextNode* line = paragraph->firstChild; line != nullptr; line = line->next, ++index) {
    TextNode* copy = CloneTextNode(line);
    if (copy == nullptr) {
      FreeDetachedSubtree(row);
      return 0;
    }
    AppendTextNode(copy, row);
    const char16_t ch = ParagraphBreakEntry(paragraph, index);
    // Puts the character stored for a break back into the text. Lines "ab" and "cd" with a space
    // stored for the first become "ab", " ", "cd", which the row rules can merge to "ab cd". An
    // entry of 0 adds nothing.
    if (ch != 0 && NewTextRun(row, &ch, 1) == nullptr) {
      FreeDetachedSubtree(row);
      return 0;
    }
  }
  // A paragraph without lines still has to yield some content, so the row receives an empty node.
  if (row->firstChild == nullptr && CreateTextNode(TextNodeKind::Empty, row, 0) == nullptr) {
    FreeDetachedSubtree(row);
    return 0;
  }
  TextNode* parent = paragraph->parent;
  TextNode* result = NormalizeText(row, nullptr);
  if (parent != nullptr) {
    ReplaceTextChild(paragraph, result, parent);
  }
  // The result has taken the paragraph's place by now; clearing both links keeps the free from
  // acting on its former neighbours.
  paragraph->parent = nullptr;
  paragraph->next = nullptr;
  FreeTextNode(paragraph);
  MarkTextSubtreeDirty(result);
  *text = result;
  return 1;
}

// Returns the former setting so that a caller can change it for a while and put it back.
bool SetWordWrapEnabled(bool enabled) {
  const bool previous = g_wordWrap;
  g_wordWrap = enabled;
  return previous;
}

bool WordWrapEnabled() {
  return g_wordWrap;
}

// Clears the placeholders first, so they hold no stale nodes when null is returned. Kinds whose
// table row has no insertion function, such as runs and rows, give null.
TextNode* NewTextStructure(TextNodeKind type, StructurePlaceholders* placeholders) {
  if (placeholders != nullptr) *placeholders = StructurePlaceholders{};
  if (ToIndex(type) < 0 || ToIndex(type) >= kTextNodeKindCount) return nullptr;
  const TextNodeType& t = TextNodeTypeOf(type);
  return t.insertStructure != nullptr ? t.insertStructure(type, placeholders) : nullptr;
}

// --- custom nodes ---

TextCustomNode* AsCustom(TextNode* node) {
  return node != nullptr && node->type == TextNodeKind::Custom ? static_cast<TextCustomNode*>(node)
                                                               : nullptr;
}

namespace {

// Returns a new tree that is linked nowhere, a clone of the first child or an empty node, so the
// custom node keeps its own content.
TextNode* FramedBoxContent(TextCustomNode* node) {
  if (node->firstChild != nullptr) return CloneTextNode(node->firstChild);
  return CreateTextNode(TextNodeKind::Empty, nullptr, 0);
}

}  // namespace

// Creates a custom node that behaves as a framed box. Failure to create the node is caught by
// AsCustom, which passes null through.
TextNode* NewCustomTextNode(TextNode* parent) {
  TextNode* node = CreateTextNode(TextNodeKind::Custom, parent, 0);
  TextCustomNode* c = AsCustom(node);
  if (c == nullptr) return nullptr;
  const CustomNodeDrawing& drawing = CustomDrawing();
  c->measure = drawing.boxMeasure;
  c->draw = drawing.boxDraw;
  c->content = FramedBoxContent;
  return node;
}

void SetCustomMeasureCallback(TextNode* node, CustomMeasureFn fn) {
  if (TextCustomNode* c = AsCustom(node)) {
    c->measure = fn;
    MarkTextDirty(node);
  }
}
// Does not mark the node dirty, as drawing does not alter its measured size; the measure callback
// above does.
void SetCustomDrawCallback(TextNode* node, CustomDrawFn fn) {
  if (TextCustomNode* c = AsCustom(node)) c->draw = fn;
}
void SetCustomContentCallback(TextNode* node, CustomContentFn fn) {
  if (TextCustomNode* c = AsCustom(node)) c->content = fn;
}
// The two callbacks belong together: when destroy releases something held in the data words, copy
// must give a clone its own.
void SetCustomLifetimeCallbacks(TextNode* node, CustomDestroyFn destroy, CustomCopyFn copy) {
  if (TextCustomNode* c = AsCustom(node)) {
    c->destroy = destroy;
    c->copy = copy;
  }
}
void SetCustomEdgeClass(TextNode* node, int32_t edgeClass, bool left) {
  if (TextCustomNode* c = AsCustom(node)) (left ? c->leftEdge : c->rightEdge) = edgeClass;
}
// Mind the order of the arguments, with the width between ascent and descent. The text ascent is
// set to the same value as the ascent.
void SetCustomFixedSize(TextNode* node, int32_t ascent, int32_t width, int32_t descent) {
  if (TextCustomNode* c = AsCustom(node)) {
    c->ascent = ascent;
    c->textAscent = ascent;
    c->width = width;
    c->descent = descent;
    MarkTextDirty(node);
  }
}
void SetCustomData(TextNode* node, int32_t word, intptr_t value) {
  TextCustomNode* c = AsCustom(node);
  // The record has four data words, numbered 0 to 3; other numbers are ignored.
  if (c == nullptr || word < 0 || word >= 4) return;
  c->data[word] = value;
  // Marked dirty because a measure callback may take its size from the data words.
  MarkTextDirty(node);
}

// Normalises the children of a root that has to stay the same record, for instance because an
// owner points to it. Each child is replaced by whatever NormalizeText returns for it. A null
// `inherited` means a default style.
void NormalizeTextInPlace(TextNode* root, const TextStyle* inherited) {
  if (root == nullptr) return;
  const TextStyle zero;
  const TextStyle& inh = inherited != nullptr ? *inherited : zero;
  TextNode** link = &root->firstChild;
  while (*link != nullptr) {
    TextNode* c = *link;
    // Read before the call, which may destroy `c` and return another node.
    TextNode* next = c->next;
    const TextNodeType& t = TypeOf(root);
    // Starts from the inherited style again for each child, so that what one child is given, such
    // as a script's size step, does not carry over to the next.
    TextStyle childStyle = inh;
    if (t.childStyle != nullptr) t.childStyle(root, c, &childStyle);
    TextNode* r = NormalizeText(c, &childStyle);
    r->parent = root;
    r->next = next;
    r->owner = nullptr;
    *link = r;
    link = &r->next;
  }
  // Runs after the children are done, as their replacements can be rows, empty nodes or
  // neighbouring runs that the row rules then merge.
  if (root->type == TextNodeKind::Row) RowRules(root, true);
  // Comes after the rules, which set this flag on the root themselves. The dirty mark stays,
  // because the new content still has to be measured.
  root->changed = 0;
  MarkTextDirty(root);
}

}  // namespace vel
