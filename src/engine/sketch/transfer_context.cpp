// Generic transfer bodies, parameter blocks and the record helpers of the
// transfer protocol.
#include "engine/sketch/transfer_context.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "engine/base/little_endian.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/file_code_maps.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// A parameter block is one heap block, whose capacity is a 16-bit count of
// words; anything larger cannot be a block and is refused before allocating.
constexpr int64_t kMaxBlockBytes = 0xfffc * 4;

// The kinds whose `position` and `size` are used as a byte cursor. Object endpoints are reached
// through the sketch instead, so they fail this test.
bool IsExternal(const TransferEndpoint& e) {
  return e.kind == kEndpointMemory || e.kind == kEndpointFile;
}

// Whether an external endpoint can take or give `bytes` bytes.
bool HasRoom(const TransferEndpoint& e, int64_t bytes) {
  // The byte count is 64 bits wide so that a caller's 4 + payload sum cannot overflow before it is
  // compared. A size of -1 passes for any count, which leaves the caller of the transfer
  // answerable for the buffer's length.
  return e.position != nullptr && (e.size == -1 || e.size >= bytes);
}

// An external endpoint with a position and a size that is given or -1.
bool Usable(const TransferEndpoint& e) {
  // Weaker than HasRoom: it accepts a record of any stated length, even 0, for paths that report
  // short records instead of refusing them.
  return e.position != nullptr && e.size >= -1;
}

// Bytes a source offers; a size not given counts as exactly what is expected.
int32_t Offered(const TransferEndpoint& e, int32_t expected) {
  return e.size < 0 ? expected : e.size;
}

// Moves an external cursor forward and shrinks its remaining size; object endpoints are left
// alone, so callers can pass either end. The step is clamped because -1 means "not given": with 7
// bytes left, an unclamped step of 8 would turn an exhausted buffer into one of unknown size.
// Clamped, it moves 7 and leaves 0.
void Advance(TransferEndpoint* e, int32_t bytes) {
  if (!IsExternal(*e) || e->position == nullptr || bytes <= 0) return;
  if (e->size >= 0 && bytes > e->size) bytes = e->size;
  e->position += bytes;
  if (e->size >= 0) e->size -= bytes;
}

// The field [offset, offset + size) of an object record, or null when it
// does not lie inside the record.
uint8_t* ObjectField(GObj* obj, int32_t offset, int32_t size) {
  // Null covers both a missing object and a field outside it, so callers need a single check
  // before touching the bytes.
  if (obj == nullptr || offset < 0 || size < 0) return nullptr;
  // Both operands are widened before the addition so that the sum cannot wrap. In a 48-byte
  // record, offset 40 with size 8 passes (48 is not above 48), while offset 41 is refused.
  if (static_cast<uint64_t>(offset) + static_cast<uint64_t>(size) > obj->allocatedSize) {
    return nullptr;
  }
  return reinterpret_cast<uint8_t*>(obj) + offset;
}

// Gives 0 when there is no first parent, so a point without one still gets a code word.
int32_t GenusOfParent0(const TransferContext& context, const GObj* obj) {
  const GObj* parent = ParentAt(*context.sketch, obj, 0);
  return parent != nullptr ? parent->genus : 0;
}

}  // namespace

// Exchanges an object's parameter payload with a memory buffer in place. The block keeps its
// handle and capacity, and the 4-byte code word at the front of the buffer is neither read nor
// written.
Status SwapParamBlock(TransferContext* context, int32_t memorySize) {
  // If the source is not an object, the destination is only presumed to be one. The kind check
  // that follows rejects pairs such as object with object or memory with file.
  TransferEndpoint* objectEnd =
      context->source.kind == kEndpointObject ? &context->source : &context->destination;
  TransferEndpoint* bufferEnd =
      objectEnd == &context->source ? &context->destination : &context->source;
  if (objectEnd->kind != kEndpointObject || bufferEnd->kind != kEndpointMemory) {
    return kStatusMalformed;
  }
  GObj* obj = EndpointObject(*context, *objectEnd);
  if (obj == nullptr || obj->params == 0) return kStatusMissingBlock;
  if (!HasRoom(*bufferEnd, 4 + static_cast<int64_t>(memorySize))) return kStatusMalformed;
  uint32_t count = 0;
  uint32_t* items = TransferHeap(*context).GetBlockData(obj->params, &count);
  if (items == nullptr) return kStatusMissingBlock;
  // The block may be smaller than the caller's memory form. With 24 bytes asked and a block of 4
  // words, only 16 bytes change places and the last 8 in the buffer stay as they were.
  const int32_t n = std::min<int64_t>(memorySize, static_cast<int64_t>(count) * 4);
  std::swap_ranges(reinterpret_cast<uint8_t*>(items), reinterpret_cast<uint8_t*>(items) + n,
                   bufferEnd->position + 4);
  // The cursor moves by the full form, not by the bytes swapped, so the next record's place does
  // not depend on the block's capacity.
  if (context->advance) Advance(bufferEnd, 4 + memorySize);
  return kStatusOk;
}

