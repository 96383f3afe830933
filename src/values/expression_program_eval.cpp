// The vector evaluation of compiled programs: blocks of up to 256 inputs,
// each token applied to a whole stack row at a time.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/services/modules.h"
#include "values/calculation.h"
#include "values/expression_eval.h"
#include "values/expression_program.h"

namespace vel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A single input with a shallow program needs no heap.
constexpr int32_t kLocalStackSize = 50;

// Element loops, unrolled by four.
template <typename F>
inline void Map(double* a, int32_t n, F f) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    a[i] = f(a[i]);
    a[i + 1] = f(a[i + 1]);
    a[i + 2] = f(a[i + 2]);
    a[i + 3] = f(a[i + 3]);
  }
  for (; i < n; ++i) a[i] = f(a[i]);
}

template <typename F>
inline void Zip(double* a, const double* b, int32_t n, F f) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    a[i] = f(a[i], b[i]);
    a[i + 1] = f(a[i + 1], b[i + 1]);
    a[i + 2] = f(a[i + 2], b[i + 2]);
    a[i + 3] = f(a[i + 3], b[i + 3]);
  }
  for (; i < n; ++i) a[i] = f(a[i], b[i]);
}

inline void Fill(double* a, int32_t n, double v) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    a[i] = v;
    a[i + 1] = v;
    a[i + 2] = v;
    a[i + 3] = v;
  }
  for (; i < n; ++i) a[i] = v;
}

// The inputs of one block: an array, or a first value and a step.
struct BlockInputs {
  const double* values = nullptr;
  double first = 0.0;
  double step = 0.0;

  void FillRow(double* row, int32_t n) const {
    if (values != nullptr) {
      std::memcpy(row, values, static_cast<size_t>(n) * sizeof(double));
      return;
    }
    double x = first;
    for (int32_t i = 0; i < n; ++i) {
      row[i] = x;
      x += step;
    }
  }
};

// Doubles of scratch a program needs for blocks of `width` inputs: its own
// stack rows and, below them, the deepest of its callees' needs.
int64_t ScratchNeed(const ExpressionProgram* p, int32_t width, int32_t nesting = 0) {
  if (p == nullptr || p->sampledData != nullptr || !p->defined || nesting > kMaxCallDepth) {
    return 0;
  }
  int64_t callees = 0;
  for (int32_t i = 0; i < p->subProgramCount; ++i) {
    callees = std::max(callees, ScratchNeed(p->subPrograms[i], width, nesting + 1));
  }
  return static_cast<int64_t>(std::max(p->maxDepth, 0)) * width + callees;
}

bool EvaluateSampled(const ExpressionProgram* p, double x, double* value) {
  const SampledFunctionFn source =
      p->sampledModules != nullptr
          ? p->sampledModules->Hooks<SampledFunctionSourceHook>().Get().evaluate
          : nullptr;
  return source != nullptr && source(p->sampledData, x, value) && !std::isnan(*value);
}

bool RunBlock(const ExpressionProgram* p, int32_t n, const BlockInputs& inputs, double* stack,
              double** result, int32_t nesting);

// A callee over one row of arguments, in place: undefined elements become
// NaN, so that they make the caller's outputs undefined.
void CallOnRow(const ExpressionProgram* callee, int32_t n, double* row, double* scratch,
               int32_t nesting) {
  if (callee->sampledData != nullptr) {
    for (int32_t i = 0; i < n; ++i) {
      double v = 0.0;
      row[i] = EvaluateSampled(callee, row[i], &v) ? v : kNaN;
    }
    return;
  }
  double* values = nullptr;
  BlockInputs inputs;
  inputs.values = row;
  // The callee reads all its inputs before its result is copied over them.
  if (!callee->defined || nesting > kMaxCallDepth ||
      !RunBlock(callee, n, inputs, scratch, &values, nesting)) {
    Fill(row, n, kNaN);
    return;
  }
  if (values != row) std::memcpy(row, values, static_cast<size_t>(n) * sizeof(double));
}

