#pragma once
// Compiled expression programs: an Expression turned into a reference-counted
// program that evaluates whole blocks of inputs at a time, for the plots,
// loci and iterations that evaluate one function thousands of times, also
// on worker threads. References are frozen into constants and the unit
// conversions become plain multiplications, both in the units current at
// compile time; constant subexpressions are folded, a few identities
// removed and repeated subexpressions computed once.
//
// Compilation, caching and the reference counts belong to the UI thread. A
// compiled program is read-only: several threads may run EvaluateVector on
// one program at once while the UI thread holds a reference to it.
#include <cstdint>
#include <vector>

#include "values/expression_parser.h"

namespace vel {

struct GObj;

// The value of shared subexpression h is the token kTokenShared | h.
inline constexpr uint16_t kTokenShared = kTokenInternal;
// Inputs evaluated per block.
inline constexpr int32_t kProgramBlockSize = 256;
// One round of sharing replaces at most this many uses of a subexpression.
inline constexpr int32_t kMaxSharedUses = 30;
// Longer programs are left without shared subexpressions: the search is
// quadratic in the length, and a program that long runs correctly without.
inline constexpr int32_t kMaxSharingLength = 512;

struct ExpressionProgram;
class Modules;

// What compilation asks of the object that owns the expression, by index
// into its parent list.
class ProgramSources {
 public:
  virtual ~ProgramSources() = default;
  // The referenced parent's current value; false when it is undefined.
  virtual bool ParentValue(uint16_t index, double* value) = 0;
  // The program of the called parent with one reference handed over to the
  // caller; null when it has none.
  virtual ExpressionProgram* ParentProgram(uint16_t index) = 0;
  // The angle and length units the program computes in.
  virtual int32_t AngleUnit();
  virtual int32_t LengthUnit();
};

// One item of the program under construction: a token and the number of
// items of the subtree that ends with it.
struct ProgramItem {
  uint16_t token = 0;
  int32_t span = 1;
  bool constant = false;  // a pool value not yet given its pool index
  double value = 0.0;     // of a constant
};

struct ProgramBuilder {
  int32_t hasVariable = 0;
  int32_t angleUnit = 0;
  int32_t lengthUnit = 0;
  const Expression* expression = nullptr;
  ProgramSources* sources = nullptr;
  std::vector<ProgramItem> items;
  std::vector<double> constants;                // distinct bit patterns
  std::vector<ExpressionProgram*> subPrograms;  // one reference each
  int32_t depth = 0;
  int32_t maxDepth = 0;
  int32_t sharedCount = 0;
  int32_t defined = 1;
};

// Allocated with the C allocator; freed when the last holder releases it.
struct ExpressionProgram {
  int32_t refCount;
  int32_t defined;  // 0: every output is undefined
  // For a function defined by data: the function object, whose sampled
  // data answers through the calculation's sampled-function source in the
  // modules of its sketch (kept here, since programs run on worker threads
  // that read no sketch); there are no tokens then. Null otherwise.
  const GObj* sampledData;
  Modules* sampledModules;
  uint16_t* tokens;
  double* constants;                // null when empty
  ExpressionProgram** subPrograms;  // null-terminated; one reference each
  int32_t hasVariable;              // 1 for the function kinds (IsFunctionKind)
  int32_t maxDepth;                 // stack rows: evaluation depth + shared values
  int32_t tokenCount;
  // Bounds the evaluator checks the tokens against.
  int32_t constantCount;
  int32_t subProgramCount;

  // A new program with one reference. A program with `defined` 0 comes back
  // (and *undefined is set) when something was undefined at compile time;
  // null when memory runs out or a token cannot be compiled. The sources
  // answer references and calls.
  static ExpressionProgram* Compile(int32_t kind, const Expression& expression, int32_t* undefined,
                                    ProgramSources* sources);
  // The same, answered by the owning object's parent list: values as the
  // scalar evaluator reads them, callees' programs from their caches.
  static ExpressionProgram* Compile(const Sketch& sketch, int32_t kind,
                                    const Expression& expression, int32_t* undefined, GObj* owner);
  // Compiles one postfix token; false when it cannot be compiled.
  static bool EmitToken(ProgramBuilder* builder, uint16_t token);
  static void EliminateCommonSubexpressions(ProgramBuilder* builder);
  // Evaluates `count` inputs: values[0 .. count - 1], or with startAndStep
  // values[0] + i x values[1]. Every output gets a defined flag (0 for NaN;
  // infinities are defined). Safe to run on several threads at once.
  static void EvaluateVector(const ExpressionProgram* program, int32_t count, const double* values,
                             int32_t startAndStep, double* out, int32_t* defined);
  // Adds a reference and answers the program.
  static ExpressionProgram* AddRef(ExpressionProgram* program);
  // Drops a reference; the last one frees the program and releases its
  // sub-programs. Null is ignored.
  static void Release(ExpressionProgram* program);
  // The program of a function defined by data; null when memory runs out.
  static ExpressionProgram* NewDataProgram(const Sketch& sketch, const GObj* function);
};

}  // namespace vel
