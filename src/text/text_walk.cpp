// Caret walks: one traversal of a text's caret positions in caret order,
// with the pen and the style following it, on which caret geometry, hit
// ranges, word bounds, selection highlights, style and alignment changes,
// cutting, inserting, splitting and line breaks are built.
#include <algorithm>
#include <vector>

#include "render/text_fills.h"
#include "render/text_runs.h"
#include "text/text_layout_internal.h"
#include "text/text_node_internal.h"
#include "text/text_node_types.h"
#include "text/text_style_ops.h"

namespace vel {
namespace {

// One stop of a traversal: a node with its caret index, pen position and style, accumulated on the
// way down from the root. Positions stored in the nodes are relative to the parent, so these
// totals exist only during a walk.
struct Visit {
  TextNode* node;
  int32_t start;  // caret index of the node's start in the whole text
  int32_t x;      // pen at the node's origin
  int32_t baseline;
  TextStyle style;
};

// Choices and custom nodes are single caret positions whatever they hold.
bool IsCaretLeaf(const TextNode* node) {
  // A node without children counts as a leaf whatever its type, so an emptied row is handled like
  // a run or a symbol.
  return node->firstChild == nullptr || node->type == TextNodeKind::Choice ||
         node->type == TextNodeKind::Custom;
}

// Accepts null and answers false, which lets LinkBeside treat a root without a parent like a node
// inside a structure: both need a new row around them.
bool IsFlowContainer(const TextNode* node) {
  return node != nullptr && (node->type == TextNodeKind::Row || node->type == TextNodeKind::Style);
}

// Returns the child's caret offset from its parent's start. A type without its own offset function
// puts its children at the parent's start.
int32_t ChildStart(const TextNode* node, const TextNode* child) {
  const TextNodeType& t = TypeOf(node);
  return t.childCaretOffset != nullptr ? t.childCaretOffset(node, child) : 0;
}

// Both ends are inclusive, so a caret on the border of two children belongs to both. False means
// the caret sits on a position of the structure itself, between or around its children.
bool ChildHolds(const TextNode* node, int32_t start, int32_t caret) {
  for (const TextNode* c = node->firstChild; c != nullptr; c = c->next) {
    const int32_t cs = start + ChildStart(node, c);
    if (cs <= caret && caret <= cs + c->caretLength) return true;
  }
  return false;
}

// Pre-order over the caret layout; fn answers whether to descend.
template <typename Fn>
void Descend(const Visit& v, Fn& fn) {
  // The callback runs on the node before its children, so it can stop at a subtree by returning
  // false. A leaf is visited but not entered, even when a choice or custom node has children.
  if (!fn(v) || IsCaretLeaf(v.node)) return;
  // The next link is read after the child's subtree has been visited, so a callback must not
  // unlink or wrap nodes. Edits that do so collect their nodes first and change the tree after the
  // walk.
  for (TextNode* c = v.node->firstChild; c != nullptr; c = c->next) {
    Descend(Visit{c, v.start + ChildStart(v.node, c), v.x + c->x, v.baseline + c->y,
                  ChildTextStyle(v.node, c, v.style)},
            fn);
  }
}

template <typename Fn>
void Walk(TextNode* root, const TextDrawState& state, Fn&& fn) {
  // The root's own x and y are not added: the pen in the state is taken as the root's origin.
  Descend(Visit{root, 0, state.x, state.baseline, state.style}, fn);
}

// Width of the first `count` characters of a run in the visit's style.
int32_t PrefixWidth(const Visit& v, TextDrawState* state, int32_t count) {
  const TextRunNode* run = AsRun(v.node);
  if (run == nullptr || run->chars == nullptr || count <= 0) return 0;
  // A full prefix uses the width stored by the layout instead of measuring again, so the node must
  // be laid out already.
  if (count >= run->length) return v.node->width;
  // This overwrites the caller's style, which is why callers pass their own copy of the drawing
  // state.
  state->style = v.style;
  SelectTextStyle(state);
  int32_t width = 0;
  MeasureTextRunWidths(state, nullptr, run->chars, count, &width);
  return width;
}

// Lays out only when the root isn't marked as measured, but recounts carets each time, since the
// walks depend on the caretLength of each node.
void Prepare(TextNode* root, TextDrawState* state) {
  if (root->layoutState != kLayoutMeasured) LayoutText(state, root);
  CountCaretsDeep(root);
}

struct Found {
  // Stays null when no node holds the caret, for example when the index lies past the end of the
  // text.
  TextNode* node = nullptr;
  int32_t offset = 0;
  int32_t start = 0;
};

// The leaf (or a structure at one of its own positions) holding a caret
// index: the earliest such node or the latest.
Found FindAt(TextNode* root, int32_t caret, bool earliest) {
  // With sibling runs covering carets 0 to 2 and 2 to 4, caret 2 gives the first run at offset 2
  // when the earliest is wanted, and the second run at offset 0 otherwise.
  Found found;
  bool done = false;
  // Only caret indices matter in this search, so a default state will do; the pen and style it
  // yields are not used.
  TextDrawState none;
  auto fn = [&](const Visit& v) {
    if (done || caret < v.start || caret > v.start + v.node->caretLength) return false;
    if (IsCaretLeaf(v.node) || !ChildHolds(v.node, v.start, caret)) {
      found = Found{v.node, caret - v.start, v.start};
      // Without this flag the walk goes on and a later match overwrites the earlier one, which is
      // how the latest node is found.
      if (earliest) done = true;
      return false;
    }
    return true;
  };
  Walk(root, none, fn);
  return found;
}

// The path of nodes from the root down to the earliest node at a caret.
std::vector<Visit> PathTo(TextNode* root, int32_t caret) {
  // The path is built upward through the parent links from the node found, then the starts are
  // summed downward. Only the node and start of each entry are meaningful; pen and style stay
  // zero.
  const Found f = FindAt(root, caret, true);
  std::vector<Visit> path;
  for (TextNode* n = f.node; n != nullptr; n = n->parent) {
    path.insert(path.begin(), Visit{n, 0, 0, 0, TextStyle{}});
    if (n == root) break;
  }
  int32_t start = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    start += ChildStart(path[i - 1].node, path[i].node);
    path[i].start = start;
  }
  return path;
}

// Links `node` before or after `anchor` in the text flow, making a row
// where the anchor's parent is not one. False when memory ran out.
bool LinkBeside(TextNode** root, TextNode* anchor, TextNode* node, bool after) {
  TextNode* parent = anchor->parent;
  // Siblings in a structure are separate parts rather than flowing text, so a second node there
  // needs a row that takes over the anchor's place.
  if (!IsFlowContainer(parent)) {
    TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
    // The only failure comes before anything is linked, so on false the tree is unchanged and the
    // node still belongs to the caller.
    if (row == nullptr) return false;
    // A root has no parent to be replaced in, so it is put into the row and the caller's root
    // pointer moves to that row.
    if (parent == nullptr) {
      AppendTextNode(anchor, row);
      *root = row;
    } else {
      WrapTextNode(anchor, row);
    }
    parent = row;
  }
  node->parent = parent;
  if (after) {
    node->next = anchor->next;
    anchor->next = node;
  } else {
    // Children are linked in one direction only, so inserting before the anchor means searching
    // for the link that points to it. The anchor must be a child of this parent, or the loop would
    // run off the list.
    TextNode** link = &parent->firstChild;
    while (*link != anchor) link = &(*link)->next;
    node->next = anchor;
    *link = node;
  }
  MarkTextChanged(node);
  MarkTextSubtreeDirty(node);
  MarkTextDirty(parent);
  return true;
}

// Splits the run holding a caret index strictly inside it into two runs
// side by side; caret numbering stays the same. False when memory ran out.
bool SplitRunAt(TextNode** root, int32_t caret) {
  // The latest node is asked for, so a caret on the border of two runs gives offset 0 in the
  // second one and nothing is split.
  const Found f = FindAt(*root, caret, false);
  TextRunNode* run = AsRun(f.node);
  if (run == nullptr || f.node->type != TextNodeKind::Run || f.offset <= 0 ||
      f.offset >= run->length) {
    // Having nothing to split counts as success: the caret already lies on a node border, or
    // inside something that is not a run.
    return true;
  }
  // The right half is copied while the run still holds all its characters; only then is the run
  // cut down to the left half. Splitting "hello" at offset 2 makes "llo" first and then leaves
  // "he".
  TextNode* right = NewTextRun(nullptr, run->chars + f.offset, run->length - f.offset);
  if (right == nullptr) return false;
  if (!LinkBeside(root, f.node, right, true)) {
    FreeTextNode(right);
    return false;
  }
  if (SetRunText(f.node, run->chars, f.offset) == 0) {
    // The left half could not shrink: without the right half taken back
    // its characters would stand in the text twice.
    DetachTextNode(right);
    FreeTextNode(right);
    return false;
  }
  CountCaretsDeep(*root);
  return true;
}

// Common end of the edits. Normalizing may hand back another root, so the caller's pointer is
// updated and node pointers taken earlier should not be relied on. Carets are recounted last, on
// the final tree.
void FinishEdit(TextNode** root, TextDrawState* state, bool layout) {
  *root = NormalizeText(*root, &state->style);
  if (layout) {
    LayoutText(state, *root);
  }
  CountCaretsDeep(*root);
}

// --- split copies ---

TextNode* EmptyNode() {
  return CreateTextNode(TextNodeKind::Empty, nullptr, 0);
}

bool SplitCopy(const TextNode* node, int32_t p, TextNode** left, TextNode** right);

// Splits a row or style node into two shallow clones and shares copies of the children between
// them. The source stays untouched, and on failure both halves are freed and the outputs are not
// written.
bool SplitContainer(const TextNode* node, int32_t p, TextNode** left, TextNode** right) {
  TextNode* l = CloneTextNodeShallow(node);
  TextNode* r = CloneTextNodeShallow(node);
  bool ok = l != nullptr && r != nullptr;
  // With children at carets 0 to 2, 2 to 5 and 5 to 6 and p = 3, the first is copied to the left,
  // the last to the right, and the middle one is split at its own offset 1. An empty child exactly
  // at p goes left.
  for (const TextNode* c = node->firstChild; c != nullptr && ok; c = c->next) {
    const int32_t cs = ChildStart(node, c);
    const int32_t ce = cs + c->caretLength;
    if (ce <= p && !(cs == p && ce == p && c->next != nullptr && false)) {
      TextNode* copy = CloneTextNode(c);
      ok = copy != nullptr;
      if (ok) AppendTextNode(copy, l);
    } else if (cs >= p) {
      TextNode* copy = CloneTextNode(c);
      ok = copy != nullptr;
      if (ok) AppendTextNode(copy, r);
    } else {
      TextNode* cl = nullptr;
      TextNode* cr = nullptr;
      ok = SplitCopy(c, p - cs, &cl, &cr);
      if (ok) {
        AppendTextNode(cl, l);
        AppendTextNode(cr, r);
      }
    }
  }
  // A half that received no children is replaced by an empty node, so both results can stand as a
  // line or part of their own.
  for (TextNode** half : {&l, &r}) {
    if (ok && *half != nullptr && (*half)->firstChild == nullptr) {
      TextNode* empty = EmptyNode();
      ok = empty != nullptr;
      if (ok) {
        FreeTextNode(*half);
        *half = empty;
      }
    }
  }
  if (!ok) {
    FreeTextNode(l);
    FreeTextNode(r);
    return false;
  }
  *left = l;
  *right = r;
  return true;
}

// Returns copies of the two sides of a position and leaves the node as it is; both results belong
// to the caller. Together with SplitContainer it recurses through rows and styles down to the
// runs.
bool SplitCopy(const TextNode* node, int32_t p, TextNode** left, TextNode** right) {
  *left = nullptr;
  *right = nullptr;
  if (node->type == TextNodeKind::Run) {
    const TextRunNode* run = AsRun(node);
    const int32_t n = run->chars != nullptr ? run->length : 0;
    // At p = 0 the left side is an empty node and the right side has the whole run; at p = n it is
    // the reverse. Neither result is null on success.
    const int32_t at = std::clamp(p, 0, n);
    TextNode* l = at > 0 ? NewTextRun(nullptr, run->chars, at) : EmptyNode();
    TextNode* r = at < n ? NewTextRun(nullptr, run->chars + at, n - at) : EmptyNode();
    if (l == nullptr || r == nullptr) {
      FreeTextNode(l);
      FreeTextNode(r);
      return false;
    }
    *left = l;
    *right = r;
    return true;
  }
  if (IsFlowContainer(node) && node->firstChild != nullptr) {
    return SplitContainer(node, p, left, right);
  }
  // Anything that is neither a run nor a filled row or style is not divided. It goes whole to the
  // left when p is above 0, otherwise to the right, with an empty node opposite.
  TextNode* copy = CloneTextNode(node);
  TextNode* empty = EmptyNode();
  if (copy == nullptr || empty == nullptr) {
    FreeTextNode(copy);
    FreeTextNode(empty);
    return false;
  }
  *left = p > 0 ? copy : empty;
  *right = p > 0 ? empty : copy;
  return true;
}

// Takes over both halves only on success. When it returns null the caller still owns them and has
// to free them.
TextNode* ParagraphOf(TextNode* left, TextNode* right, int32_t alignment) {
  TextNode* p = CreateTextNode(TextNodeKind::Paragraph, nullptr, 0);
  if (p == nullptr) return nullptr;
  AsParagraph(p)->alignment = alignment;
  AppendTextNode(left, p);
  AppendTextNode(right, p);
  return p;
}

// Returns the number of children when the child is not in the list.
int32_t IndexOf(const TextNode* parent, const TextNode* child) {
  int32_t i = 0;
  for (const TextNode* c = parent->firstChild; c != nullptr && c != child; c = c->next) ++i;
  return i;
}

}  // namespace

