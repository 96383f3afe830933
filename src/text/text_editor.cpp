/*
 * Edits one tree of text nodes in place, turning commands, typed text, pastes and pointer events
 * into changes of that tree and of a selection held as two caret positions. Positions count over
 * the whole tree, so after a change the tree is laid out and counted again before the selection is
 * set. An edit hides the caret, replaces the single undo snapshot, changes the tree beside a
 * backup clone where running out of memory could leave it half done, and then tells the owner
 * through callbacks. The caret line is inverted onto the pixels, so it is taken off before the
 * text or the position under it moves.
 */
#include "text/text_editor.h"

#include <QPoint>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/memory/reserve_alloc.h"
#include "engine/runtime/clock.h"
#include "engine/services/modules.h"
#include "engine/sketch/command_state.h"
#include "engine/strings/charset.h"
#include "render/caret_line.h"
#include "render/text_fills.h"
#include "text/active_text_editor.h"
#include "text/text_layout.h"
#include "text/text_node.h"
#include "text/text_node_types.h"
#include "text/text_style_ops.h"
#include "text/text_template.h"
#include "text/utf8.h"

namespace vel {
namespace {

// The structure an insert command makes; none for other commands.
std::optional<TextNodeKind> StructureKindOf(int32_t command) {
  switch (command) {
    case kEditInsertFraction:
      return TextNodeKind::Fraction;
    case kEditInsertSquareBrackets:
      return TextNodeKind::SquareBrackets;
    case kEditInsertParens:
      return TextNodeKind::Parens;
    case kEditInsertBraces:
      return TextNodeKind::Braces;
    case kEditInsertSuperscript:
      return TextNodeKind::Superscript;
    case kEditInsertRadical:
      return TextNodeKind::Radical;
    case kEditInsertBars:
      return TextNodeKind::Bars;
    case kEditInsertSubscript:
      return TextNodeKind::Subscript;
    default:
      return std::nullopt;
  }
}

// Matches the eight kinds that StructureKindOf can produce. RowifyParagraphs stops at these, so a
// kind added there has to be added here as well.
bool IsStructure(const TextNode* node) {
  switch (node->type) {
    case TextNodeKind::Parens:
    case TextNodeKind::SquareBrackets:
    case TextNodeKind::Braces:
    case TextNodeKind::Bars:
    case TextNodeKind::Radical:
    case TextNodeKind::Fraction:
    case TextNodeKind::Superscript:
    case TextNodeKind::Subscript:
      return true;
    default:
      return false;
  }
}

// A paragraph that lands inside a structure becomes one row: its lines
// joined by the character each was broken at, a space for hard breaks, so
// that the words of two lines do not run together.
TextNode* JoinParagraphLines(TextNode* paragraph) {
  TextNode* row = CreateTextNode(TextNodeKind::Row, nullptr, 0);
  if (row == nullptr) return nullptr;
  int32_t index = 0;
  for (const TextNode* line = paragraph->firstChild; line != nullptr; line = line->next, ++index) {
    // The lines are cloned instead of moved, so the paragraph is still whole if memory runs out
    // and the caller can go on using it.
    TextNode* copy = CloneTextNode(line);
    if (copy == nullptr) {
      FreeTextNode(row);
      return nullptr;
    }
    AppendTextNode(copy, row);
    // The last line has no break after it, so no joining character follows. Two lines broken at a
    // hyphen give line, hyphen, line.
    if (line->next == nullptr) break;
    char16_t ch = ParagraphBreakEntry(paragraph, index);
    if (ch == 0) ch = u' ';
    if (NewTextRun(row, &ch, 1) == nullptr) {
      FreeTextNode(row);
      return nullptr;
    }
  }
  // A paragraph without lines gives a row holding one Empty node, so the row is never left without
  // a child.
  if (row->firstChild == nullptr && CreateTextNode(TextNodeKind::Empty, row, 0) == nullptr) {
    FreeTextNode(row);
    return nullptr;
  }
  return row;
}

// Turns the paragraphs of a tree into rows, except those inside the tree's
// own structures. False when memory ran out (the tree may be half done but
// stays whole).
bool RowifyParagraphs(TextNode** node) {
  TextNode* n = *node;
  if (n->type == TextNodeKind::Paragraph) {
    TextNode* row = JoinParagraphLines(n);
    if (row == nullptr) return false;
    if (TextNode* parent = n->parent) {
      ReplaceTextChild(n, row, parent);
      // The row now holds this place in the parent. The old paragraph's links are cleared before
      // it is freed, so that it no longer refers to a tree it has left.
      n->parent = nullptr;
      n->next = nullptr;
    }
    FreeTextNode(n);
    MarkTextSubtreeDirty(row);
    *node = row;
    return true;
  }
  // What lies inside these nodes is left as it is, and that counts as success.
  if (IsStructure(n) || n->type == TextNodeKind::Choice || n->type == TextNodeKind::Custom)
    return true;
  for (TextNode* c = n->firstChild; c != nullptr;) {
    // The next sibling is read before the recursion, because a child that is a paragraph is freed
    // there and its next link goes with it.
    TextNode* next = c->next;
    // The new pointer in r can be dropped: the recursion has already put the row into the parent's
    // child list.
    TextNode* r = c;
    if (!RowifyParagraphs(&r)) return false;
    c = next;
  }
  return true;
}

// Unlike RowifyParagraphs this search goes into structures too, but not into Choice or Custom
// nodes. Align uses it to refuse text that has no paragraph to align.
bool HasParagraph(const TextNode* node) {
  if (node == nullptr) return false;
  if (node->type == TextNodeKind::Paragraph) return true;
  if (node->type == TextNodeKind::Choice || node->type == TextNodeKind::Custom) return false;
  for (const TextNode* c = node->firstChild; c != nullptr; c = c->next) {
    if (HasParagraph(c)) return true;
  }
  return false;
}

// A placeholder is known only by its text, a run of exactly one question mark. A question mark
// within a longer run such as "why?" does not count, while one that stands in a run of its own
// does, however it got there.
bool IsPlaceholderRun(const TextNode* node) {
  if (node->type != TextNodeKind::Run) return false;
  int32_t n = 0;
  const char16_t* chars = GetRunText(node, &n);
  return n == 1 && chars != nullptr && chars[0] == u'?';
}

void CollectPlaceholders(const TextNode* node, std::vector<int32_t>* starts) {
  if (IsPlaceholderRun(node)) {
    // Offsets are read from the caret counts stored in the tree, so the caller has to refresh
    // these first, as FindPlaceholder does.
    starts->push_back(ChildCaretOffsetInText(node));
    return;
  }
  if (node->type == TextNodeKind::Choice || node->type == TextNodeKind::Custom) return;
  for (const TextNode* c = node->firstChild; c != nullptr; c = c->next) {
    CollectPlaceholders(c, starts);
  }
}

std::string WriteUtf8(TextNode* tree, uint16_t flags) {
  TemplateWriteOptions options;
  options.charset = kUtf8CharsetIndex;
  options.flags = flags;
  return WriteTemplateNarrow(tree, &options);
}

}  // namespace

// In clock mode 1 the time is in ticks and is scaled to milliseconds; in other modes it is
// returned as it comes. Whole seconds and the rest are scaled apart, so that a large tick count is
// not multiplied by 1000 and overflowed. With 600 ticks a second, 1500 ticks give 2 * 1000 plus
// 300 * 1000 / 600, which is 2500. The frequency is raised to at least 1 to keep the division
// defined.
int64_t EngineClockMs() {
  const TimeValue now = TimeNow();
  if (ClockMode() != 1) return now;
  const int64_t frequency = std::max<int64_t>(1, ClockFrequency());
  return now / frequency * 1000 + now % frequency * 1000 / frequency;
}

// --- creation and closing ---

std::unique_ptr<TextEditor> TextEditor::Create(TextNode* text, const TextDrawState& state,
                                               int32_t originX, int32_t originY,
                                               TextEditorCallbacks callbacks,
                                               TextEditorClock clock) {
  // The editor takes over the text it is given and holds it until Close or the destructor. Null
  // stands for an empty text and gets a fresh row; null comes back only when that row cannot be
  // made.
  if (text == nullptr) {
    text = CreateTextNode(TextNodeKind::Row, nullptr, 0);
    if (text == nullptr) return nullptr;
  }
  std::unique_ptr<TextEditor> editor(new TextEditor);
  editor->callbacks_ = std::move(callbacks);
  editor->clock_ = std::move(clock);
  editor->state_ = state;
  editor->state_.opacity = 1.0f;
  editor->text_ = text;
  // MoveTo runs the first layout and caret count. The style lookup and the caret geometry below
  // read these, so it has to come before both.
  editor->MoveTo(originX, originY);
  editor->ComputeCaretStyle();
  editor->TellStyle();
  editor->ShowCaret();
  return editor;
}

// After Close both tree pointers are null, so the text handed back to the caller is not freed here
// a second time.
TextEditor::~TextEditor() {
  ForgetTextEditor(this);
  FreeTextNode(snapshot_);
  FreeTextNode(text_);
}

// Ends the editing and hands the text to the caller, who owns it from then on. The editor keeps no
// text afterwards, and the editing and pointer methods return early on that.
TextNode* TextEditor::Close(int32_t reason) {
  tracking_ = MouseTrack{};
  wrapTracking_ = false;
  HideCaret();
  // The owner is told while the text is still in place, so the callback can read its final state.
  // The snapshot and the text pointer go only after it.
  if (callbacks_.close) callbacks_.close(*this, reason);
  FreeTextNode(snapshot_);
  snapshot_ = nullptr;
  haveSnapshot_ = false;
  snapshotValid_ = false;
  TextNode* text = text_;
  text_ = nullptr;
  return text;
}

void TextEditor::SetCallbacks(TextEditorCallbacks callbacks) {
  callbacks_ = std::move(callbacks);
}

void TextEditor::SetClock(TextEditorClock clock) {
  clock_ = std::move(clock);
}

void TextEditor::MoveTo(int32_t originX, int32_t originY) {
  if (text_ == nullptr) return;
  const bool shown = caretVisible_;
  // The caret is erased while its old position is still known, before the origin and the layout
  // change beneath it.
  HideCaret();
  left_ = originX;
  top_ = originY;
  state_.x = static_cast<int16_t>(originX);
  // This layout is needed to learn the ascent, from which the baseline follows: with an origin of
  // 20 and an ascent of 12 the baseline is 32. Relayout then lays out again with the baseline in
  // place.
  LayoutText(&state_, text_);
  state_.baseline = static_cast<int16_t>(originY + text_->ascent);
  Relayout();
  if (shown) ShowCaret();
}

// Blinking, the drag wait and the double click all measure time through this one function, so a
// clock passed in by the owner drives all three.
int64_t TextEditor::Now() const {
  return clock_ ? clock_() : EngineClockMs();
}

// The owner's own beep comes first and the program's hook second. With neither set, nothing
// happens.
void TextEditor::Beep() const {
  if (callbacks_.beep) {
    callbacks_.beep();
  } else if (const auto beep = ProgramModules().Hooks<TextEditorBeeperHook>().Get().beep) {
    beep();
  }
}

// The whole tree is recounted on each call, so the answer holds right after a change, even before
// a layout. For the same reason it costs a full walk and is better kept in a local than called in
// a loop.
int32_t TextEditor::CaretLength() const {
  if (text_ == nullptr) return 0;
  CountCaretsDeep(text_);
  return text_->caretLength;
}

// Left and top stay fixed while the right edge and the baseline follow the new size. The selection
// is not touched, so callers that shorten the text have to bring it back into range themselves.
void TextEditor::Relayout() {
  if (text_ == nullptr) return;
  LayoutText(&state_, text_);
  CountCaretsDeep(text_);
  right_ = left_ + text_->width;
  // The box keeps its top while the text grows: an empty text has no
  // ascent, so the first line typed would otherwise sit above the box.
  state_.baseline = static_cast<int16_t>(top_ + text_->ascent);
}

// --- callbacks ---

void TextEditor::TellStyle() {
  if (callbacks_.style) callbacks_.style(*this, caretStyle_);
}

void TextEditor::TellChange() {
  if (callbacks_.change) callbacks_.change(*this);
}

// A selection shows the style of its range. A caret shows that of the position before it, so a
// caret at 5 reads 4 to 5, and a caret at 0 reads 0 to 1 because nothing precedes it. An empty
// text falls back to the base style. The pending style is merged last, so a style chosen for the
// next typing wins over the one found.
void TextEditor::ComputeCaretStyle() {
  TextStyle found;
  const int32_t length = CaretLength();
  if (start_ != end_) {
    GetRangeStyle(&text_, &found, &state_, start_, end_);
  } else if (end_ > 0) {
    GetRangeStyle(&text_, &found, &state_, end_ - 1, end_);
  } else if (length > 0) {
    GetRangeStyle(&text_, &found, &state_, 0, 1);
  }
  ResolveTextStyle(&caretStyle_, state_.style, found);
  MergeTextStyle(pendingStyle_, &caretStyle_);
}

// --- undo ---

void TextEditor::TakeSnapshot() {
  // While undo is suppressed the existing snapshot stays, which lets a command built from several
  // edits be undone as one step: it takes its snapshot first and suppresses the rest.
  if (undoSuppressed_ > 0 || text_ == nullptr) return;
  TextNode* copy = CloneTextNode(text_);
  if (copy == nullptr) return;  // the old snapshot stays: undo goes further back
  FreeTextNode(snapshot_);
  snapshot_ = copy;
  snapshotStart_ = start_;
  snapshotEnd_ = end_;
  snapshotActiveEnd_ = activeEnd_;
  snapshotValid_ = true;
  haveSnapshot_ = true;
  // The flag starts afresh with each snapshot, and AfterTextChange sets it again once the edit has
  // gone through.
  changed_ = false;
  if (callbacks_.commandRefresh) {
    callbacks_.commandRefresh();
  } else {
    ScheduleCommandRefresh();
  }
}

void TextEditor::SwapUndo(bool redo) {
  if (!haveSnapshot_ || snapshot_ == nullptr || text_ == nullptr) return;
  tracking_ = MouseTrack{};
  HideCaret();
  // Text and selection trade places with the snapshot, so nothing is cloned and no memory can run
  // out here. A second swap brings the first state back.
  std::swap(text_, snapshot_);
  std::swap(start_, snapshotStart_);
  std::swap(end_, snapshotEnd_);
  std::swap(activeEnd_, snapshotActiveEnd_);
  snapshotValid_ = !redo;
  changed_ = true;
  pendingStyle_ = TextStyle{};
  // The tree coming in was last laid out before it was set aside, so its layout is marked stale
  // and worked out anew by Relayout.
  MarkTextSubtreeDirty(text_);
  Relayout();
  const int32_t length = CaretLength();
  // Start is clamped first and end is then clamped from start upwards, which keeps start <= end
  // whatever the stored positions were.
  start_ = std::clamp(start_, 0, length);
  end_ = std::clamp(end_, start_, length);
  if (IsCaret()) ShowCaret();
  TellChange();
  ComputeCaretStyle();
  if (callbacks_.commandRefresh) {
    callbacks_.commandRefresh();
  } else {
    ScheduleCommandRefresh();
  }
  TellStyle();
}

bool TextEditor::CanUndo(bool redo) const {
  if (!haveSnapshot_) return false;
  return redo ? !snapshotValid_ : snapshotValid_;
}

// Counts nested requests, so an inner pair of calls does not switch snapshots back on for the
// outer one. Each call with true needs one with false on every way out. The count stops at 0, so
// an extra release does no lasting harm.
void TextEditor::SuppressUndo(bool on) {
  undoSuppressed_ += on ? 1 : -1;
  if (undoSuppressed_ < 0) undoSuppressed_ = 0;
}

// --- selection ---

void TextEditor::SetSelection(int32_t start, int32_t end) {
  const int32_t length = CaretLength();
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  if (start <= end) {
    SetSelectionRaw(start, end, true);
  } else {
    SetSelectionRaw(end, start, false);
  }
}

// Expects start <= end and both within the text, since nothing is clamped here. An unchanged range
// returns before any redraw or callback, so an edit that needs those after changing the text under
// the same positions sets both to -1 first.
void TextEditor::SetSelectionRaw(int32_t start, int32_t end, bool activeEnd) {
  if (start == start_ && end == end_) {
    activeEnd_ = activeEnd;
    return;
  }
  const bool wasCaret = IsCaret();
  // The caret line is shown only while the selection is empty. It is erased before the positions
  // change and drawn again only if the new range is empty too.
  if (wasCaret) HideCaret();
  start_ = start;
  end_ = end;
  activeEnd_ = activeEnd;
  if (IsCaret()) ShowCaret();
  // A move from caret to caret changes no highlighted text, so the change callback is left out. It
  // is sent when a range appears, changes or goes away.
  if (!(wasCaret && IsCaret())) TellChange();
  ComputeCaretStyle();
  TellStyle();
  if (undoSuppressed_ == 0) {
    changed_ = true;
    if (callbacks_.commandRefresh) {
      callbacks_.commandRefresh();
    } else {
      ScheduleCommandRefresh();
    }
  }
}

void TextEditor::SelectAll() {
  SetSelection(0, CaretLength());
}

// --- caret ---

bool TextEditor::CaretLineAt(int32_t* x, int32_t* top, int32_t* bottom) {
  if (text_ == nullptr) return false;
  CaretLine line;
  if (!CaretGeometry(text_, &state_, activeEnd_ ? end_ : start_, &line)) return false;
  if (x != nullptr) *x = line.x;
  if (top != nullptr) *top = line.top;
  if (bottom != nullptr) *bottom = line.bottom;
  return true;
}

// Drawing inverts the pixels, so the same call both shows and erases the line. The position is the
// one stored by ShowCaret rather than fresh geometry, because the text may have changed by the
// time the line is erased.
void TextEditor::DrawCaretLine() {
  QPoint bottom(caretX_, caretBottom_);
  QPoint top(caretX_, caretTop_);
  SlantCaretLine(caretStyle_, &bottom, &top);
  DrawXorCaretLine(&state_, bottom, top, false);
}

void TextEditor::ShowCaret() {
  if (text_ == nullptr) return;
  // A line already showing is taken off first; inverting twice at the same place would erase it
  // while the flag said it was visible.
  HideCaret();
  int32_t x = 0;
  int32_t top = 0;
  int32_t bottom = 0;
  if (CaretLineAt(&x, &top, &bottom)) {
    caretX_ = x;
    caretTop_ = top;
    caretBottom_ = bottom;
    DrawCaretLine();
    caretVisible_ = true;
    if (callbacks_.caret) callbacks_.caret(*this, caretX_, caretTop_, caretBottom_, true);
  }
  // A style chosen for the next typing lapses once the caret is shown anew. Code that still needs
  // it has to save it before this call or set it again afterwards, as NewLine does.
  pendingStyle_ = TextStyle{};
  blinkDue_ = Now() + kCaretBlinkMs;
}

void TextEditor::HideCaret() {
  if (!caretVisible_) return;
  DrawCaretLine();
  caretVisible_ = false;
  if (callbacks_.caret) callbacks_.caret(*this, caretX_, caretTop_, caretBottom_, false);
}

// Toggles the line directly instead of calling ShowCaret, so blinking does not discard the pending
// style. Nothing blinks during a selection or while the pointer drags a range or the wrap width.
void TextEditor::BlinkCaret() {
  if (text_ == nullptr || !IsCaret() || Tracking() || wrapTracking_) return;
  const int64_t now = Now();
  if (now < blinkDue_) return;
  DrawCaretLine();
  caretVisible_ = !caretVisible_;
  if (callbacks_.caret) callbacks_.caret(*this, caretX_, caretTop_, caretBottom_, caretVisible_);
  // The next toggle is counted from now and not from the time missed, so a late call gives one
  // toggle and not a burst that catches up.
  blinkDue_ = now + kCaretBlinkMs;
}

void TextEditor::Paint(RenderContext* context) {
  if (text_ == nullptr || context == nullptr) return;
  // Painting works on a copy of the draw state, so the editor's own state keeps its context.
  TextDrawState s = state_;
  s.context = context;
  const ShortRect box{static_cast<int16_t>(left_), static_cast<int16_t>(s.baseline - text_->ascent),
                      static_cast<int16_t>(right_),
                      static_cast<int16_t>(s.baseline + text_->descent)};
  FillBackgroundRect(box, &s);
  Redraw(context);
}

void TextEditor::Redraw(RenderContext* context) {
  if (text_ == nullptr || context == nullptr) return;
  TextDrawState s = state_;
  s.context = context;
  // The selection's tint goes under the text, which stays readable on it.
  if (!IsCaret()) DrawTextSelection(&s, text_, start_, end_, !leafHighlight_);
  DrawText(text_, &s, nullptr);
  // The repaint covered the inverted line: invert it again on the fresh
  // pixels when the caret is showing.
  if (caretVisible_) DrawCaretLine();
}

// Gives how far the caret's line lies outside the view, negative for left and up. With a right
// edge of 100 and the caret at 120, dx is 20. If the line sticks out at both top and bottom, the
// bottom counts, since it is tested last. Without caret geometry both results are 0.
void TextEditor::CaretScrollDelta(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                  int32_t* dx, int32_t* dy) {
  int32_t x = 0;
  int32_t lineTop = 0;
  int32_t lineBottom = 0;
  int32_t h = 0;
  int32_t v = 0;
  if (CaretLineAt(&x, &lineTop, &lineBottom)) {
    if (x < left) h = x - left;
    if (x > right) h = x - right;
    if (lineTop < top) v = lineTop - top;
    if (lineBottom > bottom) v = lineBottom - bottom;
  }
  if (dx != nullptr) *dx = h;
  if (dy != nullptr) *dy = v;
}

// --- commands ---

int32_t TextEditor::HandleCommand(int32_t command, bool extend) {
  if (text_ == nullptr) return 0;
  // The remembered column survives only an unbroken series of line up and line down commands.
  if (command != kEditLineUp && command != kEditLineDown) verticalMemory_ = false;
  // This test comes before the switch because the other bits then hold a symbol code and not a
  // command.
  if ((command & kEditSymbolBit) != 0) return InsertSymbol(command & ~kEditSymbolBit);
  switch (command) {
    case kEditCaretLeft:
    case kEditCaretRight:
    case kEditTextStart:
    case kEditTextEnd:
    case kEditNextWordEnd:
    case kEditPreviousWordStart:
      MoveCaret(command, extend);
      return 1;
    case kEditLineUp:
    case kEditLineDown:
      VerticalMove(command == kEditLineDown, extend);
      return 1;
    case kEditBackspace:
      return Delete(false);
    case kEditDelete:
      return Delete(true);
    case kEditNewLine:
      return NewLine();
    case kEditNextPlaceholder: {
      int32_t s = 0;
      int32_t e = 0;
      // For this command extend means searching backwards, not growing the selection.
      if (!FindPlaceholder(&s, &e, !extend)) return 0;
      SetSelection(s, e);
      return 1;
    }
    case kEditSelectAll:
      SelectAll();
      return 1;
    case kEditAlignLeft:
      return Align(0);
    case kEditAlignRight:
      return Align(2);
    case kEditAlignCentre:
    case kEditAlignCentreToo:
      return Align(1);
    default:
      if (StructureKindOf(command).has_value()) return InsertStructure(command);
      // Unknown codes re-apply the selection: the owner's views and bars
      // catch up with it.
      ComputeCaretStyle();
      TellStyle();
      return 0;
  }
}

void TextEditor::MoveCaret(int32_t command, bool extend) {
  const int32_t length = CaretLength();
  const int32_t active = activeEnd_ ? end_ : start_;
  // With a range selected, a plain left or right only collapses it to that side: from 3 to 7, left
  // gives 3 and right gives 7. No further step is taken.
  if (!extend && !IsCaret() && (command == kEditCaretLeft || command == kEditCaretRight)) {
    const int32_t p = command == kEditCaretLeft ? start_ : end_;
    SetSelectionRaw(p, p, true);
    return;
  }
  int32_t p = active;
  switch (command) {
    case kEditCaretLeft:
      p = active - 1;
      break;
    case kEditCaretRight:
      p = active + 1;
      break;
    case kEditTextStart:
      p = 0;
      break;
    case kEditTextEnd:
      p = length;
      break;
    case kEditNextWordEnd: {
      p = length;
      // At the end of a word the bounds found may end right at the caret, which would leave it
      // stuck. The probe moves on until a word ends beyond the starting position; with none left,
      // the caret goes to the end of the text.
      for (int32_t q = active; q < length; ++q) {
        int32_t s = 0;
        int32_t e = 0;
        WordBounds(&s, q, text_, &state_, &e, false, true);
        if (e > active) {
          p = e;
          break;
        }
      }
      break;
    }
    case kEditPreviousWordStart: {
      p = 0;
      // Mirrors the search above: it probes backwards until a word starts before the caret, or
      // else settles on 0.
      for (int32_t q = active; q > 0; --q) {
        int32_t s = 0;
        int32_t e = 0;
        WordBounds(&s, q, text_, &state_, &e, true, false);
        if (s < active) {
          p = s;
          break;
        }
      }
      break;
    }
    default:
      break;
  }
  // A single step can leave the text by one, to -1 or length + 1, and is pulled back here.
  p = std::clamp(p, 0, length);
  if (!extend) {
    SetSelectionRaw(p, p, true);
    return;
  }
  // The anchor stays while the other end moves, and the ends change roles when they cross. From 5
  // to 6 with anchor 5, one step left gives an empty range at 5, and the next gives 4 to 5 with
  // the active end at the start.
  const int32_t anchor = activeEnd_ ? start_ : end_;
  if (p < anchor) {
    SetSelectionRaw(p, anchor, false);
  } else {
    SetSelectionRaw(anchor, p, true);
  }
}

// Finds the neighbouring line by probing the layout rather than by counting lines, since a
// structure can stack several rows within one line of text. The probe starts at the middle of the
// caret's line and moves 2 units at a time until it meets a caret on another line.
void TextEditor::VerticalMove(bool down, bool extend) {
  const int32_t length = CaretLength();
  const int32_t from = activeEnd_ ? end_ : start_;
  int32_t x = 0;
  int32_t top = 0;
  int32_t bottom = 0;
  if (!CaretLineAt(&x, &top, &bottom)) return;
  // The column of the first move is reused, so passing through a short line does not pull the
  // caret to the left for good.
  if (verticalMemory_) x = verticalX_;
  int32_t y = (top + bottom) / 2;
  const int32_t boxTop = state_.baseline - text_->ascent;
  const int32_t boxBottom = state_.baseline + text_->descent;
  int32_t found = -1;
  for (;;) {
    y += down ? 2 : -2;
    // Leaving the text's box ends the search, so the loop is finite even though the checks below
    // may skip each position.
    if (y < boxTop || y > boxBottom) break;
    const int32_t c = HitTest(x, y);
    if (c == from) continue;
    // With a remembered x the start's own line answers another index
    // first; only a position on another line is a vertical move.
    CaretLine line;
    if (CaretGeometry(text_, &state_, c, &line) && line.top == top && line.bottom == bottom) {
      continue;
    }
    found = c;
    break;
  }
  // With no line further on, the caret goes to the very start or end of the text.
  if (found < 0) found = down ? length : 0;
  if (!extend) {
    SetSelectionRaw(found, found, true);
  } else {
    const int32_t anchor = activeEnd_ ? start_ : end_;
    if (found < anchor) {
      SetSelectionRaw(found, anchor, false);
    } else {
      SetSelectionRaw(anchor, found, true);
    }
  }
  // Set after the move, with the column that was used and not the one reached.
  verticalMemory_ = true;
  verticalX_ = x;
  verticalIndex_ = found;
}

// Callers read this before an edit, because the edit may dissolve the paragraph that carries the
// width. 0 stands for no wrap or no paragraph.
int32_t TextEditor::ParagraphWrap() {
  TextNode* paragraph = nullptr;
  int32_t alignment = 0;
  int32_t lines = 0;
  int32_t wrap = 0;
  GetParagraphInfo(text_, &paragraph, &alignment, &lines, &wrap);
  return paragraph != nullptr ? wrap : 0;
}

void TextEditor::RestoreWrap(int32_t wrapWidth) {
  // A paragraph that is still there keeps its own width; the saved one is applied only when the
  // edit left none.
  if (wrapWidth == 0 || FindParagraph(text_) != nullptr) return;
  SetParagraphWrap(&text_, 1, wrapWidth);
}

void TextEditor::AfterTextChange() {
  changed_ = true;
  Relayout();
}

// With a caret, one neighbouring position is selected and deleted through DeleteSelection, so
// single characters and ranges share one path. At the edge of the text it returns 0 and changes
// nothing.
int32_t TextEditor::Delete(bool forward) {
  if (!IsCaret()) {
    DeleteSelection();
    return 1;
  }
  const int32_t length = CaretLength();
  const int32_t p = end_;
  if (forward ? p >= length : p <= 0) return 0;
  HideCaret();
  // The fields are set directly, which avoids the change and style callbacks that SetSelectionRaw
  // would send for a range the user never selected. The snapshot taken next records this range.
  start_ = forward ? p : p - 1;
  end_ = forward ? p + 1 : p;
  const int32_t before = CaretLength();
  DeleteSelection();
  if (CaretLength() == before) {
    // A structure's own position: nothing to cut there; the caret steps
    // over it instead of staying stuck.
    const int32_t q = forward ? p : p - 1;
    HideCaret();
    start_ = end_ = q;
    ShowCaret();
  }
  return 1;
}

// Returns false when nothing was cut, which NewLine and InsertText take as failure of their whole
// command. After a cut the selection is a caret at the position ExtractRange reports.
bool TextEditor::DeleteSelection() {
  if (text_ == nullptr || IsCaret()) return false;
  const int32_t wrap = ParagraphWrap();
  HideCaret();
  // A cut that runs out of memory half way would lose what it moved: it
  // works on the text while a copy stands by.
  TextNode* backup = CloneTextNode(text_);
  if (backup == nullptr) {
    Beep();
    return false;
  }
  TakeSnapshot();
  pendingStyle_ = TextStyle{};
  bool cut = true;
  int32_t caret = start_;
  // On failure the text may be partly cut, so it is thrown away and the backup put in its place.
  // Either way one of the two trees is freed.
  if (ExtractRange(&text_, &state_, start_, end_, nullptr, &caret) == 0) {
    FreeTextNode(text_);
    text_ = backup;
    MarkTextSubtreeDirty(text_);
    caret = start_;
    cut = false;
  } else {
    FreeTextNode(backup);
  }
  RestoreWrap(wrap);
  AfterTextChange();
  start_ = end_ = std::clamp(caret, 0, CaretLength());
  activeEnd_ = true;
  ComputeCaretStyle();
  TellStyle();
  TellChange();
  ShowCaret();
  return cut;
}

// Follows the caret position down from the root and reports whether some node on the way keeps its
// child to a single line. The count is refreshed first, since the descent relies on it.
bool TextEditor::InsideStructureAt(int32_t caret) {
  CountCaretsDeep(text_);
  TextNode* node = text_;
  int32_t index = caret;
  while (node != nullptr && node->type != TextNodeKind::Choice &&
         node->type != TextNodeKind::Custom) {
    int32_t base = 0;
    TextNode* child = FindChildAtCaret(node, index, &base);
    if (child == nullptr) break;
    if (TextKeepsSingleLine(node, child) != 0) return true;
    // The position is made relative to the child for the next level: position 9 in a child that
    // begins at 6 becomes 3.
    index -= base;
    node = child;
  }
  return false;
}

// Takes over the tree on every path, so callers must not free it even when 0 comes back. On
// failure the earlier text and range are put back. It does not beep; that is left to the callers.
int32_t TextEditor::InsertTree(TextNode* tree, const StructurePlaceholders* placeholders) {
  if (tree == nullptr) return 0;
  if (text_ == nullptr) {
    FreeTextNode(tree);
    return 0;
  }
  // The pending style is copied at once because ShowCaret, which several paths below reach, clears
  // it. If the wrapper cannot be made, the tree goes in without the style.
  TextStyle pending = pendingStyle_;
  ReduceTextStyle(&pending, state_.style);
  if (IsCaret() && !TextStyleIsEmpty(pending)) {
    TextNode* wrapper = NewStyleNode(nullptr, pending);
    if (wrapper != nullptr) {
      AppendTextNode(tree, wrapper);
      tree = wrapper;
    }
    pendingStyle_ = TextStyle{};
  }
  HideCaret();
  TakeSnapshot();
  // A backup is needed beside the snapshot: that one belongs to undo and may be older than the
  // present text when undo is suppressed.
  TextNode* backup = CloneTextNode(text_);
  if (backup == nullptr) {
    FreeTextNode(tree);
    if (IsCaret()) ShowCaret();
    return 0;
  }
  const int32_t backupStart = start_;
  const int32_t backupEnd = end_;
  const int32_t wrap = ParagraphWrap();
  int32_t p = start_;
  bool ok = true;
  TextNode* target = placeholders != nullptr ? placeholders->atCaret : nullptr;
  if (!IsCaret()) {
    TextNode* removed = nullptr;
    // A structure with a receiver wraps the selection: the text cut out is kept and moved into the
    // receiver's place. Without one, the selection is simply replaced.
    const bool wantRemoved = placeholders != nullptr && placeholders->receiver != nullptr;
    if (ExtractRange(&text_, &state_, start_, end_, wantRemoved ? &removed : nullptr, &p) == 0) {
      ok = false;
    } else if (removed != nullptr) {
      TextNode* receiver = placeholders->receiver;
      removed = NormalizeText(removed, nullptr);
      if (RowifyParagraphs(&removed)) {
        // If the receiver was itself to be selected afterwards, the moved text takes over that
        // role, because the receiver is freed just below.
        target = placeholders->afterWrap == receiver ? removed : placeholders->afterWrap;
        ReplaceTextChild(receiver, removed, receiver->parent);
        receiver->parent = nullptr;
        receiver->next = nullptr;
        FreeTextNode(receiver);
      } else {
        FreeTextNode(removed);
        ok = false;
      }
    }
  }
  // Parts of a structure hold a single row, so a tree with paragraphs is flattened before it goes
  // in at such a position.
  if (ok && InsideStructureAt(p)) ok = RowifyParagraphs(&tree);
  int32_t offset = 0;
  int32_t span = 0;
  if (ok && placeholders != nullptr && target != nullptr) {
    MarkTextSubtreeDirty(tree);
    CountCaretsDeep(tree);
    // Offset and length are measured while the tree still stands alone, so they count from its own
    // start. Inserted at 4, a target with offset 1 and length 1 is selected later as 5 to 6.
    offset = ChildCaretOffsetInText(target);
    span = target->caretLength;
  }
  // InsertAtCaret is given p to update, so the insertion point is kept apart for the selection
  // worked out below.
  const int32_t at = p;
  if (ok) ok = InsertAtCaret(&text_, &p, &state_, tree) != 0;
  if (!ok) {
    FreeTextNode(tree);
    FreeTextNode(text_);
    text_ = backup;
    start_ = backupStart;
    end_ = backupEnd;
    MarkTextSubtreeDirty(text_);
    Relayout();
    if (IsCaret()) ShowCaret();
    return 0;
  }
  FreeTextNode(backup);
  RestoreWrap(wrap);
  // Normalising may rearrange nodes, so from here on the target is only compared with null and the
  // saved numbers are used instead of it.
  text_ = NormalizeText(text_, &state_.style);
  AfterTextChange();
  const int32_t length = CaretLength();
  // The selection is set afresh: the old range no longer means anything.
  start_ = end_ = -1;
  // Suppression keeps SetSelectionRaw from asking for another command refresh; the snapshot above
  // has already asked for one.
  SuppressUndo(true);
  if (placeholders != nullptr && target != nullptr) {
    SetSelectionRaw(std::clamp(at + offset, 0, length), std::clamp(at + offset + span, 0, length),
                    true);
  } else {
    const int32_t caret = std::clamp(p, 0, length);
    SetSelectionRaw(caret, caret, true);
  }
  SuppressUndo(false);
  TellChange();
  return 1;
}

int32_t TextEditor::InsertTreeAndNotify(TextNode* tree) {
  if (tree == nullptr) {
    Beep();
    return 0;
  }
  tree = NormalizeText(tree, nullptr);
  const int32_t inserted = InsertTree(tree);
  if (inserted == 0) Beep();
  ComputeCaretStyle();
  TellStyle();
  return inserted;
}

// NewTextStructure fills in the placeholders, which tell InsertTree where a selected text goes and
// which part to select afterwards.
int32_t TextEditor::InsertStructure(int32_t command) {
  StructurePlaceholders placeholders;
  const std::optional<TextNodeKind> kind = StructureKindOf(command);
  TextNode* tree = kind.has_value() ? NewTextStructure(*kind, &placeholders) : nullptr;
  if (tree == nullptr) {
    Beep();
    return 0;
  }
  if (InsertTree(tree, &placeholders) != 0) return 1;
  Beep();
  return 0;
}

int32_t TextEditor::InsertSymbol(int32_t code) {
  TextNode* symbol = NewSymbolNode(nullptr, code);
  if (symbol == nullptr) {
    Beep();
    return 0;
  }
  if (InsertTree(symbol) != 0) return 1;
  Beep();
  return 0;
}

int32_t TextEditor::NewLine() {
  // Saved first, because deleting the selection and showing the caret both clear the pending
  // style.
  const TextStyle before = caretStyle_;
  HideCaret();
  TakeSnapshot();
  // The snapshot is already taken, so the deletion and the line break are undone together. Each
  // return below lifts the suppression again.
  SuppressUndo(true);
  if (!IsCaret() && !DeleteSelection()) {
    SuppressUndo(false);
    Beep();
    return 0;
  }
  HideCaret();
  const int32_t p = start_;
  const int32_t wrap = ParagraphWrap();
  if (BreakLineAtCaret(&text_, p, &state_) == 0) {
    SuppressUndo(false);
    ShowCaret();
    Beep();
    return 0;
  }
  RestoreWrap(wrap);
  AfterTextChange();
  start_ = end_ = -1;
  // The break takes up one caret position, so the caret moves from p to p + 1, the start of the
  // new line.
  const int32_t caret = std::min(p + 1, CaretLength());
  SetSelectionRaw(caret, caret, true);
  SuppressUndo(false);
  changed_ = true;
  TellChange();
  if (callbacks_.style) {
    // Set after SetSelectionRaw, which cleared it while showing the caret. Typing on the new line
    // then goes on in the style used before the break.
    pendingStyle_ = before;
    ComputeCaretStyle();
    TellStyle();
  }
  return 1;
}

// HandleCommand passes 0 for left, 1 for centre and 2 for right. Text without a paragraph is
// refused before a snapshot is taken, so the undo state stays as it was.
int32_t TextEditor::Align(int32_t alignment) {
  if (!HasParagraph(text_)) {
    Beep();
    return 0;
  }
  TakeSnapshot();
  const bool shown = caretVisible_;
  HideCaret();
  SetRangeAlignment(&text_, &state_, start_, end_, alignment);
  AfterTextChange();
  if (shown) ShowCaret();
  TellChange();
  return 1;
}

// Returns 1 if something was inserted or replaced and 0 otherwise. A zero character ends the text
// early, even if count goes further.
int32_t TextEditor::InsertText(const char16_t* chars, int32_t count) {
  if (text_ == nullptr || chars == nullptr || count <= 0) return 0;
  HideCaret();
  // Typing runs in several steps; when memory runs out in one of them the
  // whole command is taken back.
  TextNode* backup = CloneTextNode(text_);
  if (backup == nullptr) {
    if (IsCaret()) ShowCaret();
    return 0;
  }
  const int32_t backupStart = start_;
  const int32_t backupEnd = end_;
  const bool backupActive = activeEnd_;
  TakeSnapshot();
  // One snapshot covers the whole call: the deletion, each run and each line break are undone as a
  // single step.
  SuppressUndo(true);
  bool inserted = false;
  bool failed = false;
  bool split = false;
  bool replacing = false;
  TextStyle replaced;
  if (!IsCaret()) {
    // The style of the selected text is read before the deletion removes it, and the new runs are
    // wrapped in it, so text typed over a selection keeps its look.
    GetRangeStyle(&text_, &replaced, &state_, start_, end_);
    ReduceTextStyle(&replaced, state_.style);
    replacing = true;
    failed = !DeleteSelection();
    inserted = true;
  }
  auto insertRun = [&](const char16_t* run, int32_t length) {
    TextNode* tree = NewTextRun(nullptr, run, length);
    if (tree != nullptr && replacing && !TextStyleIsEmpty(replaced)) {
      TextNode* wrapper = NewStyleNode(nullptr, replaced);
      if (wrapper == nullptr) {
        FreeTextNode(tree);
        tree = nullptr;
      } else {
        AppendTextNode(tree, wrapper);
        tree = wrapper;
      }
    }
    // InsertTree frees the tree itself when it fails, so there is nothing to free here.
    if (tree == nullptr || InsertTree(tree) == 0) {
      failed = true;
    } else {
      inserted = true;
    }
  };
  int32_t i = 0;
  while (i < count && !failed) {
    // Each round inserts the characters up to the next break and then the break. For "ab" CR LF
    // "cd" the first run is 0 to 2, the break has length 2, and the next round starts at 4.
    int32_t j = i;
    while (j < count && chars[j] != u'\r' && chars[j] != u'\n' && chars[j] != 0) ++j;
    if (j > i) insertRun(chars + i, j - i);
    if (failed || j >= count || chars[j] == 0) break;
    int32_t breakLength = 1;
    // The text here begins with a break, so the call is made only for its length, which is 2 for a
    // mixed CR and LF pair and 1 otherwise.
    FindLineBreakWide(chars + j, count - j, &breakLength);
    i = j + breakLength;
    // A line break inside a structure becomes a space: its parts stay one
    // row each. Elsewhere a line always breaks unless memory runs out.
    HideCaret();
    const int32_t p = end_;
    if (!InsideStructureAt(p)) {
      if (BreakLineAtCaret(&text_, p, &state_) == 0) {
        failed = true;
        break;
      }
      AfterTextChange();
      // The caret is placed by hand after the break, because the next run is inserted at start_
      // and end_.
      start_ = end_ = std::min(p + 1, CaretLength());
      split = true;
      inserted = true;
      ComputeCaretStyle();
      ShowCaret();
    } else {
      const char16_t space = u' ';
      insertRun(&space, 1);
    }
  }
  SuppressUndo(false);
  // Earlier steps may already have succeeded, so the whole text and the selection go back to their
  // state before the call. The owner is told, since those steps sent callbacks of their own.
  if (failed) {
    HideCaret();
    FreeTextNode(text_);
    text_ = backup;
    start_ = backupStart;
    end_ = backupEnd;
    activeEnd_ = backupActive;
    MarkTextSubtreeDirty(text_);
    Relayout();
    if (IsCaret()) ShowCaret();
    TellChange();
    ComputeCaretStyle();
    TellStyle();
    return 0;
  }
  FreeTextNode(backup);
  changed_ = true;
  if (IsCaret() && !caretVisible_) ShowCaret();
  // The line break step sends no change callback, while InsertTree and DeleteSelection send
  // theirs, so only a split needs one here.
  if (split) TellChange();
  ComputeCaretStyle();
  TellStyle();
  return inserted ? 1 : 0;
}

int32_t TextEditor::PasteTemplateText(const std::string& utf8, bool isTemplate) {
  if (text_ == nullptr) return 0;
  if (!isTemplate) {
    const std::u16string wide = Utf8ToUtf16(utf8);
    const int32_t inserted = InsertText(wide.data(), static_cast<int32_t>(wide.size()));
    if (inserted == 0) Beep();
    return inserted;
  }
  TextNode* tree = nullptr;
  TemplateParseContext context;
  context.charset = kUtf8CharsetIndex;
  // The parser takes a 32 bit length, so a longer text is cut off at INT32_MAX instead of wrapping
  // to a negative value.
  const int32_t length = static_cast<int32_t>(std::min<size_t>(utf8.size(), INT32_MAX));
  int32_t result = ParseTextTemplate(&context, &tree, utf8.data(), length);
  const int32_t fallback = DefaultCharsetIndex();
  // A syntax error may come from reading the bytes in the wrong charset, so the text is parsed
  // once more with the default one, if that is another. The context is new, and the tree from the
  // first attempt is freed.
  if (result == kTemplateSyntax && fallback > 0 && fallback != kUtf8CharsetIndex) {
    FreeTextNode(tree);
    tree = nullptr;
    TemplateParseContext again;
    again.charset = fallback;
    result = ParseTextTemplate(&again, &tree, utf8.data(), length);
  }
  // Result codes below kTemplateNoMemory still pass here as long as a tree came out.
  if (result >= kTemplateNoMemory || tree == nullptr) {
    FreeTextNode(tree);
    Beep();
    return 0;
  }
  // The owner may look at the tree or refuse it by returning false. A refused tree is still ours
  // to free.
  if (callbacks_.pasteHook && !callbacks_.pasteHook(*this, tree)) {
    FreeTextNode(tree);
    Beep();
    return 0;
  }
  return InsertTreeAndNotify(tree);
}

void TextEditor::ApplyStyleToSelection(const TextStyle& style) {
  if (text_ == nullptr) return;
  // With a caret there is no text to change: the style waits in pendingStyle_ until InsertTree
  // wraps the next insertion in it. No snapshot is taken for that.
  if (IsCaret()) {
    MergeTextStyle(style, &pendingStyle_);
  } else {
    TakeSnapshot();
    ApplyStyleToRange(&text_, &state_, start_, end_, style);
    AfterTextChange();
    TellChange();
  }
  ComputeCaretStyle();
  TellStyle();
}

// --- clipboard ---

bool TextEditor::MakeClipboardTexts(bool cut, TextClipboardTexts* out) {
  if (text_ == nullptr || IsCaret()) return false;
  text_ = NormalizeText(text_, &state_.style);
  Relayout();
  TextNode* removed = nullptr;
  // Copying extracts the range from a clone and leaves the text alone; cutting extracts it from
  // the text with a backup at hand. Both end with a separate tree in removed, from which the
  // clipboard texts are written.
  if (!cut) {
    TextNode* copy = CloneTextNode(text_);
    if (copy != nullptr) {
      ExtractRange(&copy, &state_, start_, end_, &removed, nullptr);
      FreeTextNode(copy);
    }
    // The clone's layout ran in the editor's state; the text is untouched.
  } else {
    TextNode* backup = CloneTextNode(text_);
    if (backup == nullptr) {
      Beep();
      return false;
    }
    TakeSnapshot();
    const int32_t wrap = ParagraphWrap();
    int32_t caret = start_;
    ExtractRange(&text_, &state_, start_, end_, &removed, &caret);
    // For a cut the hook runs while the backup still exists, so a refusal can be answered by
    // putting the text back. The selection has not been changed by then and stays valid.
    if (removed != nullptr && callbacks_.cutHook && !callbacks_.cutHook(*this, removed)) {
      FreeTextNode(removed);
      removed = nullptr;
    }
    if (removed == nullptr) {
      FreeTextNode(text_);
      text_ = backup;
      MarkTextSubtreeDirty(text_);
      Relayout();
      Beep();
      return false;
    }
    FreeTextNode(backup);
    RestoreWrap(wrap);
    AfterTextChange();
    start_ = end_ = std::clamp(caret, 0, CaretLength());
    activeEnd_ = true;
  }
  bool ok = removed != nullptr;
  if (ok && !cut && callbacks_.cutHook && !callbacks_.cutHook(*this, removed)) ok = false;
  if (ok) {
    TextClipboardTexts texts;
    texts.templateText = WriteUtf8(removed, kWriteQuoteRuns);
    texts.plainText = WriteUtf8(removed, kWritePlainText);
    texts.plainLongNames = WriteUtf8(removed, kWritePlainText | kWriteLongSymbolNames);
    ok = !texts.templateText.empty();
    // The caller's struct is written only on success and otherwise keeps its former contents.
    if (ok && out != nullptr) *out = std::move(texts);
  }
  FreeTextNode(removed);
  if (cut) {
    ComputeCaretStyle();
    TellStyle();
    TellChange();
    ShowCaret();
  }
  if (!ok) Beep();
  return ok;
}

bool TextEditor::CutSelection(TextClipboardTexts* out) {
  return MakeClipboardTexts(true, out);
}

bool TextEditor::CopySelection(TextClipboardTexts* out) {
  return MakeClipboardTexts(false, out);
}

// --- placeholders ---

bool TextEditor::FindPlaceholder(int32_t* start, int32_t* end, bool forward) {
  if (text_ == nullptr) return false;
  CountCaretsDeep(text_);
  std::vector<int32_t> starts;
  CollectPlaceholders(text_, &starts);
  if (starts.empty()) return false;
  std::sort(starts.begin(), starts.end());
  // Starting from the first or last placeholder makes the search wrap round. With placeholders at
  // 2 and 8 and 8 to 9 selected, the forward search finds nothing further and stays with 2.
  int32_t pick = forward ? starts.front() : starts.back();
  if (forward) {
    for (int32_t s : starts) {
      if (s >= end_ && !(s == start_ && end_ == start_ + 1)) {
        pick = s;
        break;
      }
    }
  } else {
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
      if (*it + 1 <= start_) {
        pick = *it;
        break;
      }
    }
  }
  if (start != nullptr) *start = pick;
  if (end != nullptr) *end = pick + 1;
  return true;
}

