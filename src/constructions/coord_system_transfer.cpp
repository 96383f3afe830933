// The class-data record of a coordinate system: u16 grid form, u16 grid
// style, u32 zero (8 bytes). Documents of format version 4 and older hold
// the grid form alone (2 bytes), and their grids are drawn as lines.
#include <cstring>

#include "constructions/coord_system.h"
#include "engine/base/little_endian.h"
#include "engine/sketch/transfer_context.h"

namespace vel {
namespace {

constexpr int32_t kRecordBytes = 8;
constexpr int32_t kLegacyRecordBytes = 2;
// Status of a write that runs out of room.
constexpr Status kStatusNoRoom = 5;

bool IsBuffer(const TransferEndpoint& e) {
  return e.kind == kEndpointFile || e.kind == kEndpointMemory;
}

// The older documents name their version through the file endpoint.
bool WritesLegacyForm(const TransferEndpoint& e) {
  return e.kind == kEndpointFile && e.callerWord != 0;
}

// A negative source size means the length is unknown, and a full record is then assumed. Exactly 2
// bytes selects the old form; 8 or more selects the current one. On a refused record data is left
// untouched.
Status ReadRecord(const TransferEndpoint& src, CoordSystemSettings* data) {
  if (src.position == nullptr) return kStatusMalformed;
  const int32_t size = src.size < 0 ? kRecordBytes : src.size;
  if (size == kLegacyRecordBytes) {
    const uint16_t form = le::Get16(src.position);
    if (form > kGridRectangular) return kStatusMalformed;
    data->gridForm = form;
    data->gridStyle = kGridLines;
    return kStatusOk;
  }
  // Lengths such as 0, 1 or 3 to 7 match neither form and are refused before any field is read.
  if (size < kRecordBytes) return kStatusUnknownCode;
  const uint16_t form = le::Get16(src.position);
  const uint16_t style = le::Get16(src.position + 2);
  if (form > kGridRectangular) return kStatusUnknownCode;
  Status status = size > kRecordBytes ? kStatusLongRecord : kStatusOk;
  data->gridForm = form;
  data->gridStyle = style;
  // An unknown style does not lose the record: the grid falls back to lines and the loss is
  // reported through kStatusLongRecord, which the caller lets pass. A style of 9 in an 8-byte
  // record ends this way, although nothing is too long.
  if (style > kGridDots) {
    data->gridStyle = kGridLines;
    status = kStatusLongRecord;
  }
  return status;
}

Status WriteRecord(TransferEndpoint& dst, const CoordSystemSettings& data) {
  const bool legacy = WritesLegacyForm(dst);
  const int32_t need = legacy ? kLegacyRecordBytes : kRecordBytes;
  // A negative size places no limit on the write; otherwise the room is checked before the first
  // byte goes out, so a refused write leaves nothing half done.
  if (dst.position == nullptr || (dst.size >= 0 && dst.size < need)) return kStatusNoRoom;
  le::Put16(dst.position, static_cast<uint16_t>(data.gridForm));
  if (!legacy) {
    le::Put16(dst.position + 2, static_cast<uint16_t>(data.gridStyle));
    le::Put32(dst.position + 4, 0);
  }
  return kStatusOk;
}

}  // namespace

namespace coord {

// A copy always passes through a local CoordSystemSettings, so each kind of source can feed each
// kind of destination without a routine for the pair.
Status TransferClassData(TransferContext* context) {
  if (context == nullptr) return kStatusMalformed;
  TransferEndpoint& src = context->source;
  TransferEndpoint& dst = context->destination;
  if (context->op == kTransferSize) {
    // A creation record is the in-memory struct rather than the document's byte layout, so its
    // size comes from sizeof and must match the memcpy in the copy branch.
    if (dst.kind == kEndpointCreation) {
      dst.size = static_cast<int32_t>(sizeof(CoordSystemSettings));
    } else {
      dst.size = WritesLegacyForm(dst) ? kLegacyRecordBytes : kRecordBytes;
    }
    return kStatusOk;
  }
  if (context->op != kTransferCopy) return kStatusNoSwap;

  CoordSystemSettings data;
  Status status = kStatusOk;
  if (src.kind == kEndpointObject) {
    const GObj* obj = EndpointObject(*context, src);
    if (!IsCoordSystem(obj)) return kStatusMissingBlock;
    data.gridForm = AsCoordSystem(obj)->gridForm;
    data.gridStyle = AsCoordSystem(obj)->gridStyle;
  } else if (IsBuffer(src)) {
    status = ReadRecord(src, &data);
    // A long record is still usable, so the copy goes on and its status is kept for the caller.
    if (status != kStatusOk && status != kStatusLongRecord) return status;
  } else {
    return kStatusMalformed;
  }

  if (dst.kind == kEndpointObject) {
    GObj* obj = EndpointObject(*context, dst);
    if (!IsCoordSystem(obj)) return kStatusMissingBlock;
    AsCoordSystem(obj)->gridForm = data.gridForm;
    AsCoordSystem(obj)->gridStyle = data.gridStyle;
  } else if (dst.kind == kEndpointCreation) {
    if (dst.position == nullptr) return kStatusMalformed;
    std::memcpy(dst.position, &data, sizeof data);
  } else if (IsBuffer(dst)) {
    const Status written = WriteRecord(dst, data);
    if (written != kStatusOk) return written;
  } else {
    return kStatusMalformed;
  }
  // This is the status of the read: a successful write does not hide kStatusLongRecord.
  return status;
}

}  // namespace coord
}  // namespace vel
