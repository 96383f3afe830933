#pragma once
// The editing state of one formatted text: caret and selection, the
// blinking caret, mouse selection with click, double-click and drag rules,
// keyboard commands, typing and pasting, styles, structures, the three
// clipboard texts and a one-step undo that swaps the text with a snapshot.
//
// The editor knows no window system: its owner feeds it pointer presses,
// moves and releases (an event state machine, not a modal loop), calls
// BlinkCaret on every frame tick, and gives it a clock in milliseconds.
// The owner (the in-place editing of captions and labels) keeps the text
// while editing runs: the editor works on the tree it was created with and
// hands the final tree back from Close.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/text_style.h"
#include "render/text_draw_state.h"

namespace vel {

struct TextNode;
struct StructurePlaceholders;
class RenderContext;

// Commands of TextEditor::HandleCommand; `extend` is true while Shift is
// held.
enum TextEditorCommand : int32_t {
  kEditCaretLeft = 2,
  kEditCaretRight = 3,
  kEditLineUp = 4,
  kEditLineDown = 5,
  kEditBackspace = 6,
  kEditDelete = 7,
  kEditNewLine = 8,
  kEditNextPlaceholder = 9,  // extend: the previous one
  kEditSelectAll = 10,
  kEditTextStart = 11,
  kEditTextEnd = 12,
  kEditAlignLeft = 13,
  kEditAlignRight = 14,
  kEditAlignCentre = 15,
  kEditAlignCentreToo = 16,
  kEditNextWordEnd = 17,
  kEditPreviousWordStart = 18,
  kEditInsertFraction = 21,
  kEditInsertSquareBrackets = 22,
  kEditInsertParens = 23,
  kEditInsertBraces = 24,
  kEditInsertSuperscript = 25,
  kEditInsertRadical = 26,
  kEditInsertBars = 27,
  kEditInsertSubscript = 28,
};
// A command with this bit inserts the symbol whose code is the rest.
inline constexpr int32_t kEditSymbolBit = 0x800;

// Why an edit ends, handed to the close callback.
inline constexpr int32_t kEditCloseAccepted = 0;
inline constexpr int32_t kEditCloseCancelled = 1;

// The caret's blink period and the mouse rules' timings and slop.
inline constexpr int64_t kCaretBlinkMs = 500;
inline constexpr int64_t kDragWaitMs = 250;
inline constexpr int64_t kDoubleClickMs = 500;
inline constexpr int32_t kDoubleClickSlop = 4;

// The three texts of a copy or cut, all UTF-8: template text with quoted
// runs, plain text, and plain text with long symbol names.
struct TextClipboardTexts {
  std::string templateText;
  std::string plainText;
  std::string plainLongNames;
};

class TextEditor;

// Everything the owner may plug in. Every member may be empty. They are
// plain std::function values called synchronously from inside the editor
// call that caused them; none may close or destroy the editor.
struct TextEditorCallbacks {
  // After each step of a mouse drag and of a wrap-width drag: the owner
  // repaints and scrolls the caret into view.
  std::function<void(TextEditor&)> pump;
  // The text or the selection changed. A caret that only moves from one
  // caret position to another in an unchanged text does not call it.
  std::function<void(TextEditor&)> change;
  // The caret style (the style typed text would get) changed: the text
  // format bar follows it.
  std::function<void(TextEditor&, const TextStyle&)> style;
  // A pasted tree is about to be inserted; false refuses it (the editor
  // then frees it and beeps).
  std::function<bool(TextEditor&, const TextNode* tree)> pasteHook;
  // The tree a copy or cut would put on the clipboard; false refuses it
  // (nothing is copied or cut, the editor beeps).
  std::function<bool(TextEditor&, const TextNode* removed)> cutHook;
  // The editor is closing (reason kEditCloseAccepted or kEditCloseCancelled);
  // the text is still the editor's during the call.
  std::function<void(TextEditor&, int32_t reason)> close;
  // The caret line was drawn or erased (visible after the call or not): a
  // view that repaints from a buffer invalidates that line. The editor also
  // inverts the line itself through the render library's caret context.
  std::function<void(TextEditor&, int32_t x, int32_t top, int32_t bottom, bool visible)> caret;
  // A refused command (a line break where none can go, a failed alignment
  // or extraction, an unusable paste).
  std::function<void()> beep;
  // The command states (Undo, the format bar) should be refreshed soon.
  std::function<void()> commandRefresh;
};

// A monotonic clock in milliseconds; the editor's timing (blink, the drag
// wait, double clicks) reads only this.
using TextEditorClock = std::function<int64_t()>;
// The engine's clock in milliseconds: the default of every editor.
int64_t EngineClockMs();

class TextEditor {
 public:
  // Takes the text (null: an empty text) and edits it. The state is copied
  // with opacity 1; its pen becomes the origin with the baseline at
  // origin y + the text's ascent. The caret goes to 0, the caret style is
  // told to the style callback and the caret is shown. Null when memory ran
  // out (the text is then freed).
  static std::unique_ptr<TextEditor> Create(TextNode* text, const TextDrawState& state,
                                            int32_t originX, int32_t originY,
                                            TextEditorCallbacks callbacks = {},
                                            TextEditorClock clock = {});
  ~TextEditor();
  TextEditor(const TextEditor&) = delete;
  TextEditor& operator=(const TextEditor&) = delete;

