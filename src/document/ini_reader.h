#pragma once
// A reader of INI-style text: section lines ("[name]") and key lines
// ("key = value") handed to a handler one by one.
#include <functional>
#include <string>

#include "document/stream_record.h"

namespace vel {

enum class IniLineKind { kSection, kKey };

// Receives a section line (key is the section name, value empty) or a key
// line; a non-zero result stops the read and is returned.
using IniHandler =
    std::function<Status(IniLineKind kind, const std::u16string& key, const std::u16string& value)>;

// Reads the stream line by line until its end (25 counts as success), a
// read failure or a handler's non-zero result. A last line without an
// ending is read like the others.
Status IniRead(StreamHandle stream, const IniHandler& handler);

// Removes leading and trailing ASCII white space.
void TrimSpace(std::u16string* text);

// Backslash escapes: \a \b \f \n \r \t \v become their control characters,
// a backslash before anything else leaves that character.
void UnescapeText(std::u16string* text);

}  // namespace vel