// The sketch pointer is handed out unchecked, and the helpers below dereference it, so a context
// needs its sketch set before any object endpoint is resolved.
Sketch* TransferSketch(const TransferContext& context) {
  return context.sketch;
}

SketchHeap& TransferHeap(const TransferContext& context) {
  return context.sketch->heap;
}

// An endpoint of another kind yields null, which lets callers treat "not an object" and "no such
// object" alike.
GObj* EndpointObject(const TransferContext& context, const TransferEndpoint& endpoint) {
  if (endpoint.kind != kEndpointObject) return nullptr;
  return context.sketch->At(endpoint.object);
}

// Moves a fixed-size field lying at `fieldOffset` inside the object record. Object and memory
// endpoints hold the same in-memory form and are copied raw; the converter runs only when exactly
// one side is a file. Its last argument is 1 towards the file and 0 from it, and its byte count is
// the file form's.
Status TransferObjectState(TransferContext* context, int32_t fieldOffset, int32_t memorySize,
                           int32_t fileSize, TransferConverter converter) {
  if (context == nullptr || memorySize < 0 || fileSize < 0 || converter == nullptr) {
    return kStatusMalformed;
  }
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  // A size query looks at the destination's kind alone, so it can be answered before any buffer or
  // object exists.
  if (context->op == kTransferSize) {
    dst.size = dst.kind == kEndpointFile ? fileSize : memorySize;
    return kStatusOk;
  }
  if (context->op == kTransferSwap) {
    TransferEndpoint* objectEnd = src.kind == kEndpointObject ? &src : &dst;
    TransferEndpoint* bufferEnd = objectEnd == &src ? &dst : &src;
    if (objectEnd->kind != kEndpointObject || bufferEnd->kind != kEndpointMemory) {
      return kStatusMalformed;
    }
    // Field and buffer are both checked before the first byte moves, so a refused swap leaves the
    // two sides untouched.
    uint8_t* field = ObjectField(EndpointObject(*context, *objectEnd), fieldOffset, memorySize);
    if (field == nullptr) return kStatusMissingBlock;
    if (!HasRoom(*bufferEnd, memorySize)) return kStatusMalformed;
    std::swap_ranges(field, field + memorySize, bufferEnd->position);
    if (context->advance) Advance(bufferEnd, memorySize);
    return kStatusOk;
  }
  if (context->op != kTransferCopy) return kStatusMalformed;

  Status status = kStatusOk;
  if (src.kind == kEndpointObject) {
    uint8_t* field = ObjectField(EndpointObject(*context, src), fieldOffset, memorySize);
    if (field == nullptr) return kStatusMissingBlock;
    if (dst.kind == kEndpointObject) {
      uint8_t* target = ObjectField(EndpointObject(*context, dst), fieldOffset, memorySize);
      if (target == nullptr) return kStatusMissingBlock;
      // Source and destination may name the same object, in which case the ranges coincide;
      // memmove permits that.
      std::memmove(target, field, static_cast<size_t>(memorySize));
    } else if (dst.kind == kEndpointMemory) {
      if (!HasRoom(dst, memorySize)) return kStatusMalformed;
      std::memcpy(dst.position, field, static_cast<size_t>(memorySize));
    } else if (dst.kind == kEndpointFile) {
      if (!HasRoom(dst, fileSize)) return kStatusMalformed;
      status = converter(dst.position, field, fileSize, 1);
    } else {
      return kStatusMalformed;
    }
  } else if (src.kind == kEndpointMemory) {
    if (!HasRoom(src, memorySize)) return kStatusMalformed;
    if (dst.kind == kEndpointObject) {
      uint8_t* target = ObjectField(EndpointObject(*context, dst), fieldOffset, memorySize);
      if (target == nullptr) return kStatusMissingBlock;
      std::memcpy(target, src.position, static_cast<size_t>(memorySize));
    } else if (dst.kind == kEndpointMemory) {
      if (!HasRoom(dst, memorySize)) return kStatusMalformed;
      std::memmove(dst.position, src.position, static_cast<size_t>(memorySize));
    } else if (dst.kind == kEndpointFile) {
      if (!HasRoom(dst, fileSize)) return kStatusMalformed;
      status = converter(dst.position, src.position, fileSize, 1);
    } else {
      return kStatusMalformed;
    }
  } else if (src.kind == kEndpointFile) {
    if (!Usable(src)) return kStatusMalformed;
    // A file record of the wrong length is still read as far as it goes. With a file size of 8, a
    // record of 10 converts 8 bytes and reports a long record; one of 6 converts 6 and reports a
    // short one. The target is not cleared first, so bytes the converter does not reach keep their
    // earlier values.
    const int32_t offered = Offered(src, fileSize);
    const int32_t n = std::min(offered, fileSize);
    if (dst.kind == kEndpointObject) {
      uint8_t* target = ObjectField(EndpointObject(*context, dst), fieldOffset, memorySize);
      if (target == nullptr) return kStatusMissingBlock;
      status = converter(target, src.position, n, 0);
    } else if (dst.kind == kEndpointMemory) {
      if (!HasRoom(dst, memorySize)) return kStatusMalformed;
      status = converter(dst.position, src.position, n, 0);
    } else if (dst.kind == kEndpointFile) {
      if (!HasRoom(dst, fileSize)) return kStatusMalformed;
      std::memmove(dst.position, src.position, static_cast<size_t>(n));
    } else {
      return kStatusMalformed;
    }
    // The length result is merged rather than assigned, so it cannot hide a worse status from the
    // converter.
    if (offered > fileSize) status = WorstStatus(status, kStatusLongRecord);
    if (offered < fileSize) status = WorstStatus(status, kStatusShortRecord);
  } else {
    return kStatusMalformed;
  }
  // Each side moves by the size of its own form, which may differ. After a long record of 10 bytes
  // with a file size of 8, the 2 extra bytes remain under the cursor.
  if (context->advance) {
    Advance(&src, src.kind == kEndpointFile ? fileSize : memorySize);
    Advance(&dst, dst.kind == kEndpointFile ? fileSize : memorySize);
  }
  return status;
}

