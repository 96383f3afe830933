#pragma once
// Symbolic differentiation by term rewriting on postfix programs. The
// program D(f(x)) is rewritten with a fixed rule set until no rule applies:
// user functions are inlined, the differentiation rules applied, constants
// folded, signs, powers and fractions normalised, small whole powers of sums
// expanded and terms and factors sorted so that the infix writer gives a
// textbook form. Rules are lists of 16-bit pattern and replacement codes
// (rewrite_rules.cpp); the engine here matches and applies them.
#include <cstdint>
#include <vector>

#include "engine/base/handles.h"
#include "values/expression_token.h"

namespace vel {

struct LongOperation;
struct Sketch;

// The program being rewritten: postfix tokens and a pool of distinct
// constants. In function mode pool entry 0 is the variable x.
struct RewriteProgram {
  std::vector<uint16_t> tokens;
  std::vector<double> constants;
};

// The derivative operator D, used only inside the rewriter.
inline constexpr uint16_t kTokenDerivative = kTokenFunction | kFnDerivative;

// Limits: passes over the whole program, rule applications at one node in
// one visit, pool entries. A program that would grow past kMaxRewriteTokens
// or nest deeper than kMaxRewriteDepth, or a run that applies more than
// kMaxRewriteApplications rules or visits more than kMaxRewriteVisits nodes
// in all, counts as reaching a step limit, so that no input can make the
// rewriting grow without bound or run for minutes.
inline constexpr int32_t kMaxRewritePasses = 20000;
inline constexpr int32_t kMaxRulesAtNode = 300;
inline constexpr int32_t kMaxRewriteConstants = 4095;
inline constexpr int32_t kMaxRewriteTokens = 4096;
inline constexpr int32_t kMaxRewriteDepth = 2000;
inline constexpr int64_t kMaxRewriteApplications = 500000;
inline constexpr int64_t kMaxRewriteVisits = 5000000;

// Internal status of a run.
enum RewriteStatus : int32_t {
  kRewriteUnchanged = 0,
  kRewriteChanged = 1,
  kRewriteStepLimit = 2,
  kRewritePoolFull = 5,
  kRewriteCancelled = 6,
  kRewriteOutOfMemory = 7,
};

// Results of RewriteToFixpoint.
inline constexpr int32_t kRewriteOk = 0;
inline constexpr int32_t kRewriteFailedMemory = 100;
inline constexpr int32_t kRewriteFailedTooComplex = 134;
inline constexpr int32_t kRewriteFailedCancelled = 136;

// Rewrites the program until no rule applies. `parents` is the parent list
// the references and calls index; inlining appends to it (the handle is
// written back in every case). `operation` is polled for a cancel (none:
// never cancelled). On success the pool is compacted and 0 returned; on
// failure the parent list is freed, the program emptied and 100, 134 or 136
// returned. The list and the objects it names are the sketch's. Not
// re-entrant; UI thread only.
int32_t RewriteToFixpoint(Sketch& sketch, HeapHandle* parents, LongOperation* operation,
                          RewriteProgram* program);

// Counters of the last run, for tests and benchmarks.
struct RewriteStatistics {
  int32_t passes = 0;
  int64_t applications = 0;
  int64_t visits = 0;
  int32_t largestProgram = 0;
  int32_t status = 0;  // RewriteStatus at the end
};
const RewriteStatistics& LastRewriteStatistics();

}  // namespace vel
