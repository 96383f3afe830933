#pragma once
// What the iteration's files share: the rule's and images' class slots and
// the walk over a rule's images and tables.
#include <cstdint>
#include <vector>

#include "engine/base/status.h"
#include "values/iteration.h"

namespace vel {

class Modules;

struct TransferContext;

void CollectIterationDependents(const Sketch& sketch, GObj* rule,
                                std::vector<IteratedImage*>* images, std::vector<GObj*>* tables);

int32_t IterationRuleInit(Sketch& sketch, GObj* obj, void* initData);
void IterationRuleDestroy(Sketch& sketch, GObj* obj);
Status IterationRuleTransferClassData(TransferContext* context);

void InstallIteratedImageClass(Modules& modules);

}  // namespace vel
