#pragma once
// One protocol moves an object's free state, class data or parameter block
// between the object, a memory buffer (undo, motions) and a file record
// (documents). Class TransferState slots, row TransferParams routines and
// class-data transfers are written against it, field by field.
//
// Memory buffers and file records are byte arrays addressed by `position`
// with `size` bytes available from there; every read and write is checked
// against that size. A size of -1 (not given) is accepted only from callers
// that built the buffer from a size query and trust it to be large enough.
// External integers are little-endian.
#include <cstdint>

#include "engine/base/handles.h"
#include "engine/base/status.h"

namespace vel {

struct GObj;
struct Sketch;
class SketchHeap;

enum TransferOp : int32_t {
  kTransferCopy = 0,  // from source to destination
  kTransferSize = 1,  // fills in the destination size
  kTransferSwap = 2,  // exchanges the object's state with a memory buffer
};

enum TransferEndpointKind : int32_t {
  kEndpointObject = 0,
  kEndpointMemory = 1,
  kEndpointFile = 2,
  // A class's creation record at `position` (destination of class-data
  // reads that build a new object).
  kEndpointCreation = 3,
};

struct TransferEndpoint {
  int32_t kind = kEndpointObject;
  int32_t size = -1;  // bytes available from `position`; -1 = not given
  uint8_t* position = nullptr;
  ObjRef object = kNoObject;
  uint32_t callerWord = 0;  // left to whoever builds the context
  // Source: 1 = row and genus codes count only by their low byte (older
  // documents). Destination: 1 = write the older short code word.
  uint32_t formatFlag = 0;
  // Source: 1 = the bytes come from the clipboard's private block, where
  // some fields hold values no document holds.
  uint32_t clipboardForm = 0;
};

struct TransferContext {
  // Every transfer works in a sketch: the one whose objects the object
  // endpoints name and whose heap holds their blocks.
  explicit TransferContext(Sketch& in) : sketch(&in) {}

  int32_t op = kTransferCopy;
  // Nonzero: after each field, external positions move on by its size and
  // their sizes shrink accordingly.
  int32_t advance = 0;
  TransferEndpoint source;
  TransferEndpoint destination;
  // Never null.
  Sketch* sketch;
};

// Moves `bytes` bytes of external form. toExternal 1: writes the external
// form at `destination` from the memory form at `source`; 0: reads `bytes`
// external bytes (possibly fewer than a whole block) into the memory form.
using TransferConverter = Status (*)(uint8_t* destination, const uint8_t* source, int32_t bytes,
                                     int32_t toExternal);

// Variable-size class data. Mode 0 reads `external` (externalBytes long)
// into the object; 1 reports the external size in *externalSize (of the
// record at `external` when given, else of the object's data); 2 writes the
// external form (at most externalBytes).
enum BlockConverterMode : int32_t { kBlockRead = 0, kBlockSize = 1, kBlockWrite = 2 };
using BlockConverter = Status (*)(int32_t mode, GObj* obj, uint8_t* external, int32_t externalBytes,
                                  int32_t* externalSize);

// Fixed-size class data whose file form differs from its memory form.
// toMemory/fromMemory tell which side holds the memory form; the context is
// given only for transfers between external endpoints.
using ClassBlockConverter = Status (*)(uint8_t* destination, const uint8_t* source,
                                       int32_t toMemory, int32_t fromMemory,
                                       TransferContext* context);

// The sketch a transfer works in and its heap.
Sketch* TransferSketch(const TransferContext& context);
SketchHeap& TransferHeap(const TransferContext& context);
// The object an endpoint of the context names, in the context's sketch
// (null for buffers or a stale handle).
GObj* EndpointObject(const TransferContext& context, const TransferEndpoint& endpoint);
// Generic body of the class TransferState slots: the field at fieldOffset of
// the object record, memorySize bytes in memory, fileSize bytes in files.
Status TransferObjectState(TransferContext* context, int32_t fieldOffset, int32_t memorySize,
                           int32_t fileSize, TransferConverter converter);
Status TransferBlockWithConverter(TransferContext* context, BlockConverter converter,
                                  int32_t blockSize);
Status TransferClassBlock(TransferContext* context, ClassBlockConverter converter, int32_t fileSize,
                          int32_t memorySize, int32_t classDataOffset);

// TransferState of classes placed by screen position: their screenRect.
Status TransferPositionState(TransferContext* context);
Status CopyRectState(uint8_t* destination, const uint8_t* source, int32_t bytes,
                     int32_t toExternal);

Status CopyBytesConverter(uint8_t* destination, const uint8_t* source, int32_t bytes,
                          int32_t toExternal);
// Whole 8-byte units only: the byte count rounded down to a multiple of 8.
Status CopyDoublesConverter(uint8_t* destination, const uint8_t* source, int32_t bytes,
                            int32_t toExternal);

// Parameter blocks: a 32-bit code word, then the payload.
Status TransferParamBlock(int32_t fileSize, TransferContext* context, int32_t memorySize,
                          bool withGenus, TransferConverter converter);
// The source's payload size in bytes; -1 when an external source is too
// short to hold a code word or gives no size.
int32_t GetParamBlockSize(const TransferContext* context);
Status CopyParamBlock(TransferContext* context);
// Swaps an object's parameter block with the memory buffer on the other
// side (after its code word), up to memorySize bytes.
Status SwapParamBlock(TransferContext* context, int32_t memorySize);
Status TransferPointParams(TransferContext* context);

// The plain row routines: doubles for 8, 16 and 24 bytes, words for 4 and 12.
Status TransferParams4(TransferContext* context);
Status TransferParams8(TransferContext* context);
Status TransferParams12(TransferContext* context);
Status TransferParams16(TransferContext* context);
Status TransferParams24(TransferContext* context);
// Installs the plain and path parameter transfers into the constraint table.
void InstallParamTransfers();

// Bounded field cursors: 1 and the cursor moved on, or 0 when fewer bytes
// remain than the field needs.
int32_t ReadShortField(int32_t* remaining, const uint8_t** position, int16_t* value);
int32_t ReadBoolField(int32_t* remaining, const uint8_t** position, int32_t* value);
// Red, green, blue and a skipped byte, to 0x00BBGGRR.
int32_t ReadColorField(int32_t* remaining, const uint8_t** position, uint32_t* color);
int32_t WriteShortField(int32_t* remaining, uint8_t** position, int16_t value);

// For a file source: 1 with *status raised to 39 when the record is shorter
// than minimumSize (read nothing); *status raised to 4 when it is longer than
// a nonzero maximumSize. 0 otherwise and for other sources.
int32_t CheckTransferSize(const TransferContext* context, int32_t maximumSize, int32_t minimumSize,
                          Status* status);
// A block of `total` bytes at `base`: a 12-byte header, payloadSize bytes of
// payload, then the rest. 39 when total < payloadSize + 12.
Status SplitSizedHeader(int32_t total, int32_t payloadSize, const uint8_t** end, int32_t* restSize,
                        const uint8_t* base, const uint8_t** payload, const uint8_t** rest);
// Skips a 2-byte prefix, a NUL-terminated 8-bit string and a pad byte to an
// even address; null when the end comes first or is exactly reached.
const uint8_t* SkipPackedString(const uint8_t* text, const uint8_t* end);

}  // namespace vel
