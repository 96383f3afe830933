#include "document/document_environment.h"

#include "engine/reserve_alloc.h"

namespace vel {
namespace {

DocumentEnvironment g_default;
DocumentEnvironment* g_environment = &g_default;

}  // namespace

DocumentEnvironment::~DocumentEnvironment() {
  FreeMemory(customColors_);
}

const uint32_t* DocumentEnvironment::CustomColors() {
  return customColors_;
}

void DocumentEnvironment::SetCustomColors(uint32_t* block) {
  if (block == customColors_) return;
  FreeMemory(customColors_);
  customColors_ = block;
}

DocumentEnvironment& DocumentEnv() {
  return *g_environment;
}

void InstallDocumentEnvironment(DocumentEnvironment* environment) {
  g_environment = environment != nullptr ? environment : &g_default;
}

}  // namespace vel
