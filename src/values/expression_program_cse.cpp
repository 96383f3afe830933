// Common subexpressions of a program under construction: a subtree that
// occurs more than once is computed once, at the front, and every use
// becomes a copy of its stack slot.
#include <vector>

#include "values/expression_program.h"

namespace vel {
namespace {

constexpr int32_t kMaxSharedIndex = kTokenIndexMask;

bool IsShared(uint16_t token) {
  return TokenClass(token) == kTokenShared;
}

enum class Match { kSame, kDifferent, kMetShared };

// Compares the subtrees of `span` items that begin at a and b.
Match CompareSubtrees(const std::vector<ProgramItem>& items, int32_t a, int32_t b, int32_t span) {
  for (int32_t k = 0; k < span; ++k) {
    const ProgramItem& x = items[static_cast<size_t>(a + k)];
    const ProgramItem& y = items[static_cast<size_t>(b + k)];
    if (IsShared(x.token) || IsShared(y.token)) return Match::kMetShared;
    if (x.token != y.token || x.span != y.span) return Match::kDifferent;
  }
  return Match::kSame;
}

// The first items of the uses of the candidate that ends at `last`: the
// candidate's own first, then up to kMaxSharedUses - 1 earlier ones.
std::vector<int32_t> FindUses(const std::vector<ProgramItem>& items, int32_t last) {
  const int32_t span = items[static_cast<size_t>(last)].span;
  const int32_t first = last - span + 1;
  std::vector<int32_t> uses{first};
  int32_t j = first - 1;
  while (j >= 0 && static_cast<int32_t>(uses.size()) < kMaxSharedUses) {
    const int32_t s = items[static_cast<size_t>(j)].span;
    if (s == span) {
      const Match m = CompareSubtrees(items, j - span + 1, first, span);
      if (m == Match::kMetShared) break;
      if (m == Match::kSame) uses.push_back(j - span + 1);
      j -= span;  // equal subtrees never overlap; a different one holds none
    } else if (s < span) {
      j -= s;  // too small to hold one
    } else {
      --j;  // a larger subtree may hold one: step inside
    }
  }
  return uses;
}

void RecomputeSpans(std::vector<ProgramItem>* items) {
  std::vector<int32_t> open;  // spans of the complete subtrees so far
  for (ProgramItem& item : *items) {
    const uint16_t cls = TokenClass(item.token);
    const uint16_t index = TokenIndex(item.token);
    int32_t span = 1;
    if (cls == kTokenOperator && index <= kOpPower && open.size() >= 2) {
      span += open.back();
      open.pop_back();
      span += open.back();
      open.pop_back();
    } else if ((cls == kTokenOperator || cls == kTokenFunction || cls == kTokenFunctionCall) &&
               !open.empty()) {
      span += open.back();
      open.pop_back();
    }
    item.span = span;
    open.push_back(span);
  }
}

}  // namespace

void ExpressionProgram::EliminateCommonSubexpressions(ProgramBuilder* b) {
  std::vector<ProgramItem>& items = b->items;
  while (b->sharedCount < kMaxSharedIndex &&
         static_cast<int32_t>(items.size()) <= kMaxSharingLength) {
    std::vector<int32_t> uses;
    int32_t size = 0;
    for (auto last = static_cast<int32_t>(items.size()) - 2; last >= 2; --last) {
      size = items[static_cast<size_t>(last)].span;
      if (size <= 1) continue;
      uses = FindUses(items, last);
      if (uses.size() >= 2) break;
    }
    if (uses.size() < 2) return;
    const int32_t first = uses.front();
    for (ProgramItem& item : items) {
      if (IsShared(item.token)) item.token = static_cast<uint16_t>(item.token + 1);
    }
    std::vector<ProgramItem> rebuilt(items.begin() + first, items.begin() + first + size);
    rebuilt.reserve(items.size() + 1);
    // One walk over the items replaces each use by one shared-value token.
    std::vector<bool> starts(items.size(), false);
    for (int32_t u : uses) starts[static_cast<size_t>(u)] = true;
    for (size_t i = 0; i < items.size();) {
      if (starts[i]) {
        rebuilt.push_back(ProgramItem{kTokenShared, 1});
        i += static_cast<size_t>(size);
      } else {
        rebuilt.push_back(items[i]);
        ++i;
      }
    }
    items.swap(rebuilt);
    RecomputeSpans(&items);
    ++b->maxDepth;
    ++b->sharedCount;
  }
}

}  // namespace vel
