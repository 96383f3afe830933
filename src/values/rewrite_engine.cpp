/*
 * Simplifies a postfix token program by applying rewrite rules until a whole pass changes nothing.
 * RewriteToFixpoint builds a Rewriter, whose run validates the program and then walks its tree
 * from the last token, trying rules at a node before and after its operands. Matching fills a
 * MatchRecord with spans, numbers and factors; applying reads that record, builds the replacement
 * in a separate vector and splices it over the matched tokens. Program, constant pool and parents
 * list change in place, and limits on passes, visits, applications and size end runs that do not
 * settle.
 */
#include "values/rewrite_engine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/constants.h"
#include "engine/geometry/angles.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "values/expression_eval.h"
#include "values/expression_objects.h"
#include "values/expression_parser.h"
#include "values/rewrite_codes.h"
#include "values/rewrite_limits.h"

namespace vel {
namespace {

using namespace rewrite;

// Bound on whole numbers in the token, divisor and inverse tests. Within it the casts to int32_t
// for the divisor search cannot overflow.
constexpr double kLargestWhole = 9999999.0;
// The degree given to x raised to something that is not a number.
constexpr double kUnknownDegree = 0.000001;

// A run of tokens by position. It stays valid while constants are renumbered, but not once tokens
// are spliced. In postfix the last token of a subexpression is its root, hence the use of End().
struct SpanRef {
  int32_t start = 0;
  int32_t length = 0;
  int32_t End() const { return start + length - 1; }
};

// A factor split into base and exponent.
struct FactorInfo {
  int32_t kind = 0;  // 0 compound .. 8 plain constant
  SpanRef base;
  bool exponentConstant = true;
  double exponentValue = 1.0;
  SpanRef exponent;  // when not constant
};

// Where the common-factor split found its match.
struct SplitInfo {
  SpanRef f;  // factor of the denominator
  SpanRef t;  // term of the numerator
  SpanRef g;  // factor of that term
};

// What one pattern attempt has gathered. Slots are shared between codes: c holds constants, or
// degrees after kTerm0 and kTerm1, and capture[0] holds a call's argument or an operand. MatchRule
// resets the record before each attempt, so a failed rule leaves nothing behind for the next.
struct MatchRecord {
  double c[3] = {0.0, 0.0, 0.0};
  SpanRef capture[3];
  uint16_t optionalOperator = 0;
  uint16_t function = 0;
  FactorInfo factor[2];
  SplitInfo split;
};

RewriteStatistics g_statistics;

// The modules' bounds, read when a rewrite starts.
struct Limits {
  int32_t passes;
  int32_t rulesAtNode;
  int32_t constants;
};
// A service answer of zero or less selects the built-in bound. The constant limit can be lowered
// by the service but not raised, as a larger answer is cut to kMaxRewriteConstants.
Limits CurrentLimits(Modules& modules) {
  RewriteLimits& limits = modules.Service<RewriteLimits>().Get();
  const int32_t passes = limits.Passes();
  const int32_t rules = limits.RulesAtNode();
  const int32_t constants = limits.Constants();
  return {passes > 0 ? passes : kMaxRewritePasses, rules > 0 ? rules : kMaxRulesAtNode,
          constants > 0 ? std::min(constants, kMaxRewriteConstants) : kMaxRewriteConstants};
}

bool IsWhole(double v) {
  return std::isfinite(v) && v == std::trunc(v);
}

class Rewriter {
 public:
  Rewriter(Sketch& sketch, RewriteProgram* program, HeapHandle* parents, LongOperation* operation)
      : sketch_(sketch),
        program_(program),
        parents_(parents),
        operation_(operation),
        limits_(CurrentLimits(sketch.modules)) {}

  int32_t Run();

 private:
  std::vector<uint16_t>& T() { return program_->tokens; }
  int32_t Size() const { return static_cast<int32_t>(program_->tokens.size()); }
  // Keeps the highest status, so a later kRewriteChanged cannot hide a failure raised earlier in
  // the pass.
  void Raise(int32_t status) { status_ = std::max(status_, status); }

  bool Validate();
  void RewriteTree(int32_t* p, int32_t depth);
  void RewriteNode(int32_t* p);
  const uint16_t* MatchRule(int32_t p, MatchRecord* m, int32_t* first);
  bool RunPattern(const uint16_t* code, int32_t cursor, MatchRecord* m, int32_t* first);
  void ApplyRule(const uint16_t* replacement, const MatchRecord& m, int32_t first, int32_t* p);

  // Token helpers.
  int32_t Span(int32_t end) {
    if (end < 0 || end >= Size()) return 0;
    return ExpressionSpan(T().data(), end);
  }
  // Index 0 of the constant class is the variable, not a number, so it is excluded. The size test
  // keeps ConstantValue from reading past the pool.
  bool IsPlainConstant(uint16_t token) const {
    return TokenClass(token) == kTokenConstant && TokenIndex(token) != 0 &&
           TokenIndex(token) < program_->constants.size();
  }
  double ConstantValue(uint16_t token) const { return program_->constants[TokenIndex(token)]; }
  bool IsAnyConstantToken(uint16_t token) const {
    const uint16_t cls = TokenClass(token);
    if (cls == kTokenConstant) return TokenIndex(token) != 0;
    return cls == kTokenAngleConstant || cls == kTokenLengthConstant;
  }
  bool PlainConstantAt(int32_t c, double* value) const {
    if (c < 0) return false;
    const uint16_t token = program_->tokens[static_cast<size_t>(c)];
    if (!IsPlainConstant(token)) return false;
    *value = ConstantValue(token);
    return true;
  }
  // Compares token words, not values: two constants are the same here when they share a pool slot.
  // PushConstant supports this by reusing the slot of an equal number.
  bool SameTokens(SpanRef a, int32_t end) {
    const int32_t start = end - a.length + 1;
    if (a.length <= 0 || start < 0) return false;
    return std::equal(T().begin() + a.start, T().begin() + a.start + a.length, T().begin() + start);
  }
  int32_t Compare(SpanRef a, SpanRef b) {
    return CompareExpressionSpans(T().data(), a.End(), T().data(), b.End(), a.length, b.length);
  }
  SpanRef SubexpressionAt(int32_t end) { return {end - Span(end) + 1, Span(end)}; }

