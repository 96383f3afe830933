/*
 * Turns short text into token vectors, renders postfix expressions as text, and gives tests a
 * sketch whose object answers come from maps. Source text goes through Tokens into an OwnedSource,
 * and the fixture's Parse turns that into an Expression, which a test can print with PostfixText
 * or evaluate. FakeObjects looks its answers up by object address, so a test fills the maps before
 * the call that needs them. The Owned types release their arrays on destruction.
 */
#pragma once
// Helpers of the expression tests: sources written in a short ASCII form,
// postfix rendered as text, a sketch with a recording object resolver.
//
// Source notation: digits, "." , "(" and ")"; "pi", "e", "x" (the
// variable); + - * / ^; "~" a raw negation token; function names followed by
// "(" ("sin(" ...); unit marks "rad", "deg", "ddeg", "px", "cm", "in"; "$3"
// value reference 3; "@2(" call of parent 2; "#1a07" a raw token in hex.
// Spaces are ignored.
#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/sketch/gobj.h"
#include "fakes/engine_fixture.h"
#include "fakes/scoped_service.h"
#include "values/expression_eval.h"
#include "values/expression_objects.h"
#include "values/expression_parser.h"
#include "values/expression_token.h"

namespace vel::testing_support {

// Reads from left to right. Each digit is a token of its own, so "12+x" gives four tokens: 1, 2,
// add and variable.
inline std::vector<uint16_t> Tokens(std::string_view text) {
  struct Word {
    const char* text;
    uint16_t token;
  };
  // No word here begins another, so the order of rows is free; a new word that extends an existing
  // one must stand before it. Function words include their parenthesis, so "sin(x)" is three
  // tokens.
  static const Word kWords[] = {
      {"Arcsin(", FunctionToken(kFnArcsin)},
      {"Arccos(", FunctionToken(kFnArccos)},
      {"Arctan(", FunctionToken(kFnArctan)},
      {"sin(", FunctionToken(kFnSin)},
      {"cos(", FunctionToken(kFnCos)},
      {"tan(", FunctionToken(kFnTan)},
      {"abs(", FunctionToken(kFnAbs)},
      {"sqrt(", FunctionToken(kFnSqrt)},
      {"ln(", FunctionToken(kFnLn)},
      {"log(", FunctionToken(kFnLog)},
      {"sgn(", FunctionToken(kFnSgn)},
      {"round(", FunctionToken(kFnRound)},
      {"trunc(", FunctionToken(kFnTrunc)},
      {"ddeg", kTokenDirectedDegreeMark},
      {"deg", kTokenDegreeMark},
      {"rad", kTokenRadianMark},
      {"px", kTokenPixelMark},
      {"cm", kTokenCentimetreMark},
      {"in", kTokenInchMark},
      {"pi", kTokenPi},
      {"e", kTokenE},
      {"x", kTokenVariable},
      {"+", kTokenAdd},
      {"-", kTokenMinus},
      {"*", kTokenMultiply},
      {"/", kTokenDivide},
      {"^", kTokenPower},
      {"~", kTokenNegate},
      {"(", kTokenOpenParen},
      {")", kTokenCloseParen},
      {".", kTokenDecimalPoint},
  };
  std::vector<uint16_t> out;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ') {
      ++i;
      continue;
    }
    if (c >= '0' && c <= '9') {
      out.push_back(static_cast<uint16_t>(c - '0'));
      ++i;
      continue;
    }
    if (c == '$' || c == '@' || c == '#') {
      size_t j = i + 1;
      unsigned value = 0;
      const int base = c == '#' ? 16 : 10;
      // Hex digits are taken greedily: "#1a07e" is one number, cut to 16 bits, while "#1a07 e" is
      // a raw token and then e. The decimal forms stop at a letter. The casts are needed because
      // these character tests are undefined for negative values.
      while (j < text.size() && std::isxdigit(static_cast<unsigned char>(text[j])) &&
             (base == 16 || std::isdigit(static_cast<unsigned char>(text[j])))) {
        ++j;
      }
      std::from_chars(text.data() + i + 1, text.data() + j, value, base);
      // The number fills the index bits, so a value too large for them would change the token's
      // class.
      if (c == '$') out.push_back(static_cast<uint16_t>(kTokenValueRef | value));
      if (c == '#') out.push_back(static_cast<uint16_t>(value));
      if (c == '@') {
        out.push_back(static_cast<uint16_t>(kTokenFunctionCall | value));
        // The parenthesis belongs to the call, as with function words, and gets no token.
        if (j < text.size() && text[j] == '(') ++j;
      }
      i = j;
      continue;
    }
    bool matched = false;
    for (const Word& w : kWords) {
      const size_t n = std::strlen(w.text);
      if (text.substr(i, n) == w.text) {
        out.push_back(w.token);
        i += n;
        matched = true;
        break;
      }
    }
    if (!matched) {
      // A non-fatal failure, since the fatal kind cannot be used in a function that returns a
      // value. The caller gets the tokens read so far.
      ADD_FAILURE() << "bad source notation at " << text.substr(i);
      return out;
    }
  }
  return out;
}

