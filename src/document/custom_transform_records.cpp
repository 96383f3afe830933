/*
 * Saves a sketch's custom transformations as tagged records and restores them one record at a
 * time. Writing walks the sketch's linked list, turns both points into object numbers and the name
 * into UTF-8, and lets CustomTransformPayload lay out the bytes. Reading goes the other way
 * through the object table, decodes and bounds the name, checks that the pair forms a
 * transformation chain, and only then appends a node to the sketch.
 */
#include "document/custom_transform_records.h"

#include <string>
#include <string_view>

#include "document/sketch_records.h"
#include "document/tagged_record.h"
#include "engine/base/little_endian.h"
#include "engine/sketch/custom_transforms.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/utf8.h"
#include "values/custom_transform_chain.h"

namespace vel {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kTransformWord[] = u"变换";

// UTF-8 to UTF-16; every byte that starts no valid sequence, and every
// sequence cut short, overlong, a surrogate or past U+10FFFF, becomes one
// replacement character.
std::u16string DecodeUtf8(std::string_view bytes) {
  std::u16string out;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    int32_t extra = 0;
    uint32_t code = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // C0 and C1 could only start overlong forms, and leads past F4 only codes beyond U+10FFFF, so
    // they fall through to the replacement branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      code = lead & 0x1F;
      minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      code = lead & 0x0F;
      minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      code = lead & 0x07;
      minimum = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool good = true;
    for (int32_t k = 0; k < extra; ++k, ++j) {
      // Stops at the first byte that is no continuation and leaves it for the next round: E5 8F 41
      // becomes one replacement character followed by "A".
      if (j >= bytes.size() || (static_cast<uint8_t>(bytes[j]) & 0xC0) != 0x80) {
        good = false;
        break;
      }
      code = (code << 6) | (static_cast<uint8_t>(bytes[j]) & 0x3F);
    }
    // The minimum catches overlong forms: E0 80 80 decodes to 0, below 0x800. Such a complete but
    // invalid sequence is skipped whole, for a single replacement character.
    if (!good || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      out.push_back(kReplacement);
      // Resynchronise on the first byte that did not continue the lead.
      i = good ? j : std::max(j, i + 1);
      continue;
    }
    if (code >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which splits into the pair D83D DE00.
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i = j;
  }
  return out;
}

}  // namespace

std::vector<uint8_t> CustomTransformPayload(uint32_t preImage, uint32_t image,
                                            const std::string& utf8Name) {
  // The zero fill supplies the reserved bytes at 8 to 11 and the three at the end. A 5-byte name
  // makes 24 bytes, with the name at 16 to 20.
  std::vector<uint8_t> payload(utf8Name.size() + kCustomTransformRecordFixed, 0);
  le::Put32(payload.data(), preImage);
  le::Put32(payload.data() + 4, image);
  le::Put32(payload.data() + 12, static_cast<uint32_t>(utf8Name.size()));
  std::copy(utf8Name.begin(), utf8Name.end(), payload.begin() + 16);
  return payload;
}

Status WriteCustomTransforms(StreamHandle stream, const Sketch& sketch,
                             const std::function<uint32_t(ObjRef)>& objectNumber) {
  Status status = kStatusOk;
  for (const CustomTransform* node = sketch.customTransforms; node != nullptr; node = node->next) {
    if (!GObj::IsLinked(node->preImage) || !GObj::IsLinked(node->image)) continue;
    const uint32_t pre = objectNumber(node->preImage->self);
    const uint32_t image = objectNumber(node->image->self);
    // Number 0 means the object has none, so a record with it could not be resolved on reading.
    if (pre == 0 || image == 0) continue;
    std::string name;
    AppendUtf8(node->name, &name);
    const std::vector<uint8_t> payload = CustomTransformPayload(pre, image, name);
    const Status s = WriteTaggedRecord(stream, kTagCustomTransform,
                                       static_cast<uint32_t>(payload.size()), payload.data());
    if (IsFailure(s)) return s;
    // Keeps a lesser status from one record while the remaining ones are still written.
    status = WorstStatus(status, s);
  }
  return status;
}

Status ReadCustomTransform(Sketch& sketch, const uint8_t* body, uint32_t length,
                           const std::vector<GObj*>& objects, DefaultTransformNamer* namer) {
  if (length < kCustomTransformRecordFixed) return kStatusShortRecord;
  const uint32_t preNumber = le::Get32(body);
  const uint32_t imageNumber = le::Get32(body + 4);
  const uint32_t n = le::Get32(body + 12);
  // The numbers come from the document, so they are held against the table before they index it;
  // unused entries are caught by the null test below.
  if (preNumber >= objects.size() || imageNumber >= objects.size()) return kStatusOk;
  GObj* preImage = objects[preNumber];
  GObj* image = objects[imageNumber];
  if (preImage == nullptr || image == nullptr) return kStatusOk;
  // Subtracting is sound because length is at least 19 here. Adding 19 to n instead could wrap:
  // 0xFFFFFFF0 would become 3 and pass.
  if (n > length - kCustomTransformRecordFixed) return kStatusOk;
  std::u16string name = DecodeUtf8(std::string_view(reinterpret_cast<const char*>(body + 16), n));
  name = BoundedTransformName(std::move(name));
  // Also covers a name that is empty once bounded.
  if (name.empty()) name = MakeDefaultTransformName(sketch, kTransformWord, namer);
  // The chain takes the image first and the pre-image second, the reverse of their order in the
  // record.
  if (!DeriveTransformChain(sketch, nullptr, &image, &preImage, kTransformChainRead, nullptr)) {
    return kStatusOk;
  }
  CustomTransform* node = NewCustomTransform(sketch, preImage, image, std::move(name));
  if (node == nullptr) return kStatusOutOfMemory;
  if (!AppendCustomTransform(sketch, node)) return kStatusOutOfMemory;
  return kStatusOk;
}

}  // namespace vel
