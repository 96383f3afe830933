/*
 * Matches names against wildcard patterns, folding both sides one code unit at a time. A pattern
 * list is cut at its length limit, split at semicolons and trimmed of blanks, and each piece goes
 * to the single-pattern matcher until one fits.
 */
#include "engine/wildcard_match.h"

#include <cwctype>

namespace vel {

namespace {

char16_t Fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
  // Halves of surrogate pairs stay as they are, since alone they are no character to lower-case.
  if (c < 0x80 || (c >= 0xD800 && c <= 0xDFFF)) return c;
  return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

}  // namespace

bool MatchesWildcard(std::u16string_view name, std::u16string_view pattern) {
  // Greedy matching with one back-track point per star: linear in
  // practice, never exponential on patterns full of stars.
  size_t n = 0;
  size_t p = 0;
  size_t starP = std::u16string_view::npos;
  size_t starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::u16string_view::npos) {
      // Lets the last star swallow one more character and retries: "abac" against "*ac" fails at
      // b, restarts from 1, then from 2, and matches.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

bool MatchesAnySpec(std::u16string_view name, std::u16string_view patterns) {
  if (patterns.size() > kPatternListRoom) patterns = patterns.substr(0, kPatternListRoom);
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(u';', start);
    if (end == std::u16string_view::npos) end = patterns.size();
    std::u16string_view pattern = patterns.substr(start, end - start);
    while (!pattern.empty() && pattern.front() == u' ') pattern.remove_prefix(1);
    while (!pattern.empty() && pattern.back() == u' ') pattern.remove_suffix(1);
    if (!pattern.empty() && MatchesWildcard(name, pattern)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace vel
