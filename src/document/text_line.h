#pragma once
// Text lines from a stream, for the UTF-8 text files the program reads.
#include <string>

#include "document/stream_record.h"

namespace vel {

// Reads one line ended by LF, CR LF or a lone CR (the ending is not kept)
// and converts it from UTF-8. At the end of the data the result is 25; the
// bytes of an unfinished last line then go, unconverted, to *rawTail when
// the caller asks for them, and *line is empty.
Status ReadTextLine(StreamHandle handle, std::u16string* line, std::string* rawTail = nullptr);

}  // namespace vel
