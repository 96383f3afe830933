#pragma once
// UTF-16 text written out as UTF-8.
#include <string>
#include <string_view>

namespace vel {

// How a surrogate without its partner is written.
enum class LoneSurrogate { kReplace, kRefuse };

// Appends text to out. With kReplace a lone surrogate becomes U+FFFD; with
// kRefuse the call stops there and answers false (out then holds the
// characters before it).
bool AppendUtf8(std::u16string_view text, std::string* out,
                LoneSurrogate lone = LoneSurrogate::kReplace);

}  // namespace vel
