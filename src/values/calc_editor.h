#pragma once
// The calculator's expression editor: a row of source tokens with a caret
// and a selection, laid out over several lines, edited by keys, mouse,
// buttons, typed names and popup menus. After every change it re-parses the
// row to find the rejected tail (shown in red) and tries each kind of token
// at the caret to tell the dialog which buttons to enable.
//
// The model is portable: times come in as milliseconds, token sizes from a
// measuring routine the host gives, and the host draws. The display nodes
// of tokens are built through the text services and owned by the items.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/handles.h"
#include "values/expression_parser.h"
#include "values/expression_token.h"

namespace vel {

struct GObj;
struct TextNode;

// Key codes of HandleKey; 8 and 9 change nothing.
enum CalcKey : int32_t {
  kCalcKeyLeft = 2,
  kCalcKeyRight = 3,
  kCalcKeyUp = 4,
  kCalcKeyDown = 5,
  kCalcKeyBackspace = 6,
  kCalcKeyDelete = 7,
  kCalcKeySelectAll = 10,
  kCalcKeyHome = 11,
  kCalcKeyEnd = 12,
};

// The eight key-state flags.
enum CalcKeyState : int32_t {
  kKeyDigits = 0,
  kKeyDecimalPoint = 1,
  kKeyBinaryOperators = 2,
  kKeyMinus = 3,
  kKeyCloseParen = 4,
  kKeyOperandStart = 5,
  kKeyUnitMarks = 6,
  kKeyAfterFirstToken = 7,
};

// The edit commands' class, refreshed after the first edit of a run.
inline constexpr int32_t kCalcBlinkMs = 500;
inline constexpr int32_t kCalcDoubleClickMs = 500;
inline constexpr int32_t kCalcDoubleClickSlop = 4;
inline constexpr int32_t kCalcDragDelayMs = 250;
inline constexpr int32_t kCalcCandidateDelayMs = 250;
inline constexpr int32_t kCalcWatchMs = 500;
inline constexpr int32_t kCalcRowGrowth = 20;
inline constexpr int32_t kCalcMaxCandidates = 4;
inline constexpr int32_t kCalcCandidateChars = 255;
inline constexpr int32_t kCalcMaxPendingChars = 19;

struct CalcRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
struct CalcPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct CalcItem {
  TextNode* node = nullptr;  // display node, built when first measured
  uint16_t token = 0;
  int32_t line = 0;
  int16_t x = 0;  // left edge, box coordinates
  int16_t y = 0;  // top of its line without scrolling: line x lineHeight + 2
  int16_t width = 0;
  int16_t height = 0;
  int16_t ascent = 0;
  bool measured = false;
};

// Sizes of one item's display node; the routine may build the node (and
// store it in the item) first. False when it cannot be measured.
using CalcMeasure =
    std::function<bool(CalcItem* item, int32_t* width, int32_t* height, int32_t* ascent)>;

// What the preview shows; the host turns it into formatted text.
struct CalcPreview {
  enum Mode { kNothing, kCandidates, kExpression };
  Mode mode = kNothing;
  // Candidates: the typed part and the candidate texts.
  std::u16string typed;
  std::vector<std::u16string> candidates;
  // Expression: the notation header (see CalcEditor::NotationHeader) and
  // the parsed prefix (null for a function with no tokens).
  bool header = false;       // a header in front of the expression
  bool plainNumber = false;  // a parameter's number after its name only
  bool expression = false;   // previewExpr holds the shown expression
  bool value = false;        // a computed value follows
  bool undefined = false;    // ...which is undefined
  double number = 0.0;
  int32_t anglePower = 0;
  int32_t lengthPower = 0;
  int32_t mixedUnits = 0;
  bool incomplete = false;  // " ...?" at the end
};

struct CalcMenuEntry {
  enum Show {
    kPlainText,    // text
    kVariable,     // the kind's variable
    kSymbol,       // symbol node `symbol`
    kItalicText,   // text, in italics when preferred
    kDescription,  // the object's description
    kTemplate,     // text is a template to read in the current style
  };
  Show show = kPlainText;
  std::u16string text;
  uint16_t code = 0;
  int32_t symbol = 0;
  GObj* object = nullptr;
  // Templates of the notation menu: "%1" the dependent name, "%0" the
  // function's name with this variable.
  std::u16string dependentName;
  std::u16string variableName;
  bool separatorBefore = false;
  bool checked = false;
};

enum CalcMenuKind : int32_t {
  kCalcMenuValues = 0,
  kCalcMenuFunctions = 1,
  kCalcMenuUnits = 2,
  kCalcMenuNotation = 3,
};
inline constexpr uint16_t kMenuCodeNewParameter = 0x8000;
inline constexpr uint16_t kMenuCodeEquationForm = 0x8010;
inline constexpr uint16_t kMenuCodeFunctionForm = 0x8011;

struct CalcTypeResult {
  bool consumed = false;
  bool inserted = false;
  uint16_t token = 0;
};

class CalcEditor {
 public:
  CalcEditor() = default;
  ~CalcEditor();
  CalcEditor(const CalcEditor&) = delete;
  CalcEditor& operator=(const CalcEditor&) = delete;