// Moves variable-length data whose layout only the converter knows. The converter is called in up
// to two passes: kBlockSize to learn the length, then kBlockRead or kBlockWrite to do the work.
// Swapping is refused, as is copying directly from object to object; such a copy has to go through
// an external buffer.
Status TransferBlockWithConverter(TransferContext* context, BlockConverter converter,
                                  int32_t blockSize) {
  if (context == nullptr || converter == nullptr || blockSize < 0) return kStatusMalformed;
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  if (context->op == kTransferSize) {
    // Only the converter can tell how long the object's file form is, so it is asked with no data
    // pointer. If the source states a size, that size is the answer instead.
    if (dst.kind == kEndpointFile && src.size < 0) {
      int32_t size = 0;
      Status status = converter(kBlockSize, EndpointObject(*context, src), nullptr, 0, &size);
      if (IsFailure(status)) return status;
      dst.size = size;
      return status;
    }
    dst.size = src.size >= 0 ? src.size : blockSize;
    return kStatusOk;
  }
  if (context->op != kTransferCopy) return kStatusNoSwap;

  if (IsExternal(src) && IsExternal(dst)) {
    // Memory buffers and file records hold the same external form.
    if (!Usable(src) || !Usable(dst)) return kStatusMalformed;
    // The destination's stated size decides the count, and otherwise what the source offers. A
    // source of 10 bytes into 16 copies 10 and reports a short record; a source of 20 into 16
    // copies 16 and reports nothing.
    int32_t n = dst.size >= 0 ? dst.size : Offered(src, blockSize);
    Status status = kStatusOk;
    if (src.size >= 0 && src.size < n) {
      n = src.size;
      status = kStatusShortRecord;
    }
    std::memmove(dst.position, src.position, static_cast<size_t>(n));
    return status;
  }
  if (IsExternal(src)) {
    GObj* obj = EndpointObject(*context, dst);
    if (obj == nullptr) return kStatusMissingBlock;
    if (!Usable(src)) return kStatusMalformed;
    const int32_t offered = Offered(src, blockSize);
    int32_t needed = 0;
    // The size pass sees the incoming bytes as well, since the needed length can depend on them.
    // Only a failure stops here; lesser statuses are carried on and merged with the read's.
    Status status = converter(kBlockSize, obj, src.position, offered, &needed);
    if (IsFailure(status)) return status;
    if (needed > offered) status = WorstStatus(status, kStatusShortRecord);
    // The read runs even when the record is short. The converter is given the length actually
    // offered and has to stay within it.
    status = WorstStatus(status, converter(kBlockRead, obj, src.position, offered, nullptr));
    if (offered > needed) status = WorstStatus(status, kStatusLongRecord);
    // Moves past what the block uses but not past the end of the record, so the surplus of a long
    // record is left for the caller.
    if (context->advance) Advance(&src, std::min(offered, needed));
    return status;
  }
  if (IsExternal(dst)) {
    GObj* obj = EndpointObject(*context, src);
    if (obj == nullptr) return kStatusMissingBlock;
    if (!Usable(dst)) return kStatusMalformed;
    // A stated size is passed to the converter as its limit, and the cursor later moves by that
    // whole room, whatever part of it the converter filled.
    int32_t room = dst.size;
    if (room < 0) {
      // Not given: the caller sized the buffer from a size query.
      Status status = converter(kBlockSize, obj, nullptr, 0, &room);
      if (IsFailure(status)) return status;
    }
    Status status = converter(kBlockWrite, obj, dst.position, room, nullptr);
    if (context->advance) Advance(&dst, room);
    return status;
  }
  return kStatusNotInVersion;
}

