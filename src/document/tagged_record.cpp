/*
 * Writes and reads records made of a length, a tag and a payload on a stream handle. The functions
 * that work on a loaded stream copy it into a local StreamRecord, advance that copy and store it
 * back once, so position, length and sticky error change together; the others go through the
 * handle calls and seek back where the stream must stay put. The header has to be read before the
 * body, because it yields the padded length that the body read takes. The last function works on a
 * plain memory block and touches no stream.
 */
#include "document/tagged_record.h"

#include <cstring>

#include "document/stream.h"
#include "engine/base/little_endian.h"
#include "engine/memory/reserve_alloc.h"

namespace vel {
namespace {

// A handle that cannot be loaded counts as unpadded.
bool IsPadded(StreamHandle handle) {
  StreamRecord r;
  return LoadStream(handle, &r) && r.padded != 0;
}

// Only ever raises the mark. It serves the readers that go through handle calls and so hold no
// loaded copy to update.
void NoteRecordSize(StreamHandle handle, uint32_t paddedLength) {
  StreamRecord r;
  if (!LoadStream(handle, &r) || r.largestRecord >= paddedLength) return;
  r.largestRecord = paddedLength;
  StoreStream(handle, r);
}

// Doubles as the non-null body of an empty record and as the zero byte written after a large odd
// payload.
const uint8_t kEmptyBody[1] = {0};
// Records up to this size go to the stream in one write with their header.
constexpr uint32_t kSmallRecord = 1024;

}  // namespace

uint64_t PaddedRecordLength(uint32_t length, bool padded) {
  // Adding one and clearing the lowest bit turns 5 into 6 and leaves 6 as it is. The sum is done
  // in 64 bits, so 0xFFFFFFFF gives 0x100000000 instead of wrapping to 0.
  return padded ? (static_cast<uint64_t>(length) + 1) & ~uint64_t{1} : length;
}

Status WriteRecordHeader(StreamHandle handle, uint32_t length, uint32_t tag,
                         uint32_t* paddedLength) {
  uint8_t header[kRecordHeaderSize];
  le::Put32(header, length);
  le::Put32(header + 4, tag);
  // One write: a failed write leaves the position where it was.
  Status status = StreamWrite(handle, kRecordHeaderSize, header);
  if (status == kStatusOk && paddedLength != nullptr) {
    // A padded length that does not fit 32 bits is reported as UINT32_MAX. Writing the payload and
    // its pad byte is left to the caller.
    const uint64_t padded = PaddedRecordLength(length, IsPadded(handle));
    *paddedLength = padded > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(padded);
  }
  return status;
}

// A null payload is accepted only with length 0. The writes advance the local copy, and the handle
// sees the outcome through a single store on either path.
Status WriteTaggedRecord(StreamHandle handle, uint32_t tag, uint32_t length, const void* payload) {
  if (length != 0 && payload == nullptr) return kStatusInvalidArgument;
  // One load and one store of the stream for the whole record: documents
  // are thousands of small records.
  StreamRecord r;
  if (!LoadStream(handle, &r)) return kStatusBadFileHandle;
  if (r.stickyError != kStatusOk) return r.stickyError;
  const uint64_t padded = PaddedRecordLength(length, r.padded != 0);
  // Keeps header plus padded body within 32 bits, so the size added up for the write below cannot
  // wrap.
  if (padded > UINT32_MAX - kRecordHeaderSize) return kStatusInvalidArgument;
  const uint32_t startPosition = r.position;
  const uint32_t startLength = r.length;
  uint8_t small[kRecordHeaderSize + kSmallRecord];  // only what is written is filled
  le::Put32(small, length);
  le::Put32(small + 4, tag);
  Status status = kStatusOk;
  // The padded length is compared, not the payload's: 1023 bytes on a padded stream become 1024
  // and, with the header, fill the 1032-byte buffer exactly.
  if (padded <= kSmallRecord) {
    if (length != 0) std::memcpy(small + kRecordHeaderSize, payload, length);
    // The buffer is uninitialised, so the pad byte must be set or a stray stack byte would reach
    // the stream.
    if (padded > length) small[kRecordHeaderSize + length] = 0;
    status = WriteToRecord(&r, kRecordHeaderSize + static_cast<uint32_t>(padded), small);
  } else {
    status = WriteToRecord(&r, kRecordHeaderSize, small);
    if (status == kStatusOk) status = WriteToRecord(&r, length, payload);
    if (status == kStatusOk && padded > length) status = WriteToRecord(&r, 1, kEmptyBody);
  }
  if (status != kStatusOk) {
    // Nothing of the record stays: the stream ends at the last whole one.
    r.stickyError = status;
    r.position = startPosition;
    r.length = startLength;
    // Resetting the fields does not move the file itself, whose own position may have advanced
    // with the writes that succeeded.
    if (r.kind == kStreamFile) SeekFile(static_cast<FILE*>(r.target), startPosition, SEEK_SET);
    StoreStream(handle, r);
    return status;
  }
  // The mark counts the padded body without its header.
  if (r.largestRecord < padded) r.largestRecord = static_cast<uint32_t>(padded);
  StoreStream(handle, r);
  return kStatusOk;
}

namespace {

// The header at the position of a loaded stream, read and consumed.
Status ReadHeaderOf(StreamRecord* r, uint32_t* tag, uint32_t* length, uint32_t* paddedLength) {
  uint8_t header[kRecordHeaderSize];
  Status status = ReadFromRecord(r, kRecordHeaderSize, header);
  if (status != kStatusOk) return status;
  const uint32_t n = le::Get32(header);
  // Only a length of 0xFFFFFFFF on a padded stream passes 32 bits here.
  const uint64_t padded = PaddedRecordLength(n, r->padded != 0);
  // No stream this layer handles can hold such a body.
  if (padded > UINT32_MAX) return kStatusEndOfData;
  if (length != nullptr) *length = n;
  if (tag != nullptr) *tag = le::Get32(header + 4);
  if (paddedLength != nullptr) *paddedLength = static_cast<uint32_t>(padded);
  return kStatusOk;
}

// The body of the record whose header was just read. A large body that
// would pass the end is not read at all: the stream goes to its end and the
// result is 25 without a sticky error (*sticky false).
Status ReadBodyOf(StreamRecord* r, uint32_t paddedLength, const uint8_t** body, bool* sticky) {
  *body = nullptr;
  *sticky = true;
  if (paddedLength == 0) {
    *body = kEmptyBody;
    return kStatusOk;
  }
  // Smaller bodies skip this check and leave a missing end to the read itself.
  if (paddedLength >= kLargeRecordBody) {
    const int64_t left = RemainingInRecord(*r);
    // A negative remainder also leaves the outcome to the read. With 50000 bytes left at position
    // 100, a body of 70000 moves the stream to 50100 and returns kStatusEndOfData.
    if (left >= 0 && left < paddedLength) {
      const auto end = static_cast<uint32_t>(r->position + left);
      if (r->kind == kStreamFile) SeekFile(static_cast<FILE*>(r->target), end, SEEK_SET);
      r->position = end;
      *sticky = false;
      return kStatusEndOfData;
    }
  }
  const Status status = ReadIntoRecordScratch(r, paddedLength, body);
  if (status == kStatusOk && r->largestRecord < paddedLength) r->largestRecord = paddedLength;
  return status;
}

}  // namespace

Status ReadRecordHeader(StreamHandle handle, uint32_t* tag, uint32_t* length,
                        uint32_t* paddedLength) {
  StreamRecord r;
  if (!LoadStream(handle, &r)) return kStatusBadFileHandle;
  if (r.stickyError != kStatusOk) return r.stickyError;
  const Status status = ReadHeaderOf(&r, tag, length, paddedLength);
  // A failed header read sticks, the end of the data included, so later reads through this handle
  // return the same status.
  r.stickyError = status;
  StoreStream(handle, r);
  return status;
}

// An empty body is answered before the handle is looked at, so it succeeds even on a stream with a
// sticky error.
Status ReadRecordBody(StreamHandle handle, uint32_t paddedLength, const uint8_t** body) {
  *body = nullptr;
  if (paddedLength == 0) {
    *body = kEmptyBody;
    return kStatusOk;
  }
  StreamRecord r;
  if (!LoadStream(handle, &r)) return kStatusBadFileHandle;
  if (r.stickyError != kStatusOk) return r.stickyError;
  bool sticky = true;
  const Status status = ReadBodyOf(&r, paddedLength, body, &sticky);
  // After a large body was refused, the sticky error stays clear while the new position at the end
  // is still stored.
  if (sticky) r.stickyError = status;
  StoreStream(handle, r);
  return status;
}

// Header and body share one loaded copy. When the body fails, tag and length already hold the
// header's values, and the stream is not taken back to the header.
Status ReadRecord(StreamHandle handle, uint32_t* tag, uint32_t* length, const uint8_t** body) {
  *body = nullptr;
  StreamRecord r;
  if (!LoadStream(handle, &r)) return kStatusBadFileHandle;
  if (r.stickyError != kStatusOk) return r.stickyError;
  uint32_t padded = 0;
  // Starts true so that a header failure, which skips ReadBodyOf, is kept as the sticky error.
  bool sticky = true;
  Status status = ReadHeaderOf(&r, tag, length, &padded);
  if (status == kStatusOk) status = ReadBodyOf(&r, padded, body, &sticky);
  if (sticky) r.stickyError = status;
  StoreStream(handle, r);
  return status;
}

// A record whose tag is 0 cannot be told from the lack of a record by this result.
uint32_t PeekRecordTag(StreamHandle handle) {
  StreamRecord r;
  if (!LoadStream(handle, &r) || r.stickyError != kStatusOk) return 0;
  // The header is read into the working copy, which is not stored back:
  // the stream stays where it was. Only a file must be sought back.
  const uint32_t start = r.position;
  uint32_t tag = 0;
  const Status status = ReadHeaderOf(&r, &tag, nullptr, nullptr);
  if (r.kind == kStreamFile &&
      SeekFile(static_cast<FILE*>(r.target), start, SEEK_SET) != kStatusOk) {
    // Where the file stands is no longer known: that failure sticks.
    StreamSeek(handle, start, kSeekSet);
  }
  return status == kStatusOk ? tag : 0;
}

Status PeekRecordLength(StreamHandle handle, uint32_t* length) {
  uint32_t start = 0;
  Status status = StreamTell(handle, &start);
  if (status != kStatusOk) return status;
  status = ReadRecordHeader(handle, nullptr, length, nullptr);
  Status back = StreamSeek(handle, start, kSeekSet);
  // A failed header read outranks a failed seek back. If only the seek fails, *length has been set
  // all the same.
  return status != kStatusOk ? status : back;
}

// The capacity is matched against the padded length: a 5-byte payload on a padded stream needs a
// buffer of 6. With 8 the result is kStatusShortRecord, with 4 it is kStatusLongRecord and four
// bytes are filled.
Status ReadTaggedRecord(StreamHandle handle, void* buffer, uint32_t capacity, uint32_t* tag,
                        uint32_t* length) {
  uint32_t start = 0;
  Status status = StreamTell(handle, &start);
  if (status != kStatusOk) return status;
  uint32_t recordTag = 0;
  uint32_t recordLength = 0;
  uint32_t padded = 0;
  status = ReadRecordHeader(handle, &recordTag, &recordLength, &padded);
  if (status == kStatusOk && capacity != 0 && buffer == nullptr) status = kStatusInvalidArgument;
  if (status == kStatusOk && padded != 0) {
    if (padded <= capacity) {
      status = StreamRead(handle, padded, buffer);
    } else {
      status = StreamRead(handle, capacity, buffer);
      if (status == kStatusOk) status = StreamSeek(handle, padded - capacity, kSeekCurrent);
    }
  }
  if (status != kStatusOk) {
    StreamSeek(handle, start, kSeekSet);
    return status;
  }
  // Noted before the fit is judged, so a record that is too long or too short for the buffer
  // counts as well.
  NoteRecordSize(handle, padded);
  // An empty record fits a buffer of any capacity. Tag and length are set in this branch alone.
  if (padded == 0 || padded == capacity) {
    if (tag != nullptr) *tag = recordTag;
    if (length != nullptr) *length = recordLength;
    return kStatusOk;
  }
  StreamSeek(handle, start, kSeekSet);
  return padded < capacity ? kStatusShortRecord : kStatusLongRecord;
}

// The body is read into a block of its own and then copied behind a rebuilt header, so both blocks
// exist for a moment. The header keeps the unpadded length while *size counts the padding: 5 bytes
// on a padded stream give length 5 and size 14.
Status ReadRecordIntoNewBlock(StreamHandle handle, void** block, uint32_t* size) {
  *block = nullptr;
  *size = 0;
  uint32_t tag = 0;
  uint32_t length = 0;
  uint32_t padded = 0;
  Status status = ReadRecordHeader(handle, &tag, &length, &padded);
  if (status != kStatusOk) return status;
  if (padded > UINT32_MAX - kRecordHeaderSize) return kStatusEndOfData;
  void* body = nullptr;
  // The body is checked against the stream before the block is made.
  status = ReadStreamToNewBlock(handle, padded, &body);
  if (status != kStatusOk) return status;
  void* whole = AllocWithReserve(kRecordHeaderSize + padded, 0);
  if (whole == nullptr) {
    FreeMemory(body);
    return kStatusOutOfMemory;
  }
  auto* bytes = static_cast<uint8_t*>(whole);
  le::Put32(bytes, length);
  le::Put32(bytes + 4, tag);
  if (padded != 0) std::memcpy(bytes + kRecordHeaderSize, body, padded);
  FreeMemory(body);
  NoteRecordSize(handle, padded);
  *block = whole;
  *size = kRecordHeaderSize + padded;
  return kStatusOk;
}

Status CopyRecordRange(const void* records, uint32_t size, uint32_t startTag1, uint32_t startTag2,
                       uint32_t endTag1, uint32_t endTag2, void** copy, uint32_t* copySize) {
  *copy = nullptr;
  *copySize = 0;
  const auto* bytes = static_cast<const uint8_t*>(records);
  if (bytes == nullptr || size < kRecordHeaderSize) return kStatusMalformed;
  const uint32_t first = le::Get32(bytes + 4);
  if (first != startTag1 && first != startTag2) return kStatusMalformed;
  // 64-bit, so adding a header and a length near the 32-bit limit cannot wrap past the check
  // against size.
  uint64_t at = 0;
  // Fewer than 8 bytes left over end the walk, and the block then counts as malformed for want of
  // an end record.
  while (at + kRecordHeaderSize <= size) {
    const uint32_t length = le::Get32(bytes + at);
    const uint32_t tag = le::Get32(bytes + at + 4);
    const uint64_t end = at + kRecordHeaderSize + length;
    if (end > size) return kStatusMalformed;
    at = end;
    // The first record is tested too, so a start tag that is also an end tag copies just that one.
    // For payloads of 4 and 0 bytes, with the end tag on the second, the copy is 12 + 8 = 20
    // bytes.
    if (tag == endTag1 || tag == endTag2) {
      void* block = AllocWithReserve(static_cast<size_t>(at), 0);
      if (block == nullptr) return kStatusOutOfMemory;
      std::memcpy(block, bytes, static_cast<size_t>(at));
      *copy = block;
      *copySize = static_cast<uint32_t>(at);
      return kStatusOk;
    }
  }
  return kStatusMalformed;
}

}  // namespace vel