  // Ends mouse tracking, calls the close callback, drops the undo snapshot
  // and hands the text to the caller; the editor is empty afterwards.
  TextNode* Close(int32_t reason = kEditCloseAccepted);

  void SetCallbacks(TextEditorCallbacks callbacks);
  TextEditorCallbacks& Callbacks() { return callbacks_; }
  void SetClock(TextEditorClock clock);

  // --- state ---
  TextNode* Text() const { return text_; }
  int32_t SelectionStart() const { return start_; }
  int32_t SelectionEnd() const { return end_; }
  bool IsCaret() const { return start_ == end_; }
  // True when the end moves as the selection is extended (else the start).
  bool ActiveEnd() const { return activeEnd_; }
  int32_t CaretLength() const;
  const TextStyle& CaretStyle() const { return caretStyle_; }
  const TextStyle& PendingStyle() const { return pendingStyle_; }
  bool CaretVisible() const { return caretVisible_; }
  bool Changed() const { return changed_; }
  const TextDrawState& DrawState() const { return state_; }
  // The text box: left and top of the origin, right edge of the text.
  int32_t BoxLeft() const { return left_; }
  int32_t BoxTop() const { return top_; }
  int32_t BoxRight() const { return right_; }
  // Highlight the selection leaf by leaf instead of whole structures.
  void SetLeafHighlight(bool on) { leafHighlight_ = on; }
  // Moves the text: the origin of its box.
  void MoveTo(int32_t originX, int32_t originY);

  // --- commands and typing ---
  // A keyboard or toolbar command (TextEditorCommand); 1 when it did what
  // it names, 0 when refused or nothing changed.
  int32_t HandleCommand(int32_t command, bool extend);
  // Typing and plain-text paste: UTF-16 characters, split at CR, LF, the
  // pairs CR LF and LF CR, and a NUL. 1 when something was inserted.
  int32_t InsertText(const char16_t* chars, int32_t count);
  // Inserts the tree (taking it) at the caret or in place of the selection;
  // with placeholders (a new structure) the selection moves into it.
  // 1 when inserted; 0 leaves the text as it was (the tree is freed).
  int32_t InsertTree(TextNode* tree, const StructurePlaceholders* placeholders = nullptr);
  // Normalises and inserts the tree, beeping when that fails, and tells the
  // style callback.
  int32_t InsertTreeAndNotify(TextNode* tree);
  // Pasted text: template text (UTF-8; on a syntax error again in the
  // default charset when one is set) through the paste hook, or plain
  // text. Beeps when nothing was inserted.
  int32_t PasteTemplateText(const std::string& utf8, bool isTemplate);
  void ApplyStyleToSelection(const TextStyle& style);
  // The three clipboard texts of the selection; false for a caret, when
  // the cut hook refuses or writing fails (the editor beeps for the last
  // two). A cut removes the selection.
  bool CutSelection(TextClipboardTexts* out);
  bool CopySelection(TextClipboardTexts* out);
  // False when nothing was cut (a caret, or memory ran out: the text stays).
  bool DeleteSelection();
  void SelectAll();
  // Sets the selection (clamped; start and end may come in either order,
  // the active end is the one given as `end`).
  void SetSelection(int32_t start, int32_t end);

  // --- undo ---
  // Swaps the text and selection with the snapshot; the same call again
  // toggles back.
  void SwapUndo(bool redo);
  bool CanUndo(bool redo) const;
  // Nested: edits take no snapshot while any suppression is on.
  void SuppressUndo(bool on);

  // --- pointer (the owner forwards view events in text coordinates) ---
  // A press starts selection tracking (ending any previous tracking).
  void MousePress(int32_t x, int32_t y, bool extend);
  void MouseMove(int32_t x, int32_t y);
  void MouseRelease(int32_t x, int32_t y);
  bool Tracking() const { return tracking_.phase != 0; }
  // A drag of the paragraph's wrap width (the box's right edge).
  void BeginWrapWidthTracking(int32_t x, int32_t y);
  void TrackWrapWidth(int32_t x, int32_t y);
  void EndWrapWidthTracking();
  bool TrackingWrapWidth() const { return wrapTracking_; }

