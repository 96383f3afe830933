#include "commands/census_host.h"

#include "engine/class_table.h"
#include "engine/gobj.h"

namespace vel {
namespace {

CensusHost g_defaultHost;
CensusHost* g_host = &g_defaultHost;

}  // namespace

bool CensusHost::CanCarryLabel(const GObj* obj) {
  return obj != nullptr && obj->labelNumber != kLabelNumberUnassigned;
}

bool CensusHost::LabelShown(const GObj* obj) {
  return obj != nullptr && obj->label.shown != 0;
}

int32_t CensusHost::ClassTextKind(const GObj* obj) {
  const GObjClass* cls = obj != nullptr ? GetClass(obj->classIndex) : nullptr;
  if (cls == nullptr) return 0;
  return cls->textCategory >= 1 && cls->textCategory <= 5 ? cls->textCategory : 0;
}

CensusHost& CensusHostSvc() {
  return *g_host;
}

void InstallCensusHost(CensusHost* host) {
  g_host = host != nullptr ? host : &g_defaultHost;
}

}  // namespace vel
