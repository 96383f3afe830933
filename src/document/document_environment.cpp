/*
 * Keeps one heap block of custom colours, freed on replacement or destruction, and looks up the
 * installed environment in the program's modules.
 */
#include "document/document_environment.h"

#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"

namespace vel {

DocumentEnvironment::~DocumentEnvironment() {
  FreeMemory(customColors_);
}

const uint32_t* DocumentEnvironment::CustomColors() {
  return customColors_;
}

void DocumentEnvironment::SetCustomColors(uint32_t* block) {
  // Setting the block already held must not free it, or customColors_ would dangle.
  if (block == customColors_) return;
  FreeMemory(customColors_);
  customColors_ = block;
}

DocumentEnvironment& DocumentEnv() {
  return ProgramModules().Service<DocumentEnvironment>().Get();
}

}  // namespace vel
