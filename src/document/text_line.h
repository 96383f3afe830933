#pragma once
// Text lines from a stream, for the UTF-8 text files the program reads.
#include <string>

#include "document/stream_record.h"

namespace vel {

// Reads one line ended by LF, CR LF or a lone CR (the ending is not kept)
// and converts it from UTF-8. At the end of the data the result is 25; a
// last line without an ending comes with it, converted like the others
// (*line is empty when nothing was left).
Status ReadTextLine(StreamHandle handle, std::u16string* line);

}  // namespace vel
