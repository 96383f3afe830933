#pragma once
// File-name wildcards as the file dialogs and drop targets use them: "*"
// any run of characters, "?" any one character, letters compared without
// regard to case; a list holds patterns separated by ";".
#include <string>
#include <string_view>

namespace vel {

// The pattern list is read up to its first 259 characters.
inline constexpr size_t kPatternListRoom = 259;

bool MatchesWildcard(std::u16string_view name, std::u16string_view pattern);
// True when the name matches one of the ";"-separated patterns (blanks
// around a pattern are ignored).
bool MatchesAnyPattern(std::u16string_view name, std::u16string_view patterns);

}  // namespace vel