// --- pointer ---

int32_t TextEditor::HitTest(int32_t x, int32_t y) {
  int32_t caret = 0;
  CaretFromPoint(&state_, text_, x, y, &caret);
  return caret;
}

void TextEditor::MousePress(int32_t x, int32_t y, bool extend) {
  if (text_ == nullptr) return;
  tracking_ = MouseTrack{};
  const int64_t now = Now();
  // A double click needs an earlier quick click, a press before the time limit and a pointer
  // within the slop in both directions. The caret test rules out a press while a range is
  // selected, such as the word just double clicked.
  const bool doubleClick = doubleClickArmed_ && now < doubleClickDue_ &&
                           std::abs(x - clickX_) <= kDoubleClickSlop &&
                           std::abs(y - clickY_) <= kDoubleClickSlop && IsCaret();
  if (doubleClick) doubleClickArmed_ = false;
  verticalMemory_ = false;
  const int32_t hit = HitTest(x, y);
  tracking_.extend = extend;
  tracking_.doubleClick = doubleClick;
  if (doubleClick) {
    int32_t s = hit;
    int32_t e = hit;
    WordBounds(&s, hit, text_, &state_, &e, false);
    // The word's bounds are kept so that a later drag can extend by whole words without giving up
    // this one.
    tracking_.wordStart = s;
    tracking_.wordEnd = e;
    tracking_.anchor = s;
    SetSelection(s, e);
  } else if (extend) {
    tracking_.anchor = activeEnd_ ? start_ : end_;
    SetSelection(tracking_.anchor, hit);
  } else {
    tracking_.anchor = hit;
    SetSelection(hit, hit);
  }
  clickX_ = x;
  clickY_ = y;
  // Phase 0 means no tracking, 1 a press that may still be a click, and 2 a drag. Until the time
  // set here has passed, movement is ignored.
  tracking_.phase = 1;
  tracking_.due = now + kDragWaitMs;
}

