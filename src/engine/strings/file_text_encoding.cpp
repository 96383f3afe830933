/*
 * Holds one global index that a scope object overwrites and its destructor puts back, so nested
 * scopes must unwind in order.
 */
#include "engine/strings/file_text_encoding.h"

namespace vel {
namespace {

int32_t g_encoding = -1;

}  // namespace

int32_t FileTextEncoding() {
  return g_encoding;
}

ScopedFileTextEncoding::ScopedFileTextEncoding(int32_t codePage) : previous_(g_encoding) {
  g_encoding = codePage;
}

ScopedFileTextEncoding::~ScopedFileTextEncoding() {
  g_encoding = previous_;
}

}  // namespace vel