bool CaretGeometry(TextNode* root, TextDrawState* state, int32_t caret, CaretLine* out) {
  if (root == nullptr || state == nullptr || out == nullptr) return false;
  // Measuring changes the selected style, so the work is done on a copy and the caller's state is
  // left alone.
  TextDrawState s = *state;
  Prepare(root, &s);
  MeasurePass pass(&s);
  // An index outside the text is moved to the nearest end instead of failing.
  const int32_t p = std::clamp(caret, 0, root->caretLength);
  bool found = false;
  // The same search as FindAt for the earliest node, repeated here because the pen and style at
  // that node are needed too.
  auto fn = [&](const Visit& v) {
    if (found || p < v.start || p > v.start + v.node->caretLength) return false;
    const int32_t offset = p - v.start;
    if (IsCaretLeaf(v.node) || !ChildHolds(v.node, v.start, p)) {
      int32_t x = v.x;
      if (v.node->type == TextNodeKind::Run) {
        x += PrefixWidth(v, &s, offset);
      } else if (offset * 2 > v.node->caretLength || (IsCaretLeaf(v.node) && offset > 0)) {
        x += v.node->width;
      }
      *out = CaretLine{x, v.baseline - v.node->textAscent, v.baseline + v.node->descent};
      found = true;
      return false;
    }
    return true;
  };
  Walk(root, s, fn);
  return found;
}

