// Paragraphs: lines stacked downwards and aligned, and word wrap. A
// wrapped paragraph re-flows while it is measured: soft-broken lines that
// fit behind the line before them join it again (with their break
// character put back), lines at least as wide as the wrap width split at a
// space, and the break list follows every join and split.
#include <algorithm>
#include <vector>

#include "render/text_runs.h"
#include "text/text_layout_internal.h"
#include "text/text_node_types.h"
#include "text/text_style_ops.h"

namespace vel {
namespace {

// A bound on the joins and splits of one re-flow: each either removes a
// line or moves a word, so a text needs far fewer; it only guards against
// widths that do not add up (a joined line measuring wider than its parts).
constexpr int32_t kReflowStepsPerLine = 16;
constexpr int32_t kReflowSteps = 256;

int16_t Clamp16(int32_t v) {
  return static_cast<int16_t>(std::clamp(v, -30000, 30000));
}

bool IsFlow(const TextNode* node) {
  return node->type == TextNodeKind::Row || node->type == TextNodeKind::Style;
}

TextNode* Placeholder() {
  return CreateTextNode(TextNodeKind::Empty, nullptr, kSplitPlaceholder);
}

// --- SplitForWrap ---

int32_t SplitRun(TextNode* node, TextDrawState* state, WrapSplit* split) {
  if (node->type != TextNodeKind::Run) return 0;
  int32_t length = 0;
  const char16_t* chars = GetRunText(node, &length);
  if (chars == nullptr) return 0;
  // Prefixes of a text known to draw in one font are measured in one piece.
  const uint32_t known = AsRun(node)->measureCache;
  int32_t chosen = -1;
  for (int32_t i = 0; i < length; ++i) {
    if (chars[i] != u' ') continue;
    int32_t width = 0;
    uint32_t status = known;
    MeasureTextRunWidths(state, (known & 0xFF) == kFallbackSingleFont ? &status : nullptr, chars, i,
                         &width);
    if (split->mode == 1) {
      if (width >= split->available) break;
      chosen = i;
    } else if (width >= split->available) {
      chosen = i;
      break;
    }
  }
  if (chosen < 0) return 0;
  TextNode* left = chosen > 0 ? NewTextRun(nullptr, chars, chosen) : Placeholder();
  TextNode* right = chosen + 1 < length
                        ? NewTextRun(nullptr, chars + chosen + 1, length - chosen - 1)
                        : Placeholder();
  if (left == nullptr || right == nullptr) {
    FreeTextNode(left);
    FreeTextNode(right);
    return -1;
  }
  // Parts of a text that draws in one font draw in that font too: they
  // need not be checked character by character again.
  if ((known & 0xFF) == kFallbackSingleFont) {
    for (TextNode* part : {left, right}) {
      if (part->type == TextNodeKind::Run) AsRun(part)->measureCache = known;
    }
  }
  split->found = u' ';
  split->left = left;
  split->right = right;
  return 1;
}

int32_t SplitChild(TextNode* node, TextNode* child, TextDrawState* state, WrapSplit* split,
                   int32_t available) {
  const TextStyle saved = state->style;
  state->style = ChildTextStyle(node, child, saved);
  SelectTextStyle(state);
  WrapSplit inner;
  inner.available = available;
  inner.mode = split->mode;
  const int32_t r = SplitForWrap(child, state, &inner);
  state->style = saved;
  SelectTextStyle(state);
  if (r == 1)
    *split = WrapSplit{split->available, split->mode, inner.found, inner.left, inner.right};
  return r;
}

// Rows and style wrappers: the child holding the break position splits;
// the children before it go left, those after it right, each half in a
// copy of the container.
int32_t SplitFlow(TextNode* node, TextDrawState* state, WrapSplit* split) {
  std::vector<TextNode*> children;
  for (TextNode* c = node->firstChild; c != nullptr; c = c->next) children.push_back(c);
  if (children.empty()) return 0;
  size_t holder = children.size() - 1;
  for (size_t i = 0; i < children.size(); ++i) {
    if (split->available < children[i]->x + children[i]->width) {
      holder = i;
      break;
    }
  }
  // When the holder yields nothing, later children are tried for the first
  // break past the width, earlier ones for the last break before it.
  std::vector<size_t> order{holder};
  if (split->mode == 0) {
    for (size_t i = holder + 1; i < children.size(); ++i) order.push_back(i);
  } else {
    for (size_t i = holder; i-- > 0;) order.push_back(i);
  }
  for (size_t k : order) {
    TextNode* child = children[k];
    WrapSplit part = *split;
    const int32_t r = SplitChild(node, child, state, &part, split->available - child->x);
    if (r < 0) return -1;
    if (r == 0) continue;
    TextNode* left = CloneTextNodeShallow(node);
    TextNode* right = CloneTextNodeShallow(node);
    bool ok = left != nullptr && right != nullptr;
    for (size_t i = 0; i < children.size() && ok; ++i) {
      if (i == k) {
        AppendTextNode(part.left, left);
        AppendTextNode(part.right, right);
        part.left = part.right = nullptr;
        continue;
      }
      TextNode* copy = CloneTextNode(children[i]);
      ok = copy != nullptr;
      if (ok) AppendTextNode(copy, i < k ? left : right);
    }
    if (!ok) {
      FreeTextNode(part.left);
      FreeTextNode(part.right);
      FreeTextNode(left);
      FreeTextNode(right);
      return -1;
    }
    split->found = part.found;
    split->left = left;
    split->right = right;
    return 1;
  }
  return 0;
}

// --- re-flow ---

// Whether a part made by a split shows anything (a split at a leading
// space leaves only a placeholder on its left).
bool HasContent(const TextNode* node) {
  if (node->type == TextNodeKind::Empty) return false;
  if (node->type == TextNodeKind::Run) return AsRun(node)->length > 0;
  if (IsFlow(node)) {
    for (const TextNode* c = node->firstChild; c != nullptr; c = c->next) {
      if (HasContent(c)) return true;
    }
    return false;
  }
  return true;
}

// The style at the end of a line: its last leaf's.
TextStyle StyleAtEnd(TextNode* line, const TextStyle& style) {
  TextStyle s = style;
  TextNode* n = line;
  while (n != nullptr && n->firstChild != nullptr && n->type != TextNodeKind::Choice &&
         n->type != TextNodeKind::Custom) {
    TextNode* last = LastTextChild(n);
    s = ChildTextStyle(n, last, s);
    n = last;
  }
  return s;
}

int32_t CharWidth(TextDrawState* state, const TextStyle& style, char16_t ch) {
  const TextStyle saved = state->style;
  state->style = style;
  SelectTextStyle(state);
  int32_t width = 0;
  MeasureTextRunWidths(state, nullptr, &ch, 1, &width);
  state->style = saved;
  SelectTextStyle(state);
  return width;
}

class Reflow {
 public:
  Reflow(TextNode* paragraph, TextDrawState* state)
      : node_(paragraph), p_(AsParagraph(paragraph)), state_(state) {}