// Moves the class data at `classDataOffset` in the object record. Unlike TransferObjectState, the
// converter receives two flags, whether the target and whether the source are in memory form, and
// a file record shorter than the block is refused rather than read in part.
Status TransferClassBlock(TransferContext* context, ClassBlockConverter converter, int32_t fileSize,
                          int32_t memorySize, int32_t classDataOffset) {
  if (context == nullptr || converter == nullptr || fileSize < 0 || memorySize < 0) {
    return kStatusMalformed;
  }
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  if (context->op == kTransferSize) {
    dst.size = dst.kind == kEndpointFile ? fileSize : memorySize;
    return kStatusOk;
  }
  if (context->op != kTransferCopy) return kStatusNoSwap;

  // Memory buffers hold the memory form (what the size query promised), so
  // only a file record on one side goes through the converter.
  if (src.kind == kEndpointObject) {
    // The offset is checked against this object's allocated size, so an object allocated without
    // room for the class data gives a missing block instead of a read past its end.
    uint8_t* data = ObjectField(EndpointObject(*context, src), classDataOffset, memorySize);
    if (data == nullptr) return kStatusMissingBlock;
    if (dst.kind == kEndpointFile) {
      if (!HasRoom(dst, fileSize)) return kStatusMalformed;
      return converter(dst.position, data, 0, 1, nullptr);
    }
    if (dst.kind == kEndpointMemory) {
      if (!HasRoom(dst, memorySize)) return kStatusMalformed;
      std::memcpy(dst.position, data, static_cast<size_t>(memorySize));
      return kStatusOk;
    }
    uint8_t* target = ObjectField(EndpointObject(*context, dst), classDataOffset, memorySize);
    if (target == nullptr) return kStatusMissingBlock;
    std::memmove(target, data, static_cast<size_t>(memorySize));
    return kStatusOk;
  }
  if (src.kind == kEndpointMemory && dst.kind == kEndpointObject) {
    uint8_t* target = ObjectField(EndpointObject(*context, dst), classDataOffset, memorySize);
    if (target == nullptr) return kStatusMissingBlock;
    if (!HasRoom(src, memorySize)) return kStatusMalformed;
    std::memcpy(target, src.position, static_cast<size_t>(memorySize));
    return kStatusOk;
  }
  // What is left here is a file source with any destination, or a memory source going to memory or
  // a file.
  if (!IsExternal(src) || !Usable(src)) return kStatusMalformed;
  const int32_t toMemory = dst.kind == kEndpointFile ? 0 : 1;
  const int32_t fromMemory = src.kind == kEndpointFile ? 0 : 1;
  // The length demanded of the source follows the source's own form, while the room demanded of
  // the destination follows the destination's.
  const int32_t needed = fromMemory ? memorySize : fileSize;
  // A record too short to hold the whole block is not read at all.
  if (src.size >= 0 && src.size < needed) return kStatusMalformed;
  uint8_t* target = nullptr;
  if (dst.kind == kEndpointObject) {
    target = ObjectField(EndpointObject(*context, dst), classDataOffset, memorySize);
    if (target == nullptr) return kStatusMissingBlock;
  } else if (IsExternal(dst)) {
    if (!HasRoom(dst, toMemory ? memorySize : fileSize)) return kStatusMalformed;
    target = dst.position;
  } else {
    return kStatusMalformed;
  }
  // Both sides are in the same form, file to file or memory to memory, so the bytes pass through
  // without the converter. A source size of -1 never compares above `needed` and so reports no
  // long record.
  if (toMemory == fromMemory) {
    std::memmove(target, src.position, static_cast<size_t>(needed));
    return src.size > needed ? kStatusLongRecord : kStatusOk;
  }
  Status status = converter(target, src.position, toMemory, fromMemory, context);
  if (src.size > needed) status = WorstStatus(status, kStatusLongRecord);
  return status;
}

