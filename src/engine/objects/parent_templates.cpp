// Parent-genus templates and distinctness rules.
//
// A template is a short list of 8-bit tokens: a genus number (1..89; a
// compound genus accepts either alternative) or one of the markers below,
// ended by kEnd (0) or the end of the array. Encodings:
//   rest: X              kRest, X            (X may be kAny or an A-or-B choice)
//   A or B               kOr, A, B
//   X (then anything)    X, kThenAnything
//   with N parents: L1; otherwise: L2
//                        kCount, N, L1..., kOtherwise, L2...
// A template whose first token is kEnd checks nothing (template 0).
#include "engine/objects/parent_templates.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr int8_t kEnd = 0;
constexpr int8_t kAny = -1;
constexpr int8_t kRest = -2;
constexpr int8_t kOr = -3;
constexpr int8_t kThenAnything = -4;
constexpr int8_t kCount = -5;
constexpr int8_t kOtherwise = -6;

constexpr int32_t kTemplateTokens = 8;

struct ParentTemplate {
  int8_t tokens[kTemplateTokens];
};

constexpr std::array<ParentTemplate, kTemplateCount> kTemplates = {{
    {{kEnd}},                                     // 0: no check
    {{14}},                                       // 1: 14
    {{kRest, 4}},                                 // 2: rest: 4
    {{4, 77}},                                    // 3: 4, 77
    {{4, 7}},                                     // 4: 4, 7
    {{7, 7}},                                     // 5: 7, 7
    {{22}},                                       // 6: 22
    {{7, 8}},                                     // 7: 7, 8
    {{8, 8}},                                     // 8: 8, 8
    {{5}},                                        // 9: 5
    {{74}},                                       // 10: 74
    {{88, kRest, 4}},                             // 11: 88, rest: 4
    {{88}},                                       // 12: 88
    {{88, kRest, 43}},                            // 13: 88, rest: 43
    {{88, 44}},                                   // 14: 88, 44
    {{88, 74}},                                   // 15: 88, 74
    {{88, 4, 4, 4, 43}},                          // 16: 88, 4, 4, 4, 43
    {{88, 44, 43}},                               // 17: 88, 44, 43
    {{88, 74, 43}},                               // 18: 88, 74, 43
    {{88, 4, 44}},                                // 19: 88, 4, 44
    {{88, 4, 74}},                                // 20: 88, 4, 74
    {{88, 89, 89, 43}},                           // 21: 88, 89, 89, 43
    {{88, 4, 14, 14}},                            // 22: 88, 4, 14, 14
    {{88, 4, 46}},                                // 23: 88, 4, 46
    {{88, 7}},                                    // 24: 88, 7
    {{kAny, 5, 4, kRest, kAny}},                  // 25: any, 5, 4, rest: any
    {{kRest, kAny}},                              // 26: rest: any
    {{15}},                                       // 27: 15
    {{kCount, 1, 23, kOtherwise, 22, kRest, 4}},  // 28: with 1 parents: 23; otherwise: 22, rest: 4
    {{7}},                                        // 29: 7
    {{kRest, kOr, 28, 54}},                       // 30: rest: 28 or 54
    {{4, 34}},                                    // 31: 4, 34
    {{12, 34}},                                   // 32: 12, 34
    {{22, 34}},                                   // 33: 22, 34
    {{kRest, 33}},                                // 34: rest: 33
    {{kCount, 2, 14, 14, kOtherwise, kRest, 4}},  // 35: with 2 parents: 14, 14; otherwise: rest: 4
    {{78}},                                       // 36: 78
    {{82}},                                       // 37: 82
    {{34}},                                       // 38: 34
    {{28, 34}},                                   // 39: 28, 34
    {{28, 28, 34}},                               // 40: 28, 28, 34
    {{54, 34}},                                   // 41: 54, 34
    {{kRest, 1}},                                 // 42: rest: 1
    {{80, kRest, 28}},                            // 43: 80, rest: 28
    {{54, kThenAnything}},                        // 44: 54 (then anything)
    {{22, 4, 4}},                                 // 45: 22, 4, 4
    {{81}},                                       // 46: 81
    {{83}},                                       // 47: 83
    {{82}},                                       // 48: 82
    {{24}},                                       // 49: 24
    {{4, 4, 34}},                                 // 50: 4, 4, 34
    {{7, 34}},                                    // 51: 7, 34
    {{4, 17}},                                    // 52: 4, 17
    {{13, 15}},                                   // 53: 13, 15
    {{4, 5}},                                     // 54: 4, 5
    {{28, 5}},                                    // 55: 28, 5
    {{87, 84}},                                   // 56: 87, 84
    {{4, 62, 4, kRest, kAny}},                    // 57: 4, 62, 4, rest: any
    {{4, 4, 4, kRest, kAny}},                     // 58: 4, 4, 4, rest: any
    {{62, kAny}},                                 // 59: 62, any
    {{62, 34}},                                   // 60: 62, 34
    {{54, 54, 34}},                               // 61: 54, 54, 34
}};

