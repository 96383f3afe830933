#pragma once
// Record 9009: one custom transformation of a sketch, written after the
// sketch's selection, page id and marked coordinate system. Payload: the
// pre-image's and the image's object numbers (u32 each), 4 reserved bytes,
// the name's byte length n (u32), the name in UTF-8 and 3 reserved zero
// bytes: n + 19 bytes.
#include <cstdint>
#include <functional>
#include <vector>

#include "document/stream.h"
#include "engine/base/handles.h"
#include "engine/base/status.h"
#include "engine/sketch/custom_transforms.h"

namespace vel {

struct GObj;
struct Sketch;

inline constexpr uint32_t kCustomTransformRecordFixed = 19;

// One record per transformation whose points are both in the sketch and
// have a number; the worst status, stopping at the first failure.
Status WriteCustomTransforms(StreamHandle stream, const Sketch& sketch,
                             const std::function<uint32_t(ObjRef)>& objectNumber);
// The payload of one record, with `objects` the table from object numbers
// to objects (entry 0 unused). kStatusShortRecord for fewer than 19 bytes;
// a record that names no fitting pair, or whose name runs past the payload,
// is dropped (kStatusOk), as is a pair that fails the reading check.
// A record without a name gets the first free default one; `namer` keeps
// that search linear over the records of one read.
Status ReadCustomTransform(Sketch& sketch, const uint8_t* body, uint32_t length,
                           const std::vector<GObj*>& objects, DefaultTransformNamer* namer);

// The payload for a pair and a UTF-8 name.
std::vector<uint8_t> CustomTransformPayload(uint32_t preImage, uint32_t image,
                                            const std::string& utf8Name);

}  // namespace vel
