/*
 * Turns infix token lists into postfix by operator precedence and works out the powers of angle
 * and length of the result. ParseExpression runs one Parser, whose loop alternates between
 * expecting an operand and expecting an operator until the end token at the bottom of the stack is
 * popped. References are renumbered through marks left in the objects' generation fields, so
 * successive parses share the sketch's passCounter, which must rise past the marks of each.
 * Without output pointers the same loop only checks syntax and allocates nothing. Unit inference
 * walks finished postfix and follows called functions through their own parent lists.
 */
#include "values/expression_parser.h"

#include <cmath>
#include <cstring>

#include "engine/base/constants.h"
#include "engine/geometry/angles.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/document_services.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// The extra slot lets a push succeed before Loop looks at the size, so at most
// kMaxPendingOperators entries, the end token included, survive into the next round.
constexpr int32_t kOperatorStackCapacity = kMaxPendingOperators + 1;
// Postfix depth is bounded by the nesting limit; this leaves room for
// hand-made postfix before it is called broken.
constexpr int32_t kUnitStackCapacity = 32;
// Function calls nest through other functions; a cycle would never end.
constexpr int32_t kMaxCallDepth = 64;
// Only integers of smaller magnitude scale the units of a power.
constexpr double kIntegerExponentLimit = 1073741823.0;

// A function token doubles as its own opening parenthesis: the three tokens sin, 3, ")" are
// complete, and the ")" is what moves sin into the postfix.
bool IsOpening(uint16_t token) {
  const uint16_t cls = TokenClass(token);
  return token == kTokenOpenParen || cls == kTokenFunction || cls == kTokenFunctionCall;
}

// Tokens after a number written with digits that imply a multiplication.
bool ImpliesMultiplication(uint16_t next) {
  // A number followed by another digit or a decimal point is not listed, because ParseNumberTokens
  // has already consumed those.
  const uint16_t cls = TokenClass(next);
  return next == kTokenPi || next == kTokenE || next == kTokenOpenParen || next == kTokenVariable ||
         cls == kTokenFunction || cls == kTokenValueRef || cls == kTokenFunctionCall;
}

// Pixels per unit of a length unit; a broken preference counts as 1 so that
// it cannot turn every typed length into infinity or NaN.
double PixelsPerUnit(int32_t unit) {
  const auto& factors = DocumentSvc().Preferences().unitFactors;
  // Unit 0 takes this exit too, so a number with the pixel mark is stored unscaled.
  if (unit <= 0 || unit >= static_cast<int32_t>(factors.size())) return 1.0;
  const double factor = factors[static_cast<size_t>(unit)];
  return factor > 0.0 && std::isfinite(factor) ? factor : 1.0;
}

int32_t CountDigitRuns(const uint16_t* tokens, int32_t count) {
  int32_t runs = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (IsDigitToken(tokens[i]) && (i == 0 || !IsDigitToken(tokens[i - 1]))) ++runs;
  }
  return runs;
}

void InferUnits(const Sketch* sketch, Expression* expression, HeapHandle parents,
                const UnitPowers* variableUnits, int32_t depth);