void WordBounds(int32_t* start, int32_t caret, TextNode* root, TextDrawState* state, int32_t* end,
                bool earlier, bool following) {
  if (root == nullptr) return;
  TextDrawState s = state != nullptr ? *state : TextDrawState{};
  // Only caret numbers are needed, not geometry, so no layout is done here.
  CountCaretsDeep(root);
  const int32_t length = root->caretLength;
  // Step k lies between caret k and k + 1: a character of a run, 'x' for
  // a symbol, 0 for every structural step (words stop there).
  std::vector<char16_t> steps(static_cast<size_t>(std::max(0, length)), 0);
  auto fn = [&](const Visit& v) {
    if (v.node->type == TextNodeKind::Run) {
      int32_t n = 0;
      const char16_t* chars = GetRunText(v.node, &n);
      for (int32_t i = 0; i < n && v.start + i < length; ++i) {
        // A zero character inside a run is stored as 'x', because 0 in this table means a
        // structural step and would end the word.
        steps[static_cast<size_t>(v.start + i)] = chars[i] == 0 ? u'x' : chars[i];
      }
    } else if (v.node->type == TextNodeKind::Symbol && v.start < length) {
      steps[static_cast<size_t>(v.start)] = u'x';
    }
    return true;
  };
  Walk(root, s, fn);
  // Indices outside the text answer false, which is what stops the loops below at both ends.
  auto word = [&](int32_t i) {
    return i >= 0 && i < length && steps[static_cast<size_t>(i)] != 0 &&
           steps[static_cast<size_t>(i)] != u' ';
  };
  int32_t c = std::clamp(caret, 0, length);
  // Looks at the step before the caret instead of the one after it. In "ab cd" at caret 2 that is
  // 'b' rather than the space, giving 0 to 2.
  if (earlier && c > 0) --c;
  int32_t a = c;
  int32_t b = c;
  // In "ab cd" the step at caret 2 is the space. With `following` the result is the next word, 3
  // to 5; without it, the word before, 0 to 2. If no word follows the space, the range is empty.
  if (c < length && steps[static_cast<size_t>(c)] == u' ') {
    if (following) {
      a = c + 1;
      b = a;
      while (word(b)) ++b;
    } else {
      while (word(a - 1)) --a;
    }
  } else {
    while (word(a - 1)) --a;
    while (word(b)) ++b;
  }
  if (start != nullptr) *start = a;
  if (end != nullptr) *end = b;
}