  void Run() {
    int32_t steps = kReflowSteps + kReflowStepsPerLine * CountTextChildren(node_);
    bool changed = true;
    while (changed && steps > 0) {
      changed = false;
      int32_t index = 0;
      TextNode* previous = nullptr;
      for (TextNode* line = node_->firstChild; line != nullptr && steps > 0;) {
        Measure(line);
        const char16_t entry = index > 0 ? ParagraphBreakEntry(node_, index - 1) : u'\0';
        if (previous != nullptr && entry != 0) {
          const int32_t w = p_->wrapWidth;
          const int32_t cw = CharWidth(state_, StyleAtEnd(previous, state_->style), entry);
          if (previous->width + cw + line->width < w) {
            TextNode* joined = Join(previous, entry, line);
            if (joined != nullptr) {
              RemoveParagraphBreakEntry(node_, index - 1);
              --steps;
              changed = true;
              // The joined line is looked at again, with the line before it.
              line = joined;
              --index;
              previous = PreviousOf(joined);
              continue;
            }
          } else if (w - previous->width - cw > 0) {
            WrapSplit split;
            split.available = w - previous->width - cw;
            split.mode = 1;
            if (SplitForWrap(line, state_, &split) == 1) {
              if (HasContent(split.left) && MoveUp(&previous, entry, &line, &split)) {
                SetParagraphBreakEntry(node_, index - 1, split.found);
                --steps;
                changed = true;
              }
              FreeTextNode(split.left);
              FreeTextNode(split.right);
            }
          }
        }
        if (line->width >= p_->wrapWidth) {
          if (SplitLine(&line, index)) {
            --steps;
            changed = true;
          }
          if (line->width >= p_->wrapWidth && p_->grow != 0) {
            // A line that cannot be broken widens the paragraph.
            p_->wrapWidth = line->width + 1;
            for (TextNode* l = node_->firstChild; l != nullptr; l = l->next) MarkTextDirty(l);
            --steps;
            changed = true;
            break;
          }
        }
        previous = line;
        line = line->next;
        ++index;
      }
    }
    for (TextNode* l = node_->firstChild; l != nullptr; l = l->next) Measure(l);
  }

 private:
  void Measure(TextNode* line) {
    if (line->layoutState != kLayoutMeasured) LayoutTextPass(line, state_);
  }

  TextNode* PreviousOf(TextNode* line) {
    TextNode* previous = nullptr;
    for (TextNode* l = node_->firstChild; l != nullptr && l != line; l = l->next) previous = l;
    return previous;
  }