// Converts a rectangle as four 16-bit values, each little-endian outside and native inside. Whole
// fields only: 6 bytes convert three, 7 also convert three, and anything above 8 is cut to four.
Status CopyRectState(uint8_t* destination, const uint8_t* source, int32_t bytes,
                     int32_t toExternal) {
  static_assert(sizeof(ShortRect) == 8);
  const int32_t fields = std::clamp(bytes / 2, 0, 4);
  for (int32_t i = 0; i < fields; ++i) {
    if (toExternal) {
      int16_t v = 0;
      // Goes through memcpy because the byte pointers carry no promise of 16-bit alignment.
      std::memcpy(&v, source + 2 * i, 2);
      le::Put16(destination + 2 * i, static_cast<uint16_t>(v));
    } else {
      const int16_t v = static_cast<int16_t>(le::Get16(source + 2 * i));
      std::memcpy(destination + 2 * i, &v, 2);
    }
  }
  return kStatusOk;
}

// Transfers an object's `screenRect` through the generic state transfer. The size check comes
// first because that transfer would accept a short record and fill only part of the rectangle;
// here fewer than 8 bytes is an error.
Status TransferPositionState(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  Status status = kStatusOk;
  if (context->op == kTransferCopy && CheckTransferSize(context, 8, 8, &status)) return status;
  GObj* obj = EndpointObject(
      *context, context->source.kind == kEndpointObject ? context->source : context->destination);
  // With no object at either end the offset stays 0 and goes unused: size queries and
  // external-to-external copies do not look at a field, and a missing object is reported by
  // TransferObjectState.
  int32_t offset = 0;
  if (obj != nullptr) {
    offset = static_cast<int32_t>(reinterpret_cast<uint8_t*>(&obj->screenRect) -
                                  reinterpret_cast<uint8_t*>(obj));
  }
  return WorstStatus(status, TransferObjectState(context, offset, 8, 8, CopyRectState));
}

// For payloads whose bytes are the same inside and outside, so the direction does not matter. It
// does no byte-order conversion.
Status CopyBytesConverter(uint8_t* destination, const uint8_t* source, int32_t bytes,
                          int32_t /*toExternal*/) {
  if (bytes > 0) std::memmove(destination, source, static_cast<size_t>(bytes));
  return kStatusOk;
}

// Converts whole 8-byte doubles between native and little-endian order. A trailing remainder is
// not touched: 20 bytes convert two doubles and leave the last 4 bytes of the destination as the
// caller prepared them.
Status CopyDoublesConverter(uint8_t* destination, const uint8_t* source, int32_t bytes,
                            int32_t toExternal) {
  const int32_t units = bytes > 0 ? bytes / 8 : 0;
  for (int32_t i = 0; i < units; ++i) {
    if (toExternal) {
      double v = 0.0;
      std::memcpy(&v, source + 8 * i, 8);
      le::Put64(destination + 8 * i, std::bit_cast<uint64_t>(v));
    } else {
      const double v = std::bit_cast<double>(le::Get64(source + 8 * i));
      std::memcpy(destination + 8 * i, &v, 8);
    }
  }
  return kStatusOk;
}

// Finds the payload length from the source, for blocks without a fixed size. An object gives its
// block's capacity in bytes, or 0 if it is missing; an external source gives its size less the
// 4-byte code word.
int32_t GetParamBlockSize(const TransferContext* context) {
  if (context == nullptr) return -1;
  const TransferEndpoint& src = context->source;
  if (src.kind == kEndpointObject) {
    const GObj* obj = EndpointObject(*context, src);
    if (obj == nullptr) return 0;
    uint32_t count = 0;
    TransferHeap(*context).GetBlockData(obj->params, &count);
    return static_cast<int32_t>(count * 4);
  }
  // This also catches a size of -1: without a stated length there is nothing to derive the payload
  // from, so such sources are refused by the callers.
  if (src.size < 4) return -1;
  return src.size - 4;
}

