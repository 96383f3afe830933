#include "document/legacy_hooks.h"

namespace vel {
namespace {

LegacyReaderHooks& Hooks() {
  static LegacyReaderHooks hooks;
  return hooks;
}

}  // namespace

const LegacyReaderHooks& LegacyHooks() {
  return Hooks();
}

void SetLegacyReaderHooks(const LegacyReaderHooks& hooks) {
  Hooks() = hooks;
}

}  // namespace vel