void TextEditor::TrackStep(int32_t x, int32_t y) {
  const int32_t hit = HitTest(x, y);
  if (tracking_.doubleClick) {
    int32_t s = hit;
    int32_t e = hit;
    WordBounds(&s, hit, text_, &state_, &e, false);
    // The first word stays selected whichever way the drag goes. With the word 4 to 8, dragging
    // into a word at 10 to 14 selects 4 to 14, and dragging back into one at 0 to 3 selects 0 to 8
    // with the active end at 0.
    if (hit >= tracking_.wordStart) {
      SetSelection(tracking_.wordStart, std::max(e, tracking_.wordEnd));
    } else {
      SetSelection(tracking_.wordEnd, s);
    }
  } else {
    SetSelection(tracking_.anchor, hit);
  }
  if (callbacks_.pump) callbacks_.pump(*this);
}

void TextEditor::MouseMove(int32_t x, int32_t y) {
  if (text_ == nullptr || tracking_.phase == 0) return;
  if (tracking_.phase == 1) {
    // Small movements during a quick click are dropped here, so they do not turn it into a
    // selection.
    if (Now() < tracking_.due) return;
    tracking_.phase = 2;
    tracking_.extend = true;
  }
  TrackStep(x, y);
}

void TextEditor::MouseRelease(int32_t x, int32_t y) {
  if (text_ == nullptr || tracking_.phase == 0) return;
  // A button held past the limit counts as a drag even if no move arrived, so the release sets the
  // end of the selection and does not arm a double click.
  if (tracking_.phase == 1 && Now() >= tracking_.due) tracking_.phase = 2;
  if (tracking_.phase == 1) {
    // A click: a second press near it soon after is a double click.
    doubleClickArmed_ = true;
    doubleClickDue_ = Now() + kDoubleClickMs;
  } else {
    TrackStep(x, y);
  }
  tracking_ = MouseTrack{};
}