inline std::string Number(double v) {
  char buffer[64];
  // Gives the shortest text that reads back as the same double, such as "0.5", in any locale. No
  // terminator is written, so the end comes from result.ptr.
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), v);
  return std::string(buffer, result.ptr);
}

// Postfix as text: constants by value ("x" for a function's variable), angle
// and length constants as A(v) and L(v), references $i, calls @i, operators
// + - * / ^ neg (), functions by name.
inline std::string PostfixText(const Expression& e, int32_t kind) {
  std::string out;
  for (int32_t k = 0; k < e.tokenCount; ++k) {
    const uint16_t t = e.tokens[k];
    const uint16_t i = TokenIndex(t);
    // An index outside the constant array prints as "?" instead of being read.
    auto constant = [&]() {
      return i < e.constantCount && e.constants != nullptr ? Number(e.constants[i])
                                                           : std::string("?");
    };
    std::string word;
    switch (TokenClass(t)) {
      case kTokenConstant:
        // Function kinds keep constant slot 0 for the variable. With constants 1 and 2, the tokens
        // constant 0, constant 1, add print as "1 2 +" for a calculation but as "x 2 +" for a
        // function kind.
        word = IsFunctionKind(kind) && i == 0 ? "x" : constant();
        break;
      case kTokenAngleConstant:
        word = "A(" + constant() + ")";
        break;
      case kTokenLengthConstant:
        word = "L(" + constant() + ")";
        break;
      case kTokenValueRef:
        word = "$" + std::to_string(i);
        break;
      case kTokenFunctionCall:
        word = "@" + std::to_string(i);
        break;
      case kTokenOperator: {
        static const char* kOps[] = {"+", "-", "*", "/", "^", "neg", "()"};
        word = i <= kOpParenMarker ? kOps[i] : "op" + std::to_string(i);
        break;
      }
      case kTokenFunction: {
        // Indexed by function number, so the order must follow the kFn constants.
        static const char* kNames[] = {"sin",  "cos", "tan", "Arcsin", "Arccos", "Arctan", "abs",
                                       "sqrt", "ln",  "log", "sgn",    "round",  "trunc"};
        word = i < kNamedFunctionCount ? kNames[i] : "fn" + std::to_string(i);
        break;
      }
      default:
        word = "?";
    }
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

// Answers of the objects the tests reference, recording every call.
class FakeObjects : public ExpressionObjects {
 public:
  FakeObjects() = default;
  FakeObjects(const FakeObjects&) = delete;
  FakeObjects& operator=(const FakeObjects&) = delete;

  // An object without an entry has no value: the result is false and *value is left alone.
  bool ReferenceValue(const GObj* obj, double* value) override {
    auto it = values.find(obj);
    if (it == values.end()) return false;
    *value = it->second;
    return true;
  }
  UnitPowers ReferenceUnits(const GObj* obj) override {
    auto it = units.find(obj);
    return it == units.end() ? UnitPowers{} : it->second;
  }
  Expression* FunctionExpression(GObj* obj) override {
    auto it = functions.find(obj);
    return it == functions.end() ? nullptr : it->second;
  }
  // A registered function can return NaN to stand for an undefined point; *value is then written,
  // but the result is false.
  bool EvaluateSampledFunction(const Sketch&, const GObj* obj, double x, double* value) override {
    auto it = sampled.find(obj);
    if (it == sampled.end()) return false;
    ++sampledCalls;
    *value = it->second(x);
    return !std::isnan(*value);
  }

  std::map<const GObj*, double> values;
  std::map<const GObj*, UnitPowers> units;
  // The expressions are borrowed and must outlive their use here.
  std::map<const GObj*, Expression*> functions;
  std::map<const GObj*, std::function<double(double)>> sampled;
  // Counts calls that found an entry in sampled, including those that gave NaN.
  int sampledCalls = 0;

 private:
  // Declared last, so it is built after the maps and destroyed before them.
  fakes::ScopedService<ExpressionObjects> inPlace_{this};
};

// A source that frees its tokens.
struct OwnedSource : ExpressionSource {
  OwnedSource(int32_t k, const std::vector<uint16_t>& t) {
    kind = k;
    EXPECT_TRUE(SetExpressionSourceTokens(this, t.data(), static_cast<int32_t>(t.size())));
  }
  ~OwnedSource() { FreeExpressionSource(this); }
  // A copy would share the token pointer, and both destructors would free it.
  OwnedSource(const OwnedSource&) = delete;
  OwnedSource& operator=(const OwnedSource&) = delete;
  std::vector<uint16_t> Vector() const { return std::vector<uint16_t>(tokens, tokens + count); }
};

// An expression that frees its arrays.
struct OwnedExpression : Expression {
  // Has to be spelled out, because declaring the deleted copy constructor suppresses the implicit
  // default one.
  OwnedExpression() = default;
  ~OwnedExpression() { FreeExpression(this); }
  OwnedExpression(const OwnedExpression&) = delete;
  OwnedExpression& operator=(const OwnedExpression&) = delete;
};

// A current sketch with the fake resolver installed.
class ExpressionFixture : public fakes::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Set after the base set-up, so every test starts from the same two units.
    sketch->defaults.angleUnit = 1;
    sketch->defaults.lengthUnit = 0;
  }

  // An unlinked object of the sketch to stand for a referenced value.
  GObj* Object() {
    ObjectBasics basics;
    basics.classIndex = ToIndex(ObjectClass::Point);
    return GObj::Alloc(*sketch, ToIndex(ObjectClass::Point), basics);
  }

  // Parses in building mode against a parent list; code and position out.
  int32_t Parse(ExpressionSource* source, Expression* out, HeapHandle parents = 0,
                HeapHandle* newParents = nullptr, int32_t* position = nullptr,
                GObj* defining = nullptr) {
    // Receives the new parent list when the caller does not ask for it, and is freed below. A
    // caller that passes newParents keeps the list and has to release it.
    HeapHandle scratch = 0;
    int32_t where = -1;
    const int32_t code = ParseExpression(sketch, defining, newParents ? newParents : &scratch,
                                         source, parents, out, &where);
    if (newParents == nullptr) sketch->heap.Free(&scratch);
    if (position != nullptr) *position = where;
    return code;
  }

  std::vector<uint32_t> Entries(HeapHandle list) {
    uint32_t n = 0;
    const uint32_t* items = sketch->heap.GetBlockData(list, &n);
    return items ? std::vector<uint32_t>(items, items + n) : std::vector<uint32_t>();
  }

  // Value of a source parsed without references; NaN when undefined or when
  // the parse fails.
  double ValueOf(std::string_view text, int32_t kind = kExprCalculation,
                 const double* variable = nullptr) {
    OwnedSource source(kind, Tokens(text));
    OwnedExpression e;
    if (Parse(&source, &e) != kParseOk) return std::nan("");
    double v = 0.0;
    // NaN compares unequal even to itself, so callers must test for it with std::isnan.
    return EvaluateExpression(*sketch, e, {}, variable, &v) ? v : std::nan("");
  }

  // Built anew with the fixture for each test, so the maps start empty.
  FakeObjects objects;
};

}  // namespace vel::testing_support