// Runs the tokens over one block of n inputs with stack rows of n values;
// *result gets the top row. False for tokens the evaluator does not know
// and for a stack that would run out of operands or rows.
bool RunBlock(const ExpressionProgram* p, int32_t n, const BlockInputs& inputs, double* stack,
              double** result, int32_t nesting) {
  const int32_t rows = p->maxDepth;
  int32_t sp = 0;
  auto row = [&](int32_t r) { return stack + static_cast<ptrdiff_t>(r) * n; };
  for (int32_t k = 0; k < p->tokenCount; ++k) {
    const uint16_t token = p->tokens[k];
    const uint16_t index = TokenIndex(token);
    switch (TokenClass(token)) {
      case kTokenConstant: {
        if (sp >= rows) return false;
        double* r = row(sp++);
        if (p->hasVariable && index == 0) {
          inputs.FillRow(r, n);
        } else {
          const int32_t j = index - p->hasVariable;
          if (j >= p->constantCount) return false;
          Fill(r, n, p->constants[j]);
        }
        break;
      }
      case kTokenShared: {
        if (index >= sp || sp >= rows) return false;
        std::memcpy(row(sp), row(index), static_cast<size_t>(n) * sizeof(double));
        ++sp;
        break;
      }
      case kTokenOperator: {
        if (index == kOpNegate) {
          if (sp < 1) return false;
          Map(row(sp - 1), n, [](double a) { return -a; });
          break;
        }
        if (index > kOpPower || sp < 2) return false;
        double* a = row(sp - 2);
        const double* b = row(sp - 1);
        switch (index) {
          case kOpAdd:
            Zip(a, b, n, [](double x, double y) { return x + y; });
            break;
          case kOpSubtract:
            Zip(a, b, n, [](double x, double y) { return x - y; });
            break;
          case kOpMultiply:
            Zip(a, b, n, [](double x, double y) { return x * y; });
            break;
          case kOpDivide:
            Zip(a, b, n, [](double x, double y) { return x / y; });
            break;
          default:
            Zip(a, b, n, [](double x, double y) { return ExpressionPower(x, y); });
            break;
        }
        --sp;
        break;
      }
      case kTokenFunction: {
        if (sp < 1) return false;
        double* a = row(sp - 1);
        // The unit factors around the trigonometric functions and the 0.5
        // of "round" were compiled in. The inverse functions store a
        // computed -0 as +0, as the scalar evaluator's conversion does.
        switch (index) {
          case kFnSin:
            Map(a, n, [](double t) { return std::sin(t); });
            break;
          case kFnCos:
            Map(a, n, [](double t) { return std::cos(t); });
            break;
          case kFnTan:
            Map(a, n, [](double t) { return std::tan(t); });
            break;
          case kFnArcsin:
            Map(a, n, [](double t) { return std::asin(t) + 0.0; });
            break;
          case kFnArccos:
            Map(a, n, [](double t) { return std::acos(t) + 0.0; });
            break;
          case kFnArctan:
            Map(a, n, [](double t) { return std::atan(t) + 0.0; });
            break;
          case kFnAbs:
            Map(a, n, [](double t) { return std::fabs(t); });
            break;
          case kFnSqrt:  // NaN for negatives; sqrt(-0) is -0
            Map(a, n, [](double t) { return std::sqrt(t); });
            break;
          case kFnLn:
            Map(a, n, [](double t) { return std::log(t); });
            break;
          case kFnLog:
            Map(a, n, [](double t) { return std::log10(t); });
            break;
          case kFnSgn:
            Map(a, n, [](double t) { return ExpressionSign(t); });
            break;
          case kFnRound:
            Map(a, n, [](double t) { return std::floor(t); });
            break;
          case kFnTrunc:
            Map(a, n, [](double t) { return ExpressionTrunc(t); });
            break;
          default:
            return false;
        }
        break;
      }
      case kTokenFunctionCall: {
        if (sp < 1 || index >= p->subProgramCount || p->subPrograms[index] == nullptr) {
          return false;
        }
        CallOnRow(p->subPrograms[index], n, row(sp - 1), row(rows), nesting + 1);
        break;
      }
      default:
        return false;
    }
  }
  if (sp < 1) return false;
  *result = row(sp - 1);
  return true;
}

void AllUndefined(int32_t count, int32_t* defined) {
  std::fill(defined, defined + count, 0);
}

}  // namespace

void ExpressionProgram::EvaluateVector(const ExpressionProgram* p, int32_t count,
                                       const double* values, int32_t startAndStep, double* out,
                                       int32_t* defined) {
  if (count <= 0 || out == nullptr || defined == nullptr) return;
  if (p == nullptr || (values == nullptr && (p->hasVariable || p->sampledData != nullptr))) {
    AllUndefined(count, defined);
    return;
  }
  auto blockInputs = [&](int32_t offset) {
    BlockInputs inputs;
    if (values == nullptr) return inputs;
    if (startAndStep) {
      // Each block starts from its own product, so that rounding does not
      // build up over a long run; inside it the step is added.
      inputs.first = offset == 0 ? values[0] : values[0] + offset * values[1];
      inputs.step = values[1];
    } else {
      inputs.values = values + offset;
    }
    return inputs;
  };
  if (p->sampledData != nullptr) {
    for (int32_t offset = 0; offset < count; offset += kProgramBlockSize) {
      const int32_t n = std::min(kProgramBlockSize, count - offset);
      double x[kProgramBlockSize];
      blockInputs(offset).FillRow(x, n);
      for (int32_t i = 0; i < n; ++i) {
        double v = 0.0;
        const bool ok = EvaluateSampled(p, x[i], &v);
        out[offset + i] = ok ? v : kNaN;
        defined[offset + i] = ok ? 1 : 0;
      }
    }
    return;
  }
  if (!p->defined || p->tokens == nullptr || p->maxDepth <= 0) {
    AllUndefined(count, defined);
    return;
  }
  const int32_t width = std::min(count, kProgramBlockSize);
  const int64_t need = ScratchNeed(p, width);
  double local[kLocalStackSize];
  double* stack = local;
  if (count > 1 || need > kLocalStackSize) {
    stack = static_cast<double*>(std::malloc(static_cast<size_t>(need) * sizeof(double)));
    if (stack == nullptr) {
      AllUndefined(count, defined);
      return;
    }
  }
  for (int32_t offset = 0; offset < count; offset += kProgramBlockSize) {
    const int32_t n = std::min(kProgramBlockSize, count - offset);
    double* result = nullptr;
    if (!RunBlock(p, n, blockInputs(offset), stack, &result, 0)) {
      AllUndefined(count, defined);
      break;
    }
    for (int32_t i = 0; i < n; ++i) {
      out[offset + i] = result[i];
      defined[offset + i] = std::isnan(result[i]) ? 0 : 1;
    }
  }
  if (stack != local) std::free(stack);
}

}  // namespace vel