TextNode* FindCaretNode(TextNode* root, int32_t caret, int32_t* offset, bool* atStart) {
  if (root == nullptr) return nullptr;
  CountCaretsDeep(root);
  // On a border the later node is returned, so `atStart` is true there and the offset is 0.
  const Found f = FindAt(root, std::clamp(caret, 0, root->caretLength), false);
  if (offset != nullptr) *offset = f.offset;
  if (atStart != nullptr) *atStart = f.offset == 0;
  return f.node;
}

void DrawTextSelection(TextDrawState* state, TextNode* root, int32_t start, int32_t end,
                       bool wholeNodes) {
  if (root == nullptr || state == nullptr || state->context == nullptr) return;
  if (start > end) std::swap(start, end);
  if (start == end) return;
  TextDrawState s = *state;
  Prepare(root, &s);
  BeginTextDrawing(&s);
  SelectTextStyle(&s);
  auto fill = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Coordinates are computed in 32 bits and clamped only here, where the rectangle takes short
    // values.
    FillHighlightRect(s.context,
                      ShortRect{ClampPen(left), ClampPen(top), ClampPen(right), ClampPen(bottom)});
  };
  auto fn = [&](const Visit& v) {
    const int32_t len = v.node->caretLength;
    // Nodes that merely touch the selection are skipped together with their subtrees, as are nodes
    // without caret length.
    if (len <= 0 || v.start >= end || v.start + len <= start) return false;
    const int32_t top = v.baseline - v.node->ascent;
    const int32_t bottom = v.baseline + v.node->descent;
    // A fully covered structure becomes one rectangle of its own height. Without this option the
    // walk goes down and fills each leaf separately.
    if (wholeNodes && start <= v.start && v.start + len <= end) {
      fill(v.x, top, v.x + v.node->width, bottom);
      return false;
    }
    if (v.node->type == TextNodeKind::Run) {
      // The selection is cut to the run: for a run at 10 with length 6 and a selection of 12 to
      // 14, the filled part lies between the prefix widths of 2 and 4 characters.
      const int32_t a = std::max(start - v.start, 0);
      const int32_t b = std::min(end - v.start, len);
      fill(v.x + PrefixWidth(v, &s, a), top, v.x + PrefixWidth(v, &s, b), bottom);
      return false;
    }
    if (IsCaretLeaf(v.node)) {
      fill(v.x, top, v.x + v.node->width, bottom);
      return false;
    }
    return true;
  };
  Walk(root, s, fn);
  EndTextDrawing(&s);
}