void TextEditor::BeginWrapWidthTracking(int32_t x, int32_t /*y*/) {
  if (text_ == nullptr) return;
  tracking_ = MouseTrack{};
  const int32_t wrap = ParagraphWrap();
  wrapWidth_ = wrap > 0 ? wrap : right_ - left_;
  // Keeps the distance between pointer and right edge, so the edge does not jump to the pointer.
  // With left 10, width 200 and a press at 205 the grab is 5; moving to 255 gives 255 + 5 - 10, a
  // width of 250.
  wrapGrab_ = left_ + wrapWidth_ - x;
  wrapTracking_ = true;
  HideCaret();
  // The snapshot is taken once at the start, so the whole drag is undone in one step, however many
  // widths it passes through.
  TakeSnapshot();
}

void TextEditor::TrackWrapWidth(int32_t x, int32_t /*y*/) {
  if (text_ == nullptr || !wrapTracking_) return;
  const int32_t width = x + wrapGrab_ - left_;
  if (width <= 0 || width == wrapWidth_) return;
  // wrapWidth_ is updated only after the new width was accepted, so after a failure the next move
  // with the same width tries again.
  if (SetParagraphWrap(&text_, 1, width) == 0) return;
  wrapWidth_ = width;
  AfterTextChange();
  TellChange();
  if (callbacks_.pump) callbacks_.pump(*this);
}