  TextNode** LinkOf(TextNode* line) {
    TextNode** link = &node_->firstChild;
    while (*link != line) link = &(*link)->next;
    return link;
  }

  // Takes a line out of the paragraph; the link it stood at.
  TextNode** Unlink(TextNode* line) {
    TextNode** link = LinkOf(line);
    *link = line->next;
    line->parent = nullptr;
    line->next = nullptr;
    return link;
  }

  // Puts a detached line in at a link.
  void LinkIn(TextNode** link, TextNode* line) {
    line->parent = node_;
    line->next = *link;
    *link = line;
    MarkTextChanged(line);
    MarkTextDirty(node_);
    Measure(line);
  }

  // Puts a detached line in place of `old`, which is freed.
  void Replace(TextNode* old, TextNode* line) {
    TextNode** link = Unlink(old);
    FreeTextNode(old);
    LinkIn(link, line);
  }

  // The row and break-character run a join needs, made before anything is
  // taken apart; false when memory ran out.
  struct JoinParts {
    TextNode* row = nullptr;
    TextNode* run = nullptr;
  };
  static bool MakeJoinParts(char16_t ch, JoinParts* parts) {
    parts->row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
    parts->run = NewTextRun(nullptr, &ch, 1);
    if (parts->row != nullptr && parts->run != nullptr) return true;
    FreeTextNode(parts->row);
    FreeTextNode(parts->run);
    return false;
  }

  // The normalised line made of `a`, the break character and `b` (both
  // detached).
  TextNode* Joined(const JoinParts& parts, TextNode* a, TextNode* b) {
    AppendTextNode(a, parts.row);
    AppendTextNode(parts.run, parts.row);
    AppendTextNode(b, parts.row);
    return NormalizeText(parts.row, &state_->style);
  }

  // Joins `line` to the line before it, behind the character it was broken
  // at; the joined line, or null when memory ran out.
  TextNode* Join(TextNode* previous, char16_t ch, TextNode* line) {
    JoinParts parts;
    if (!MakeJoinParts(ch, &parts)) return nullptr;
    Unlink(line);
    TextNode** link = Unlink(previous);
    TextNode* joined = Joined(parts, previous, line);
    LinkIn(link, joined);
    return joined;
  }

  // Moves the left part of a split of *line up behind the break character
  // of *previous; the right part stays as the line.
  bool MoveUp(TextNode** previous, char16_t ch, TextNode** line, WrapSplit* split) {
    JoinParts parts;
    if (!MakeJoinParts(ch, &parts)) return false;
    TextNode** link = Unlink(*previous);
    TextNode* joined = Joined(parts, *previous, split->left);
    LinkIn(link, joined);
    TextNode* rest = NormalizeText(split->right, &state_->style);
    split->left = split->right = nullptr;
    Replace(*line, rest);
    *previous = joined;
    *line = rest;
    return true;
  }

  // Splits a line at least the wrap width wide at a space: the last one
  // that fits, else the first one after the width.
  bool SplitLine(TextNode** line, int32_t index) {
    WrapSplit split;
    split.available = p_->wrapWidth;
    split.mode = 1;
    int32_t r = SplitForWrap(*line, state_, &split);
    if (r == 0) {
      split.mode = 0;
      r = SplitForWrap(*line, state_, &split);
    }
    if (r != 1) return false;
    const char16_t old = ParagraphBreakEntry(node_, index);
    TextNode* next = (*line)->next;
    const bool joinNext = old != 0 && next != nullptr;
    JoinParts parts;
    if ((joinNext && !MakeJoinParts(old, &parts)) ||
        SetParagraphBreakEntry(node_, index, split.found) == 0 ||
        (!joinNext && InsertParagraphBreakEntry(node_, index + 1, 0) == 0)) {
      if (ParagraphBreakEntry(node_, index) != old) SetParagraphBreakEntry(node_, index, old);
      FreeTextNode(parts.row);
      FreeTextNode(parts.run);
      FreeTextNode(split.left);
      FreeTextNode(split.right);
      return false;
    }
    if (joinNext) {
      // The rest goes in front of the next line, which it was broken from;
      // that line keeps its own entry.
      TextNode** link = Unlink(next);
      LinkIn(link, Joined(parts, split.right, next));
    } else {
      LinkIn(&(*line)->next, NormalizeText(split.right, &state_->style));
    }
    TextNode* left = NormalizeText(split.left, &state_->style);
    Replace(*line, left);
    *line = left;
    return true;
  }