  FactorInfo Decompose(SpanRef factor);
  double Degree(SpanRef term, int32_t depth);
  bool TermSwap(const MatchRecord& m);
  bool FactorSwap(const MatchRecord& m);
  void Chain(uint16_t op, SpanRef whole, std::vector<SpanRef>* out);
  bool FindCommonFactor(MatchRecord* m);
  bool FunctionHasExpression(uint16_t call);

  // Replacement writers; false stops the application (status raised).
  bool PushConstant(double value, uint16_t cls, std::vector<uint16_t>* out);
  bool PushCopy(SpanRef span, std::vector<uint16_t>* out);
  bool Inline(const MatchRecord& m, std::vector<uint16_t>* out);
  bool Binomial(const MatchRecord& m, std::vector<uint16_t>* out);
  bool Split(const MatchRecord& m, std::vector<uint16_t>* out);
  bool CompactPool(std::vector<uint16_t>* pending);

  Sketch& sketch_;
  RewriteProgram* program_;
  HeapHandle* parents_;  // a list of sketch_'s heap
  LongOperation* operation_;
  Limits limits_;
  uint16_t mode_ = kModeOn;
  int32_t status_ = kRewriteUnchanged;
  int64_t applications_ = 0;
  int64_t visits_ = 0;
  int32_t matchDepth_ = 0;
};

// Checks the postfix form with a stack counter: operands add one, binary operators take two and
// leave one, unary ones need one and keep it. The program x 2 + counts 1, 2, 1 and passes because
// one value is left; x + fails at the operator. SubexpressionAt later steps back through operands
// and relies on their being there.
bool Rewriter::Validate() {
  std::vector<double>& pool = program_->constants;
  // Slot 0 belongs to the variable, and CompactPool writes remap[0] without a test, so the pool
  // needs at least this entry.
  if (pool.empty()) pool.push_back(0.0);
  if (static_cast<int32_t>(pool.size()) > kMaxRewriteConstants) return false;
  const int32_t n = Size();
  if (n <= 0 || n > kMaxRewriteTokens) return false;
  uint32_t parentCount = 0;
  sketch_.heap.GetBlockData(*parents_, &parentCount);
  int32_t depth = 0;
  for (uint16_t token : T()) {
    const uint16_t index = TokenIndex(token);
    switch (TokenClass(token)) {
      case kTokenOperator:
        if (index <= kOpPower) {
          if (depth < 2) return false;
          --depth;
        } else if (index <= kOpParenMarker) {
          if (depth < 1) return false;
        } else {
          return false;
        }
        break;
      case kTokenFunction:
        if (index > kFnDerivative || depth < 1) return false;
        break;
      case kTokenFunctionCall:
        if (index >= parentCount || depth < 1) return false;
        break;
      case kTokenConstant:
      case kTokenAngleConstant:
      case kTokenLengthConstant:
        if (index >= pool.size()) return false;
        ++depth;
        break;
      case kTokenValueRef:
        if (index >= parentCount) return false;
        ++depth;
        break;
      default:
        return false;
    }
  }
  return depth == 1;
}

// Repeats full passes until one changes nothing. status_ is reset for each pass, while the visit
// and application counters keep adding up, so those two limits bound the whole run. A program that
// fails Validate is reported as too complex, like one that exceeded a limit.
int32_t Rewriter::Run() {
  g_statistics = RewriteStatistics{};
  g_statistics.largestProgram = Size();
  if (!Validate()) {
    status_ = kRewriteStepLimit;
  } else {
    for (int32_t pass = 1;; ++pass) {
      status_ = kRewriteUnchanged;
      int32_t p = Size() - 1;
      RewriteTree(&p, 0);
      g_statistics.passes = pass;
      if (status_ != kRewriteChanged) break;
      // With a limit of 10, a program that is unchanged in pass 10 succeeds, and one still
      // changing in pass 10 fails.
      if (pass >= limits_.passes) {
        status_ = kRewriteStepLimit;
        break;
      }
    }
  }
  g_statistics.applications = applications_;
  g_statistics.visits = visits_;
  g_statistics.status = status_;
  // Constants that rules have replaced are still in the pool, so it is compacted before the
  // program is handed back.
  if (status_ == kRewriteUnchanged && !CompactPool(nullptr)) status_ = kRewriteOutOfMemory;
  if (status_ == kRewriteUnchanged) return kRewriteOk;
  return status_ == kRewriteOutOfMemory ? kRewriteFailedMemory
         : status_ == kRewriteCancelled ? kRewriteFailedCancelled
                                        : kRewriteFailedTooComplex;
}

// Visits a node, then its right operand, its left operand, and the node again. The first visit can
// replace the node, so its token and arity are read after it. For x 2 + with *p = 2, the right
// operand ends at 1 and, its span being 1, the left one at 0.
void Rewriter::RewriteTree(int32_t* p, int32_t depth) {
  if (depth > kMaxRewriteDepth) {
    Raise(kRewriteStepLimit);
    return;
  }
  mode_ |= kModeFirstVisit;
  RewriteNode(p);
  mode_ &= static_cast<uint16_t>(~kModeFirstVisit);
  if (status_ > kRewriteChanged || *p < 0) return;

  const uint16_t token = T()[static_cast<size_t>(*p)];
  const uint16_t cls = TokenClass(token);
  const uint16_t index = TokenIndex(token);
  const bool unary = cls == kTokenFunction || cls == kTokenFunctionCall ||
                     (cls == kTokenOperator && (index == kOpNegate || index == kOpParenMarker));
  const bool binary = cls == kTokenOperator && index <= kOpPower;
  if (!unary && !binary) {
    // A leaf gets this second attempt with neither visit bit set; its first one ran above with
    // kModeFirstVisit.
    RewriteNode(p);
    return;
  }
  // Rewriting inside the subtree leaves the tokens after the node alone, so
  // the node keeps its distance from the end.
  const int32_t fromEnd = Size() - 1 - *p;
  // Both calls may change the program's length. With 7 tokens and the node at 6, fromEnd is 0; if
  // the operands shrink by 2 tokens, the size is 5 and the node is found again at 4.
  int32_t right = *p - 1;
  if (right >= 0) RewriteTree(&right, depth + 1);
  if (status_ > kRewriteChanged) return;
  if (binary) {
    const int32_t length = Span(right);
    int32_t left = right - length;
    if (length > 0 && left >= 0) RewriteTree(&left, depth + 1);
    if (status_ > kRewriteChanged) return;
  }
  *p = Size() - 1 - fromEnd;
  mode_ |= kModeSecondVisit;
  RewriteNode(p);
  mode_ &= static_cast<uint16_t>(~kModeSecondVisit);
}

// Applies rules at one node until none matches, going back to the top of the list after each
// application, since a replacement may enable an earlier rule. *p follows the node, which may turn
// into another kind of token and so select another list. The limit per node stops rules that keep
// undoing each other, and a failure in ApplyRule ends the loop through status_.
void Rewriter::RewriteNode(int32_t* p) {
  if (operation_ != nullptr && !ShellSvc().PollLongOperation(operation_, 0)) {
    Raise(kRewriteCancelled);
    return;
  }
  if (++visits_ > kMaxRewriteVisits) {
    Raise(kRewriteStepLimit);
    return;
  }
  int32_t applied = 0;
  while (status_ <= kRewriteChanged) {
    MatchRecord m;
    int32_t first = *p;
    const uint16_t* replacement = MatchRule(*p, &m, &first);
    if (replacement == nullptr) break;
    if (++applied > limits_.rulesAtNode || ++applications_ > kMaxRewriteApplications) {
      Raise(kRewriteStepLimit);
      break;
    }
    Raise(kRewriteChanged);
    ApplyRule(replacement, m, first, p);
  }
}

// Returns the replacement codes of the first rule that matches, or null, so the order of a list is
// its priority. On a match *first is the leftmost token covered and p the rightmost; ApplyRule
// replaces that range.
const uint16_t* Rewriter::MatchRule(int32_t p, MatchRecord* m, int32_t* first) {
  if (p < 0 || p >= Size()) return nullptr;
  int32_t list = kListDefault;
  switch (T()[static_cast<size_t>(p)]) {
    case kTokenAdd:
      list = kListAdd;
      break;
    case kTokenMultiply:
      list = kListMultiply;
      break;
    case kTokenPower:
      list = kListPower;
      break;
    case kTokenDerivative:
      list = kListDerivative;
      break;
    case kTokenDivide:
      list = kListDivide;
      break;
    case kTokenMinus:
      list = kListSubtract;
      break;
    case kTokenNegate:
      list = kListNegate;
      break;
    case kTokenParenMarker:
      list = kListParenthesis;
      break;
    default:
      break;
  }
  // The switch has already matched an operator node, so its pattern starts one token earlier.
  // *first still begins at p, which keeps the node inside the replaced range.
  const int32_t cursor = list == kListDefault ? p : p - 1;
  const uint16_t* words = RuleListWords(list);
  for (int32_t i = 0; words[i + 1] != kEndReplacement;) {
    const uint16_t mask = words[i];
    const uint16_t* pattern = words + i + 1;
    int32_t k = i + 1;
    while (words[k] != kEndPattern) ++k;
    const uint16_t* replacement = words + k + 1;
    while (words[k] != kEndReplacement) ++k;
    i = k + 1;
    // A rule is skipped when a mode bit is set that its mask lacks. In a first visit mode_ is 0x5:
    // mask 0x5 fits, masks 0x1 and 0x9 do not. With neither visit bit, a mask needs just kModeOn
    // to fit.
    if ((mode_ & ~mask) != 0) continue;
    *m = MatchRecord{};
    *first = p;
    if (RunPattern(pattern, cursor, m, first)) return replacement;
  }
  return nullptr;
}

// Matches codes against tokens from right to left, with c on the next token to read, so a right
// operand is captured before the left one. Some codes consume tokens, some look at the token at c
// without moving, and others test or rewrite numbers gathered before them. The order of codes in a
// pattern therefore matters.
bool Rewriter::RunPattern(const uint16_t* code, int32_t c, MatchRecord* m, int32_t* first) {
  auto consumed = [&](int32_t length) {
    c -= length;
    *first = std::min(*first, c + 1);
  };
  auto tokenAt = [&](int32_t at) { return T()[static_cast<size_t>(at)]; };
  for (;; ++code) {
    const uint16_t w = *code;
    if (w == kEndPattern) return true;
    if (w < 0x8000) {
      if (c < 0 || tokenAt(c) != w) return false;
      consumed(1);
      continue;
    }
    double v = 0.0;
    switch (w) {
      case kCapA:
      case kCapB:
      case kCapC:
      case kAny: {
        const int32_t length = Span(c);
        if (length <= 0) return false;
        if (w != kAny) m->capture[w - kCapA] = {c - length + 1, length};
        consumed(length);
        break;
      }
      case kSameA:
      case kSameB:
      case kSameC: {
        const SpanRef s = m->capture[w - kSameA];
        if (c < 0 || !SameTokens(s, c)) return false;
        consumed(s.length);
        break;
      }
      case kAnyConst0:
      case kAnyConst1:
      case kAnyConst2:
        if (!PlainConstantAt(c, &v)) return false;
        m->c[w - kAnyConst0] = v;
        consumed(1);
        break;
      case kConst0:
      case kConst1:
      case kConst2:
        if (!PlainConstantAt(c, &v) || v == kPi || v == kE) return false;
        m->c[w - kConst0] = v;
        consumed(1);
        break;
      case kOne:
      case kOneToo:
      case kZero:
      case kTwo:
      case kTen:
      case kConstE: {
        const double wanted = w == kZero     ? 0.0
                              : w == kTwo    ? 2.0
                              : w == kTen    ? 10.0
                              : w == kConstE ? kE
                                             : 1.0;
        if (!PlainConstantAt(c, &v) || v != wanted) return false;
        consumed(1);
        break;
      }
      case kHalfWhole:
        if (!PlainConstantAt(c, &v) || v == 0.0 || !IsWhole(v / 2)) return false;
        m->c[0] = v / 2;
        consumed(1);
        break;
      case kNegConst:
        if (!PlainConstantAt(c, &v) || !(v < 0.0)) return false;
        m->c[0] = v;
        consumed(1);
        break;
      case kNotConst:
        if (c < 0 || IsAnyConstantToken(tokenAt(c))) return false;
        break;
      case kSmallWhole:
        if (!IsWhole(m->c[0]) || m->c[0] < 2.0 || m->c[0] > 14.0) return false;
        break;
      case kWholeToken:
        if (!PlainConstantAt(c, &v) || !IsWhole(v) || std::fabs(v) > kLargestWhole) return false;
        break;
      case kNotPower:
      case kNotAdd:
      case kNotMultiply: {
        const uint16_t excluded = w == kNotPower ? kTokenPower
                                  : w == kNotAdd ? kTokenAdd
                                                 : kTokenMultiply;
        if (c < 0 || tokenAt(c) == excluded) return false;
        break;
      }
      case kNoRuleApplies: {
        // A missing operand and a plain zero are refused; then a trial match runs at c in the
        // current mode. It uses its own record and range, so the outer match is not disturbed.
        if (c < 0 || (PlainConstantAt(c, &v) && v == 0.0)) return false;
        // Bounded by the nesting of the subexpression.
        if (matchDepth_ > kMaxRewriteDepth) return false;
        ++matchDepth_;
        MatchRecord inner;
        int32_t innerFirst = c;
        const bool applies = MatchRule(c, &inner, &innerFirst) != nullptr;
        --matchDepth_;
        if (applies) return false;
        break;
      }
      case kValueRef:
        if (c < 0 || TokenClass(tokenAt(c)) != kTokenValueRef) return false;
        break;
      case kOptAdd:
      case kOptMultiply: {
        const uint16_t op = w == kOptAdd ? kTokenAdd : kTokenMultiply;
        m->optionalOperator = 0;
        // The pattern goes on whether or not the operator is there. kOptOperator writes it back in
        // the replacement, so one rule can serve a pair on its own and a pair at the end of a
        // longer chain.
        if (c >= 0 && tokenAt(c) == op) {
          m->optionalOperator = op;
          consumed(1);
        }
        break;
      }
      case kCallWithExpression:
      case kCallWithoutExpression: {
        if (c < 1 || TokenClass(tokenAt(c)) != kTokenFunctionCall) return false;
        if (FunctionHasExpression(tokenAt(c)) != (w == kCallWithExpression)) return false;
        const int32_t length = Span(c - 1);
        if (length <= 0) return false;
        m->function = tokenAt(c);
        // The argument ends just before the call token. With the call at c = 4 and a 3-token
        // argument, the capture starts at 1 and 4 tokens are consumed.
        m->capture[0] = {c - length, length};
        consumed(length + 1);
        break;
      }
      case kTermSwap:
        if (!TermSwap(*m)) return false;
        break;
      case kFactorSwap:
        if (!FactorSwap(*m)) return false;
        break;
      case kCommonFactor:
        if (!FindCommonFactor(m)) return false;
        break;
      case kDivMod: {
        if (m->c[0] == 0.0) return false;
        // Truncates towards zero: c1 = 7 and c0 = 3 give the quotient 2 in c1 and the remainder 1
        // in c2, while -7 and 3 give -2 and -1. A quotient smaller than 1 in size is refused, as
        // the remainder would be c1 itself. The remainder is taken before c1 is overwritten.
        const double q = std::trunc(m->c[1] / m->c[0]);
        if (!(std::fabs(q) >= 1.0)) return false;
        m->c[2] = std::fmod(m->c[1], m->c[0]);
        m->c[1] = q;
        break;
      }
      case kReduceGcd: {
        const double a = m->c[0];
        const double b = m->c[1];
        if (!IsWhole(a) || !IsWhole(b) || std::fabs(a) > kLargestWhole ||
            std::fabs(b) > kLargestWhole) {
          return false;
        }
        const int32_t g = GreatestCommonDivisor(static_cast<int32_t>(a), static_cast<int32_t>(b));
        // For 12 and 18 the divisor 6 leaves 2 and 3. A divisor of 1 would leave both numbers as
        // they are, so the rule could go on matching, and 0 cannot be divided by.
        if (g == 0 || g == 1) return false;
        m->c[0] = a / g;
        m->c[1] = b / g;
        break;
      }
      case kInverseWhole: {
        const double a = m->c[0];
        // 0.25 becomes 4. 1 and -1 are their own inverses, so replacing them would make no
        // progress, and 0 has none.
        if (a == 0.0 || a == 1.0 || a == -1.0 || !std::isfinite(a)) return false;
        const double inverse = 1.0 / a;
        if (!IsWhole(inverse) || std::fabs(inverse) > kLargestWhole) return false;
        m->c[0] = inverse;
        break;
      }
      case kFactor0:
      case kFactor1:
      case kTerm0:
      case kTerm1: {
        const int32_t length = Span(c);
        if (length <= 0) return false;
        const SpanRef s{c - length + 1, length};
        if (w == kFactor0 || w == kFactor1) {
          const int32_t side = w - kFactor0;
          m->factor[side] = Decompose(s);
          m->capture[side] = s;
        } else {
          const int32_t side = w - kTerm0;
          // The degree overwrites slot c[side], where TermSwap reads it; a constant matched into
          // that slot earlier is lost.
          m->c[side] = Degree(s, 0);
          m->capture[side] = s;
        }
        consumed(length);
        break;
      }
      case kLengthConst:
      case kAngleConst: {
        const uint16_t cls = w == kLengthConst ? kTokenLengthConstant : kTokenAngleConstant;
        if (c < 0 || TokenClass(tokenAt(c)) != cls) return false;
        consumed(1);
        break;
      }
      default:
        return false;
    }
  }
}

// Also false when the callee cannot be found, so such a call matches kCallWithoutExpression.
bool Rewriter::FunctionHasExpression(uint16_t call) {
  uint32_t count = 0;
  const uint32_t* items = sketch_.heap.GetBlockData(*parents_, &count);
  const uint16_t index = TokenIndex(call);
  if (items == nullptr || index >= count) return false;
  GObj* callee = sketch_.At(static_cast<ObjRef>(items[index]));
  return callee != nullptr && ExpressionObjectsSvc(sketch_).FunctionExpression(callee) != nullptr;
}

// --- orderings ---------------------------------------------------------------

FactorInfo Rewriter::Decompose(SpanRef factor) {
  // Splits a power into base and exponent; anything else counts as a base to the power 1. x 3 ^
  // gives base x and exponent value 3. x x ^ gives a non-constant exponent, because the variable
  // is no plain constant.
  FactorInfo info;
  info.base = factor;
  const int32_t end = factor.End();
  if (T()[static_cast<size_t>(end)] == kTokenPower && factor.length >= 3) {
    const SpanRef exponent = SubexpressionAt(end - 1);
    info.base = SubexpressionAt(exponent.start - 1);
    const uint16_t e = T()[static_cast<size_t>(exponent.End())];
    if (exponent.length == 1 && IsPlainConstant(e)) {
      info.exponentValue = ConstantValue(e);
    } else {
      info.exponentConstant = false;
      info.exponent = exponent;
    }
  }
  // The base's last token decides the kind: 0 an operator expression, 1 a function or call, 2 the
  // variable, 3 a value reference, 4 an angle constant, 5 a length constant, 6 e, 7 pi, 8 another
  // number. FactorSwap orders by these numbers, so changing them changes the normal form.
  const uint16_t b = T()[static_cast<size_t>(info.base.End())];
  const uint16_t cls = TokenClass(b);
  if (info.base.length > 1 && cls == kTokenOperator) {
    info.kind = 0;
  } else if (cls == kTokenFunction || cls == kTokenFunctionCall) {
    info.kind = 1;
  } else if (cls == kTokenConstant && TokenIndex(b) == 0) {
    info.kind = 2;
  } else if (cls == kTokenValueRef) {
    info.kind = 3;
  } else if (cls == kTokenAngleConstant) {
    info.kind = 4;
  } else if (cls == kTokenLengthConstant) {
    info.kind = 5;
  } else if (cls == kTokenConstant) {
    const double v = ConstantValue(b);
    info.kind = v == kE ? 6 : v == kPi ? 7 : 8;
  } else {
    info.kind = 0;
  }
  return info;
}

// True when the two captured factors are out of order. Kind 2 in slot 1 against kind 8 in slot 0
// gives true at once. Within one kind the base decides where bases can differ by token, then the
// exponent. The tests are strict, so equal factors answer false and are not exchanged over and
// over.
bool Rewriter::FactorSwap(const MatchRecord& m) {
  const FactorInfo& a = m.factor[0];
  const FactorInfo& b = m.factor[1];
  if (a.kind != b.kind) return b.kind < a.kind;
  auto exponents = [&]() {
    if (a.exponentConstant != b.exponentConstant) return a.exponentConstant;
    if (a.exponentConstant) return b.exponentValue < a.exponentValue;
    return Compare(a.exponent, b.exponent) < 0;
  };
  switch (a.kind) {
    case 1: {
      const uint16_t ta = T()[static_cast<size_t>(a.base.End())];
      const uint16_t tb = T()[static_cast<size_t>(b.base.End())];
      if (ta != tb) return ta < tb;
      const SpanRef argA{a.base.start, a.base.length - 1};
      const SpanRef argB{b.base.start, b.base.length - 1};
      const int32_t order = Compare(argA, argB);
      if (order != 0) return order < 0;
      return exponents();
    }
    case 3: {
      const uint16_t ta = T()[static_cast<size_t>(a.base.End())];
      const uint16_t tb = T()[static_cast<size_t>(b.base.End())];
      if (ta != tb) return ta < tb;
      return exponents();
    }
    case 0: {
      const int32_t order = Compare(a.base, b.base);
      if (order != 0) return order < 0;
      return exponents();
    }
    default:
      return exponents();
  }
}

// Gives the power of x by which terms are ordered. A quotient counts numerator minus denominator,
// so x 3 ^ x / gives 3 - 1 = 2. In a product the factors are tried from the right, and the first
// that is x or a power of x decides; the others are not added. Without such a factor the result is
// 0.
double Rewriter::Degree(SpanRef term, int32_t depth) {
  if (depth > kMaxRewriteDepth) return 0.0;
  int32_t end = term.End();
  if (T()[static_cast<size_t>(end)] == kTokenDivide && term.length >= 3) {
    const SpanRef denominator = SubexpressionAt(end - 1);
    const SpanRef numerator = SubexpressionAt(denominator.start - 1);
    return Degree(numerator, depth + 1) - Degree(denominator, depth + 1);
  }
  auto factorDegree = [&](SpanRef f, double* degree) {
    const uint16_t last = T()[static_cast<size_t>(f.End())];
    if (f.length == 1) {
      if (last != kTokenConstant) return false;
      *degree = 1.0;
      return true;
    }
    if (last != kTokenPower) return false;
    const SpanRef exponent = SubexpressionAt(f.End() - 1);
    const SpanRef base = SubexpressionAt(exponent.start - 1);
    if (base.length != 1 || T()[static_cast<size_t>(base.start)] != kTokenConstant) return false;
    // A power such as x^a gets a tiny positive degree, which ranks its term between one without x
    // (0) and x itself (1).
    const uint16_t e = T()[static_cast<size_t>(exponent.End())];
    *degree = exponent.length == 1 && IsPlainConstant(e) ? ConstantValue(e) : kUnknownDegree;
    return true;
  };
  double degree = 0.0;
  while (end >= term.start && T()[static_cast<size_t>(end)] == kTokenMultiply) {
    const SpanRef right = SubexpressionAt(end - 1);
    if (right.length <= 0) return 0.0;
    if (factorDegree(right, &degree)) return degree;
    end = right.start - 1;
  }
  const SpanRef rest{term.start, end - term.start + 1};
  if (rest.length > 0 && factorDegree(rest, &degree)) return degree;
  return 0.0;
}

// True when the two captured terms are out of order. Different degrees decide first: 1 in slot 1
// against 2 in slot 0 gives true. On equal degrees a quotient in slot 1 against a non-quotient in
// slot 0 gives true, and two quotients are compared by denominator, then by numerator.
bool Rewriter::TermSwap(const MatchRecord& m) {
  const double d0 = m.c[0];
  const double d1 = m.c[1];
  if (d0 != d1) return d1 < d0;
  const SpanRef q0 = m.capture[0];
  const SpanRef q1 = m.capture[1];
  const bool quotient0 = T()[static_cast<size_t>(q0.End())] == kTokenDivide;
  const bool quotient1 = T()[static_cast<size_t>(q1.End())] == kTokenDivide;
  if (quotient0 != quotient1) return quotient1;
  if (quotient0) {
    const SpanRef den0 = SubexpressionAt(q0.End() - 1);
    const SpanRef den1 = SubexpressionAt(q1.End() - 1);
    const uint16_t t0 = T()[static_cast<size_t>(den0.End())];
    const uint16_t t1 = T()[static_cast<size_t>(den1.End())];
    if (den0.length == 1 && den1.length == 1 && IsPlainConstant(t0) && IsPlainConstant(t1) &&
        ConstantValue(t0) != ConstantValue(t1)) {
      return ConstantValue(t1) > ConstantValue(t0);
    }
    const int32_t order = Compare(den0, den1);
    if (order != 0) return order < 0;
    const SpanRef num0 = SubexpressionAt(den0.start - 1);
    const SpanRef num1 = SubexpressionAt(den1.start - 1);
    return Compare(num0, num1) < 0;
  }
  return Compare(q0, q1) < 0;
}

// --- common factors ----------------------------------------------------------

void Rewriter::Chain(uint16_t op, SpanRef whole, std::vector<SpanRef>* out) {
  // Lists the operands of a left-nested chain in written order. For a b * c * the loop collects c
  // and b, the rest a is added, and the reversal gives a, b, c. A right operand that is itself a
  // chain stays one piece, and a span that does not end in op comes back as a single member.
  out->clear();
  int32_t end = whole.End();
  while (end > whole.start && T()[static_cast<size_t>(end)] == op) {
    const SpanRef right = SubexpressionAt(end - 1);
    if (right.length <= 0) break;
    out->push_back(right);
    end = right.start - 1;
  }
  out->push_back({whole.start, end - whole.start + 1});
  std::reverse(out->begin(), out->end());
}

// Looks for a denominator factor whose base is also the base of a factor in some numerator term;
// exponents are ignored. For (x^3 + 2) / (x * y) it tries y, which fits nothing, then x, which
// meets x^3, so split becomes x, x^3, x^3. The searches run from the last member back and stop at
// the first hit. Bare constants are passed over.
bool Rewriter::FindCommonFactor(MatchRecord* m) {
  const SpanRef denominator = m->capture[0];
  const SpanRef numerator = m->capture[1];
  if (denominator.length <= 0 || numerator.length <= 0) return false;
  auto bare = [&](SpanRef s) {
    return s.length == 1 && IsAnyConstantToken(T()[static_cast<size_t>(s.start)]);
  };
  std::vector<SpanRef> fs;
  std::vector<SpanRef> ts;
  std::vector<SpanRef> gs;
  Chain(kTokenMultiply, denominator, &fs);
  Chain(kTokenAdd, numerator, &ts);
  for (auto f = fs.rbegin(); f != fs.rend(); ++f) {
    if (bare(*f)) continue;
    const SpanRef fb = Decompose(*f).base;
    for (auto t = ts.rbegin(); t != ts.rend(); ++t) {
      Chain(kTokenMultiply, *t, &gs);
      for (auto g = gs.rbegin(); g != gs.rend(); ++g) {
        if (bare(*g)) continue;
        const SpanRef gb = Decompose(*g).base;
        if (gb.length == fb.length && SameTokens(fb, gb.End())) {
          m->split = {*f, *t, *g};
          return true;
        }
      }
    }
  }
  return false;
}

// --- applying ----------------------------------------------------------------

bool Rewriter::CompactPool(std::vector<uint16_t>* pending) {
  // Drops constants that no token uses and closes the gaps. Pool {0, 2, 5, 7} with slots 1 and 3
  // in use becomes {0, 2, 7}, and tokens with index 3 get index 2. pending is a replacement still
  // being built; its constants may not occur in the program yet and would otherwise be dropped.
  std::vector<double>& pool = program_->constants;
  std::vector<int32_t> remap(pool.size(), -1);
  remap[0] = 0;
  auto mark = [&](const std::vector<uint16_t>& tokens) {
    for (uint16_t token : tokens) {
      const uint16_t cls = TokenClass(token);
      if ((cls == kTokenConstant || cls == kTokenAngleConstant || cls == kTokenLengthConstant) &&
          TokenIndex(token) < remap.size()) {
        remap[TokenIndex(token)] = 0;
      }
    }
  };
  mark(T());
  if (pending != nullptr) mark(*pending);
  int32_t next = 0;
  for (size_t i = 0; i < pool.size(); ++i) {
    if (remap[i] < 0) continue;
    remap[i] = next;
    pool[static_cast<size_t>(next++)] = pool[i];
  }
  pool.resize(static_cast<size_t>(next));
  auto renumber = [&](std::vector<uint16_t>* tokens) {
    for (uint16_t& token : *tokens) {
      const uint16_t cls = TokenClass(token);
      if ((cls == kTokenConstant || cls == kTokenAngleConstant || cls == kTokenLengthConstant) &&
          TokenIndex(token) < remap.size()) {
        token = static_cast<uint16_t>(cls | remap[TokenIndex(token)]);
      }
    }
  };
  renumber(&T());
  if (pending != nullptr) renumber(pending);
  return true;
}

// Reuses the slot of an equal number, searching from 1 because slot 0 is the variable. NaN equals
// nothing, itself included, so it takes a new slot each time.
bool Rewriter::PushConstant(double value, uint16_t cls, std::vector<uint16_t>* out) {
  std::vector<double>& pool = program_->constants;
  size_t index = 1;
  while (index < pool.size() && !(pool[index] == value)) ++index;
  if (index == pool.size()) {
    if (static_cast<int32_t>(pool.size()) >= limits_.constants) {
      // Renumbers the tokens of the program and of out. Captured spans survive this because they
      // hold positions and the words are read again when copied; a constant token saved in a local
      // variable would go stale.
      CompactPool(out);
      if (static_cast<int32_t>(pool.size()) >= limits_.constants) {
        Raise(kRewritePoolFull);
        return false;
      }
      index = pool.size();
    }
    pool.push_back(value);
  }
  out->push_back(static_cast<uint16_t>(cls | index));
  return true;
}

bool Rewriter::PushCopy(SpanRef span, std::vector<uint16_t>* out) {
  if (span.length <= 0) return true;
  out->insert(out->end(), T().begin() + span.start, T().begin() + span.start + span.length);
  return true;
}

// Writes the callee's body in place of the call, with the argument standing for its variable: body
// x 2 ^ and argument y 1 + give y 1 + 2 ^. The body has its own pool and parents list, so
// constants are pushed into this pool, and an object index is translated by finding the object in
// this program's list, appending it if absent.
bool Rewriter::Inline(const MatchRecord& m, std::vector<uint16_t>* out) {
  uint32_t count = 0;
  const uint32_t* items = sketch_.heap.GetBlockData(*parents_, &count);
  const uint16_t index = TokenIndex(m.function);
  GObj* callee =
      items != nullptr && index < count ? sketch_.At(static_cast<ObjRef>(items[index])) : nullptr;
  const Expression* body =
      callee != nullptr ? ExpressionObjectsSvc(sketch_).FunctionExpression(callee) : nullptr;
  if (body == nullptr || body->tokens == nullptr) {
    Raise(kRewriteStepLimit);
    return false;
  }
  uint32_t calleeCount = 0;
  const uint32_t* calleeItems = sketch_.heap.GetBlockData(callee->parents, &calleeCount);
  for (int32_t k = 0; k < body->tokenCount; ++k) {
    const uint16_t token = body->tokens[k];
    const uint16_t cls = TokenClass(token);
    const uint16_t i = TokenIndex(token);
    switch (cls) {
      case kTokenConstant:
      case kTokenAngleConstant:
      case kTokenLengthConstant:
        if (cls == kTokenConstant && i == 0) {
          PushCopy(m.capture[0], out);
          break;
        }
        if (body->constants == nullptr || i >= body->constantCount) {
          Raise(kRewriteStepLimit);
          return false;
        }
        if (!PushConstant(body->constants[i], cls, out)) return false;
        break;
      case kTokenValueRef:
      case kTokenFunctionCall: {
        if (calleeItems == nullptr || i >= calleeCount) {
          Raise(kRewriteStepLimit);
          return false;
        }
        const uint32_t object = calleeItems[i];
        int32_t at = *parents_ != 0 ? sketch_.heap.IndexOf(*parents_, object) : -1;
        if (at < 0) {
          if (!sketch_.heap.AppendPointer(parents_, object)) {
            Raise(kRewriteOutOfMemory);
            return false;
          }
          at = sketch_.heap.IndexOf(*parents_, object);
        }
        if (at < 0 || at > kTokenIndexMask) {
          Raise(kRewriteStepLimit);
          return false;
        }
        out->push_back(static_cast<uint16_t>(cls | at));
        break;
      }
      case kTokenOperator:
        // Parentheses mean nothing in postfix; without their markers the
        // inlined body meets the power and product rules at once, so that
        // (x + 1)^3 is expanded before the derivative rules reach it.
        if (token != kTokenParenMarker) out->push_back(token);
        break;
      default:
        out->push_back(token);
        break;
    }
  }
  return true;
}

// Writes (A + B)^n as a postfix sum of n + 1 products from B^n to A^n. For n = 2 the output is B 2
// ^, then B A * 2 * +, then A 2 ^ +. Exponents and coefficients of 1 are left out. n comes from c0
// and has to be at least 1, as 0 would write nothing.
bool Rewriter::Binomial(const MatchRecord& m, std::vector<uint16_t>* out) {
  const SpanRef a = m.capture[0];
  const SpanRef b = m.capture[1];
  const int32_t n = static_cast<int32_t>(m.c[0]);
  double coefficient = 1.0;
  for (int32_t i = 0; i <= n; ++i) {
    // For n = 4 the coefficients run 1, 4, 6, 4, 1. Multiplying before dividing keeps them whole,
    // as in 4 * 3 / 2 = 6.
    if (i > 0) coefficient = coefficient * (n - i + 1) / i;
    const bool writeB = i < n;
    const bool writeA = i > 0;
    if (writeB) {
      PushCopy(b, out);
      if (n - i > 1 && !PushConstant(n - i, kTokenConstant, out)) return false;
      if (n - i > 1) out->push_back(kTokenPower);
    }
    if (writeA) {
      PushCopy(a, out);
      if (i > 1 && !PushConstant(i, kTokenConstant, out)) return false;
      if (i > 1) out->push_back(kTokenPower);
    }
    if (writeA && writeB) out->push_back(kTokenMultiply);
    if (coefficient != 1.0) {
      if (!PushConstant(coefficient, kTokenConstant, out)) return false;
      out->push_back(kTokenMultiply);
    }
    if (i >= 1) out->push_back(kTokenAdd);
  }
  return true;
}

// Divides one numerator term by the shared factor and leaves the other terms over the old
// denominator. For (x^3 + 2) / (x * y) the exponent is 3 - 1 = 2 and the output is x 2 ^ y / 2 x y
// * / +, that is x^2 / y + 2 / (x * y).
bool Rewriter::Split(const MatchRecord& m, std::vector<uint16_t>* out) {
  const SpanRef denominator = m.capture[0];
  const SpanRef numerator = m.capture[1];
  const SplitInfo& s = m.split;
  std::vector<SpanRef> parts;
  // Writes a chain of `op` without one member; false when nothing is left.
  auto without = [&](uint16_t op, SpanRef whole, SpanRef skip) {
    Chain(op, whole, &parts);
    bool wrote = false;
    for (const SpanRef& part : parts) {
      // The member is recognised by position, not by content, so in x * x just one x is left out.
      if (part.start == skip.start && part.length == skip.length) continue;
      PushCopy(part, out);
      if (wrote) out->push_back(op);
      wrote = true;
    }
    return wrote;
  };
  const FactorInfo f = Decompose(s.f);
  const FactorInfo g = Decompose(s.g);
  // t' = (t without g) * b ^ (m - n) / (A without f)
  const bool rest = without(kTokenMultiply, s.t, s.g);
  if (f.exponentConstant && g.exponentConstant) {
    const double d = g.exponentValue - f.exponentValue;
    if (d == 0.0) {
      // The shared factor cancels. A 1 is written all the same, because the operators below need
      // an operand even when t had no other factor.
      if (!PushConstant(1.0, kTokenConstant, out)) return false;
    } else {
      PushCopy(g.base, out);
      if (d != 1.0) {
        if (!PushConstant(d, kTokenConstant, out)) return false;
        out->push_back(kTokenPower);
      }
    }
  } else {
    // Exponents that are not both numbers are subtracted in symbols: base ^ (g's exponent + -(f's
    // exponent)).
    PushCopy(g.base, out);
    if (g.exponentConstant) {
      if (!PushConstant(g.exponentValue, kTokenConstant, out)) return false;
    } else {
      PushCopy(g.exponent, out);
    }
    if (f.exponentConstant) {
      if (!PushConstant(f.exponentValue, kTokenConstant, out)) return false;
    } else {
      PushCopy(f.exponent, out);
    }
    out->push_back(kTokenNegate);
    out->push_back(kTokenAdd);
    out->push_back(kTokenPower);
  }
  if (rest) out->push_back(kTokenMultiply);
  if (without(kTokenMultiply, denominator, s.f)) out->push_back(kTokenDivide);
  // + (B without t) / A
  if (without(kTokenAdd, numerator, s.t)) {
    PushCopy(denominator, out);
    out->push_back(kTokenDivide);
    out->push_back(kTokenAdd);
  }
  return true;
}

// Builds the whole replacement first, then splices it over the tokens from first to *p. The
// program has to keep its length and order until then, because the captures are positions in it. A
// writer that fails has raised status_ itself, and the splice is skipped.
void Rewriter::ApplyRule(const uint16_t* replacement, const MatchRecord& m, int32_t first,
                         int32_t* p) {
  std::vector<uint16_t> out;
  try {
    out.reserve(16);
    for (const uint16_t* code = replacement; *code != kEndReplacement; ++code) {
      const uint16_t w = *code;
      if (w < 0x8000) {
        out.push_back(w);
        continue;
      }
      bool ok = true;
      const double c0 = m.c[0];
      const double c1 = m.c[1];
      switch (w) {
        case kSameA:
        case kSameB:
        case kSameC:
          ok = PushCopy(m.capture[w - kSameA], &out);
          break;
        case kConst0:
        case kHalfWhole:
          ok = PushConstant(c0, kTokenConstant, &out);
          break;
        case kConst1:
          ok = PushConstant(c1, kTokenConstant, &out);
          break;
        case kConst2:
          ok = PushConstant(m.c[2], kTokenConstant, &out);
          break;
        case kSum:
          ok = PushConstant(c1 + c0, kTokenConstant, &out);
          break;
        case kProduct:
          ok = PushConstant(c1 * c0, kTokenConstant, &out);
          break;
        case kDifference:
          ok = PushConstant(c1 - c0, kTokenConstant, &out);
          break;
        case kQuotient:
          ok = PushConstant(c1 / c0, kTokenConstant, &out);
          break;
        case kPowerOf:
          ok = PushConstant(ExpressionPower(c1, c0), kTokenConstant, &out);
          break;
        case kOne:
          ok = PushConstant(-1.0, kTokenConstant, &out);
          break;
        case kZero:
          ok = PushConstant(0.0, kTokenConstant, &out);
          break;
        case kOneToo:
          ok = PushConstant(1.0, kTokenConstant, &out);
          break;
        case kTwo:
          ok = PushConstant(2.0, kTokenConstant, &out);
          break;
        case kTen:
          ok = PushConstant(10.0, kTokenConstant, &out);
          break;
        case kStep:
          ok = PushConstant(0.05, kTokenConstant, &out);
          break;
        case kConstE:
          ok = PushConstant(kE, kTokenConstant, &out);
          break;
        case kOnePlusC0:
          ok = PushConstant(1.0 + c0, kTokenConstant, &out);
          break;
        case kMinusC0:
          ok = PushConstant(-c0, kTokenConstant, &out);
          break;
        case kInline:
          ok = Inline(m, &out);
          break;
        case kOptOperator:
          if (m.optionalOperator != 0) out.push_back(m.optionalOperator);
          break;
        case kCall:
          out.push_back(m.function);
          break;
        case kBinomial:
          ok = Binomial(m, &out);
          break;
        case kSplit:
          ok = Split(m, &out);
          break;
        default:
          ok = false;
          Raise(kRewriteStepLimit);
          break;
      }
      if (!ok) return;
      if (static_cast<int32_t>(out.size()) > kMaxRewriteTokens) {
        Raise(kRewriteStepLimit);
        return;
      }
    }
    // With 9 tokens, first = 2 and *p = 4, a one-token replacement removes 3 tokens, leaves 7 and
    // sets *p to 2.
    const int32_t removed = *p - first + 1;
    const int32_t grown = Size() - removed + static_cast<int32_t>(out.size());
    if (grown > kMaxRewriteTokens) {
      Raise(kRewriteStepLimit);
      return;
    }
    std::vector<uint16_t>& t = T();
    t.erase(t.begin() + first, t.begin() + *p + 1);
    t.insert(t.begin() + first, out.begin(), out.end());
    g_statistics.largestProgram = std::max(g_statistics.largestProgram, grown);
    // An empty replacement leaves the operand before the span as the node.
    *p = first + static_cast<int32_t>(out.size()) - 1;
  } catch (const std::bad_alloc&) {
    Raise(kRewriteOutOfMemory);
  }
}

}  // namespace

// Answers kRewriteOk or a failure code. A failed run frees the parents list and empties the
// program, so the caller does not get a half-rewritten one; a null argument is refused before that
// and changes nothing. Memory running out during matching is caught here, while ApplyRule catches
// its own.
int32_t RewriteToFixpoint(Sketch& sketch, HeapHandle* parents, LongOperation* operation,
                          RewriteProgram* program) {
  if (program == nullptr || parents == nullptr) return kRewriteFailedTooComplex;
  int32_t code = kRewriteFailedMemory;
  try {
    Rewriter rewriter(sketch, program, parents, operation);
    code = rewriter.Run();
  } catch (const std::bad_alloc&) {
    code = kRewriteFailedMemory;
  }
  if (code != kRewriteOk) {
    sketch.heap.Free(parents);
    program->tokens = {};
    program->constants = {};
  }
  return code;
}

int32_t RewriteLimits::Passes() {
  return kMaxRewritePasses;
}
int32_t RewriteLimits::RulesAtNode() {
  return kMaxRulesAtNode;
}
int32_t RewriteLimits::Constants() {
  return kMaxRewriteConstants;
}

// Refers to the record shared by all runs, which the next run overwrites, so copy it to keep it.
const RewriteStatistics& LastRewriteStatistics() {
  return g_statistics;
}

}  // namespace vel