  // Starts editing a copy of the source's tokens, caret at the end. False
  // when the row cannot be allocated (nothing is active then). The parent
  // list and the preview's lists are the sketch's (none: no references
  // resolve, and the preview is in the application's units).
  bool Begin(Sketch* sketch, const ExpressionSource& source, const std::u16string& functionName,
             HeapHandle parents, int32_t notationStyle, int64_t now = 0);
  // Frees the row and nodes; writes the row back into the source (completed
  // by CompleteSource) when one is given. Answers the notation style.
  int32_t End(ExpressionSource* source);
  bool Active() const { return active_; }

  // --- layout (the host draws from the items) ---
  // Measures items not yet measured, places them from the box's left edge,
  // wrapping whole tokens, and scrolls so that the caret line shows. Null
  // keeps the last box.
  void Layout(const CalcRect* box, const CalcMeasure& measure);
  // Drops measured sizes (after a font change): the next layout re-measures.
  void InvalidateLayout();

  // --- hit testing, caret, selection ---
  // Token index nearest the point; *leftHalf when on a token's left half.
  int32_t HitTest(CalcPoint point, bool* leftHalf = nullptr) const;
  CalcRect CaretRect(int32_t index) const;
  void SetSelection(int32_t a, int32_t b, int64_t now = 0);
  bool ScrollToCaret(int32_t index);

  // --- mouse as events: press, moves while down, release, and ticks ---
  void MousePress(CalcPoint point, bool extend, int64_t now);
  void MouseMove(CalcPoint point, int64_t now);
  void MouseRelease(CalcPoint point, int64_t now);
  bool Dragging() const { return buttonDown_ && dragging_; }
  bool ButtonDown() const { return buttonDown_; }

  // --- keys and tokens ---
  void HandleKey(int32_t code, bool shift, int64_t now = 0);
  void InsertToken(uint16_t token);
  void UpdateKeyStates();
  // Writes the eight flags and `complete`, and valuesAllowed; answers
  // whether something changed since the last call (and clears that).
  bool GetKeyStates(std::array<int32_t, 9>* flags, int32_t* valuesAllowed);
  // Blinks the caret, watches referenced values and the candidate delay;
  // answers whether the preview must be rebuilt.
  bool OnTimer(int64_t now);

  // --- typing by name ---
  CalcTypeResult TypeChar(char16_t c, bool allowFlush, int64_t now = 0);
  void NewParameterToken();

  // --- preview ---
  // Fills *out (freeing what the last call kept); clears previewDirty.
  void BuildPreview(CalcPreview* out, int64_t now = 0);
  const Expression& PreviewExpression() const { return previewExpr_; }
  HeapHandle PreviewParents() const { return previewParents_; }
  bool PreviewDirty() const { return previewDirty_; }
  // The notation header's parts: prefix and name as BuildParameterNameText
  // takes them (prefix null for the name alone).
  void NotationHeader(std::u16string* prefix, std::u16string* name, bool* hasPrefix) const;

  // --- popup menus ---
  std::vector<CalcMenuEntry> BuildPopupMenu(int32_t kind) const;
  // Acts on an entry's code chosen from a menu of the kind.
  void OnMenuCommand(int32_t kind, uint16_t code);

  // --- state ---
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  const std::vector<CalcItem>& Items() const { return items_; }
  std::vector<uint16_t> Tokens() const;
  int32_t SelStart() const { return selStart_; }
  int32_t SelEnd() const { return selEnd_; }
  bool ActiveAtEnd() const { return activeAtEnd_; }
  int32_t ErrorPos() const { return errorPos_; }
  int32_t ParseStatus() const { return parseStatus_; }
  bool Complete() const { return complete_; }
  bool ValuesAllowed() const { return valuesAllowed_; }
  bool KeyState(int32_t flag) const { return keyStates_[static_cast<size_t>(flag)] != 0; }
  int32_t Kind() const { return kind_; }
  int32_t NotationStyle() const { return notationStyle_; }
  const std::u16string& FunctionName() const { return functionName_; }
  HeapHandle Parents() const { return parents_; }
  // The host grew the list (a value picked from the sketch).
  void SetParents(HeapHandle parents) { parents_ = parents; }
  int32_t FirstLine() const { return firstLine_; }
  int32_t VisibleLines() const { return visibleLines_; }
  int32_t LineHeight() const { return lineHeight_; }
  int32_t Ascent() const { return ascent_; }
  CalcRect Box() const { return box_; }
  bool CaretOn() const { return caretOn_; }
  CalcRect CaretLine() const { return caretRect_; }
  const std::u16string& Typed() const { return typed_; }
  const std::vector<std::u16string>& Candidates() const { return candidates_; }
  int32_t CandidateCount() const { return candidateCount_; }