void ApplyStyleToRange(TextNode** root, TextDrawState* state, int32_t start, int32_t end,
                       const TextStyle& style) {
  if (root == nullptr || *root == nullptr || state == nullptr || start >= end) return;
  CountCaretsDeep(*root);
  // After both splits the range begins and ends on run borders, so a run is either fully inside it
  // or fully outside and can be wrapped as a whole.
  if (!SplitRunAt(root, end) || !SplitRunAt(root, start)) return;
  // Leaves are gathered with the style in force at each, and wrapped afterwards, because wrapping
  // changes the links the walk follows.
  std::vector<std::pair<TextNode*, TextStyle>> leaves;
  auto fn = [&](const Visit& v) {
    const int32_t len = v.node->caretLength;
    if (v.start + len <= start || v.start >= end) return false;
    if (IsCaretLeaf(v.node)) {
      if (len > 0 && start <= v.start && v.start + len <= end) leaves.emplace_back(v.node, v.style);
      return false;
    }
    return true;
  };
  Walk(*root, *state, fn);
  for (const auto& [leaf, leafStyle] : leaves) {
    TextStyle request = style;
    // The request is reduced against the leaf's current style on a fresh copy, so one leaf's
    // result does not carry over to the next. A false answer leaves the leaf without a wrapper.
    if (!ReduceTextStyle(&request, leafStyle)) continue;
    TextNode* wrapper = NewStyleNode(nullptr, request);
    // Running out of memory ends the loop, but the leaves already wrapped keep their style and the
    // edit is still finished.
    if (wrapper == nullptr) break;
    // When the whole text is a single leaf, the wrapper becomes the new root.
    if (leaf == *root) *root = wrapper;
    WrapTextNode(leaf, wrapper);
    wrapper->x = leaf->x;
    wrapper->y = leaf->y;
    TakeChildGeometry(wrapper, leaf);
    MarkTextChanged(wrapper);
  }
  FinishEdit(root, state, true);
}

void GetRangeStyle(TextNode** root, TextStyle* out, TextDrawState* state, int32_t start,
                   int32_t end) {
  if (out == nullptr) return;
  *out = TextStyle{};
  if (root == nullptr || *root == nullptr || state == nullptr || start >= end) return;
  CountCaretsDeep(*root);
  bool first = true;
  auto fn = [&](const Visit& v) {
    const int32_t len = v.node->caretLength;
    if (v.start + len <= start || v.start >= end) return false;
    if (!IsCaretLeaf(v.node)) return true;
    if (len <= 0) return false;
    // The first leaf with content sets the result; each later one clears the attributes in which
    // it differs. Leaves of zero length have no say.
    if (first) {
      *out = v.style;
      first = false;
      return false;
    }
    for (int32_t i = 0; i < 7; ++i) {
      if (StyleAttribute(*out, i) != StyleAttribute(v.style, i)) SetStyleAttribute(out, i, 0);
    }
    if (out->red != v.style.red || out->green != v.style.green || out->blue != v.style.blue) {
      out->red = out->green = out->blue = 0;
    }
    return false;
  };
  Walk(*root, *state, fn);
  if (out->red == 0 || out->green == 0 || out->blue == 0) out->red = out->green = out->blue = 0;
}