constexpr bool IsGenusToken(int8_t t) {
  return t > 0 && t < kGenusCount;
}

// One list [k, stop): positions are a genus, kAny or kOr A B; kRest must be
// followed by one position and end the list; kThenAnything follows a position.
constexpr bool ValidList(const int8_t* t, int32_t k, int32_t stop) {
  bool any = false;
  while (k < stop && t[k] != kEnd && t[k] != kOtherwise) {
    if (t[k] == kThenAnything) return any && (k + 1 == stop || t[k + 1] == kEnd);
    const bool rest = t[k] == kRest;
    if (rest) ++k;
    if (k >= stop) return false;
    if (t[k] == kOr) {
      if (k + 2 >= stop || !IsGenusToken(t[k + 1]) || !IsGenusToken(t[k + 2])) return false;
      k += 3;
    } else if (t[k] == kAny || IsGenusToken(t[k])) {
      ++k;
    } else {
      return false;
    }
    if (rest) return k == stop || t[k] == kEnd || t[k] == kOtherwise;
    any = true;
  }
  return true;
}

constexpr bool ValidTemplates() {
  for (const ParentTemplate& tpl : kTemplates) {
    const int8_t* t = tpl.tokens;
    if (t[0] == kCount) {
      int32_t otherwise = 2;
      while (otherwise < kTemplateTokens && t[otherwise] != kOtherwise) ++otherwise;
      if (t[1] < 0 || otherwise >= kTemplateTokens) return false;
      if (!ValidList(t, 2, otherwise) || !ValidList(t, otherwise + 1, kTemplateTokens)) {
        return false;
      }
    } else if (!ValidList(t, 0, kTemplateTokens)) {
      return false;
    }
  }
  return true;
}
static_assert(ValidTemplates(), "malformed parent-genus template");

DiagnosticSink g_diagnosticSink = nullptr;

// Why a template check failed, for the diagnostic line.
struct Mismatch {
  int32_t expected = 0;
  int32_t found = 0;
  int32_t position = 0;  // 1-based
};

constexpr bool IsValueGenus(int32_t g) {
  return g == ToIndex(Genus::DistanceValue) || g == ToIndex(Genus::AngleValue) ||
         g == ToIndex(Genus::ScalarValue) || g == ToIndex(Genus::Parameter) ||
         g == ToIndex(Genus::DistanceParameter) || g == ToIndex(Genus::AngleParameter);
}

// A parent of genus g against an expected genus, with the value rule.
bool GenusFits(int32_t g, int32_t expected) {
  if (GenusIsA(g, expected)) return true;
  return IsValueGenus(expected) && g <= 76 && GenusIsA(g, Genus::Value);
}

// The genus a token position expects of the parent of genus g: the token
// itself, or for A or B, A when g descends from A, else B. kAny for any.
int32_t ExpectedGenus(const int8_t* token, int32_t g) {
  if (token[0] == kOr) return GenusIsA(g, token[1]) ? token[1] : token[2];
  return token[0];
}