// Moves a parameter block between an object, a memory buffer and a file record. External forms
// start with a 4-byte code word, constraint row in the low half and the first parent's genus in
// the high half, followed by the payload. In files both halves hold file codes; in memory they
// hold the internal values. Unknown codes and wrong lengths are noted in the status, and the copy
// goes on.
Status TransferParamBlock(int32_t fileSize, TransferContext* context, int32_t memorySize,
                          bool withGenus, TransferConverter converter) {
  if (context == nullptr || converter == nullptr || fileSize < 0 || memorySize < 0 ||
      fileSize > kMaxBlockBytes || memorySize > kMaxBlockBytes) {
    return kStatusMalformed;
  }
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  if (context->op == kTransferSize) {
    if (dst.kind == kEndpointMemory) {
      // The extra 4 bytes are the code word; an object's own block holds the payload alone, so the
      // last case adds nothing.
      dst.size = memorySize + 4;
    } else if (dst.kind == kEndpointFile) {
      dst.size = fileSize + 4;
    } else {
      dst.size = memorySize;
    }
    return kStatusOk;
  }
  if (context->op == kTransferSwap) return SwapParamBlock(context, memorySize);
  if (context->op != kTransferCopy) return kStatusMalformed;

  const bool fromFile = src.kind == kEndpointFile;
  const bool toFile = dst.kind == kEndpointFile;
  Status status = kStatusOk;
  // The code word's halves, already in the destination's terms.
  uint32_t row = 0;
  uint32_t genus = 0;
  GObj* srcObj = nullptr;
  int32_t offered = 0;  // payload bytes the source has
  // An unknown row becomes 0xffff instead of ending the transfer, so the payload is still written
  // and the caller learns of it from the status.
  auto toRowCode = [&status](uint32_t r) -> uint32_t {
    const int32_t code = FileCodeFromRow(static_cast<int32_t>(r));
    if (code < 0) {
      status = WorstStatus(status, kStatusUnknownCode);
      return 0xffff;
    }
    return static_cast<uint32_t>(code);
  };
  auto toGenusCode = [&status](uint32_t g) -> uint32_t {
    const int32_t code = FileCodeFromGenus(static_cast<int32_t>(g));
    if (code < 0) {
      status = WorstStatus(status, kStatusUnknownCode);
      return 0xffff;
    }
    return static_cast<uint32_t>(code);
  };

  if (src.kind == kEndpointObject) {
    srcObj = EndpointObject(*context, src);
    if (srcObj == nullptr || srcObj->params == 0) return kStatusMissingBlock;
    uint32_t count = 0;
    if (TransferHeap(*context).GetBlockData(srcObj->params, &count) == nullptr)
      return kStatusMissingBlock;
    offered = static_cast<int32_t>(count * 4);
    // Cut to 16 bits because the row has to share one 32-bit word with the genus.
    row = static_cast<uint32_t>(srcObj->row) & 0xffff;
    genus = withGenus ? static_cast<uint32_t>(GenusOfParent0(*context, srcObj)) & 0xffff : 0;
    if (toFile) {
      row = toRowCode(row);
      if (withGenus) genus = toGenusCode(genus);
    }
  } else if (IsExternal(src)) {
    // The code word has to be present before it can be read, and this also keeps the payload
    // length computed below from going negative.
    if (!HasRoom(src, 4)) return kStatusMalformed;
    const uint32_t word = le::Get32(src.position);
    row = word & 0xffff;
    genus = word >> 16;
    offered = src.size < 0 ? (fromFile ? fileSize : memorySize) : src.size - 4;
    // With this flag each code is one byte and the second byte of the word holds the payload size.
    // The word 0x00021005 has a low half of 0x1005, which masks to row 5, and a high half giving
    // genus 2.
    if (fromFile && src.formatFlag) {
      row &= 0xff;
      genus &= 0xff;
    }
    // Codes are translated only when the form changes. File to file and memory to memory keep the
    // halves as read.
    if (fromFile && !toFile) {
      const int32_t r = RowFromFileCode(static_cast<int32_t>(row));
      if (r == ToIndex(ConstraintRow::Invalid)) status = WorstStatus(status, kStatusUnknownCode);
      row = static_cast<uint32_t>(r);
      if (withGenus) {
        const int32_t g = GenusFromFileCode(static_cast<int32_t>(genus));
        if (g == kGenusInvalid) status = WorstStatus(status, kStatusUnknownCode);
        genus = static_cast<uint32_t>(g);
      }
    } else if (!fromFile && toFile) {
      row = toRowCode(row);
      if (withGenus) genus = toGenusCode(genus);
    }
  } else {
    return kStatusMalformed;
  }

  const int32_t payload = toFile ? fileSize : memorySize;
  uint8_t* out = nullptr;
  GObj* dstObj = nullptr;
  HeapHandle fresh = 0;
  if (IsExternal(dst)) {
    if (!HasRoom(dst, 4 + static_cast<int64_t>(payload))) return kStatusMalformed;
    uint32_t word = (genus << 16) | (row & 0xffff);
    // The flagged layout puts the payload size between the codes, capped at 255 to fit its byte.
    // Row 5, genus 2 and 16 bytes give 0x00021005.
    if (toFile && dst.formatFlag) {
      const uint32_t size = static_cast<uint32_t>(std::min(payload, 255));
      word = (genus << 16) | (size << 8) | (row & 0xff);
    }
    le::Put32(dst.position, word);
    out = dst.position + 4;
    // Cleared first, so whatever a short source or the converter leaves unwritten reads as zero.
    std::memset(out, 0, static_cast<size_t>(payload));
  } else if (dst.kind == kEndpointObject) {
    dstObj = EndpointObject(*context, dst);
    if (dstObj == nullptr) return kStatusMissingBlock;
    // Rounded up to whole words: 12 bytes take 3 words, and 13 take 4. All the words are cleared
    // below, including the padding past `memorySize`.
    const uint32_t items = (static_cast<uint32_t>(memorySize) + 3) / 4;
    // The new block is made before the old one is given up, so running out of memory leaves the
    // object with its parameters intact.
    if (!TransferHeap(*context).AllocCounted(items, &fresh, items)) return kStatusOutOfMemory;
    out = reinterpret_cast<uint8_t*>(TransferHeap(*context).GetBlockData(fresh, nullptr));
    std::memset(out, 0, static_cast<size_t>(items) * 4);
  } else {
    return kStatusMalformed;
  }

  // Re-read the source block: the allocation may have moved the arena.
  const uint8_t* in = srcObj != nullptr
                          ? reinterpret_cast<const uint8_t*>(
                                TransferHeap(*context).GetBlockData(srcObj->params, nullptr))
                          : src.position + 4;
  const bool externalSource = srcObj == nullptr;
  if (fromFile && !toFile) {
    status = WorstStatus(status, converter(out, in, std::min(offered, fileSize), 0));
    if (offered > fileSize) status = WorstStatus(status, kStatusLongRecord);
    if (offered < fileSize) status = WorstStatus(status, kStatusShortRecord);
  } else if (toFile && !fromFile) {
    // The converter reads whole memory-form fields; pad a short source.
    const int32_t needed = std::max(memorySize, fileSize);
    // Declared outside the branch because `in` may point into it until the converter has returned.
    std::vector<uint8_t> padded;
    if (offered < needed) {
      padded.assign(static_cast<size_t>(needed), 0);
      if (offered > 0) std::memcpy(padded.data(), in, static_cast<size_t>(offered));
      in = padded.data();
    }
    status = WorstStatus(status, converter(out, in, fileSize, 1));
    // Only external sources are judged on length. An object's count is its block's capacity,
    // rounded to words, and says nothing exact about the payload.
    if (externalSource && offered > memorySize) status = WorstStatus(status, kStatusLongRecord);
    if (externalSource && offered < memorySize) status = WorstStatus(status, kStatusShortRecord);
  } else {
    const int32_t n = std::min(offered, payload);
    if (n > 0) std::memmove(out, in, static_cast<size_t>(n));
    if (externalSource && offered > payload) status = WorstStatus(status, kStatusLongRecord);
    if (externalSource && offered < payload) status = WorstStatus(status, kStatusShortRecord);
  }

  // The old block is released only after the copy, so an object transferred onto itself still
  // reads live data. The row and genus from the code word are not stored in the object; here they
  // affect only the status.
  if (dstObj != nullptr) {
    // A shadow shares its original's block; that block stays with the original.
    if (!dstObj->isShadow) TransferHeap(*context).Free(&dstObj->params);
    dstObj->params = fresh;
  }
  if (context->advance) {
    Advance(&src, 4 + (fromFile ? fileSize : memorySize));
    Advance(&dst, 4 + payload);
  }
  return status;
}

