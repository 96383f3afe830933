/*
 * Writes the pair of comments that mark where one object's drawing begins and ends in a recorded
 * picture. Both start with the head built by CommentHead, and the begin comment adds the bounds.
 * Nothing is written without a context or an hdc, which is read only while the mode guard is
 * alive.
 */
#include "render/group_comments.h"

#include <cstdint>
#include <vector>

#include "engine/base/little_endian.h"
#include "render/render_context.h"

namespace vel {
namespace {

// Written in place: g++ 12 at -O3 warns falsely (-Warray-bounds) on
// inserting a small array's range.
void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  const size_t at = out->size();
  out->resize(at + 4);
  le::Put32(out->data() + at, v);
}

std::vector<uint8_t> CommentHead(uint32_t kind) {
  std::vector<uint8_t> bytes = {'G', 'D', 'I', 'C'};
  PutU32(&bytes, kind);
  return bytes;
}

}  // namespace

void BeginObjectGroupComment(RenderContext* context, const ShortRect& rect) {
  if (context == nullptr) return;
  HdcModeGuard guard(context);
  if (context->hdc == nullptr) return;
  std::vector<uint8_t> bytes = CommentHead(kGroupCommentBegin);
  // Widening to int32_t first keeps the sign: -1 is written as 0xFFFFFFFF. With the closing zero
  // the comment is 28 bytes long.
  PutU32(&bytes, static_cast<uint32_t>(int32_t{rect.left}));
  PutU32(&bytes, static_cast<uint32_t>(int32_t{rect.top}));
  PutU32(&bytes, static_cast<uint32_t>(int32_t{rect.right}));
  PutU32(&bytes, static_cast<uint32_t>(int32_t{rect.bottom}));
  PutU32(&bytes, 0);
  context->hdc->AddComment(bytes);
}

void EndObjectGroupComment(RenderContext* context) {
  if (context == nullptr) return;
  HdcModeGuard guard(context);
  if (context->hdc == nullptr) return;
  context->hdc->AddComment(CommentHead(kGroupCommentEnd));
}

}  // namespace vel
