// The calculator editor's row, layout, caret, selection, mouse and keys,
// insertion with automatic closing parentheses, and the key states found by
// trial parses.
#include "values/calc_editor.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "engine/base/refresh_class.h"
#include "engine/base/string_list.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/command_services.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/gobj.h"

namespace vel {
namespace {

// A function token brings its own opening parenthesis: sin(2) is the tokens sin, 2 and the closing
// one, so the balance has to count sin as an opening.
bool OpensParenthesis(uint16_t token) {
  return token == kTokenOpenParen || TokenClass(token) == kTokenFunction ||
         TokenClass(token) == kTokenFunctionCall;
}

bool IsNumberPart(uint16_t token) {
  return IsDigitToken(token) || token == kTokenDecimalPoint;
}

// Parses without building anything, for its code and error position only. The tokens are borrowed,
// so the local source must never be passed to FreeExpressionSource. The position is -1 when the
// parser sets none.
int32_t CheckParse(int32_t kind, const uint16_t* tokens, int32_t count, HeapHandle parents,
                   int32_t* position) {
  ExpressionSource source;
  source.kind = kind;
  source.count = count;
  source.tokens = const_cast<uint16_t*>(tokens);  // check mode only reads
  int32_t where = -1;
  // A syntax check reads no lists: no sketch.
  const int32_t code = ParseExpression(static_cast<Sketch*>(nullptr), nullptr, nullptr, &source,
                                       parents, nullptr, &where);
  if (position != nullptr) *position = where;
  return code;
}

}  // namespace

CalcEditor::~CalcEditor() {
  if (active_) End(nullptr);
}

// Keeps capacity_ as the row's own limit, apart from what the vector really reserved. A negative
// capacityLimit means no bound. On failure row and capacity stay as they were.
bool CalcEditor::Reserve(int32_t count) {
  if (count <= capacity_) return true;
  if (capacityLimit >= 0 && count > capacityLimit) return false;
  try {
    items_.reserve(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return false;
  }
  capacity_ = count;
  return true;
}

// Drops the item's text node and its measurements together, so the next Layout measures it again.
void CalcEditor::FreeItemNode(CalcItem* item) {
  if (item->node != nullptr) TextNodeSvc().FreeTextNode(item->node);
  item->node = nullptr;
  item->measured = false;
}

void CalcEditor::ClearItems() {
  for (CalcItem& item : items_) FreeItemNode(&item);
  items_.clear();
}

bool CalcEditor::Begin(Sketch* sketch, const ExpressionSource& source,
                       const std::u16string& functionName, HeapHandle parents,
                       int32_t notationStyle, int64_t now) {
  // An edit still running is ended without storing its row.
  if (active_) End(nullptr);
  sketch_ = sketch;
  const int32_t count = source.tokens != nullptr ? std::max(source.count, 0) : 0;
  capacity_ = 0;
  items_.clear();
  // Reserves spare room beyond the tokens so that the first insertions need no growth. On failure
  // the editor stays inactive.
  if (!Reserve(count + kCalcRowGrowth)) return false;
  for (int32_t i = 0; i < count; ++i) {
    CalcItem item;
    item.token = source.tokens[i];
    items_.push_back(item);
  }
  kind_ = source.kind;
  functionName_ = functionName;
  parents_ = parents;
  notationStyle_ = notationStyle;
  box_ = CalcRect{};
  firstLine_ = 0;
  visibleLines_ = 1;
  lineHeight_ = 12;
  ascent_ = 0;
  // Editing starts with the caret behind the last token.
  selStart_ = selEnd_ = count;
  activeAtEnd_ = true;
  errorPos_ = -1;
  parseStatus_ = kParseEmpty;
  keyStates_ = {};
  complete_ = false;
  valuesAllowed_ = false;
  caretOn_ = false;
  caretRect_ = CaretRect(count);
  now_ = now;
  blinkDeadline_ = now + kCalcBlinkMs;
  // A negative deadline means no first click is waiting for its second.
  clickDeadline_ = -1;
  goalValid_ = false;
  buttonDown_ = dragging_ = false;
  typed_.clear();
  candidates_.clear();
  candidateCount_ = 0;
  candidateArmed_ = false;
  watching_ = false;
  FreePreview();
  active_ = true;
  // Must come after active_ is set, since UpdateKeyStates does nothing on an inactive editor. The
  // changed flag is then raised regardless, so the first query reports the states.
  UpdateKeyStates();
  keyStatesChanged_ = true;
  previewDirty_ = true;
  refreshArmed_ = true;
  return true;
}

// Closes the edit and, given a source, stores the row in it. With nullptr the row is discarded.
// Returns the notation style in either case, also when no edit is running.
int32_t CalcEditor::End(ExpressionSource* source) {
  if (!active_) return notationStyle_;
  if (source != nullptr) {
    const std::vector<uint16_t> tokens = Tokens();
    // A row that cannot be stored leaves the old source as it was.
    if (SetExpressionSourceTokens(source, tokens.data(), static_cast<int32_t>(tokens.size()))) {
      source->kind = kind_;
      // Adds the closing parentheses the user left out, so a row counted as complete is stored in
      // a form that parses.
      CompleteSource(source, parents_);
    }
  }
  ClearItems();
  items_.shrink_to_fit();
  capacity_ = 0;
  FreePreview();
  // The edit's sketch may go once the edit is over.
  sketch_ = nullptr;
  typed_.clear();
  candidates_.clear();
  candidateCount_ = 0;
  active_ = false;
  return notationStyle_;
}

std::vector<uint16_t> CalcEditor::Tokens() const {
  std::vector<uint16_t> out;
  out.reserve(items_.size());
  for (const CalcItem& item : items_) out.push_back(item.token);
  return out;
}

// ---- layout ----

void CalcEditor::InvalidateLayout() {
  for (CalcItem& item : items_) item.measured = false;
}

void CalcEditor::Layout(const CalcRect* box, const CalcMeasure& measure) {
  if (box != nullptr) box_ = *box;
  const int32_t boxHeight = box_.bottom - box_.top;
  for (CalcItem& item : items_) {
    // Only items new or invalidated since the last call are measured; positions are worked out
    // afresh for the whole row each time.
    if (item.measured) continue;
    int32_t w = 0;
    int32_t h = 0;
    int32_t a = 0;
    // A missing or failing measure gives the item zero size: it keeps its place in the row but
    // takes no room.
    if (!measure || !measure(&item, &w, &h, &a)) w = h = a = 0;
    item.width = static_cast<int16_t>(std::clamp(w, 0, 0x7FFF));
    item.height = static_cast<int16_t>(std::clamp(h, 0, 0x7FFF));
    item.ascent = static_cast<int16_t>(std::clamp(a, 0, 0x7FFF));
    item.measured = true;
    // The line height only grows during an edit and starts at 12, so the divisions by it are never
    // by zero. In a box 100 high an item 20 high gives 22.
    lineHeight_ = std::max(lineHeight_, std::min(h + 2, boxHeight - 4));
    ascent_ = std::max(ascent_, a);
  }
  int32_t x = box_.left + 2;
  int32_t line = 0;
  bool firstOfLine = true;
  for (CalcItem& item : items_) {
    // In a box from 0 to 100, items 40 wide start at 2 and 42; a third at 82 would reach 122, past
    // 98, so it goes to x = 2 on the next line. The row's first item never wraps, however wide.
    if (!firstOfLine && x + item.width >= box_.right - 2) {
      ++line;
      x = box_.left + 2;
    }
    item.line = line;
    item.x = static_cast<int16_t>(x);
    // Counted from the top of the row without scrolling; CaretRect and HitTest apply firstLine_
    // themselves.
    item.y = static_cast<int16_t>(line * lineHeight_ + 2);
    x += item.width;
    firstOfLine = false;
  }
  // A box lower than one line still shows the caret's line.
  visibleLines_ = std::max((boxHeight - 4) / lineHeight_, 1);
  // Scrolling comes first because the caret's rectangle depends on firstLine_.
  ScrollToCaret(selStart_);
  if (selStart_ == selEnd_) caretRect_ = CaretRect(selStart_);
}

// Moves the view by the fewest lines that show the index, and tells whether it moved. For a range
// whose moving end is the right one, that end is followed instead.
bool CalcEditor::ScrollToCaret(int32_t index) {
  if (selStart_ != selEnd_ && activeAtEnd_) index = selEnd_;
  const int32_t count = Count();
  const int32_t lastLine = count > 0 ? items_.back().line : 0;
  int32_t line = 0;
  if (index >= count) {
    line = lastLine;
  } else if (index > 0) {
    line = items_[static_cast<size_t>(index)].line;
  }
  const int32_t old = firstLine_;
  if (line < firstLine_) {
    firstLine_ = line;
  } else if (line >= firstLine_ + visibleLines_) {
    firstLine_ = line - visibleLines_ + 1;
  }
  firstLine_ = std::min(firstLine_, lastLine - visibleLines_ + 1);
  firstLine_ = std::max(firstLine_, 0);
  return firstLine_ != old;
}

// Gives a rectangle of zero width at the left edge of the indexed item, or at the right edge of
// the last one for the end of the row. An index where a line wraps therefore shows at the start of
// the new line.
CalcRect CalcEditor::CaretRect(int32_t index) const {
  int32_t x = box_.left + 2;
  int32_t y = 2;
  const int32_t count = Count();
  if (count > 0) {
    if (index >= count) {
      const CalcItem& last = items_.back();
      x = last.x + last.width;
      y = last.y;
    } else {
      const CalcItem& item = items_[static_cast<size_t>(std::max(index, 0))];
      x = item.x;
      y = item.y;
    }
  }
  // With line height 12, firstLine_ 1 and y 26, the caret appears 14 below the box's top.
  const int32_t top = y - firstLine_ * lineHeight_ + box_.top;
  return CalcRect{x, top, x, top + lineHeight_};
}

// Turns a point into a caret index from 0 to the item count; leftHalf tells which side of the item
// was hit, so a caller can get back to the item itself.
int32_t CalcEditor::HitTest(CalcPoint point, bool* leftHalf) const {
  if (leftHalf != nullptr) *leftHalf = true;
  const int32_t offset = firstLine_ * lineHeight_ + (point.y - box_.top) - 2;
  if (offset < 0) return 0;
  const int32_t line = offset / lineHeight_;
  const int32_t count = Count();
  for (int32_t n = 0; n < count; ++n) {
    const CalcItem& item = items_[static_cast<size_t>(n)];
    if (item.line > line || (item.line == line && point.x < item.x + item.width)) {
      // The middle belongs to the left half: for an item at x = 10 with width 8, x = 14 gives its
      // own index and x = 15 the one after.
      const bool left = point.x < item.x || (point.x - item.x) <= (item.x + item.width - point.x);
      if (leftHalf != nullptr) *leftHalf = left;
      return left ? n : n + 1;
    }
  }
  if (leftHalf != nullptr) *leftHalf = false;
  return count;
}

// ---- caret and selection ----

void CalcEditor::HideCaret() {
  caretOn_ = false;
}

// Restarting the blink period keeps the caret visible for a full period after each move.
void CalcEditor::ShowCaret(int64_t now) {
  caretOn_ = true;
  blinkDeadline_ = now + kCalcBlinkMs;
}

// The setter behind mouse and arrow keys. It clamps the range and does nothing for an unchanged
// one, so the blink is not disturbed. Key states are not updated here; callers do that when the
// action is finished.
void CalcEditor::StoreSelection(int32_t start, int32_t end, int64_t now) {
  const int32_t count = Count();
  start = std::clamp(start, 0, count);
  end = std::clamp(end, start, count);
  if (start == selStart_ && end == selEnd_) return;
  if (selStart_ == selEnd_) HideCaret();
  selStart_ = start;
  selEnd_ = end;
  if (start == end) {
    ScrollToCaret(start);
    caretRect_ = CaretRect(start);
    ShowCaret(now);
  }
  // Moving the selection arms EditRefresh again, so a run of edits in one place marks the history
  // commands once.
  refreshArmed_ = true;
}

void CalcEditor::SetSelection(int32_t a, int32_t b, int64_t now) {
  now_ = now;
  goalValid_ = false;
  // Reversed ends are put in order and the moving end changes side with them.
  if (b < a) {
    std::swap(a, b);
    activeAtEnd_ = !activeAtEnd_;
  }
  b = std::min(b, Count());
  a = std::max(a, 0);
  StoreSelection(std::min(a, b), b, now);
  UpdateKeyStates();
}

// The anchor stays put: anchor 3 with active 1 selects 1 to 3 with the left end moving, and
// crossing the anchor again turns the direction round.
void CalcEditor::SelectToward(int32_t anchor, int32_t active, int64_t now) {
  if (active >= anchor) {
    activeAtEnd_ = true;
    StoreSelection(anchor, active, now);
  } else {
    activeAtEnd_ = false;
    StoreSelection(active, anchor, now);
  }
}

void CalcEditor::SelectNumberAt(int32_t index, int64_t now) {
  const int32_t count = Count();
  if (index < 0 || index >= count || !IsNumberPart(items_[static_cast<size_t>(index)].token)) {
    return;
  }
  int32_t end = index;
  while (end < count && IsNumberPart(items_[static_cast<size_t>(end)].token)) ++end;
  int32_t start = index;
  while (start > 0 && IsNumberPart(items_[static_cast<size_t>(start - 1)].token)) --start;
  if (start > 0 && items_[static_cast<size_t>(start - 1)].token == kTokenMinus) {
    // A minus is the number's sign at the start, after an operator or
    // after "("; after a number or ")" it subtracts.
    const bool sign = start == 1 || [&] {
      const uint16_t before = items_[static_cast<size_t>(start - 2)].token;
      return TokenClass(before) == kTokenOperator || before == kTokenOpenParen;
    }();
    // In 5-12 the digits start at 2 and the token before the minus is 5, so 2 to 4 is selected. In
    // 3*-12 the minus follows an operator, and the range 3 to 5 becomes 2 to 5.
    if (sign) --start;
  }
  activeAtEnd_ = true;
  StoreSelection(start, end, now);
}

// ---- mouse ----

void CalcEditor::PlaceFromPointer(CalcPoint point, bool extend, int64_t now) {
  bool left = true;
  const int32_t hit = HitTest(point, &left);
  if (extend) {
    // The end that is not moving serves as anchor, so extending carries on from the existing
    // selection.
    const int32_t anchor = activeAtEnd_ ? selStart_ : selEnd_;
    SelectToward(anchor, hit, now);
  } else {
    activeAtEnd_ = true;
    StoreSelection(hit, hit, now);
  }
}

void CalcEditor::MousePress(CalcPoint point, bool extend, int64_t now) {
  if (!active_) return;
  now_ = now;
  goalValid_ = false;
  // A second click counts as double only in time, near the first and with no range selected. It
  // leaves buttonDown_ unset, so the moves and release that follow it are ignored.
  if (clickDeadline_ >= 0 && now <= clickDeadline_ &&
      std::abs(point.x - clickPoint_.x) <= kCalcDoubleClickSlop &&
      std::abs(point.y - clickPoint_.y) <= kCalcDoubleClickSlop && selStart_ == selEnd_) {
    clickDeadline_ = -1;
    bool left = true;
    const int32_t hit = HitTest(point, &left);
    // A hit in the right half gives the index after the item, hence the step back to the item
    // under the pointer.
    SelectNumberAt(left ? hit : hit - 1, now);
    UpdateKeyStates();
    return;
  }
  clickDeadline_ = -1;
  buttonDown_ = true;
  dragging_ = false;
  pressTime_ = now;
  pressPoint_ = point;
  extendDrag_ = extend;
  bool left = true;
  HitTest(point, &left);
  clickSide_ = left;
  PlaceFromPointer(point, extend, now);
}

void CalcEditor::MouseMove(CalcPoint point, int64_t now) {
  if (!active_ || !buttonDown_) return;
  now_ = now;
  // The first placement stands for a while, so that a click that wobbles
  // does not select.
  if (!dragging_) {
    // Once the delay has passed, dragging_ stays set until release, and each move extends from the
    // anchor.
    if (now - pressTime_ < kCalcDragDelayMs) return;
    dragging_ = true;
  }
  if (trackCallback) trackCallback();
  PlaceFromPointer(point, true, now);
}

void CalcEditor::MouseRelease(CalcPoint point, int64_t now) {
  if (!active_ || !buttonDown_) return;
  now_ = now;
  buttonDown_ = false;
  // A short press only waits for a possible second click. A longer one places the moving end a
  // last time at the release point.
  if (!dragging_ && now - pressTime_ < kCalcDragDelayMs) {
    clickDeadline_ = now + kCalcDoubleClickMs;
    clickPoint_ = point;
  } else {
    if (trackCallback) trackCallback();
    PlaceFromPointer(point, true, now);
  }
  dragging_ = false;
  // The trial parses are left until the drag is over instead of running on each move.
  UpdateKeyStates();
}

// ---- keys ----

int32_t ParenthesisBalance(const uint16_t* tokens, int32_t count) {
  // Counts openings minus closings without looking at their order: an unclosed sin(2 gives 1, and
  // a closing before an opening gives 0.
  int32_t balance = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (OpensParenthesis(tokens[i])) ++balance;
    if (tokens[i] == kTokenCloseParen) --balance;
  }
  return balance;
}

int32_t CalcEditor::ParenthesisBalanceOf() const {
  int32_t balance = 0;
  for (const CalcItem& item : items_) {
    if (OpensParenthesis(item.token)) ++balance;
    if (item.token == kTokenCloseParen) --balance;
  }
  return balance;
}

void CalcEditor::DeleteRange(int32_t start, int32_t end) {
  // Nodes are released before the erase, since the items hold the only pointers used to free them.
  // The range excludes `end`, and the caller must set the selection anew.
  for (int32_t i = start; i < end; ++i) FreeItemNode(&items_[static_cast<size_t>(i)]);
  items_.erase(items_.begin() + start, items_.begin() + end);
}

void CalcEditor::EditRefresh() {
  if (!refreshArmed_) return;
  refreshArmed_ = false;
  CommandSvc().MarkCommandClassDirty(RefreshClass::History);
}

void CalcEditor::ClearPending(bool markPreview) {
  // With nothing pending the preview is not marked, so a plain caret move does not cause a new
  // one.
  if (typed_.empty() && candidates_.empty()) return;
  typed_.clear();
  candidates_.clear();
  candidateCount_ = 0;
  candidateArmed_ = false;
  if (markPreview) previewDirty_ = true;
}

void CalcEditor::HandleKey(int32_t code, bool shift, int64_t now) {
  if (!active_) return;
  now_ = now;
  // Only a run of up and down moves keeps the remembered goal point; other keys start a new one.
  if (code != kCalcKeyUp && code != kCalcKeyDown) goalValid_ = false;
  ClearPending(true);
  const int32_t count = Count();
  const bool caret = selStart_ == selEnd_;
  switch (code) {
    case kCalcKeyLeft:
      if (shift) {
        // With shift the moving end steps: a caret grows a range to the left, a range moving at
        // its right end shrinks, and one moving at its left end grows. Without shift a range
        // collapses to its left edge.
        if (caret) {
          if (selStart_ > 0) {
            activeAtEnd_ = false;
            StoreSelection(selStart_ - 1, selEnd_, now);
          }
        } else if (activeAtEnd_) {
          StoreSelection(selStart_, selEnd_ - 1, now);
        } else if (selStart_ > 0) {
          StoreSelection(selStart_ - 1, selEnd_, now);
        }
      } else {
        activeAtEnd_ = true;
        if (!caret) {
          StoreSelection(selStart_, selStart_, now);
        } else if (selStart_ > 0) {
          StoreSelection(selStart_ - 1, selStart_ - 1, now);
        }
      }
      break;
    case kCalcKeyRight:
      if (shift) {
        if (caret) {
          if (selEnd_ < count) {
            activeAtEnd_ = true;
            StoreSelection(selStart_, selEnd_ + 1, now);
          }
        } else if (!activeAtEnd_) {
          StoreSelection(selStart_ + 1, selEnd_, now);
        } else if (selEnd_ < count) {
          StoreSelection(selStart_, selEnd_ + 1, now);
        }
      } else {
        activeAtEnd_ = true;
        if (!caret) {
          StoreSelection(selEnd_, selEnd_, now);
        } else if (selEnd_ < count) {
          StoreSelection(selEnd_ + 1, selEnd_ + 1, now);
        }
      }
      break;
    case kCalcKeyUp:
    case kCalcKeyDown: {
      // Up and down probe the layout in steps of 2 until another index is hit, so they need no
      // knowledge of the line structure.
      const int32_t step = code == kCalcKeyUp ? -2 : 2;
      const int32_t active = ActiveIndex();
      const int32_t scroll = firstLine_ * lineHeight_;
      CalcPoint p;
      if (goalValid_) {
        // Kept without scrolling, so that a scroll between moves keeps it.
        p = CalcPoint{goalPoint_.x, goalPoint_.y - scroll};
      } else {
        const CalcRect r = CaretRect(active);
        p = CalcPoint{r.left, (r.top + r.bottom) / 2};
      }
      const int32_t from = HitTest(p);
      int32_t index = from;
      for (;;) {
        p.y += step;
        // Leaving the box ends the search at the start or end of the row, which also guarantees
        // that the loop stops.
        if (p.y < box_.top || p.y > box_.bottom) {
          index = step < 0 ? 0 : count;
          break;
        }
        index = HitTest(p);
        if (index != from) break;
      }
      if (shift) {
        const int32_t anchor = activeAtEnd_ ? selStart_ : selEnd_;
        SelectToward(anchor, index, now);
      } else {
        activeAtEnd_ = true;
        StoreSelection(index, index, now);
      }
      goalValid_ = true;
      goalIndex_ = index;
      if (index == 0 || index == count) p.x = CaretRect(index).left;
      // Stored with the scroll added: y 20 at scroll 12 is kept as 32, and if the view has since
      // moved to scroll 24 it is read back as 8.
      goalPoint_ = CalcPoint{p.x, p.y + scroll};
      break;
    }
    case kCalcKeyBackspace:
    case kCalcKeyDelete: {
      int32_t start = selStart_;
      int32_t end = selEnd_;
      if (caret) {
        if (code == kCalcKeyBackspace) {
          // Backspace at the start and Delete at the end change nothing, and only the key states
          // are worked out again.
          if (start == 0) break;
          --start;
        } else {
          if (end >= count) break;
          ++end;
        }
      }
      // Deleting the opening of an empty pair deletes the pair.
      if (end - start == 1 && OpensParenthesis(items_[static_cast<size_t>(start)].token) &&
          start + 1 < count && items_[static_cast<size_t>(start + 1)].token == kTokenCloseParen &&
          ParenthesisBalanceOf() <= 0) {
        // Only while the row has no unclosed opening. In (() the balance is 1, so deleting the
        // inner opening keeps the closing one, which the outer opening needs.
        ++end;
      }
      if (selStart_ == selEnd_) HideCaret();
      DeleteRange(start, end);
      // Set directly, because the old indices may lie beyond the shortened row.
      selStart_ = selEnd_ = start;
      activeAtEnd_ = true;
      ScrollToCaret(start);
      caretRect_ = CaretRect(start);
      ShowCaret(now);
      previewDirty_ = true;
      EditRefresh();
      break;
    }
    case kCalcKeySelectAll:
      activeAtEnd_ = true;
      StoreSelection(0, count, now);
      break;
    case kCalcKeyHome:
    case kCalcKeyEnd: {
      const int32_t target = code == kCalcKeyHome ? 0 : count;
      if (shift) {
        SelectToward(activeAtEnd_ ? selStart_ : selEnd_, target, now);
      } else {
        activeAtEnd_ = true;
        StoreSelection(target, target, now);
      }
      break;
    }
    default:
      break;
  }
  UpdateKeyStates();
}

// Replaces the selection with the token. It takes no time of its own and uses now_ from the last
// event.
void CalcEditor::InsertToken(uint16_t token) {
  if (!active_) return;
  previewDirty_ = true;
  ClearPending(false);
  const int64_t now = now_;
  // A selected range makes room for the token by going away, so only a caret needs growth. If that
  // fails, the key states are cleared and the row is left alone.
  if (selStart_ == selEnd_ && Count() >= capacity_ && !Reserve(capacity_ + kCalcRowGrowth)) {
    keyStates_ = {};
    valuesAllowed_ = false;
    keyStatesChanged_ = true;
    return;
  }
  // Typing a closing parenthesis in front of an existing one steps over it if none is missing: in
  // (2) with the caret at 2, the caret moves to 3 and the row stays the same.
  if (token == kTokenCloseParen && selStart_ == selEnd_ && selStart_ < Count() &&
      items_[static_cast<size_t>(selStart_)].token == kTokenCloseParen &&
      ParenthesisBalanceOf() <= 0) {
    activeAtEnd_ = true;
    StoreSelection(selStart_ + 1, selStart_ + 1, now);
    EditRefresh();
    UpdateKeyStates();
    return;
  }
  if (selStart_ == selEnd_) HideCaret();
  DeleteRange(selStart_, selEnd_);
  CalcItem item;
  item.token = token;
  items_.insert(items_.begin() + selStart_, item);
  int32_t caret = selStart_ + 1;
  if (OpensParenthesis(token)) {
    bool onlyClosing = true;
    for (int32_t i = caret; i < Count(); ++i) {
      if (items_[static_cast<size_t>(i)].token != kTokenCloseParen) onlyClosing = false;
    }
    // Adds the closing partner at the end of the row, or before closings alone while one is
    // missing. Typing an opening after 2* gives 2*() with the caret at 3; before a number nothing
    // is added. Without room the partner is left out.
    if ((caret == Count() || (ParenthesisBalanceOf() > 0 && onlyClosing)) &&
        (Count() < capacity_ || Reserve(capacity_ + kCalcRowGrowth))) {
      CalcItem closing;
      closing.token = kTokenCloseParen;
      items_.insert(items_.begin() + caret, closing);
    }
  }
  selStart_ = selEnd_ = caret;
  activeAtEnd_ = true;
  ScrollToCaret(caret);
  caretRect_ = CaretRect(caret);
  ShowCaret(now);
  EditRefresh();
  UpdateKeyStates();
}

// ---- key states ----

int32_t CalcEditor::TrialParse(int32_t prefixCount, uint16_t candidate) const {
  // Tests the tokens before the caret plus one candidate; what follows the caret plays no part, so
  // a key is judged by what precedes it.
  std::vector<uint16_t> trial;
  trial.reserve(static_cast<size_t>(prefixCount) + 1);
  for (int32_t i = 0; i < prefixCount; ++i) trial.push_back(items_[static_cast<size_t>(i)].token);
  trial.push_back(candidate);
  return CheckParse(kind_, trial.data(), static_cast<int32_t>(trial.size()), parents_, nullptr);
}

void CalcEditor::UpdateKeyStates() {
  if (!active_) return;
  const std::array<int32_t, 8> old = keyStates_;
  const bool oldComplete = complete_;
  // Keeps room for at least one more token at all times; without it no key may be offered.
  if (Count() >= capacity_ && !Reserve(capacity_ + kCalcRowGrowth)) {
    keyStates_ = {};
    complete_ = false;
    valuesAllowed_ = false;
    keyStatesChanged_ = true;
    return;
  }
  const std::vector<uint16_t> tokens = Tokens();
  int32_t position = -1;
  const int32_t code = CheckParse(kind_, tokens.data(), Count(), parents_, &position);
  parseStatus_ = code;
  errorPos_ = position;
  // A row lacking only closing parentheses counts as complete, because CompleteSource supplies
  // them at the end.
  complete_ = code == kParseOk || code == kParseUnclosed;
  if (complete_) errorPos_ = Count();
  keyStates_[kKeyAfterFirstToken] = selStart_ >= 1 ? 1 : 0;
  valuesAllowed_ = false;
  if ((code == kParseUnopenedClose || code == kParseUnexpected) && errorPos_ < selStart_) {
    // The row is broken before the caret: let the user type on.
    for (int32_t f = 0; f < 7; ++f) keyStates_[static_cast<size_t>(f)] = 1;
    valuesAllowed_ = true;
  } else if (code != kParseOutOfMemory) {
    auto allowed = [&](uint16_t candidate) {
      const int32_t trial = TrialParse(selStart_, candidate);
      // An incomplete result is allowed too: 2+ does not parse yet, but the next token can finish
      // it.
      return trial == kParseOk || trial == kParseUnclosed || trial == kParseIncomplete ? 1 : 0;
    };
    // One candidate stands for its group: a single digit for the digits, pi for whatever may start
    // an operand.
    keyStates_[kKeyDigits] = allowed(0);
    keyStates_[kKeyDecimalPoint] = allowed(kTokenDecimalPoint);
    keyStates_[kKeyBinaryOperators] = allowed(kTokenAdd);
    // Where a binary operator fits, minus fits too, so the second trial is run only when it might
    // be a sign.
    keyStates_[kKeyMinus] = keyStates_[kKeyBinaryOperators] ? 1 : allowed(kTokenMinus);
    keyStates_[kKeyOperandStart] = allowed(kTokenPi);
    valuesAllowed_ = keyStates_[kKeyOperandStart] != 0;
    keyStates_[kKeyCloseParen] = allowed(kTokenCloseParen);
    keyStates_[kKeyUnitMarks] = allowed(kTokenRadianMark);
  } else {
    keyStates_ = {};
    complete_ = false;
  }
  // Only raised here; GetKeyStates lowers it, so a change followed by a change back is still
  // reported.
  if (keyStates_ != old || complete_ != oldComplete) keyStatesChanged_ = true;
}

// Reading consumes the change: the result is true once after a change and false until the next
// one.
bool CalcEditor::GetKeyStates(std::array<int32_t, 9>* flags, int32_t* valuesAllowed) {
  if (flags != nullptr) {
    for (size_t f = 0; f < 8; ++f) (*flags)[f] = keyStates_[f];
    (*flags)[8] = complete_ ? 1 : 0;
  }
  if (valuesAllowed != nullptr) *valuesAllowed = valuesAllowed_ ? 1 : 0;
  const bool changed = keyStatesChanged_;
  keyStatesChanged_ = false;
  return changed;
}

bool CalcEditor::OnTimer(int64_t now) {
  if (!active_) return false;
  now_ = now;
  if (selStart_ == selEnd_ && now >= blinkDeadline_) {
    // Blinks only for a caret; a selected range leaves the deadline alone.
    caretOn_ = !caretOn_;
    blinkDeadline_ = now + kCalcBlinkMs;
  }
  if (watching_ && now >= watchDeadline_) {
    watchDeadline_ = now + kCalcWatchMs;
    // Asks for a new preview when the watched sum differs from the stored one, which this method
    // does not update.
    if (WatchSum() != watchSum_) previewDirty_ = true;
  }
  if (candidateArmed_ && now >= candidateDeadline_) {
    candidateArmed_ = false;
    previewDirty_ = true;
  }
  // Reports the flag without clearing it, so the result stays true on later ticks until the
  // preview is dealt with elsewhere.
  return previewDirty_;
}

// ---- free functions ----

int32_t CompleteSource(ExpressionSource* source, HeapHandle parents) {
  if (source == nullptr) return kParseEmpty;
  int32_t code = CheckParse(source->kind, source->tokens, source->tokens ? source->count : 0,
                            parents, nullptr);
  // Each pass adds one closing parenthesis and parses again: sin(2*(3 takes two. Any other code
  // ends the loop and is returned.
  while (code == kParseUnclosed) {
    std::vector<uint16_t> grown(source->tokens, source->tokens + source->count);
    grown.push_back(kTokenCloseParen);
    if (!SetExpressionSourceTokens(source, grown.data(), static_cast<int32_t>(grown.size()))) {
      // Out of memory the source is freed rather than left half completed, and the code returned
      // is still the unclosed one.
      FreeExpressionSource(source);
      return code;
    }
    code = CheckParse(source->kind, source->tokens, source->count, parents, nullptr);
  }
  return code;
}

// Looks at the kinds of tokens, not at their arrangement. A sign is accepted in first place only:
// -12.5 passes, while 3-2 fails at its second token. An empty source is no number.
bool IsPlainNumberSource(const ExpressionSource& source) {
  if (source.tokens == nullptr || source.count <= 0) return false;
  for (int32_t i = 0; i < source.count; ++i) {
    const uint16_t t = source.tokens[i];
    if (IsNumberPart(t) || IsAngleMark(t) || IsLengthMark(t)) continue;
    if (i == 0 && (t == kTokenMinus || t == kTokenNegate)) continue;
    return false;
  }
  return true;
}

// Looks for an operator sign or space, which would blend with the expression around the name: a+b
// needs parentheses, ab does not.
bool NameNeedsParentheses(const char16_t* name, int32_t length) {
  if (name == nullptr) return false;
  for (int32_t i = 0; i < length; ++i) {
    switch (name[i]) {
      case u'+':
      case u'-':
      case u'^':
      case u'*':
      case u'/':
      case u' ':
        return true;
      default:
        break;
    }
  }
  return false;
}

// Releases what the expression holds; the structure itself stays with the caller.
void FreeExpressionBuffers(Expression* expression) {
  FreeExpression(expression);
}

}  // namespace vel
