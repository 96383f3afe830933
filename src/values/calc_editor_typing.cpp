// The calculator editor's other ways in: token texts and display nodes,
// typing a token by its name with a list of candidates, the preview of the
// expression, and the values, functions, units and notation menus.
#include <algorithm>
#include <span>

#include "engine/base/string_list.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/command_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "values/calc_editor.h"
#include "values/expression_eval.h"
#include "values/value_object.h"

namespace vel {
namespace {

constexpr int32_t kSymbolPi = 112;
constexpr int32_t kSymbolTheta = 113;
constexpr int32_t kLabelLevelName = 3;
// Sizes in char16_t units, terminator included: ListText and LabelOf cut their results to 255
// units.
constexpr int32_t kLabelRoom = 256;
// How many closing parentheses the preview may add to a complete row. A shortened prefix gets the
// dropped tokens' room as well, since the limit is counted from the full row.
constexpr int32_t kPreviewRoom = 10;

// Calculator vocabulary entries.
constexpr int32_t kEntryLiterals = 26;
constexpr int32_t kEntryOperators = 27;
constexpr int32_t kEntryVariableLetters = 28;
// The function kind is added to this entry and to kEntryDependents to reach the names of that
// kind.
constexpr int32_t kEntryVariables = 32;
constexpr int32_t kEntryDependents = 36;
constexpr int32_t kEntryNewParameter = 44;
constexpr int32_t kEntryE = 45;
constexpr int32_t kEntryKindTemplate = 49;
constexpr int32_t kEntryEquationForm = 50;
constexpr int32_t kEntryFunctionForm = 51;
// This entry and the next hold several spellings in one text, divided by "#"; Alternatives splits
// them.
constexpr int32_t kEntryPiNames = 56;     // StringList::ShortText
constexpr int32_t kEntryThetaNames = 57;  // StringList::ShortText

// A missing or empty entry falls back to builtIn, so callers need no failure path.
std::u16string ListText(StringList list, int32_t item, const char16_t* builtIn) {
  char16_t buffer[kLabelRoom];
  const int32_t n = CommandSvc().LoadListString(list, item, buffer, kLabelRoom);
  if (n > 0) return std::u16string(buffer, static_cast<size_t>(std::min(n, kLabelRoom - 1)));
  return builtIn;
}

// The index is not checked here: callers keep it at 0 or more and below kNamedFunctionCount, as it
// also selects the built-in name.
std::u16string BuiltInFunctionName(int32_t index) {
  return ListText(StringList::FunctionWord, index, kFunctionNames[index]);
}

// One letter for each function kind, found by using the kind as the index.
std::u16string VariableLetters() {
  return ListText(StringList::FunctionWord, kEntryVariableLetters, u"xyθr");
}

// The span only borrows the heap block. Without a sketch or a block it is empty, which is why
// loops over it may use the sketch pointer without testing it.
std::span<const uint32_t> Entries(const Sketch* sketch, HeapHandle list) {
  uint32_t n = 0;
  const uint32_t* data = sketch != nullptr ? sketch->heap.GetBlockData(list, &n) : nullptr;
  return data != nullptr ? std::span<const uint32_t>(data, n) : std::span<const uint32_t>();
}

// A negative length from the service becomes an empty label, which typing by name skips.
std::u16string LabelOf(Sketch* sketch, GObj* obj) {
  char16_t buffer[kLabelRoom];
  const int32_t n =
      TemplateFieldSvc().GetLabelText(sketch, obj, kLabelLevelName, buffer, kLabelRoom);
  return std::u16string(buffer, static_cast<size_t>(std::clamp(n, 0, kLabelRoom - 1)));
}

// With a null parent the caller owns the run; otherwise it is created under the parent. Null when
// the node cannot be created.
TextNode* NewRun(const std::u16string& text, TextNode* parent) {
  TextNode* run = TextNodeSvc().CreateTextNode(TextNodeKind::Run, parent, 0);
  if (run != nullptr) {
    TextNodeSvc().SetRunText(run, text.data(), static_cast<int32_t>(text.size()));
  }
  return run;
}

// "Pi#pi" into its alternatives.
std::vector<std::u16string> Alternatives(const std::u16string& text) {
  std::vector<std::u16string> out;
  size_t start = 0;
  // "Pi#pi" gives "Pi" from 0 to 2, then "pi" from 3 to 5; start becomes 6 and the loop ends.
  // Empty pieces, as in "a##b" or after a final "#", are dropped.
  while (start <= text.size()) {
    const size_t end = std::min(text.find(u'#', start), text.size());
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

// Value references and function calls give an empty text, because their names belong to sketch
// objects; BuildTokenNode resolves those. *symbol is reset first, so a caller can reuse one flag
// over many tokens.
std::u16string GetTokenText(uint16_t token, bool* symbol, bool appendParenthesis) {
  if (symbol != nullptr) *symbol = false;
  const uint16_t index = TokenIndex(token);
  switch (TokenClass(token)) {
    case kTokenOperator: {
      const std::u16string ops =
          ListText(StringList::FunctionWord, kEntryOperators, kOperatorSpellings);
      return index < ops.size() ? std::u16string(1, ops[index]) : std::u16string();
    }
    case kTokenFunction:
      if (index >= kNamedFunctionCount) return {};
      return BuiltInFunctionName(index) + (appendParenthesis ? u"(" : u"");
    case kTokenLiteral:
      // Up to 14 the token's value is its position in the list of literal spellings; Match relies
      // on the same order in the other direction.
      if (token <= 14) {
        if (token == kTokenDecimalPoint) return std::u16string(1, DecimalSeparator());
        const std::u16string literals =
            ListText(StringList::FunctionWord, kEntryLiterals, kLiteralSpellings);
        if (symbol != nullptr) *symbol = token == kTokenPi || token == kTokenE;
        return token < literals.size() ? std::u16string(1, literals[token]) : std::u16string();
      }
      if (IsAngleMark(token)) {
        // Entries from 13 hold the angle marks and entries from 10 the length marks, each offset
        // by the distance from the first mark of its group. The unit names used in typing and in
        // the menu are other entries, 4 to 8.
        return ListText(StringList::ValueWord, 13 + (token - kTokenRadianMark),
                        kAngleMarkSpellings[token - kTokenRadianMark]);
      }
      if (IsLengthMark(token)) {
        return ListText(StringList::ValueWord, 10 + (token - kTokenPixelMark),
                        kLengthMarkSpellings[token - kTokenPixelMark]);
      }
      return {};
    default:
      return {};
  }
}

// The caller owns the node. A reference that does not resolve shows "?", so null means that a node
// could not be created and not that the token was bad.
TextNode* BuildTokenNode(Sketch* sketch, uint16_t token, int32_t kind, HeapHandle parents) {
  TextNodeServices& svc = TextNodeSvc();
  const uint16_t index = TokenIndex(token);
  // Naming an object may generate its label, which counts in its sketch.
  auto nameOf = [&](GObj* obj) -> TextNode* {
    // Dereferencing the sketch is sound here: an object can only come from parentObject, which
    // finds none without a sketch.
    return obj != nullptr ? svc.BuildNameText(*sketch, obj, nullptr, kLabelLevelName, 0) : nullptr;
  };
  auto parentObject = [&]() -> GObj* {
    const std::span<const uint32_t> list = Entries(sketch, parents);
    // An index past the end of the list, as with a row whose list is shorter than expected, gives
    // null instead of reading beyond it.
    return index < list.size() ? sketch->At(static_cast<ObjRef>(list[index])) : nullptr;
  };
  switch (TokenClass(token)) {
    case kTokenOperator: {
      bool symbol = false;
      return NewRun(u" " + GetTokenText(token, &symbol, false), nullptr);
    }
    case kTokenValueRef: {
      GObj* obj = parentObject();
      TextNode* name = nameOf(obj);
      return name != nullptr ? name : NewRun(u"?", nullptr);
    }
    case kTokenFunctionCall:
    case kTokenFunction: {
      // The opening parenthesis is part of a function's token, so name and "(" form one node and
      // the caret cannot come between them. ParenthesisBalance counts such a token as +1 for the
      // same reason.
      TextNode* group = svc.CreateTextNode(TextNodeKind::Row, nullptr, 0);
      if (group == nullptr) return nullptr;
      TextNode* name = nullptr;
      if (TokenClass(token) == kTokenFunctionCall) {
        GObj* obj = parentObject();
        name = nameOf(obj);
        if (name == nullptr) name = NewRun(u"?", nullptr);
      } else {
        name = NewRun(index < kNamedFunctionCount ? BuiltInFunctionName(index) : u"?", nullptr);
      }
      if (name == nullptr) {
        // The name does not exist here, so the group is all there is to free. Once the name is
        // appended it belongs to the group, and the later failure again frees only the group.
        svc.FreeTextNode(group);
        return nullptr;
      }
      svc.AppendTextNode(group, name);
      if (NewRun(u"(", group) == nullptr) {
        svc.FreeTextNode(group);
        return nullptr;
      }
      return group;
    }
    case kTokenLiteral: {
      if (token == kTokenPi) {
        TextNode* pi = svc.NewSymbolNode(kSymbolPi);
        return pi != nullptr ? svc.ItalicizeIfPreferred(sketch, pi) : nullptr;
      }
      if (token == kTokenVariable) {
        TextNode* node = nullptr;
        // One token stands for the variable of every kind, so its look depends on the kind: a
        // theta symbol for r of theta, a letter for the other function kinds, "?" in a
        // calculation. Changing the kind therefore makes built nodes outdated; see OnMenuCommand.
        if (kind == kExprROfTheta) {
          node = svc.NewSymbolNode(kSymbolTheta);
        } else if (IsFunctionKind(kind)) {
          node = NewRun(
              ListText(StringList::FunctionWord, kEntryVariables + kind, kVariableNames[kind]),
              nullptr);
        } else {
          node = NewRun(u"?", nullptr);
        }
        return node != nullptr ? svc.ItalicizeIfPreferred(sketch, node) : nullptr;
      }
      bool symbol = false;
      TextNode* run = NewRun(GetTokenText(token, &symbol, false), nullptr);
      if (run != nullptr && token == kTokenE) run = svc.ItalicizeIfPreferred(sketch, run);
      return run;
    }
    default:
      // An empty run and not null, which would read as a failure to build.
      return NewRun(u"", nullptr);
  }
}

// Either output may be null. For a calculation the names are cleared, so text left from an earlier
// call cannot remain.
void GetFunctionVariableNames(std::u16string* independent, int32_t kind,
                              std::u16string* dependent) {
  if (!IsFunctionKind(kind)) {
    if (independent != nullptr) independent->clear();
    if (dependent != nullptr) dependent->clear();
    return;
  }
  if (independent != nullptr) {
    *independent = ListText(StringList::FunctionWord, kEntryVariables + kind, kVariableNames[kind]);
  }
  if (dependent != nullptr) {
    *dependent = ListText(StringList::FunctionWord, kEntryDependents + kind, kDependentNames[kind]);
  }
}

// Functions are tested before values. A value can be typed only when it displays as a value alone
// or as a label; the values menu tests just the genus, so it can list values that typing does not
// find.
uint16_t ValueTokenClass(const GObj* obj) {
  if (obj == nullptr) return 0;
  const int32_t genus = obj->genus;
  if (genus < 0 || genus >= kFirstCompoundGenus) return 0;
  if (GenusIsA(genus, Genus::Function)) return kTokenFunctionCall;
  if (GenusIsA(genus, Genus::Value) && IsValueObject(obj)) {
    const int32_t mode = AsValueObject(obj)->displayMode;
    if (mode == kDisplayValueOnly || mode == kDisplayLabel) return kTokenValueRef;
  }
  return 0;
}

// ---- typing by name ----

CalcTypeResult CalcEditor::TypeChar(char16_t c, bool allowFlush, int64_t now) {
  // An inactive editor leaves the character unconsumed. A zero character is passed on as a request
  // to accept the pending text if it is a whole name.
  if (!active_) return {};
  now_ = now;
  return Match(c, allowFlush, now);
}

// Collects the tokens that fit the pending text plus c and are allowed at the caret. One fit is
// inserted at once, several keep the text pending, none flushes the pending text and tries c
// alone. With labels a1 and a12, typing "a" and then "1" stays pending since both still fit; "+"
// fits nothing, so the flush inserts a1, the only whole match, and "+" is then matched by itself.
CalcTypeResult CalcEditor::Match(char16_t c, bool allowFlush, int64_t now) {
  CalcTypeResult result;
  const bool flushPass = c == 0;
  if (flushPass && typed_.empty()) return result;
  // Tab only accepts a pending name; alone it keeps its meaning.
  if (c == u'\t' && typed_.empty()) return result;
  std::u16string prefix = typed_;
  if (!flushPass) prefix += c;
  // True also when a single pending character is flushed, so that a variable letter or "e" held
  // back by longer names can still be accepted.
  const bool first = prefix.size() == 1;
  // While typing, a name matches when it begins with the typed text; the
  // pending text flushed by a character that matched nothing must be a
  // whole name.
  auto matches = [&](const std::u16string& name) {
    return flushPass ? name == prefix
                     : name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
  };
  int32_t count = 0;
  uint16_t token = 0;
  std::vector<std::u16string> found;
  auto add = [&](const std::u16string& text, uint16_t t) {
    // Only the first token is kept, because a token is used only when count ends at 1.
    if (count == 0) token = t;
    ++count;
    if (found.size() < static_cast<size_t>(kCalcMaxCandidates)) {
      found.push_back(text.substr(0, kCalcCandidateChars));
    }
  };
  // Skipping later groups once the list is full cannot change the outcome: count is already at
  // least 4, so the text is ambiguous either way.
  auto full = [&]() { return found.size() >= static_cast<size_t>(kCalcMaxCandidates); };
  // The key states come from trial parses at the caret, so a name is offered only where its kind
  // of token can stand.
  const bool operand = keyStates_[kKeyOperandStart] != 0;

  if (IsFunctionKind(kind_) && operand && first) {
    const std::u16string letters = VariableLetters();
    if (static_cast<size_t>(kind_) < letters.size() && prefix[0] == letters[kind_]) {
      add(std::u16string(1, prefix[0]), kTokenVariable);
    }
  }
  if (operand) {
    for (int32_t i = 0; i < kNamedFunctionCount; ++i) {
      const std::u16string name = BuiltInFunctionName(i);
      if (matches(name)) add(name, static_cast<uint16_t>(kTokenFunction | i));
    }
    if (!full()) {
      const std::span<const uint32_t> list = Entries(sketch_, parents_);
      // The index must fit into the token's index bits; a larger one would spill into the class
      // bits and make another token.
      for (size_t i = 0; i < list.size() && i <= kTokenIndexMask; ++i) {
        GObj* obj = sketch_->At(static_cast<ObjRef>(list[i]));
        const uint16_t tokenClass = ValueTokenClass(obj);
        if (tokenClass == 0) continue;
        const std::u16string label = LabelOf(sketch_, obj);
        // Objects with the same label count separately, so typing cannot choose between them, not
        // even by a flush with the whole label.
        if (!label.empty() && matches(label)) add(label, static_cast<uint16_t>(tokenClass | i));
      }
    }
    if (!full()) {
      if (kind_ == kExprROfTheta) {
        for (const std::u16string& name :
             Alternatives(ListText(StringList::ShortText, kEntryThetaNames, u"Theta#theta"))) {
          if (matches(name)) add(name, kTokenVariable);
        }
      }
      // Comparison is exact in case, so "P" fits "Pi" but not "pi". Two alternatives with a common
      // beginning would count as two candidates and delay the insertion.
      for (const std::u16string& name :
           Alternatives(ListText(StringList::ShortText, kEntryPiNames, u"Pi#pi"))) {
        if (matches(name)) add(name, kTokenPi);
      }
    }
  }
  if (!full()) {
    if (keyStates_[kKeyUnitMarks] != 0) {
      struct Unit {
        int32_t entry;
        const char16_t* builtIn;
        uint16_t token;
      };
      // Pixels are left out here; the units menu offers them as entry 4.
      static constexpr Unit kUnits[] = {{5, u"厘米", kTokenCentimetreMark},
                                        {6, u"英寸", kTokenInchMark},
                                        {7, u"弧度", kTokenRadianMark},
                                        {8, u"度", kTokenDegreeMark}};
      for (const Unit& unit : kUnits) {
        const std::u16string name = ListText(StringList::ValueWord, unit.entry, unit.builtIn);
        if (matches(name)) add(name, unit.token);
      }
    }
    if (first && !full()) {
      const std::u16string literals =
          ListText(StringList::FunctionWord, kEntryLiterals, kLiteralSpellings);
      const size_t at = literals.find(prefix[0]);
      if (at != std::u16string::npos && at <= kTokenE) {
        // The position in the list is the token. 0 to 9 are digits; literals not singled out
        // below, such as pi and e, need a place where an operand may start.
        int32_t flag = kKeyOperandStart;
        if (at <= 9) flag = kKeyDigits;
        if (at == kTokenDecimalPoint) flag = kKeyDecimalPoint;
        if (at == kTokenCloseParen) flag = kKeyCloseParen;
        if (keyStates_[static_cast<size_t>(flag)] != 0) add(prefix, static_cast<uint16_t>(at));
      }
    }
    if (first && !full()) {
      const std::u16string ops =
          ListText(StringList::FunctionWord, kEntryOperators, kOperatorSpellings);
      const size_t at = ops.find(prefix[0]);
      // A minus is also accepted where only a sign can stand, when the other operators are not
      // allowed.
      if (at != std::u16string::npos && (keyStates_[kKeyBinaryOperators] != 0 ||
                                         (at == kOpSubtract && keyStates_[kKeyMinus] != 0))) {
        add(prefix, static_cast<uint16_t>(kTokenOperator | at));
      }
    }
  }

  // The name need not be typed to its end: if "Pi" is the only fit, "P" alone inserts pi.
  if (count == 1) {
    InsertToken(token);  // also drops the pending characters
    result.consumed = result.inserted = true;
    result.token = token;
    return result;
  }
  if (count >= 2 && !flushPass) {
    result.consumed = true;
    // At most 19 characters are held. A twentieth that still leaves several fits drops the pending
    // text, yet counts as consumed.
    if (static_cast<int32_t>(typed_.size()) >= kCalcMaxPendingChars) {
      ClearPending(true);
      return result;
    }
    typed_ += c;
    candidates_ = std::move(found);
    candidateCount_ = std::min(count, kCalcMaxCandidates);
    // Each further character restarts the 250 ms wait, so the candidate list is held back while
    // typing goes on.
    candidateDeadline_ = now + kCalcCandidateDelayMs;
    candidateArmed_ = true;
    return result;
  }
  // Both inner calls pass allowFlush as false, and the second starts with nothing pending, so the
  // recursion goes one level deep.
  if (count == 0 && !flushPass && !typed_.empty() && allowFlush) {
    const CalcTypeResult pending = Match(0, false, now);
    // A tab that accepted a name is used up. One that accepted nothing goes on to the second call,
    // which leaves it unconsumed.
    if (pending.inserted && c == u'\t') return pending;
    ClearPending(true);
    // Runs after the pending name was inserted, so c is judged by the key states at the new caret
    // place.
    const CalcTypeResult again = Match(c, false, now);
    // consumed speaks of c alone: a flushed name may be inserted while c itself is left to the
    // host. When both insert a token, the result names the later one.
    result.consumed = again.consumed;
    result.inserted = pending.inserted || again.inserted;
    result.token = again.inserted ? again.token : pending.token;
    return result;
  }
  // Reached when nothing fits and there was no flush, or when a flush finds several whole matches.
  // The pending text is lost in both cases.
  ClearPending(true);
  if (beep) beep();
  return result;
}

void CalcEditor::NewParameterToken() {
  if (!active_ || keyStates_[kKeyOperandStart] == 0 || !createParameter) return;
  // The hook may replace the list through the pointer, so the index counts in the updated
  // parents_. A negative index or one too large for a token inserts nothing.
  const int32_t index = createParameter(&parents_);
  if (index < 0 || index > kTokenIndexMask) return;
  InsertToken(static_cast<uint16_t>(kTokenValueRef | index));
}

// ---- preview ----

void CalcEditor::FreePreview() {
  // The list lives in the sketch's heap, so this must run while sketch_ is still set; without a
  // sketch the handle is merely cleared.
  FreeExpression(&previewExpr_);
  if (sketch_ != nullptr && previewParents_ != 0) sketch_->heap.Free(&previewParents_);
  previewParents_ = 0;
}

// Any recompute of a referenced object moves the sum, so one number stands for all of them.
// References that no longer resolve add nothing.
uint32_t CalcEditor::WatchSum() const {
  uint32_t sum = 0;
  for (uint32_t handle : Entries(sketch_, previewParents_)) {
    if (const GObj* obj = sketch_->At(static_cast<ObjRef>(handle))) sum += obj->recomputeCount;
  }
  return sum;
}

// For a function f in y of x, style 1 gives prefix "f" and name "x", and style 0 gives the name
// "y" alone. A calculation uses its own name whatever the style.
void CalcEditor::NotationHeader(std::u16string* prefix, std::u16string* name,
                                bool* hasPrefix) const {
  std::u16string variable;
  std::u16string dependent;
  GetFunctionVariableNames(&variable, kind_, &dependent);
  if (!IsFunctionKind(kind_)) {
    *prefix = u"";
    *name = functionName_;
    *hasPrefix = false;
  } else if (notationStyle_ == 1) {
    *prefix = functionName_;
    *name = variable;
    *hasPrefix = true;
  } else {
    *prefix = u"";
    *name = dependent;
    *hasPrefix = false;
  }
}

// Shows the candidates while a name is pending, otherwise the longest prefix of the row that
// parses, with a value if the row is a complete calculation. The parsed expression and its parent
// list stay with the editor until the next call, so the host must draw from them before that.
void CalcEditor::BuildPreview(CalcPreview* out, int64_t now) {
  previewDirty_ = false;
  watchSum_ = 0;
  watching_ = false;
  // Freed before the early returns, so PreviewExpression never holds an older row's parse when
  // candidates or an empty row are shown.
  FreePreview();
  *out = CalcPreview{};
  if (!active_) return;
  if (!typed_.empty()) {
    out->mode = CalcPreview::kCandidates;
    out->typed = typed_;
    out->candidates.assign(
        candidates_.begin(),
        candidates_.begin() +
            std::min<size_t>(candidates_.size(), static_cast<size_t>(candidateCount_)));
    return;
  }
  const int32_t count = Count();
  if (count == 0) {
    // An empty function still shows its header; an empty calculation leaves the mode at kNothing.
    if (IsFunctionKind(kind_)) {
      out->mode = CalcPreview::kExpression;
      out->header = true;
    }
    return;
  }
  out->mode = CalcPreview::kExpression;
  out->header = IsFunctionKind(kind_);
  const std::vector<uint16_t> tokens = Tokens();
  const size_t room = tokens.size() + kPreviewRoom;
  // For 2*(3+4 the first parse reports an unclosed parenthesis, one ")" is added and the second
  // parse succeeds. The additions go into the working copy, never into the row.
  auto parse = [&](std::vector<uint16_t>* work) {
    // Closes what is open while there is room, as the stored form will be.
    for (;;) {
      ExpressionSource source;
      source.kind = kind_;
      source.count = static_cast<int32_t>(work->size());
      source.tokens = work->data();
      Expression parsed;
      HeapHandle parents = 0;
      int32_t where = -1;
      const int32_t code =
          ParseExpression(sketch_, nullptr, &parents, &source, parents_, &parsed, &where);
      if (code == kParseOk) {
        // On success the buffers and the new list pass to the editor and are not freed here;
        // FreePreview releases them. A failed attempt frees its own before the next one.
        previewExpr_ = parsed;
        previewParents_ = parents;
        return code;
      }
      FreeExpression(&parsed);
      if (sketch_ != nullptr) sketch_->heap.Free(&parents);
      if (code != kParseUnclosed || work->size() >= room) return code;
      work->push_back(kTokenCloseParen);
    }
  };
  std::vector<uint16_t> work = tokens;
  int32_t code = parse(&work);
  // Drops one token at a time from the end, down to a single token: 2+3* falls back to 2+3. Codes
  // outside this range end the search, since a shorter row is tried only for errors in the
  // expression's form.
  for (size_t keep = tokens.size();
       code != kParseOk && keep > 1 && code >= kParseUnclosed && code <= kParseUnexpected;) {
    --keep;
    work.assign(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(keep));
    code = parse(&work);
  }
  out->expression = code == kParseOk;
  // Judged mainly by the row's own status, because the shortened prefix may parse well. A row that
  // only lacks closing parentheses is not marked, as they have been added.
  out->incomplete = parseStatus_ == kParseUnopenedClose || parseStatus_ == kParseIncomplete ||
                    parseStatus_ == kParseUnexpected || code == kParseUnexpected;
  // parseStatus_ belongs to the row as typed, so 2*(3+4 is shown closed but gets no value until
  // its parenthesis is entered.
  if (kind_ == kExprCalculation && parseStatus_ == kParseOk && out->expression) {
    ExpressionSource row;
    row.kind = kind_;
    row.count = count;
    row.tokens = const_cast<uint16_t*>(tokens.data());
    // A plain number is not evaluated, which would only repeat it, and has no references to watch.
    // With a name it is shown as that name and the number.
    if (IsPlainNumberSource(row)) {
      out->plainNumber = !functionName_.empty();
      out->header = out->plainNumber;
    } else {
      double value = 0.0;
      // The parsed expression refers to the list that ParseExpression built, so previewParents_
      // and not parents_ must be used with it.
      const std::span<const uint32_t> parents = Entries(sketch_, previewParents_);
      const int32_t defined =
          sketch_ != nullptr ? EvaluateExpression(*sketch_, previewExpr_, parents, nullptr, &value)
                             : EvaluateExpressionWithoutSketch(previewExpr_, nullptr, &value);
      if (defined != 0) {
        out->value = true;
        out->number = value;
        // Writes the units into previewExpr_, so it has to come before the powers are read.
        InferExpressionUnits(sketch_, &previewExpr_, previewParents_, nullptr);
        out->anglePower = previewExpr_.anglePower;
        out->lengthPower = previewExpr_.lengthPower;
        out->mixedUnits = previewExpr_.mixed;
      } else {
        out->undefined = true;
      }
      // Watching starts for an undefined result too, so that a change in a referenced value can
      // bring the preview up to date.
      watchSum_ = WatchSum();
      watchDeadline_ = now + kCalcWatchMs;
      watching_ = true;
    }
  }
}

// ---- menus ----

std::vector<CalcMenuEntry> CalcEditor::BuildPopupMenu(int32_t kind) const {
  std::vector<CalcMenuEntry> menu;
  bool separator = false;
  auto add = [&](CalcMenuEntry entry) {
    // A group that ends only asks for a separator and the next entry takes it, so the menu neither
    // begins nor ends with one.
    entry.separatorBefore = separator && !menu.empty();
    separator = false;
    menu.push_back(std::move(entry));
  };
  const std::span<const uint32_t> list = Entries(sketch_, parents_);
  auto addObjects = [&](int32_t genus, uint16_t tokenClass) {
    bool any = false;
    for (size_t i = 0; i < list.size() && i <= kTokenIndexMask; ++i) {
      GObj* obj = sketch_->At(static_cast<ObjRef>(list[i]));
      if (obj == nullptr || obj->genus < 0 || obj->genus >= kFirstCompoundGenus ||
          !GenusIsA(obj->genus, genus)) {
        continue;
      }
      CalcMenuEntry entry;
      entry.show = CalcMenuEntry::kDescription;
      entry.object = obj;
      entry.code = static_cast<uint16_t>(tokenClass | i);
      add(entry);
      any = true;
    }
    // A list without matching objects asks for no separator.
    if (any) separator = true;
  };
  switch (kind) {
    case kCalcMenuValues: {
      if (IsFunctionKind(kind_)) {
        CalcMenuEntry variable;
        variable.show = CalcMenuEntry::kVariable;
        GetFunctionVariableNames(&variable.text, kind_, nullptr);
        variable.code = kTokenVariable;
        add(variable);
        separator = true;
      }
      addObjects(ToIndex(Genus::Value), kTokenValueRef);
      CalcMenuEntry fresh;
      fresh.text = ListText(StringList::FunctionWord, kEntryNewParameter, u"新建参数…");
      // A command code, not a token; OnMenuCommand must catch it before InsertToken.
      fresh.code = kMenuCodeNewParameter;
      add(fresh);
      separator = true;
      CalcMenuEntry pi;
      pi.show = CalcMenuEntry::kSymbol;
      pi.symbol = kSymbolPi;
      pi.text = u"π";
      pi.code = kTokenPi;
      add(pi);
      CalcMenuEntry e;
      e.show = CalcMenuEntry::kItalicText;
      e.text = ListText(StringList::FunctionWord, kEntryE, u"e");
      e.code = kTokenE;
      add(e);
      break;
    }
    case kCalcMenuFunctions:
      addObjects(ToIndex(Genus::Function), kTokenFunctionCall);
      for (int32_t i = 0; i < kNamedFunctionCount; ++i) {
        CalcMenuEntry entry;
        entry.text = BuiltInFunctionName(i);
        entry.code = static_cast<uint16_t>(kTokenFunction | i);
        add(entry);
        // Sets the functions up to arctangent apart from the rest.
        if (i == kFnArctan) separator = true;
      }
      break;
    case kCalcMenuUnits: {
      struct Unit {
        int32_t entry;
        const char16_t* builtIn;
        uint16_t code;
      };
      static constexpr Unit kUnits[] = {{4, u"像素", kTokenPixelMark},
                                        {5, u"厘米", kTokenCentimetreMark},
                                        {6, u"英寸", kTokenInchMark},
                                        {7, u"弧度", kTokenRadianMark},
                                        {8, u"度", kTokenDegreeMark}};
      for (const Unit& unit : kUnits) {
        CalcMenuEntry entry;
        entry.text = ListText(StringList::ValueWord, unit.entry, unit.builtIn);
        entry.code = unit.code;
        add(entry);
        // Divides the length units from the angle units.
        if (unit.code == kTokenInchMark) separator = true;
      }
      break;
    }
    case kCalcMenuNotation: {
      // A calculation has no variable names of its own, so the two style entries borrow those of y
      // of x.
      const int32_t current = IsFunctionKind(kind_) ? kind_ : kExprYOfX;
      CalcMenuEntry equation;
      equation.show = CalcMenuEntry::kTemplate;
      equation.text = ListText(StringList::FunctionWord, kEntryEquationForm,
                               u"<H<T'符号：'><SW2<H<%[<%1>]><T'='>>>>");
      GetFunctionVariableNames(&equation.variableName, current, &equation.dependentName);
      equation.code = kMenuCodeEquationForm;
      equation.checked = notationStyle_ == 0;
      add(equation);
      // Copied to keep the names; text, code and the check mark must all be set again below.
      CalcMenuEntry function = equation;
      function.text =
          ListText(StringList::FunctionWord, kEntryFunctionForm, u"<H<T'符号：'><SW2<%[<%0>]>>>");
      function.code = kMenuCodeFunctionForm;
      function.checked = notationStyle_ == 1;
      add(function);
      separator = true;
      for (int32_t k = kExprYOfX; k <= kExprThetaOfR; ++k) {
        CalcMenuEntry entry;
        entry.show = CalcMenuEntry::kTemplate;
        entry.text = ListText(StringList::FunctionWord, kEntryKindTemplate, u"<H<%1><T' = '><%0>>");
        GetFunctionVariableNames(&entry.variableName, k, &entry.dependentName);
        // The kind travels in the low bits of the code, and OnMenuCommand subtracts kTokenInternal
        // to get it back.
        entry.code = static_cast<uint16_t>(kTokenInternal | k);
        entry.checked = k == kind_;
        add(entry);
      }
      break;
    }
    default:
      break;
  }
  return menu;
}

void CalcEditor::OnMenuCommand(int32_t kind, uint16_t code) {
  if (!active_) return;
  switch (kind) {
    case kCalcMenuValues:
      if (code == kMenuCodeNewParameter) {
        NewParameterToken();
        return;
      }
      // Every other code in this menu is the token itself.
      InsertToken(code);
      return;
    case kCalcMenuFunctions:
    case kCalcMenuUnits:
      InsertToken(code);
      return;
    case kCalcMenuNotation: {
      bool changed = false;
      if (code == kMenuCodeEquationForm || code == kMenuCodeFunctionForm) {
        const int32_t style = code == kMenuCodeEquationForm ? 0 : 1;
        changed = style != notationStyle_;
        notationStyle_ = style;
      } else if (code >= kTokenInternal && code <= (kTokenInternal | kExprThetaOfR)) {
        const int32_t k = code - kTokenInternal;
        changed = k != kind_;
        kind_ = k;
      }
      // Choosing the current style or kind again must not cost a new parse and preview.
      if (!changed) return;
      previewDirty_ = true;
      // The variable shows the new kind's letter.
      for (CalcItem& item : items_) {
        // The token stays the same for each kind, so only its node is dropped, to be built again
        // with the new letter when next measured.
        if (item.token == kTokenVariable) FreeItemNode(&item);
      }
      // Needed after a change of kind, as the same row can be valid in one kind and rejected in
      // another: the variable has a meaning only in a function.
      UpdateKeyStates();
      return;
    }
    default:
      return;
  }
}

}  // namespace vel