// The expected genus reported when a position has no parent.
int32_t ReportedGenus(const int8_t* token) {
  if (token[0] == kOr) return token[1];
  if (token[0] == kAny) return ToIndex(Genus::Object);
  return token[0];
}

bool CheckTemplate(const ParentTemplate& tpl, const int32_t* genera, int32_t count,
                   Mismatch* mismatch) {
  const int8_t* t = tpl.tokens;
  if (t[0] == kEnd) return true;
  if (count < 0 || genera == nullptr) count = 0;

  // The list to read: [begin, stop).
  int32_t begin = 0;
  int32_t stop = kTemplateTokens;
  if (t[0] == kCount) {
    int32_t otherwise = 2;
    while (otherwise < kTemplateTokens && t[otherwise] != kOtherwise) ++otherwise;
    if (count == t[1]) {
      begin = 2;
      stop = otherwise;
    } else {
      begin = otherwise + 1;
    }
  }
  for (int32_t k = begin; k < stop; ++k) {
    if (t[k] == kEnd) {
      stop = k;
      break;
    }
  }

  int32_t k = begin;
  bool rest = false;
  for (int32_t p = 0; p < count; ++p) {
    if (k >= stop) return true;  // more parents than the template lists: not checked
    if (t[k] == kThenAnything) return true;
    if (t[k] == kRest) {
      rest = true;
      ++k;
      if (k >= stop) return true;
    }
    const int32_t g = genera[p];
    if (t[k] != kAny) {
      const int32_t expected = ExpectedGenus(&t[k], g);
      if (!GenusFits(g, expected)) {
        *mismatch = Mismatch{expected, g, p + 1};
        return false;
      }
    }
    if (!rest) k += (t[k] == kOr) ? 3 : 1;
  }
  // Too few parents: a genus position (not rest: nor (then anything)) is unread.
  if (!rest && k < stop && t[k] != kRest && t[k] != kThenAnything) {
    *mismatch = Mismatch{ReportedGenus(&t[k]), ToIndex(Genus::None), count + 1};
    return false;
  }
  return true;
}

const ParentTemplate* TemplateOfRow(int32_t row, bool* valid) {
  const ConstraintDesc* desc = GetConstraint(row);
  *valid = desc != nullptr;
  if (desc == nullptr || desc->parentTemplate >= kTemplateCount) return nullptr;
  return &kTemplates[desc->parentTemplate];
}

// 1 when the parents named by the byte's bits 1..8 (parent i <-> bit i+1)
// are pairwise different.
bool SelectedDistinct(uint32_t bits, const ObjRef* parents, int32_t count) {
  for (int32_t i = 0; i < 8 && i < count; ++i) {
    if ((bits & (1u << (i + 1))) == 0) continue;
    for (int32_t j = i + 1; j < 8 && j < count; ++j) {
      if ((bits & (1u << (j + 1))) == 0) continue;
      if (parents[i] == parents[j]) return false;
    }
  }
  return true;
}

}  // namespace

int32_t CheckParentGenera(const int32_t* genera, int32_t count, int32_t row) {
  bool valid = false;
  const ParentTemplate* tpl = TemplateOfRow(row, &valid);
  if (!valid) return 0;
  if (tpl == nullptr) return 1;  // template 62: no template
  Mismatch mismatch;
  return CheckTemplate(*tpl, genera, count, &mismatch) ? 1 : 0;
}

int32_t CheckTemplateGenera(int32_t templateIndex, const int32_t* genera, int32_t count) {
  if (templateIndex < 0) return 0;
  if (templateIndex >= kTemplateCount) return 1;
  Mismatch mismatch;
  return CheckTemplate(kTemplates[static_cast<std::size_t>(templateIndex)], genera, count,
                       &mismatch)
             ? 1
             : 0;
}

