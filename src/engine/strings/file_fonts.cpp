/*
 * Keeps one process-wide pointer that each scope saves, replaces and restores, so scopes must end
 * in reverse order of creation.
 */
#include "engine/strings/file_fonts.h"

namespace vel {
namespace {
const std::vector<uint16_t>* g_fonts = nullptr;
}  // namespace

const std::vector<uint16_t>* CurrentFileFonts() {
  return g_fonts;
}

ScopedFileFonts::ScopedFileFonts(const std::vector<uint16_t>* fonts) : previous_(g_fonts) {
  g_fonts = fonts;
}

ScopedFileFonts::~ScopedFileFonts() {
  g_fonts = previous_;
}

}  // namespace vel