// Copies a block of any length as raw bytes, using the same size for both forms, so it suits only
// payloads that need no byte-order conversion.
Status CopyParamBlock(TransferContext* context) {
  const int32_t size = GetParamBlockSize(context);
  if (size < 0) return kStatusMalformed;
  return TransferParamBlock(size, context, size, false, CopyBytesConverter);
}

// Like CopyParamBlock, but the payload is taken as doubles and the code word also carries the
// first parent's genus.
Status TransferPointParams(TransferContext* context) {
  const int32_t size = GetParamBlockSize(context);
  if (size < 0) return kStatusMalformed;
  return TransferParamBlock(size, context, size, true, CopyDoublesConverter);
}

Status TransferParams4(TransferContext* context) {
  return TransferParamBlock(4, context, 4, false, CopyBytesConverter);
}
Status TransferParams8(TransferContext* context) {
  return TransferParamBlock(8, context, 8, false, CopyDoublesConverter);
}
// Twelve bytes are copied raw: the doubles converter would handle only 12 / 8 = 1 unit and leave
// the last 4 bytes zero.
Status TransferParams12(TransferContext* context) {
  return TransferParamBlock(12, context, 12, false, CopyBytesConverter);
}
Status TransferParams16(TransferContext* context) {
  return TransferParamBlock(16, context, 16, false, CopyDoublesConverter);
}
Status TransferParams24(TransferContext* context) {
  return TransferParamBlock(24, context, 24, false, CopyDoublesConverter);
}