void SetRangeAlignment(TextNode** root, TextDrawState* state, int32_t start, int32_t end,
                       int32_t alignment) {
  if (root == nullptr || *root == nullptr || state == nullptr) return;
  CountCaretsDeep(*root);
  auto fn = [&](const Visit& v) {
    // Touching is enough here, unlike in the style functions, so a bare caret with start equal to
    // end still reaches the paragraph around it.
    if (v.start + v.node->caretLength < start || v.start > end) return false;
    if (v.node->type == TextNodeKind::Paragraph) SetParagraphAlignment(v.node, alignment);
    // The walk continues below a paragraph, so nested paragraphs that the range touches get the
    // alignment too.
    return true;
  };
  Walk(*root, *state, fn);
  LayoutText(state, *root);
}

namespace {

bool Cut(TextNode* node, int32_t nodeStart, int32_t start, int32_t end, TextNode* removed);

// A cut over the line separators of a paragraph: the start of the first
// line and the rest of the last one join into one line (which keeps the
// last line's break entry); the lines cut out go to `removed` as a
// paragraph of the same alignment.
bool CutLines(TextNode* paragraph, int32_t nodeStart, int32_t start, int32_t end,
              TextNode* removed) {
  // The lines and their caret starts are recorded before anything moves, since both the links and
  // the starts change during the cut.
  std::vector<std::pair<TextNode*, int32_t>> lines;
  for (TextNode* c = paragraph->firstChild; c != nullptr; c = c->next) {
    lines.emplace_back(c, nodeStart + ChildStart(paragraph, c));
  }
  if (lines.empty()) return true;
  // The first line whose end is not before the caret wins. With lines at 0 to 3 and 4 to 7, caret
  // 3 is in the first and caret 4 in the second; a caret past the last end falls to the last line.
  auto lineOf = [&](int32_t caret) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (caret <= lines[i].second + lines[i].first->caretLength) return i;
    }
    return lines.size() - 1;
  };
  const size_t a = lineOf(start);
  const size_t b = lineOf(end);
  if (a == b) {
    TextNode* line = lines[a].first;
    const int32_t ls = lines[a].second;
    const int32_t le = ls + line->caretLength;
    // A line covered as a whole, without a separator, is moved out and a row with an empty node
    // takes its place. The number of lines and their break entries therefore stay the same.
    if (line->caretLength > 0 && start <= ls && le <= end) {
      TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
      if (row == nullptr || CreateTextNode(TextNodeKind::Empty, row, 0) == nullptr) {
        FreeTextNode(row);
        return false;
      }
      ReplaceTextChild(line, row, paragraph);
      AppendTextNode(line, removed);
      return true;
    }
    return IsCaretLeaf(line) || Cut(line, ls, start, end, removed);
  }
  TextNode* first = lines[a].first;
  TextNode* last = lines[b].first;
  TextNode* keepLeft = nullptr;
  TextNode* cutLeft = nullptr;
  TextNode* cutRight = nullptr;
  TextNode* keepRight = nullptr;
  TextNode* joined = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  TextNode* cutLines = CreateTextNode(TextNodeKind::Paragraph, nullptr, 0);
  // Everything that needs memory is made from copies before the paragraph is touched, so a failure
  // here leaves it as it was.
  bool ok = joined != nullptr && cutLines != nullptr &&
            SplitCopy(first, start - lines[a].second, &keepLeft, &cutLeft);
  if (ok && !SplitCopy(last, end - lines[b].second, &cutRight, &keepRight)) ok = false;
  if (!ok) {
    for (TextNode* n : {joined, cutLines, keepLeft, cutLeft, cutRight, keepRight}) FreeTextNode(n);
    return false;
  }
  AsParagraph(cutLines)->alignment = AsParagraph(paragraph)->alignment;
  AppendTextNode(keepLeft, joined);
  AppendTextNode(keepRight, joined);
  AppendTextNode(cutLeft, cutLines);
  // Whole lines in between are moved rather than copied, so they have to leave this paragraph
  // before joining the other.
  for (size_t i = a + 1; i < b; ++i) {
    ReplaceTextChild(lines[i].first, nullptr, paragraph);
    AppendTextNode(lines[i].first, cutLines);
  }
  AppendTextNode(cutRight, cutLines);
  for (size_t i = a; i < b; ++i) RemoveParagraphBreakEntry(paragraph, static_cast<int32_t>(a));
  ReplaceTextChild(first, joined, paragraph);
  FreeTextNode(first);
  FreeTextNode(last);
  MarkTextSubtreeDirty(joined);
  AppendTextNode(cutLines, removed);
  return true;
}