class Parser {
 public:
  // The source must not be null; ParseExpression checks that. A null token array or a negative
  // count becomes count_ 0, which Begin reports as empty.
  Parser(Sketch* sketch, GObj* defining, ExpressionSource* source, HeapHandle currentParents,
         bool building)
      : sketch_(building ? sketch : nullptr),
        defining_(defining),
        source_(source),
        currentParents_(currentParents),
        building_(building),
        count_(source->tokens != nullptr && source->count > 0 ? source->count : 0) {}
  // Frees what Finish has not handed over. Finish clears both pointers on success, so the error
  // returns in between need no cleanup of their own.
  ~Parser() {
    FreeMemory(postfix_);
    FreeMemory(pool_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  int32_t Run(HeapHandle* newParents, Expression* out);
  int32_t position() const { return position_; }

 private:
  int32_t Begin();
  int32_t Loop();
  int32_t ReadOperand();
  int32_t ReadOperator();
  int32_t Finish(HeapHandle* newParents, Expression* out);
  // Local index of parent i of the current list, given out on first use;
  // -1 when the list has no such object, -2 when indexes run out.
  int32_t LocalIndex(uint32_t i);
  // Index of the value in the constant pool, added on first use; -1 when the pool is full or the
  // index would not fit into a token.
  int32_t PoolIndex(double value);
  bool Emit(uint16_t token);
  bool Push(uint16_t token);
  uint16_t Top() const { return stack_[size_ - 1]; }

  Sketch* sketch_;  // null unless building
  GObj* defining_;
  ExpressionSource* source_;
  HeapHandle currentParents_;
  bool building_;
  int32_t count_;

  // An object whose generation is base_ + n has local index n in this parse.
  uint32_t base_ = 0;
  int32_t nextLocal_ = 0;

  uint16_t* postfix_ = nullptr;
  int32_t postfixCount_ = 0;
  int32_t postfixCapacity_ = 0;
  double* pool_ = nullptr;
  int32_t poolCount_ = 0;
  int32_t poolCapacity_ = 0;
  int32_t poolFirst_ = 0;  // entry 0 of a function is its variable

  uint16_t stack_[kOperatorStackCapacity] = {};
  int32_t size_ = 0;
  // pos_ is the next token to read, while position_ is the place reported to the caller and may
  // lag behind it or point at the end of a number.
  int32_t pos_ = 0;
  int32_t position_ = 0;
  bool expectOperand_ = true;
  bool impliedMultiply_ = false;
  // While set, current_ is still being compared with the stack. One incoming operator can pop
  // several entries over several rounds without being read from the source again.
  bool haveCurrent_ = false;
  bool currentImplied_ = false;
  uint16_t current_ = 0;
};

// Finish runs only after the whole source has parsed, so a syntax error leaves the source tokens
// and both outputs untouched.
int32_t Parser::Run(HeapHandle* newParents, Expression* out) {
  int32_t code = Begin();
  if (code == kParseOk) code = Loop();
  if (code == kParseOk && building_) code = Finish(newParents, out);
  // The marks of this parse must never count as current again.
  if (building_ && sketch_ != nullptr) sketch_->passCounter += static_cast<uint32_t>(nextLocal_);
  return code;
}

int32_t Parser::Begin() {
  if (building_) {
    if (sketch_ != nullptr) {
      // With passCounter at 10, base_ is 11. A defining object and two references get the marks
      // 11, 12 and 13, Run then raises the counter to 14, and the next parse starts at 15.
      base_ = ++sketch_->passCounter;
      if (defining_ != nullptr) {
        // The defining object takes local index 0 before anything is read, so a reference to
        // itself resolves to 0 and other objects start at 1.
        defining_->generation = base_;
        nextLocal_ = 1;
      }
    }
    // One postfix token per source token plus one implied multiplication per
    // run of digits; the pool never holds more than the numbers plus the
    // variable slot.
    const int64_t capacity = static_cast<int64_t>(count_) +
                             (count_ > 0 ? CountDigitRuns(source_->tokens, count_) : 0) + 1;
    // Computed in 64 bits and limited here, so that neither the narrowing below nor count_ + 1 can
    // overflow. For 2x the capacity is 2 + 1 + 1 = 4, and the postfix needs three tokens.
    if (capacity > INT32_MAX / 2) return kParseOutOfMemory;
    postfixCapacity_ = static_cast<int32_t>(capacity);
    poolCapacity_ = count_ + 1;
    postfix_ = static_cast<uint16_t*>(
        AllocWithReserve(static_cast<size_t>(postfixCapacity_) * sizeof(uint16_t), 0));
    pool_ = static_cast<double*>(
        AllocWithReserve(static_cast<size_t>(poolCapacity_) * sizeof(double), 0));
    if (postfix_ == nullptr || pool_ == nullptr) return kParseOutOfMemory;
    if (IsFunctionKind(source_->kind)) {
      // Entry 0 is only a placeholder for the variable. PoolIndex searches from poolFirst_,
      // otherwise a literal 0 in a function would match this slot and be read as the variable.
      pool_[0] = 0.0;
      poolCount_ = 1;
      poolFirst_ = 1;
    }
  }
  if (count_ == 0) return kParseEmpty;
  stack_[0] = kTokenEnd;
  size_ = 1;
  return kParseOk;
}

int32_t Parser::Loop() {
  // The stack starts with the end token alone and becomes empty only when the end of the source
  // meets it, which is the one way to succeed.
  while (size_ > 0) {
    if (size_ >= kOperatorStackCapacity) return kParseTooDeep;
    const int32_t code = expectOperand_ ? ReadOperand() : ReadOperator();
    if (code != kParseOk) return code;
  }
  return kParseOk;
}

int32_t Parser::ReadOperand() {
  const uint16_t* tokens = source_->tokens;
  if (pos_ >= count_) {
    position_ = count_;
    // The reason depends on what is pending: a source that stops right after "(" is unclosed, one
    // that stops after "3+" is incomplete.
    return IsOpening(Top()) ? kParseUnclosed : kParseIncomplete;
  }
  position_ = pos_;
  const uint16_t token = tokens[pos_];
  const uint16_t cls = TokenClass(token);

  if (cls == kTokenValueRef) {
    if (building_) {
      // Indexes are resolved only when building; a syntax check accepts any reference without
      // looking for its object.
      const int32_t local = LocalIndex(TokenIndex(token));
      if (local == -1) return kParseUnexpected;
      if (local < 0) return kParseOutOfMemory;
      if (!Emit(static_cast<uint16_t>(kTokenValueRef | local))) return kParseOutOfMemory;
    }
    ++pos_;
    expectOperand_ = false;
    return kParseOk;
  }
  if (token == kTokenVariable) {
    // The class without index bits denotes pool entry 0, the slot Begin reserves in functions.
    if (!Emit(kTokenConstant)) return kParseOutOfMemory;
    ++pos_;
    expectOperand_ = false;
    return kParseOk;
  }
  if (token == kTokenMinus) {
    // Handled before the number reader, which would take the minus into the literal. So a leading
    // minus becomes an operator on the stack, and expectOperand_ stays true for what it applies
    // to.
    if (!Push(kTokenNegate)) return kParseTooDeep;
    ++pos_;
    return kParseOk;
  }

  ParsedNumber number;
  if (ParseNumberTokens(count_ - pos_, tokens + pos_, &number)) {
    // An error found right after this points at the last token of the number, its unit mark
    // included.
    position_ = pos_ + number.used - 1;
    if (building_) {
      const int32_t index = PoolIndex(number.value);
      if (index < 0) return kParseOutOfMemory;
      if (!Emit(static_cast<uint16_t>(number.tokenClass | index))) return kParseOutOfMemory;
    }
    pos_ += number.used;
    // For 2 followed by pi, the flag makes ReadOperator supply a product before pi is read as the
    // next operand, giving the postfix 2, pi, multiply. After pi or e themselves no product is
    // implied.
    if (!number.piOrE && pos_ < count_ && ImpliesMultiplication(tokens[pos_])) {
      impliedMultiply_ = true;
    }
    expectOperand_ = false;
    return kParseOk;
  }

  // A function token with an index beyond the named functions falls through to kParseUnexpected
  // instead of reaching the postfix.
  const bool knownFunction = cls == kTokenFunction && TokenIndex(token) < kNamedFunctionCount;
  if (token == kTokenOpenParen || knownFunction || cls == kTokenFunctionCall) {
    uint16_t pushed = token;
    if (cls == kTokenFunctionCall && building_) {
      const int32_t local = LocalIndex(TokenIndex(token));
      if (local == -1) return kParseUnexpected;
      if (local < 0) return kParseOutOfMemory;
      // The local index is stored on the stack already, because the token is emitted only when its
      // closing parenthesis arrives.
      pushed = static_cast<uint16_t>(kTokenFunctionCall | local);
    }
    if (!Push(pushed)) return kParseTooDeep;
    ++pos_;
    return kParseOk;
  }
  if (token == kTokenDecimalPoint) {
    // A point as the very last token may still become a number, so it counts as incomplete;
    // anywhere else a point without digits is an error.
    return pos_ == count_ - 1 ? kParseIncomplete : kParseUnexpected;
  }
  return kParseUnexpected;
}

int32_t Parser::ReadOperator() {
  if (!haveCurrent_) {
    if (impliedMultiply_) {
      // The token after the number is read again once the product is pushed.
      current_ = kTokenMultiply;
      currentImplied_ = true;
      impliedMultiply_ = false;
      position_ = pos_;
    } else if (pos_ >= count_) {
      current_ = kTokenEnd;
      currentImplied_ = false;
      position_ = count_;
    } else {
      current_ = source_->tokens[pos_];
      currentImplied_ = false;
      position_ = pos_;
      // Only the binary operators and ")" may follow an operand; the
      // parser's own operator tokens inside a source are malformed.
      const bool binary = current_ >= kTokenAdd && current_ <= kTokenPower;
      if (!binary && current_ != kTokenCloseParen) return kParseUnexpected;
    }
    haveCurrent_ = true;
  }

  const int32_t incoming = NormalizeOperatorToken(current_);
  const int32_t top = NormalizeOperatorToken(Top());
  // Both values index the relation table below, so they must be in range before the lookup.
  if (incoming < 0 || incoming > kOpClosing || top < 0 || top > kOpOpening) {
    return kParseUnexpected;
  }
  // The row is the incoming operator, the column the top of the stack. Negative moves the top to
  // the postfix, positive pushes the incoming operator, and zero joins a pair: a parenthesis with
  // its opening, or the end with the end token.
  const int8_t relation = kOperatorRelations[incoming][top];

  if (relation < 0 || (relation == 0 && top != kOpOpening)) {
    if (top == kOpOpening) return kParseUnclosed;
    // haveCurrent_ stays set, so the next round compares the same incoming operator with the new
    // top.
    if (!Emit(stack_[--size_])) return kParseOutOfMemory;
    return kParseOk;
  }
  if (relation == 0) {
    // A closing parenthesis meets its opening.
    const uint16_t opening = stack_[--size_];
    // A plain pair leaves a marker in the postfix, while a function's pair leaves the function
    // itself, which then applies to the operand before it.
    const uint16_t emitted = opening == kTokenOpenParen ? kTokenParenMarker : opening;
    if (!Emit(emitted)) return kParseOutOfMemory;
    ++pos_;
    haveCurrent_ = false;
    return kParseOk;
  }
  // A ")" that would be pushed has found no opening on the stack.
  if (current_ == kTokenCloseParen) return kParseUnopenedClose;
  if (!Push(current_)) return kParseTooDeep;
  // An implied product consumes no token: pos_ still stands at the operand that caused it.
  if (!currentImplied_) ++pos_;
  haveCurrent_ = false;
  expectOperand_ = true;
  return kParseOk;
}

int32_t Parser::LocalIndex(uint32_t i) {
  // Building without a sketch ends here, so a source with references is rejected while plain
  // numbers still parse.
  if (sketch_ == nullptr) return -1;
  uint32_t listCount = 0;
  const uint32_t* items = sketch_->heap.GetBlockData(currentParents_, &listCount);
  GObj* obj =
      items != nullptr && i < listCount ? sketch_->At(static_cast<ObjRef>(items[i])) : nullptr;
  if (obj == nullptr) return -1;
  // The first comparison keeps the unsigned subtraction from wrapping for older marks. An object
  // met before gets its earlier index back, so repeated references share one parent entry.
  if (obj->generation >= base_ && obj->generation - base_ < static_cast<uint32_t>(nextLocal_)) {
    return static_cast<int32_t>(obj->generation - base_);
  }
  // A larger index would spill into the class bits of the token.
  if (nextLocal_ > kTokenIndexMask) return -2;
  obj->generation = base_ + static_cast<uint32_t>(nextLocal_);
  return nextLocal_++;
}

int32_t Parser::PoolIndex(double value) {
  for (int32_t i = poolFirst_; i < poolCount_; ++i) {
    // Equal values share an entry even if one is a length and the other a plain number, since the
    // class is kept in the postfix token and not in the pool.
    if (pool_[i] == value) return i;
  }
  if (poolCount_ > kTokenIndexMask || poolCount_ >= poolCapacity_) return -1;
  pool_[poolCount_] = value;
  return poolCount_++;
}

bool Parser::Emit(uint16_t token) {
  // During a syntax check there are no arrays to write to, and the end token only drives the
  // stack.
  if (!building_ || token == kTokenEnd) return true;
  // Nested pairs collapse to one marker, so ((a+b)) becomes a, b, plus, marker.
  if (token == kTokenParenMarker && postfixCount_ > 0 &&
      postfix_[postfixCount_ - 1] == kTokenParenMarker) {
    return true;
  }
  if (postfixCount_ >= postfixCapacity_) return false;
  postfix_[postfixCount_++] = token;
  return true;
}

bool Parser::Push(uint16_t token) {
  if (size_ >= kOperatorStackCapacity) return false;
  stack_[size_++] = token;
  return true;
}

// Builds the new parent list, trims the arrays, renumbers the source and hands over the result, in
// that order. The only failures come before the source is changed.
int32_t Parser::Finish(HeapHandle* newParents, Expression* out) {
  HeapHandle list = 0;
  // Local indexes are given out only with a sketch.
  if (nextLocal_ > 0 && sketch_ != nullptr) {
    SketchHeap& heap = sketch_->heap;
    const auto n = static_cast<uint32_t>(nextLocal_);
    if (!heap.AllocCounted(n, &list, n)) return kParseOutOfMemory;
    uint32_t listCount = 0;
    // Fetched after the allocation and used until the copy loop ends, so no other heap allocation
    // may be put in between.
    uint32_t* items = heap.GetBlockData(list, &listCount);
    if (items == nullptr || listCount != n) {
      heap.Free(&list);
      return kParseOutOfMemory;
    }
    std::memset(items, 0, n * sizeof(uint32_t));
    if (defining_ != nullptr) items[0] = static_cast<uint32_t>(defining_->self);
    // The old list is read again: the allocation may have moved the arena.
    uint32_t oldCount = 0;
    const uint32_t* old = heap.GetBlockData(currentParents_, &oldCount);
    for (uint32_t j = 0; old != nullptr && j < oldCount; ++j) {
      const GObj* obj = sketch_->At(static_cast<ObjRef>(old[j]));
      // Objects without a mark of this parse were not referenced and drop out of the new list.
      if (obj == nullptr || obj->generation < base_) continue;
      const uint32_t local = obj->generation - base_;
      if (local < n) items[local] = old[j];
    }
  }

  // Trim the arrays; a failed shrink keeps the larger block.
  void* tokens = postfix_;
  if (ReallocWithReserve(false, static_cast<size_t>(postfixCount_) * sizeof(uint16_t), &tokens)) {
    postfix_ = static_cast<uint16_t*>(tokens);
  }
  // An expression of references alone has no constants; it ends with a null pool and a count of 0
  // instead of a block of no size.
  if (poolCount_ == 0) {
    FreeMemory(pool_);
    pool_ = nullptr;
  } else {
    void* pool = pool_;
    if (ReallocWithReserve(false, static_cast<size_t>(poolCount_) * sizeof(double), &pool)) {
      pool_ = static_cast<double*>(pool);
    }
  }

  // Renumber the source's references to the new list.
  uint32_t oldCount = 0;
  const uint32_t* old =
      sketch_ != nullptr ? sketch_->heap.GetBlockData(currentParents_, &oldCount) : nullptr;
  for (int32_t k = 0; k < count_; ++k) {
    uint16_t& token = source_->tokens[k];
    const uint16_t cls = TokenClass(token);
    if (cls != kTokenValueRef && cls != kTokenFunctionCall) continue;
    const uint32_t i = TokenIndex(token);
    const GObj* obj =
        old != nullptr && i < oldCount ? sketch_->At(static_cast<ObjRef>(old[i])) : nullptr;
    // With the old list D, A, B, where D is the defining object, a source naming B and then A gets
    // the new list D, B, A: index 2 becomes 1 and index 1 becomes 2. From here on the source
    // belongs with the new list, not with currentParents_.
    if (obj != nullptr) token = static_cast<uint16_t>(cls | (obj->generation - base_));
  }

  Expression built;
  built.tokens = postfix_;
  built.tokenCount = postfixCount_;
  built.constants = pool_;
  built.constantCount = poolCount_;
  // Ownership passes to the result; without this the destructor would free arrays the caller now
  // holds.
  postfix_ = nullptr;
  pool_ = nullptr;
  // The units of a function depend on its argument, so they are worked out at each call and not
  // here.
  if (source_->kind == kExprCalculation) InferUnits(sketch_, &built, list, nullptr, 0);
  *out = built;
  *newParents = list;
  return kParseOk;
}

// The range is symmetric, so INT32_MIN is clamped to -INT32_MAX as well. A clamped power is no
// longer exact, hence the mixed flag.
int32_t SaturatedPower(int64_t value, int32_t* mixed) {
  if (value > INT32_MAX || value < -INT32_MAX) {
    *mixed = 1;
    return value > 0 ? INT32_MAX : -INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

// The parents' object at a local index; none without a sketch.
GObj* ParentObject(const Sketch* sketch, HeapHandle parents, int32_t index) {
  return sketch != nullptr
             ? sketch->At(static_cast<ObjRef>(sketch->heap.GetPointerAt(parents, index)))
             : nullptr;
}

// Runs the postfix on a stack of unit powers instead of values and writes the outcome into the
// expression. variableUnits are the argument's units in a function call; null makes pool entry 0
// an ordinary constant.
void InferUnits(const Sketch* sketch, Expression* expression, HeapHandle parents,
                const UnitPowers* variableUnits, int32_t depth) {
  if (expression == nullptr) return;
  UnitPowers stack[kUnitStackCapacity];
  int32_t size = 0;
  bool broken = false;
  // Must differ from k - 1 for every k from 0 on, so -1 would not do as a start value.
  int32_t lastIntegerAt = -999;
  int64_t lastInteger = 0;
  const uint16_t* tokens = expression->tokens;
  const int32_t count = tokens != nullptr ? expression->tokenCount : 0;

  auto push = [&](UnitPowers u) {
    if (size >= kUnitStackCapacity) {
      broken = true;
      return;
    }
    stack[size++] = u;
  };

  for (int32_t k = 0; k < count && !broken; ++k) {
    const uint16_t token = tokens[k];
    const uint16_t index = TokenIndex(token);
    switch (TokenClass(token)) {
      case kTokenConstant:
        if (variableUnits != nullptr && index == 0) {
          push(*variableUnits);
          break;
        }
        push({});
        if (expression->constants != nullptr && index < expression->constantCount) {
          const double v = expression->constants[index];
          // Whole constants are remembered as possible exponents. Below this limit, the product
          // with a 32-bit power stays within 64 bits.
          if (v == std::floor(v) && std::fabs(v) < kIntegerExponentLimit) {
            lastIntegerAt = k;
            lastInteger = static_cast<int64_t>(v);
          }
        }
        break;
      case kTokenAngleConstant:
        push({1, 0, 0});
        break;
      case kTokenLengthConstant:
        push({0, 1, 0});
        break;
      case kTokenValueRef: {
        const GObj* obj = ParentObject(sketch, parents, index);
        // A reference that finds no object counts as unitless.
        push(obj != nullptr ? ExpressionObjectsSvc(*sketch).ReferenceUnits(obj) : UnitPowers{});
        break;
      }
      case kTokenFunctionCall: {
        if (size < 1) {
          broken = true;
          break;
        }
        GObj* callee = ParentObject(sketch, parents, index);
        Expression* body =
            callee != nullptr ? ExpressionObjectsSvc(*sketch).FunctionExpression(callee) : nullptr;
        if (body == nullptr) {
          stack[size - 1] = {};
        } else if (depth >= kMaxCallDepth) {
          // Past the limit the units are reported as mixed, which ends a cycle of functions
          // calling each other.
          stack[size - 1] = {0, 0, 1};
        } else {
          const UnitPowers argument = stack[size - 1];
          // The callee's own expression receives the result and is read back at once, because
          // another call may overwrite it. For a body x*x, a length argument leaves length power 2
          // and an angle argument angle power 2.
          InferUnits(sketch, body, callee->parents, &argument, depth + 1);
          stack[size - 1] = {body->anglePower, body->lengthPower, body->mixed};
        }
        break;
      }
      case kTokenOperator: {
        if (index > kOpPower) break;  // negation, marker: no change
        if (size < 2) {
          broken = true;
          break;
        }
        const UnitPowers right = stack[--size];
        UnitPowers& left = stack[size - 1];
        if (index == kOpAdd || index == kOpSubtract) {
          // A length plus a plain number has powers 1 and 0, so the sum is marked as mixed and
          // keeps the left powers.
          if (left.angle != right.angle || left.length != right.length) {
            left.mixed = 1;
          } else {
            left.mixed = left.mixed | right.mixed;
          }
        } else if (index == kOpMultiply || index == kOpDivide) {
          const int64_t sign = index == kOpMultiply ? 1 : -1;
          left.mixed = left.mixed | right.mixed;
          left.angle =
              SaturatedPower(static_cast<int64_t>(left.angle) + sign * right.angle, &left.mixed);
          left.length =
              SaturatedPower(static_cast<int64_t>(left.length) + sign * right.length, &left.mixed);
        } else if (lastIntegerAt == k - 1) {
          left.angle = SaturatedPower(static_cast<int64_t>(left.angle) * lastInteger, &left.mixed);
          left.length =
              SaturatedPower(static_cast<int64_t>(left.length) * lastInteger, &left.mixed);
        } else if (left.angle != 0 || left.length != 0 || left.mixed != 0) {
          left.mixed = 1;
        } else {
          // A unitless base stays unitless as long as the exponent is too; an exponent with units
          // makes the result mixed.
          left.mixed = right.angle != 0 || right.length != 0 || right.mixed != 0 ? 1 : 0;
        }
        break;
      }
      case kTokenFunction: {
        if (size < 1) {
          broken = true;
          break;
        }
        UnitPowers& top = stack[size - 1];
        switch (index) {
          case kFnSin:
          case kFnCos:
          case kFnTan:
          case kFnSgn:
            top = {};
            break;
          case kFnArcsin:
          case kFnArccos:
          case kFnArctan:
            top = {1, 0, 0};
            break;
          case kFnSqrt:
            // Half powers cannot be represented: the root of length power 2 is length power 1,
            // while the root of length power 1 is marked as mixed.
            if (top.angle % 2 == 0 && top.length % 2 == 0) {
              top.angle /= 2;
              top.length /= 2;
            } else {
              top.mixed = 1;
            }
            break;
          case kFnLn:
          case kFnLog:
            if (top.angle != 0 || top.length != 0) top.mixed = 1;
            break;
          default:
            break;  // abs, round, trunc keep the units
        }
        break;
      }
      default:
        push({});  // no other token belongs in postfix; count it as an operand
        break;
    }
  }
  UnitPowers result;
  // Broken postfix is reported as mixed, so it cannot pass for a plain number.
  if (broken || size < 1) {
    result = {0, 0, 1};
  } else {
    result = stack[size - 1];
  }
  expression->anglePower = result.angle;
  expression->lengthPower = result.length;
  expression->mixed = result.mixed;
}

}  // namespace

// Releases both arrays but not the struct itself, which is left empty and can be filled again.
void FreeExpression(Expression* expression) {
  if (expression == nullptr) return;
  FreeMemory(expression->tokens);
  FreeMemory(expression->constants);
  *expression = Expression{};
}

// Maps a token to its index in the operator tables. Functions share the index of "(", and -1 marks
// tokens that are no operators, which callers must check before a lookup.
int32_t NormalizeOperatorToken(uint16_t token) {
  if (token == kTokenOpenParen) return kOpOpening;
  if (token == kTokenCloseParen) return kOpClosing;
  const uint16_t cls = TokenClass(token);
  if (cls == kTokenFunction || cls == kTokenFunctionCall) return kOpOpening;
  if (cls == kTokenOperator && TokenIndex(token) <= kOpClosing) return TokenIndex(token);
  return -1;
}

int32_t OperatorAssociativity(uint16_t token) {
  const int32_t n = NormalizeOperatorToken(token);
  if (n < 0) return -1;
  const uint8_t flags = kOperatorFlags[n];
  // This test comes first and wins where both match: flags of 14 satisfy the mask 6 as well as the
  // mask 10 and give 0.
  if ((flags & 1) != 0 || (flags & 6) == 6) return 0;
  if ((flags & 10) == 10) return 1;
  return -1;
}

bool NeedsParenthesesInside(uint16_t inner, uint16_t outer) {
  if (inner == outer || outer == 0) return false;
  if (inner == 0) return true;
  const int32_t row = NormalizeOperatorToken(inner);
  const int32_t column = NormalizeOperatorToken(outer);
  // Tokens outside the table get parentheses, and a negative index never reaches the lookup.
  if (row < 0 || column < 0 || column > kOpOpening) return true;
  return kOperatorRelations[row][column] != 1;
}

// Reads one literal with an optional sign and unit mark. *out is written only on success, and used
// then counts the sign and the mark too.
bool ParseNumberTokens(int32_t remaining, const uint16_t* tokens, ParsedNumber* out) {
  if (tokens == nullptr || remaining <= 0 || out == nullptr) return false;
  int32_t i = 0;
  bool negative = false;
  if (tokens[0] == kTokenMinus || tokens[0] == kTokenNegate) {
    negative = true;
    i = 1;
  }
  const int32_t start = i;
  // Extended precision, so that the sum rounds once into the double.
  long double integerPart = 0.0L;
  long double fraction = 0.0L;
  int32_t fractionDigits = 0;
  int32_t digits = 0;
  bool point = false;
  while (i < remaining) {
    const uint16_t token = tokens[i];
    if (IsDigitToken(token)) {
      if (!point) {
        // Digit tokens are their own numeric values, so they are added directly.
        integerPart = integerPart * 10.0L + token;
      } else if (fractionDigits < kMaxFractionDigits) {
        fraction = fraction * 10.0L + token;
        ++fractionDigits;
      }
      ++digits;
    } else if (token == kTokenDecimalPoint && !point) {
      point = true;
    } else {
      break;
    }
    ++i;
  }

  ParsedNumber number;
  long double value = 0.0L;
  if (digits > 0) {
    value = integerPart;
    // 12.345 is held as 12 and 345 with three fraction digits, giving 12 + 345/1000. Both 5. and
    // .5 are accepted, since one digit on either side is enough.
    if (fractionDigits > 0) value += fraction / std::pow(10.0L, fractionDigits);
  } else {
    // A point without digits is given back here, so it fails the test for pi and e and the call
    // returns false.
    i = start;
    if (i < remaining && (tokens[i] == kTokenPi || tokens[i] == kTokenE)) {
      value = tokens[i] == kTokenPi ? kPi : kE;
      number.piOrE = true;
      ++i;
    } else {
      return false;
    }
  }
  number.value = static_cast<double>(value);

  if (i < remaining && IsLengthMark(tokens[i])) {
    // The length marks are consecutive tokens, so the distance from the pixel mark is the unit
    // number.
    number.value *= PixelsPerUnit(tokens[i] - kTokenPixelMark);
    number.tokenClass = kTokenLengthConstant;
    ++i;
  } else if (i < remaining && IsAngleMark(tokens[i])) {
    number.value = AngleToRadians(tokens[i] == kTokenRadianMark ? 0 : 2, number.value);
    number.tokenClass = kTokenAngleConstant;
    ++i;
  }
  // A negated zero stays +0.0.
  if (negative && number.value != 0.0) number.value = -number.value;
  number.used = i;
  *out = number;
  return true;
}

int32_t ParseExpression(Sketch* sketch, GObj* defining, HeapHandle* newParents,
                        ExpressionSource* source, HeapHandle currentParents, Expression* expression,
                        int32_t* errorPosition) {
  if (source == nullptr) {
    if (errorPosition != nullptr) *errorPosition = 0;
    return kParseEmpty;
  }
  // Both outputs are needed to build; with either one missing the call is a pure syntax check that
  // leaves the sketch and the source alone.
  const bool building = expression != nullptr && newParents != nullptr;
  Parser parser(sketch, defining, source, currentParents, building);
  const int32_t code = parser.Run(newParents, expression);
  if (errorPosition != nullptr) *errorPosition = parser.position();
  return code;
}

// Writes the products the parser would imply into the source: 2x becomes 2, multiply, x. True also
// means there was nothing to insert; on false the source keeps its old array.
bool InsertImplicitMultiplication(ExpressionSource* source) {
  if (source == nullptr || source->tokens == nullptr || source->count <= 0) return true;
  const uint16_t* tokens = source->tokens;
  const int32_t count = source->count;
  // First pass: the positions after which a product is implied.
  auto forEachImplied = [&](auto&& visit) {
    int32_t i = 0;
    while (i < count) {
      ParsedNumber number;
      if ((IsDigitToken(tokens[i]) || tokens[i] == kTokenDecimalPoint) &&
          ParseNumberTokens(count - i, tokens + i, &number)) {
        // A number uses at least one token, so the scan always advances. A unit mark is part of
        // the number, and the product goes after it.
        i += number.used;
        if (!number.piOrE && i < count && ImpliesMultiplication(tokens[i])) visit(i);
      } else {
        ++i;
      }
    }
  };
  int32_t extra = 0;
  forEachImplied([&](int32_t) { ++extra; });
  if (extra == 0) return true;
  // Keeps the new count within int32_t before anything is allocated.
  if (count > INT32_MAX - extra) return false;
  auto* grown = static_cast<uint16_t*>(
      AllocWithReserve(static_cast<size_t>(count + extra) * sizeof(uint16_t), 0));
  if (grown == nullptr) return false;
  int32_t written = 0;
  int32_t copied = 0;
  // The second pass still scans the old array, so it finds the same positions as the count did and
  // grown is filled exactly.
  forEachImplied([&](int32_t at) {
    while (copied < at) grown[written++] = tokens[copied++];
    grown[written++] = kTokenMultiply;
  });
  while (copied < count) grown[written++] = tokens[copied++];
  // The old array is released only after its last token has been copied; source then owns the new
  // one.
  FreeMemory(source->tokens);
  source->tokens = grown;
  source->count = written;
  return true;
}

void InferExpressionUnits(const Sketch* sketch, Expression* expression, HeapHandle parents,
                          const UnitPowers* variableUnits) {
  // Depth 0 marks the outermost expression; nested function calls count up from there.
  InferUnits(sketch, expression, parents, variableUnits, 0);
}

}  // namespace vel