  // --- caret and painting ---
  void ShowCaret();
  void HideCaret();
  // Called on every frame tick: toggles the caret when its time has come.
  void BlinkCaret();
  // The caret line at the active end (text coordinates).
  bool CaretLineAt(int32_t* x, int32_t* top, int32_t* bottom);
  // Background, text, selection and caret; Redraw leaves the background.
  void Paint(RenderContext* context);
  void Redraw(RenderContext* context);
  // How far the caret line lies outside the box (0 when inside).
  void CaretScrollDelta(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t* dx,
                        int32_t* dy);

  // The next (or previous) "?" placeholder's range around the selection,
  // wrapping around; false when the text has none.
  bool FindPlaceholder(int32_t* start, int32_t* end, bool forward);

 private:
  TextEditor() = default;
  struct MouseTrack {
    int32_t phase = 0;  // 0 none, 1 waiting, 2 dragging
    bool extend = false;
    bool doubleClick = false;
    int32_t anchor = 0;
    int32_t wordStart = 0;
    int32_t wordEnd = 0;
    int64_t due = 0;
  };

  int64_t Now() const;
  void Beep() const;
  void TakeSnapshot();
  void AfterTextChange();
  void Relayout();
  void RestoreWrap(int32_t wrapWidth);
  int32_t ParagraphWrap();
  void ComputeCaretStyle();
  void TellStyle();
  void TellChange();
  void DrawCaretLine();
  void SetSelectionRaw(int32_t start, int32_t end, bool activeEnd);
  void MoveCaret(int32_t command, bool extend);
  void VerticalMove(bool down, bool extend);
  int32_t InsertStructure(int32_t command);
  int32_t InsertSymbol(int32_t code);
  int32_t NewLine();
  int32_t Align(int32_t alignment);
  int32_t Delete(bool forward);
  int32_t HitTest(int32_t x, int32_t y);
  void TrackStep(int32_t x, int32_t y);
  bool InsideStructureAt(int32_t caret);
  bool MakeClipboardTexts(bool cut, TextClipboardTexts* out);

  TextDrawState state_;
  int32_t left_ = 0;
  int32_t top_ = 0;
  int32_t right_ = 0;
  TextNode* text_ = nullptr;
  bool changed_ = true;
  int32_t start_ = 0;
  int32_t end_ = 0;
  bool activeEnd_ = true;
  TextStyle caretStyle_;
  int64_t doubleClickDue_ = 0;
  bool doubleClickArmed_ = false;
  int32_t clickX_ = 0;
  int32_t clickY_ = 0;
  bool verticalMemory_ = false;
  int32_t verticalX_ = 0;
  int32_t verticalY_ = 0;
  int32_t verticalIndex_ = 0;
  int32_t undoSuppressed_ = 0;
  bool leafHighlight_ = false;
  bool caretVisible_ = false;
  int32_t caretX_ = 0;
  int32_t caretTop_ = 0;
  int32_t caretBottom_ = 0;
  int64_t blinkDue_ = 0;
  TextEditorCallbacks callbacks_;
  TextEditorClock clock_;
  TextNode* snapshot_ = nullptr;
  int32_t snapshotStart_ = 0;
  int32_t snapshotEnd_ = 0;
  bool snapshotActiveEnd_ = true;
  bool snapshotValid_ = false;
  bool haveSnapshot_ = false;
  TextStyle pendingStyle_;
  MouseTrack tracking_;
  bool wrapTracking_ = false;
  int32_t wrapWidth_ = 0;
  int32_t wrapGrab_ = 0;
};

// Where the first CR or LF lies (-1 when none) and the length of the break:
// 2 for the pairs CR LF and LF CR, else 1.
int32_t FindLineBreak(const char* text, int32_t length, int32_t* breakLength);
int32_t FindLineBreakWide(const char16_t* text, int32_t length, int32_t* breakLength);
// A text of 8-bit characters in a charset (by index): one run without line
// breaks, else a left-aligned paragraph with a line per piece (an empty
// node for an empty piece). Null when memory ran out.
TextNode* NewTextFromPlainText(const char* text, int32_t length, int32_t charsetIndex);
TextNode* NewTextFromPlainTextWide(const char16_t* text, int32_t length);

// The sound of a refused command when an editor has no beep callback.
struct TextEditorBeeperHook {
  void (*beep)() = nullptr;
};

}  // namespace vel