// Detaches what [start, end) covers into `removed`; a structure's part
// that loses all its content keeps a row holding an empty node.
bool Cut(TextNode* node, int32_t nodeStart, int32_t start, int32_t end, TextNode* removed) {
  if (node->type == TextNodeKind::Paragraph) return CutLines(node, nodeStart, start, end, removed);
  // The child list is recorded first, because removing a child breaks the chain of links and
  // shifts the caret starts of those behind it.
  std::vector<std::pair<TextNode*, int32_t>> children;
  for (TextNode* c = node->firstChild; c != nullptr; c = c->next) {
    children.emplace_back(c, nodeStart + ChildStart(node, c));
  }
  for (const auto& [c, cs] : children) {
    const int32_t ce = cs + c->caretLength;
    // A child without caret length goes only if it lies strictly inside the range; one standing on
    // a border stays.
    const bool inside = c->caretLength > 0 ? (start <= cs && ce <= end) : (start < cs && cs < end);
    if (inside) {
      // A row or style node can simply lose a child, while in a structure the child's place must
      // stay filled, so an empty row replaces it.
      if (IsFlowContainer(node)) {
        ReplaceTextChild(c, nullptr, node);
      } else {
        TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
        if (row == nullptr || CreateTextNode(TextNodeKind::Empty, row, 0) == nullptr) {
          FreeTextNode(row);
          return false;
        }
        ReplaceTextChild(c, row, node);
      }
      AppendTextNode(c, removed);
    } else if (ce > start && cs < end && !IsCaretLeaf(c)) {
      if (!Cut(c, cs, start, end, removed)) return false;
    }
  }
  return true;
}

}  // namespace

int32_t ExtractRange(TextNode** root, TextDrawState* state, int32_t start, int32_t end,
                     TextNode** removed, int32_t* caret) {
  if (removed != nullptr) *removed = nullptr;
  if (root == nullptr || *root == nullptr || state == nullptr) return 0;
  CountCaretsDeep(*root);
  start = std::clamp(start, 0, (*root)->caretLength);
  end = std::clamp(end, 0, (*root)->caretLength);
  if (end <= start) return 0;
  if (!SplitRunAt(root, end) || !SplitRunAt(root, start)) return 0;
  TextNode* out = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (out == nullptr) return 0;
  bool ok = true;
  // Cut works on the children of a node, so a root that is itself a leaf is handled here: it is
  // taken out only when fully covered, and an empty row becomes the root.
  if (IsCaretLeaf(*root)) {
    if (start == 0 && end >= (*root)->caretLength) {
      TextNode* empty = CreateTextNode(TextNodeKind::Row, nullptr, 0);
      ok = empty != nullptr;
      if (ok) {
        AppendTextNode(*root, out);
        *root = empty;
      }
    }
  } else {
    ok = Cut(*root, 0, start, end, out);
  }
  FinishEdit(root, state, true);
  // The start is clamped again because the text is now shorter.
  if (caret != nullptr) *caret = std::clamp(start, 0, (*root)->caretLength);
  const bool any = out->firstChild != nullptr;
  // The detached pieces pass to the caller, who then owns them. They are freed when no output
  // pointer was given, or when nothing was cut.
  if (removed != nullptr && any) {
    *removed = NormalizeText(out, nullptr);
  } else {
    FreeTextNode(out);
  }
  return ok && any ? 1 : 0;
}

int32_t InsertAtCaret(TextNode** root, int32_t* caret, TextDrawState* state, TextNode* tree,
                      bool layout) {
  if (root == nullptr || *root == nullptr || tree == nullptr || state == nullptr) return 0;
  CountCaretsDeep(*root);
  MarkTextSubtreeDirty(tree);
  CountCaretsDeep(tree);
  // Counted before linking, since normalizing may merge the tree into its neighbours. Inserting a
  // tree of length 2 at caret 3 leaves the caret at 5.
  const int32_t added = tree->caretLength;
  const int32_t p = std::clamp(caret != nullptr ? *caret : 0, 0, (*root)->caretLength);
  if (!SplitRunAt(root, p)) return 0;
  // After the split the caret lies on a node border, so the earliest node normally ends there and
  // the tree goes behind it. A node without length, or the start of the text, gives offset 0 and
  // the tree goes in front.
  const Found f = FindAt(*root, p, true);
  if (f.node == nullptr) return 0;
  bool ok = false;
  if (f.offset == 0) {
    ok = LinkBeside(root, f.node, tree, false);
  } else if (f.offset >= f.node->caretLength) {
    ok = LinkBeside(root, f.node, tree, true);
  } else {
    // An own position of a structure whose part is missing.
    AppendTextNode(tree, f.node);
    MarkTextSubtreeDirty(tree);
    ok = true;
  }
  // On a 0 result the tree has not been linked and still belongs to the caller; on success it is
  // part of the text.
  if (!ok) return 0;
  FinishEdit(root, state, layout);
  if (caret != nullptr) *caret = p + added;
  return 1;
}