// Fills the transfer function of each constraint row from its parameter kind and size. Rows of
// another kind, or plain rows with a size not listed, keep the function they already have. The
// table is changed in place, so this has to run before transfers look functions up in it.
void InstallParamTransfers() {
  for (ConstraintDesc& desc : ConstraintTable()) {
    if (desc.paramTransferKind == kParamsPath) {
      desc.TransferParams = TransferPointOnPathParameter;
    } else if (desc.paramTransferKind == kParamsPlain) {
      switch (desc.paramBytes) {
        case 4:
          desc.TransferParams = TransferParams4;
          break;
        case 8:
          desc.TransferParams = TransferParams8;
          break;
        case 12:
          desc.TransferParams = TransferParams12;
          break;
        case 16:
          desc.TransferParams = TransferParams16;
          break;
        case 24:
          desc.TransferParams = TransferParams24;
          break;
        default:
          break;
      }
    }
  }
}

// The field helpers share one protocol: on success they return 1 and move both the cursor and the
// remaining count; when too few bytes are left they return 0 and change nothing, so a caller can
// stop or substitute a default.
int32_t ReadShortField(int32_t* remaining, const uint8_t** position, int16_t* value) {
  if (*remaining < 2) return 0;
  *value = static_cast<int16_t>(le::Get16(*position));
  *position += 2;
  *remaining -= 2;
  return 1;
}

// Stored as a 16-bit value, so it uses 2 bytes; any nonzero value becomes 1.
int32_t ReadBoolField(int32_t* remaining, const uint8_t** position, int32_t* value) {
  int16_t v = 0;
  if (!ReadShortField(remaining, position, &v)) return 0;
  *value = v != 0 ? 1 : 0;
  return 1;
}

// Takes 4 bytes but keeps three, first byte lowest: 11 22 33 44 in hex gives 0x332211. The fourth
// is skipped, not checked.
int32_t ReadColorField(int32_t* remaining, const uint8_t** position, uint32_t* color) {
  if (*remaining < 4) return 0;
  const uint8_t* p = *position;
  *color = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16);
  *position += 4;
  *remaining -= 4;
  return 1;
}

// The writing counterpart of ReadShortField, with the same rule that a field is written whole or
// not at all.
int32_t WriteShortField(int32_t* remaining, uint8_t** position, int16_t value) {
  if (*remaining < 2) return 0;
  le::Put16(*position, static_cast<uint16_t>(value));
  *position += 2;
  *remaining -= 2;
  return 1;
}

// Returns 1 when the caller must stop and 0 when it may go on, and merges its finding into
// `status`, which must be set beforehand. With both limits at 8, a file size of 6 returns 1 as
// malformed, while 10 returns 0 with a long record noted. A maximum of 0 means no upper limit;
// sources other than files are not checked.
int32_t CheckTransferSize(const TransferContext* context, int32_t maximumSize, int32_t minimumSize,
                          Status* status) {
  if (context == nullptr || context->source.kind != kEndpointFile) return 0;
  const int32_t size = context->source.size;
  if (size == -1) return 0;  // not given
  if (size < minimumSize) {
    *status = WorstStatus(*status, kStatusMalformed);
    return 1;
  }
  if (maximumSize != 0 && size > maximumSize) *status = WorstStatus(*status, kStatusLongRecord);
  return 0;
}

// Splits a record into a 12-byte header, a payload and the rest. With a total of 40 and a payload
// of 16, the payload starts at 12 and the rest at 28 with 12 bytes. Outputs may be null when not
// wanted, and none is written on failure.
Status SplitSizedHeader(int32_t total, int32_t payloadSize, const uint8_t** end, int32_t* restSize,
                        const uint8_t* base, const uint8_t** payload, const uint8_t** rest) {
  if (base == nullptr || total < 0 || payloadSize < 0 ||
      static_cast<int64_t>(total) < static_cast<int64_t>(payloadSize) + 12) {
    return kStatusMalformed;
  }
  if (end != nullptr) *end = base + total;
  if (restSize != nullptr) *restSize = total - 12 - payloadSize;
  if (payload != nullptr) *payload = base + 12;
  if (rest != nullptr) *rest = base + 12 + payloadSize;
  return kStatusOk;
}

// Steps over a 2-byte prefix, the text and its NUL, then to an even address. Null means that no
// NUL was found or that nothing follows the string, so a result always points at a readable byte
// before `end`.
const uint8_t* SkipPackedString(const uint8_t* text, const uint8_t* end) {
  if (text == nullptr || end == nullptr || end - text <= 2) return nullptr;
  const uint8_t* p = text + 2;
  while (p < end && *p != 0) ++p;
  if (p >= end) return nullptr;
  ++p;  // the NUL
  // Evenness is that of the address, not of the offset in the record. For text at 0x100 holding
  // two characters, the NUL is at 0x104 and the result moves from 0x105 to 0x106; with three
  // characters it is already 0x106.
  if ((reinterpret_cast<uintptr_t>(p) & 1) != 0) ++p;
  if (p >= end) return nullptr;
  return p;
}

}  // namespace vel
