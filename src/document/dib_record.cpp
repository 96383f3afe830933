/*
 * Carries a DIB block to and from an engine stream, turning exceptions raised on the way into
 * status codes.
 */
#include "document/dib_record.h"

#include "document/dib_chunk.h"
#include "document/stream.h"
#include "document/stream_handle_sink.h"
#include "document/tagged_record.h"

namespace vel {

Status WriteDibToStream(StreamHandle handle, const DibBlock& block) {
  uint32_t start = 0;
  Status s = StreamTell(handle, &start);
  if (s != kStatusOk) return s;
  try {
    uint32_t padded = 0;
    // The header holds the record's length, so that is computed from the block before the chunk is
    // written.
    s = WriteRecordHeader(handle, static_cast<uint32_t>(DibRecordLength(block)), kDibRecordTag,
                          &padded);
    if (s != kStatusOk) return s;
    StreamHandleSink sink(handle);
    WriteStream stream(&sink);
    WriteDibRecord(stream, block);
    return kStatusOk;
  } catch (...) {
    StreamSeek(handle, start, kSeekSet);
    return kStatusDibWriteFailed;
  }
}

Status ReadDibFromStream(StreamHandle handle, DibBlock* block) {
  // *block is assigned only after the whole chunk has been read, so an exception cannot leave it
  // half filled.
  try {
    StreamHandleSink sink(handle);
    ReadStream stream(&sink);
    *block = ReadDibRecord(stream);
    return kStatusOk;
  } catch (...) {
    return kStatusDibReadFailed;
  }
}

}  // namespace vel