void TextEditor::EndWrapWidthTracking() {
  if (!wrapTracking_) return;
  wrapTracking_ = false;
  if (IsCaret()) ShowCaret();
}

// --- plain text ---

int32_t FindLineBreak(const char* text, int32_t length, int32_t* breakLength) {
  if (breakLength != nullptr) *breakLength = 0;
  if (text == nullptr) return -1;
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    const bool pair =
        i + 1 < length && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != text[i];
    if (breakLength != nullptr) *breakLength = pair ? 2 : 1;
    return i;
  }
  return -1;
}

// Follows the same pairing, always from the left: in "a" LF CR LF "b" the break at 1 has length 2,
// and the LF at 3 is a second break of length 1.
int32_t FindLineBreakWide(const char16_t* text, int32_t length, int32_t* breakLength) {
  if (breakLength != nullptr) *breakLength = 0;
  if (text == nullptr) return -1;
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    const bool pair =
        i + 1 < length && (text[i + 1] == u'\r' || text[i + 1] == u'\n') && text[i + 1] != text[i];
    if (breakLength != nullptr) *breakLength = pair ? 2 : 1;
    return i;
  }
  return -1;
}

// Text without a break becomes a single run, or an Empty node when there are no characters. With
// breaks it becomes a paragraph with one child for each line. Null is returned only when memory
// runs out.
TextNode* NewTextFromPlainTextWide(const char16_t* text, int32_t length) {
  if (text == nullptr || length < 0) length = 0;
  int32_t breakLength = 0;
  if (FindLineBreakWide(text, length, &breakLength) < 0) {
    return length > 0 ? NewTextRun(nullptr, text, length)
                      : CreateTextNode(TextNodeKind::Empty, nullptr, 0);
  }
  TextNode* paragraph = CreateTextNode(TextNodeKind::Paragraph, nullptr, 0);
  if (paragraph == nullptr) return nullptr;
  int32_t i = 0;
  for (;;) {
    const int32_t at = FindLineBreakWide(text + i, length - i, &breakLength);
    const int32_t pieceEnd = at < 0 ? length : i + at;
    // Empty pieces get a node too, so the count of lines matches the count of breaks plus one: "a"
    // followed by LF gives a run and an Empty line.
    TextNode* line = pieceEnd > i ? NewTextRun(paragraph, text + i, pieceEnd - i)
                                  : CreateTextNode(TextNodeKind::Empty, paragraph, 0);
    if (line == nullptr) {
      FreeTextNode(paragraph);
      return nullptr;
    }
    if (at < 0) break;
    i = pieceEnd + breakLength;
  }
  return paragraph;
}

TextNode* NewTextFromPlainText(const char* text, int32_t length, int32_t charsetIndex) {
  if (text == nullptr || length <= 0) return NewTextFromPlainTextWide(nullptr, 0);
  char16_t* wide = nullptr;
  int32_t lossy = 0;
  const int32_t n = ConvertToWide(charsetIndex, 0, text, length, &wide, &lossy);
  // A conversion that yields nothing gives an Empty node, not null. The wide buffer belongs to
  // this function and is freed after the tree has been built from it.
  TextNode* result = NewTextFromPlainTextWide(wide, n > 0 ? n : 0);
  if (wide != nullptr) FreeMemory(wide);
  return result;
}

}  // namespace vel
