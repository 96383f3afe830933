/*
 * Measures, draws and hit tests a text tree through a table of four functions chosen by node type.
 * LayoutText opens a text level on a copy of the caller's state and LayoutTextPass walks down from
 * the root, measuring children before their parent and skipping what is already measured. The
 * sizes and child offsets it stores in the nodes are what drawing and hit testing read, so
 * DrawText and CaretFromPoint lay out an unmeasured root first. The walks share one TextDrawState,
 * whose pen and style are changed for each child and put back afterwards.
 */
#include "text/text_layout.h"

#include <algorithm>

#include "engine/base/short_rect.h"
#include "render/measuring_context.h"
#include "render/render_context.h"
#include "render/text_cache.h"
#include "text/text_layout_internal.h"
#include "text/text_node_types.h"
#include "text/text_style_ops.h"

namespace vel {
namespace {

// Positions are held in 16 bits. The limit of 30000 lies inside that range, so 40000 becomes 30000
// instead of wrapping round to -25536.
int16_t Clamp16(int32_t v) {
  return static_cast<int16_t>(std::clamp(v, -30000, 30000));
}

// --- rows ---

int32_t RowEdge(TextNode* node, bool left, int32_t* ascent, int32_t* offset) {
  TextNode* child = left ? node->firstChild : LastTextChild(node);
  // An empty row counts as text-like, with its own last text ascent.
  if (child == nullptr) {
    *ascent = node->textAscent;
    *offset = 0;
    return 1;
  }
  const int32_t cls = TextLayoutOpsOf(child->type).edgeClass(child, left, ascent, offset);
  // Offsets add up through nested containers: the last child's y joins what its own right edge
  // reported, and MeasureRow takes the sum off its raise.
  if (!left) *offset += child->y;
  return cls;
}

// Places the children in one pass from left to right. `raise` is how far the current baseline lies
// above the row's, and it moves where text meets a structure. After text of ascent 20 a structure
// goes up by 10 (y = -10), and following text of ascent 20 comes down by 10, back to y = 0.
int32_t MeasureRow(TextNode* node, TextDrawState*) {
  int32_t raise = 0;
  // The row starts as if after text of no height, so a leading structure stays at y = 0 and text
  // of ascent 20 after it lands at y = 10.
  int32_t previousClass = 1;
  int32_t previousHalf = 0;
  int32_t width = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t carets = 0;
  int32_t overhang = 0;
  for (TextNode* c = node->firstChild; c != nullptr; c = c->next) {
    const TextLayoutOps& ops = TextLayoutOpsOf(c->type);
    int32_t a = 0;
    int32_t offset = 0;
    const int32_t entering = ops.edgeClass(c, true, &a, &offset);
    if (previousClass == 1 && entering == 0) {
      raise += previousHalf;
    } else if (entering == 1 && previousClass == 0) {
      raise -= a / 2;
    }
    int32_t leavingAscent = 0;
    int32_t leavingOffset = 0;
    const int32_t leaving = ops.edgeClass(c, false, &leavingAscent, &leavingOffset);
    previousClass = leaving;
    if (leaving == 1) previousHalf = leavingAscent / 2;
    c->x = Clamp16(width);
    c->y = Clamp16(-raise);
    ascent = std::max(ascent, raise + c->ascent);
    descent = std::max(descent, c->descent - raise);
    // The row goes on at the level where the child ended: a container whose last child sits at y =
    // 4 lowers what follows by 4.
    raise -= leavingOffset;
    width += c->width;
    carets += c->caretLength;
    // Only the last child's overhang counts for the row, since an earlier one leans over the next
    // child's advance.
    overhang = c->overhang;
  }
  return SetTextGeometry(node, width, overhang, ascent, ascent, descent, carets);
}

void DrawChildrenOf(TextNode* node, TextDrawState* state) {
  DrawTextChildren(node, state);
}

int32_t ChildUnderX(TextNode* node, TextDrawState* state, int32_t x, int32_t y, TextNode** hit) {
  return TextChildUnderX(node, state, x, y, hit);
}

// --- generic containers ---

int32_t RowCaretFromPoint(TextNode* node, TextDrawState* state, int32_t x, int32_t y,
                          TextNode** hit) {
  return ChildUnderX(node, state, x, y, hit);
}

}  // namespace

namespace {

const TextLayoutOps kRowLayout = {RowEdge, MeasureRow, DrawChildrenOf, RowCaretFromPoint};

}  // namespace

const TextLayoutOps& TextLayoutOpsOf(TextNodeKind type) {
  switch (type) {
    case TextNodeKind::Row:
      return kRowLayout;
    case TextNodeKind::Paragraph:
      return kParagraphLayout;
    case TextNodeKind::Parens:
    case TextNodeKind::SquareBrackets:
    case TextNodeKind::Braces:
    case TextNodeKind::Bars:
    case TextNodeKind::Radical:
      return kBracketLayout;
    case TextNodeKind::Fraction:
      return kFractionLayout;
    case TextNodeKind::Style:
      return kStyleLayout;
    case TextNodeKind::Superscript:
    case TextNodeKind::Subscript:
      return kScriptLayout;
    case TextNodeKind::Symbol:
      return kSymbolLayout;
    case TextNodeKind::Choice:
      return kChoiceLayout;
    case TextNodeKind::Custom:
      return kCustomLayout;
    // Types without a case, Run among them, get the run slots, which check for Run before they use
    // any characters.
    default:
      return kRunLayout;
  }
}

int32_t SetTextGeometry(TextNode* node, int32_t width, int32_t overhang, int32_t textAscent,
                        int32_t ascent, int32_t descent, int32_t carets) {
  // The comparison has to come before the stores. Its result goes up through LayoutTextPass, where
  // zero from the children lets a parent that is not dirty keep its geometry.
  const int32_t changed = node->width != width || node->overhang != overhang ||
                          node->ascent != ascent || node->descent != descent ||
                          node->caretLength != carets || node->textAscent != textAscent;
  node->width = width;
  node->overhang = overhang;
  node->textAscent = textAscent;
  node->ascent = ascent;
  node->descent = descent;
  node->caretLength = carets;
  return changed;
}

int32_t TakeChildGeometry(TextNode* node, const TextNode* child) {
  if (child == nullptr) return SetTextGeometry(node, 0, 0, 0, 0, 0, 0);
  // The child comes in as const, so it is placed through the node's own pointer, and only if it is
  // the first child. For another child just the measurements are copied.
  TextNode* c = node->firstChild == child ? node->firstChild : nullptr;
  if (c != nullptr) {
    c->x = 0;
    c->y = 0;
  }
  return SetTextGeometry(node, child->width, child->overhang, child->textAscent, child->ascent,
                         child->descent, child->caretLength);
}

TextStyle ChildTextStyle(const TextNode* node, const TextNode* child, const TextStyle& style) {
  TextStyle s = style;
  const TextNodeType& t = TypeOf(node);
  if (t.childStyle != nullptr) t.childStyle(node, child, &s);
  return s;
}

int32_t LayoutTextPass(TextNode* node, TextDrawState* state) {
  const TextNodeType& t = TypeOf(node);
  const TextLayoutOps& ops = TextLayoutOpsOf(node->type);
  // Types with selfLayout measure their content inside their own measure slot, so their children
  // are not visited here.
  if (t.selfLayout != 0) {
    int32_t changed = 0;
    if (node->layoutState != kLayoutMeasured) changed = ops.measure(node, state);
    node->layoutState = kLayoutMeasured;
    return changed;
  }
  const TextStyle saved = state->style;
  bool childChanged = false;
  int32_t count = 0;
  for (TextNode* c = node->firstChild; c != nullptr; c = c->next) {
    ++count;
    if (t.childStyle != nullptr) {
      state->style = ChildTextStyle(node, c, saved);
      SelectTextStyle(state);
    }
    // A measured child is not entered, so a dirty node is reached only if its ancestors are marked
    // as well.
    if (c->layoutState != kLayoutMeasured && LayoutTextPass(c, state) != 0) childChanged = true;
    state->style = saved;
  }
  // The context still has the last child's style selected, and the node's own measure needs the
  // node's style.
  if (t.childStyle != nullptr && count > 0) SelectTextStyle(state);
  int32_t changed = 0;
  // A changed count catches added and removed children even when no remaining child changed its
  // size.
  if (count != node->measuredChildCount) {
    node->measuredChildCount = count;
    changed = ops.measure(node, state);
  } else if (childChanged || node->layoutState == kLayoutDirty) {
    changed = ops.measure(node, state);
  }
  node->layoutState = kLayoutMeasured;
  return changed;
}

void LayoutText(TextDrawState* state, TextNode* root) {
  if (root == nullptr || state == nullptr || root->layoutState == kLayoutMeasured) return;
  // The pass may borrow a context and selects styles on this copy, which leaves the caller's state
  // as it was.
  TextDrawState s = *state;
  s.opacity = 1.0f;
  MeasurePass pass(&s);
  LayoutTextPass(root, &s);
}

namespace {

ShortRect BoxAt(const TextNode* node, int32_t x, int32_t baseline) {
  return ShortRect{Clamp16(x), Clamp16(baseline - node->ascent), Clamp16(x + node->width),
                   Clamp16(baseline + node->descent)};
}

}  // namespace

void DrawTextChildren(TextNode* node, TextDrawState* state) {
  const int16_t x = state->x;
  const int16_t baseline = state->baseline;
  const TextStyle saved = state->style;
  const bool styled = TypeOf(node).childStyle != nullptr;
  for (TextNode* c = node->firstChild; c != nullptr; c = c->next) {
    state->x = Clamp16(x + c->x);
    state->baseline = Clamp16(baseline + c->y);
    // This test precedes the style change, so skipping a child leaves nothing to restore; the next
    // child's pen is computed from the saved origin.
    if (state->hasClip &&
        ShortRect::Overlaps(BoxAt(c, state->x, state->baseline), state->clip) == 0) {
      continue;
    }
    if (styled) {
      state->style = ChildTextStyle(node, c, saved);
      SelectTextStyle(state);
    }
    TextLayoutOpsOf(c->type).draw(c, state);
    state->style = saved;
  }
  // Restoring the field does not reselect the font, so the node's style is selected again for
  // whatever is drawn next.
  if (styled) SelectTextStyle(state);
  state->x = x;
  state->baseline = baseline;
}

void DrawText(TextNode* node, TextDrawState* state, const ShortRect* clip) {
  if (node == nullptr || state == nullptr || state->context == nullptr) return;
  if (node->layoutState != kLayoutMeasured) LayoutText(state, node);
  if (clip != nullptr && ShortRect::Overlaps(BoxAt(node, state->x, state->baseline), *clip) == 0) {
    return;
  }
  TextDrawState s = *state;
  s.hasClip = clip != nullptr;
  if (clip != nullptr) s.clip = *clip;
  BeginTextDrawing(&s);
  SelectTextStyle(&s);
  TextLayoutOpsOf(node->type).draw(node, &s);
  EndTextDrawing(&s);
}

void DrawTextNodeAt(RenderContext* context, TextNode* node, const TextStyle& style, int32_t x,
                    int32_t baseline, float opacity, const ShortRect* clip) {
  if (context == nullptr || node == nullptr) return;
  TextDrawState state;
  state.context = context;
  state.style = style;
  // LayoutText returns at once for a measured node, so a caller that changes the style has to mark
  // the tree dirty first.
  LayoutText(&state, node);
  state.x = Clamp16(x);
  state.baseline = Clamp16(baseline);
  state.opacity = opacity;
  DrawText(node, &state, clip);
}

int32_t FitTextToBox(TextNode* root, TextDrawState* state, int32_t maxSteps, int32_t maxWidth,
                     int32_t maxHeight) {
  if (root == nullptr || state == nullptr) return 0;
  for (int32_t attempt = 0; attempt <= std::max(0, maxSteps); ++attempt) {
    MarkTextSubtreeDirty(root);
    LayoutText(state, root);
    if (root->width + root->overhang <= maxWidth && root->ascent + root->descent <= maxHeight) {
      return 1;
    }
    // The last failed try does not step, so the state keeps the size that was measured last. With
    // maxSteps 2, starting at 0, the tries use 0, 1 and 2 and leave 2.
    if (attempt < maxSteps) {
      state->style.sizeSteps = static_cast<int16_t>(state->style.sizeSteps + 1);
    }
  }
  return 0;
}

void CentreTextInBox(int32_t boxWidth, int32_t boxHeight, TextNode* root, TextDrawState* state) {
  if (root == nullptr || state == nullptr) return;
  if (root->layoutState != kLayoutMeasured) LayoutText(state, root);
  // In a 100 by 40 box, a text of width 58, overhang 2, ascent 20 and descent 10 gets x = 20 and
  // baseline = 25.
  state->x = Clamp16((boxWidth - root->overhang - root->width) / 2);
  state->baseline = Clamp16((boxHeight - root->ascent - root->descent) / 2 + root->ascent);
}

int32_t TextChildUnderX(TextNode* node, TextDrawState* state, int32_t x, int32_t y,
                        TextNode** hit) {
  const TextNodeType& t = TypeOf(node);
  TextNode* chosen = nullptr;
  for (TextNode* c = node->firstChild; c != nullptr; c = c->next) {
    // Children without carets are passed over, except the last, which also takes points beyond the
    // row's right end.
    if (c->caretLength <= 0 && c->next != nullptr) continue;
    chosen = c;
    if (x < c->x + c->width) break;
  }
  if (chosen == nullptr) {
    *hit = node;
    return x * 2 > node->width ? node->caretLength : 0;
  }
  const int32_t offset = t.childCaretOffset != nullptr ? t.childCaretOffset(node, chosen) : 0;
  const TextStyle saved = state->style;
  state->style = ChildTextStyle(node, chosen, saved);
  SelectTextStyle(state);
  // The point is pulled inside the child: for a child at 40 with width 30, x = 75 becomes 29. The
  // inner max keeps the upper bound from falling below the lower one when the width is 0.
  const int32_t cx = std::clamp(x - chosen->x, 0, std::max(0, chosen->width - 1));
  const int32_t cy =
      std::clamp(y - chosen->y, -chosen->ascent, std::max(-chosen->ascent, chosen->descent - 1));
  const int32_t inner = TextLayoutOpsOf(chosen->type).caretFromPoint(chosen, state, cx, cy, hit);
  state->style = saved;
  SelectTextStyle(state);
  return offset + inner;
}

TextNode* CaretFromPoint(TextDrawState* state, TextNode* root, int32_t x, int32_t y,
                         int32_t* caret) {
  if (caret != nullptr) *caret = 0;
  if (root == nullptr || state == nullptr) return nullptr;
  TextDrawState s = *state;
  if (root->layoutState != kLayoutMeasured) LayoutText(&s, root);
  CountCaretsDeep(root);
  // Opened only after LayoutText has closed its own level; the caret slots below need a context
  // with the style selected.
  MeasurePass pass(&s);
  const int32_t px = std::clamp(x - s.x, 0, std::max(0, root->width - 1));
  const int32_t py =
      std::clamp(y - s.baseline, -root->ascent, std::max(-root->ascent, root->descent - 1));
  TextNode* hit = root;
  const int32_t index = TextLayoutOpsOf(root->type).caretFromPoint(root, &s, px, py, &hit);
  if (caret != nullptr) *caret = std::clamp(index, 0, root->caretLength);
  return hit;
}

}  // namespace vel
