#pragma once
// Pictures as tagged records 8002 on engine streams: the record header, then
// the picture chunk written and read through a sink over the stream handle.
#include "document/dib_header.h"
#include "document/stream_record.h"

namespace vel {

// 0, a failure of the stream before the chunk, or 101 when writing the chunk
// failed; the stream is then put back where the record began, so the next
// record written replaces the failed one.
Status WriteDibToStream(StreamHandle handle, const DibBlock& block);
// The stream stands at a chunk (its record header read). 0 with the block,
// or with an empty one for a chunk to skip; 4 for any failure, leaving
// *block as it was.
Status ReadDibFromStream(StreamHandle handle, DibBlock* block);

}  // namespace vel
