#include "commands/construct/measure_batch_commands.h"

namespace vel {

void InstallMeasureBatchCommands(Modules& /*modules*/) {}

}  // namespace vel