int32_t SplitAtCaret(TextNode* root, int32_t caret, TextNode** left, TextNode** right) {
  if (left != nullptr) *left = nullptr;
  if (right != nullptr) *right = nullptr;
  if (root == nullptr || left == nullptr || right == nullptr) return 0;
  CountCaretsDeep(root);
  // The text itself is not changed; both results are copies owned by the caller, and they stay
  // null on failure.
  return SplitCopy(root, std::clamp(caret, 0, root->caretLength), left, right) ? 1 : 0;
}

int32_t BreakLineAtCaret(TextNode** root, int32_t caret, TextDrawState* state) {
  if (root == nullptr || *root == nullptr || state == nullptr) return 0;
  CountCaretsDeep(*root);
  const int32_t p = std::clamp(caret, 0, (*root)->caretLength);
  const std::vector<Visit> path = PathTo(*root, p);
  // Goes from the innermost pair of holder and part outward. For a path of paragraph, row and run,
  // the row is passed over as a holder, and the break happens in the paragraph with the whole row
  // as the part to split.
  for (size_t i = path.size(); i-- > 1;) {
    TextNode* holder = path[i - 1].node;
    TextNode* part = path[i].node;
    int32_t alignment = -1;
    switch (holder->type) {
      case TextNodeKind::Paragraph:
        alignment = AsParagraph(holder)->alignment;
        break;
      case TextNodeKind::Parens:
      case TextNodeKind::SquareBrackets:
      case TextNodeKind::Braces:
      case TextNodeKind::Bars:
      case TextNodeKind::Radical:
      case TextNodeKind::Fraction:
        alignment = 1;
        break;
      case TextNodeKind::Superscript:
      case TextNodeKind::Subscript:
        alignment = part == holder->firstChild ? 2 : 0;
        break;
      default:
        continue;
    }
    TextNode* left = nullptr;
    TextNode* right = nullptr;
    // The path gives starts in the whole text, so the caret is made relative to the part.
    if (!SplitCopy(part, p - path[i].start, &left, &right)) return 0;
    if (holder->type == TextNodeKind::Paragraph) {
      const int32_t index = IndexOf(holder, part);
      // At the end of a line (the separator after it) an empty line with a
      // hard break follows the line; inside a line the left half ends with
      // the new hard break and the right half keeps the line's own ending.
      const bool atEnd = p - path[i].start >= part->caretLength;
      InsertParagraphBreakEntry(holder, atEnd ? index + 1 : index, 0);
      ReplaceTextChild(part, left, holder);
      // The left half has just taken the part's place, so its next link leads to the line behind.
      // The right half is hooked in between, keeping the order of the lines.
      right->parent = holder;
      right->next = left->next;
      left->next = right;
    } else {
      // Outside a paragraph the part is replaced by a new two-line paragraph, so the holder keeps
      // the same number of parts.
      TextNode* lines = ParagraphOf(left, right, alignment);
      if (lines == nullptr) {
        FreeTextNode(left);
        FreeTextNode(right);
        return 0;
      }
      ReplaceTextChild(part, lines, holder);
    }
    MarkTextSubtreeDirty(holder);
    MarkTextChanged(holder);
    // The halves are copies, so the original part is no longer needed once it has been replaced.
    FreeTextNode(part);
    FinishEdit(root, state, true);
    return 1;
  }
  // No suitable holder was found on the path, so the whole text is split and a new paragraph of
  // two lines becomes the root.
  TextNode* left = nullptr;
  TextNode* right = nullptr;
  if (!SplitCopy(*root, p, &left, &right)) return 0;
  TextNode* lines = ParagraphOf(left, right, 0);
  if (lines == nullptr) {
    FreeTextNode(left);
    FreeTextNode(right);
    return 0;
  }
  FreeTextNode(*root);
  *root = lines;
  FinishEdit(root, state, true);
  return 1;
}

}  // namespace vel