  TextNode* node_;
  TextParagraphNode* p_;
  TextDrawState* state_;
};

// --- layout slots ---

int32_t ParagraphEdge(TextNode* node, bool left, int32_t* ascent, int32_t* offset) {
  if (node->firstChild != nullptr && node->firstChild->next == nullptr) {
    TextNode* line = node->firstChild;
    const int32_t cls = TextLayoutOpsOf(line->type).edgeClass(line, left, ascent, offset);
    if (!left) *offset += line->y;
    return cls;
  }
  *ascent = node->textAscent;
  *offset = 0;
  return 0;
}

int32_t MeasureParagraph(TextNode* node, TextDrawState* state) {
  TextParagraphNode* p = AsParagraph(node);
  const bool reflow = WordWrapEnabled() && p->wrapWidth > 0;
  if (reflow) {
    Reflow(node, state).Run();
  } else {
    for (TextNode* line = node->firstChild; line != nullptr; line = line->next) {
      if (line->layoutState != kLayoutMeasured) LayoutTextPass(line, state);
    }
  }
  const int32_t count = CountTextChildren(node);
  node->measuredChildCount = count;
  const int32_t start = reflow ? p->wrapWidth : 0;
  int32_t width = start;
  int32_t overhang = 0;
  int32_t widest = start;
  int32_t height = 0;
  int32_t carets = 0;
  for (TextNode* line = node->firstChild; line != nullptr; line = line->next) {
    if (line->width > widest) {
      widest = line->width;
      overhang = line->overhang;
    }
    width = std::max(width, line->width);
    height += line->ascent + line->descent;
    carets += line->caretLength;
  }
  if (count > 1) carets += count - 1;
  const int32_t firstAscent = node->firstChild != nullptr ? node->firstChild->ascent : 0;
  int32_t y = 0;
  TextNode* previous = nullptr;
  for (TextNode* line = node->firstChild; line != nullptr; line = line->next) {
    if (previous != nullptr) y += previous->descent + line->ascent;
    line->y = Clamp16(y);
    const int32_t room = width - line->width;
    line->x = Clamp16(p->alignment == 1 ? room / 2 : p->alignment == 2 ? room : 0);
    previous = line;
  }
  const int32_t changed = SetTextGeometry(node, width, overhang, firstAscent, firstAscent,
                                          height - firstAscent, carets);
  if (p->wrapWidth == -1 && WordWrapEnabled()) p->wrapWidth = width + 1;
  return changed;
}

int32_t ParagraphCaretFromPoint(TextNode* node, TextDrawState* state, int32_t x, int32_t y,
                                TextNode** hit) {
  int32_t offset = 0;
  TextNode* line = node->firstChild;
  if (line == nullptr) {
    *hit = node;
    return 0;
  }
  for (; line->next != nullptr; line = line->next) {
    if (line->y + line->descent >= y) break;
    offset += line->caretLength + 1;
  }
  const int32_t lx = std::clamp(x - line->x, 0, std::max(0, line->width - 1));
  const int32_t ly =
      std::clamp(y - line->y, -line->ascent, std::max(-line->ascent, line->descent - 1));
  return offset + TextLayoutOpsOf(line->type).caretFromPoint(line, state, lx, ly, hit);
}

void DrawLines(TextNode* node, TextDrawState* state) {
  DrawTextChildren(node, state);
}

}  // namespace

const TextLayoutOps kParagraphLayout = {ParagraphEdge, MeasureParagraph, DrawLines,
                                        ParagraphCaretFromPoint};

int32_t SplitForWrap(TextNode* node, TextDrawState* state, WrapSplit* split) {
  if (node == nullptr || state == nullptr || split == nullptr) return 0;
  split->found = 0;
  split->left = nullptr;
  split->right = nullptr;
  if (node->type == TextNodeKind::Run) return SplitRun(node, state, split);
  if (IsFlow(node)) return SplitFlow(node, state, split);
  return 0;
}

int32_t FitParagraphWidth(TextNode* text, TextDrawState* state, bool singleLineUnwrapped) {
  if (text == nullptr || state == nullptr) return 0;
  LayoutText(state, text);
  TextNode* node = FindParagraph(text);
  TextParagraphNode* p = AsParagraph(node);
  if (p == nullptr || p->wrapWidth == 0) return 0;
  const int32_t before = p->wrapWidth;
  TextNode* target = node;
  if (singleLineUnwrapped && CountTextChildren(node) == 1) {
    SetParagraphWrap(&target, 0, 0);
  } else {
    SetParagraphWrap(&target, 1, -1);
  }
  LayoutText(state, text);
  // A paragraph that no longer wraps is as wide as its line.
  const int32_t after = p->wrapWidth > 0 ? p->wrapWidth : node->width;
  switch (p->alignment) {
    case 1:
      return (before - after) / 2;
    case 2:
      return before - after;
    default:
      return 0;
  }
}

}  // namespace vel