int32_t TemplateParentDemand(int32_t row, const int32_t* genera, int32_t count, int32_t parent) {
  bool valid = false;
  const ParentTemplate* tpl = TemplateOfRow(row, &valid);
  if (tpl == nullptr || genera == nullptr || parent < 0 || parent >= count) return 0;
  const int8_t* t = tpl->tokens;
  if (t[0] == kEnd) return 0;
  int32_t begin = 0;
  int32_t stop = kTemplateTokens;
  if (t[0] == kCount) {
    int32_t otherwise = 2;
    while (otherwise < kTemplateTokens && t[otherwise] != kOtherwise) ++otherwise;
    if (count == t[1]) {
      begin = 2;
      stop = otherwise;
    } else {
      begin = otherwise + 1;
    }
  }
  for (int32_t k = begin; k < stop; ++k) {
    if (t[k] == kEnd) {
      stop = k;
      break;
    }
  }
  int32_t k = begin;
  bool rest = false;
  for (int32_t p = 0; p <= parent; ++p) {
    if (k >= stop || t[k] == kThenAnything) return 0;
    if (t[k] == kRest) {
      rest = true;
      ++k;
      if (k >= stop) return 0;
    }
    if (p == parent) return t[k] == kAny ? 0 : ExpectedGenus(&t[k], genera[p]);
    if (!rest) k += (t[k] == kOr) ? 3 : 1;
  }
  return 0;
}

int32_t CheckParentGenusTemplate(const Sketch& sketch, HeapHandle parents, int32_t row) {
  bool valid = false;
  const ParentTemplate* tpl = TemplateOfRow(row, &valid);
  if (!valid) return 0;
  if (tpl == nullptr) return 1;

  uint32_t count = 0;
  const uint32_t* items = parents != 0 ? sketch.heap.GetBlockData(parents, &count) : nullptr;
  if (items == nullptr) count = 0;
  std::vector<int32_t> genera(count);
  for (uint32_t i = 0; i < count; ++i) {
    const GObj* parent = sketch.At(static_cast<ObjRef>(items[i]));
    // A stale handle has no genus: only an "any" position accepts it.
    genera[i] = parent != nullptr ? parent->genus : -1;
  }
  Mismatch mismatch;
  if (CheckTemplate(*tpl, genera.data(), static_cast<int32_t>(count), &mismatch)) return 1;

  char line[256];
  std::snprintf(line, sizeof line,
                "Constrained GObj (constraint=%i) mismatches parent genera template. Template "
                "expected %i, found %i, in (1-based) parent position %i.\n",
                row, mismatch.expected, mismatch.found, mismatch.position);
  WriteDiagnostic(line);
  return 0;
}

int32_t CheckParentsDistinct(int32_t row, const ObjRef* parents, int32_t count) {
  const ConstraintDesc* desc = GetConstraint(row);
  if (desc == nullptr) return 0;
  if (parents == nullptr || count < 0) count = 0;
  const uint32_t rule = desc->distinctRule;
  if (rule == 0) return 1;
  if (rule == 0xff) {
    for (int32_t i = 0; i < count; ++i) {
      for (int32_t j = i + 1; j < count; ++j) {
        if (parents[i] == parents[j]) return 0;
      }
    }
    return 1;
  }
  if (rule == 1) {
    int32_t different = 0;
    for (int32_t i = 0; i < count && different < 3; ++i) {
      bool seen = false;
      for (int32_t j = 0; j < i && !seen; ++j) seen = parents[j] == parents[i];
      if (!seen) ++different;
    }
    return different >= 3 ? 1 : 0;
  }
  if (!SelectedDistinct(rule & 0xffu, parents, count)) return 0;
  const uint32_t high = (rule >> 8) & 0xffu;
  if (high != 0 && !SelectedDistinct(high, parents, count)) return 0;
  return 1;
}

void SetDiagnosticSink(DiagnosticSink sink) {
  g_diagnosticSink = sink;
}

void WriteDiagnostic(const char* line) {
  if (line == nullptr) return;
  if (g_diagnosticSink != nullptr) {
    g_diagnosticSink(line);
  } else {
    std::fputs(line, stderr);
  }
}

}  // namespace vel