  // Hooks the host installs: run on every step of a mouse selection; a
  // beep for a typed character that matches nothing; the creation of a new
  // parameter (answers its index in the parent list, which it extends, or
  // -1).
  std::function<void()> trackCallback;
  std::function<void()> beep;
  std::function<int32_t(HeapHandle* parents)> createParameter;

  // The row may grow to at most this many items (-1: as far as memory
  // allows).
  int32_t capacityLimit = -1;

 private:
  bool Reserve(int32_t count);
  void FreeItemNode(CalcItem* item);
  void ClearItems();
  void StoreSelection(int32_t start, int32_t end, int64_t now);
  void SelectToward(int32_t anchor, int32_t active, int64_t now);
  void SelectNumberAt(int32_t index, int64_t now);
  void PlaceFromPointer(CalcPoint point, bool extend, int64_t now);
  int32_t ParenthesisBalanceOf() const;
  void DeleteRange(int32_t start, int32_t end);
  void EditRefresh();
  int32_t TrialParse(int32_t prefixCount, uint16_t candidate) const;
  void ClearPending(bool markPreview);
  void HideCaret();
  void ShowCaret(int64_t now);
  int32_t ActiveIndex() const { return activeAtEnd_ ? selEnd_ : selStart_; }
  CalcTypeResult Match(char16_t c, bool allowFlush, int64_t now);
  void FreePreview();
  uint32_t WatchSum() const;

  bool active_ = false;
  int64_t now_ = 0;  // the time of the last call that told one
  int32_t kind_ = kExprCalculation;
  std::u16string functionName_;
  int32_t notationStyle_ = 0;
  Sketch* sketch_ = nullptr;  // the sketch the edit began on
  HeapHandle parents_ = 0;
  std::vector<CalcItem> items_;
  int32_t capacity_ = 0;
  CalcRect box_;
  int32_t firstLine_ = 0;
  int32_t visibleLines_ = 1;
  int32_t lineHeight_ = 12;
  int32_t ascent_ = 0;
  int32_t selStart_ = 0;
  int32_t selEnd_ = 0;
  bool activeAtEnd_ = true;
  int32_t errorPos_ = -1;
  int32_t parseStatus_ = kParseEmpty;
  std::array<int32_t, 8> keyStates_{};
  bool complete_ = false;
  bool keyStatesChanged_ = false;
  bool valuesAllowed_ = false;
  CalcRect caretRect_;
  bool caretOn_ = false;
  int64_t blinkDeadline_ = 0;
  int64_t clickDeadline_ = -1;
  CalcPoint clickPoint_;
  bool clickSide_ = false;
  bool goalValid_ = false;
  CalcPoint goalPoint_;
  int32_t goalIndex_ = 0;
  bool refreshArmed_ = false;
  // Mouse state between press and release.
  bool buttonDown_ = false;
  bool dragging_ = false;
  bool extendDrag_ = false;
  int64_t pressTime_ = 0;
  CalcPoint pressPoint_;
  // Typing.
  std::u16string typed_;
  std::vector<std::u16string> candidates_;
  int32_t candidateCount_ = 0;
  int64_t candidateDeadline_ = 0;
  bool candidateArmed_ = false;
  bool previewDirty_ = false;
  Expression previewExpr_;
  HeapHandle previewParents_ = 0;
  uint32_t watchSum_ = 0;
  int64_t watchDeadline_ = 0;
  bool watching_ = false;
};

// Appends ")" while the source parses with code 1 (check mode); empties the
// source when its tokens cannot grow. Answers the last code.
int32_t CompleteSource(ExpressionSource* source, HeapHandle parents);
// Open parentheses of a row: "(", functions and calls +1, ")" -1.
int32_t ParenthesisBalance(const uint16_t* tokens, int32_t count);
// A number with an optional unit; only the first token may be a minus.
bool IsPlainNumberSource(const ExpressionSource& source);
// Names showing an operator or a blank must be parenthesised in expressions.
bool NameNeedsParentheses(const char16_t* name, int32_t length);
void FreeExpressionBuffers(Expression* expression);
// The display text of one token; *symbol for pi and e. With
// appendParenthesis a function's name is followed by "(".
std::u16string GetTokenText(uint16_t token, bool* symbol, bool appendParenthesis);
// The display node of one token of an expression of the kind, references
// resolved in the sketch's parent list (naming one may give it its label
// there); null when it cannot be built.
TextNode* BuildTokenNode(Sketch* sketch, uint16_t token, int32_t kind, HeapHandle parents);
// The independent and dependent names of a function kind.
void GetFunctionVariableNames(std::u16string* independent, int32_t kind, std::u16string* dependent);
// The token class an object is typed with (0x6000 or 0x7000), 0 when its
// name cannot be typed.
uint16_t ValueTokenClass(const GObj* obj);

}  // namespace vel
