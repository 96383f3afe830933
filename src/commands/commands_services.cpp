/*
 * Adapts the CommandServices interface to the free functions of the same names, so a caller
 * holding only the interface reaches them.
 */
#include "commands/commands_services.h"

#include "commands/command_rows.h"
#include "commands/string_lists.h"
#include "engine/base/refresh_class.h"
#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

class CommandsLibraryServices : public CommandServices {
 public:
  void MarkCommandClassDirty(RefreshClass refreshClass) override {
    // The vel:: prefix matters here and below: unqualified, the name would find this member and
    // recurse without end.
    vel::MarkCommandClassDirty(refreshClass);
  }
  int32_t LoadListString(StringList list, int32_t item, char16_t* out, int32_t capacity) override {
    return vel::LoadListString(list, item, out, capacity);
  }
  int32_t RefreshDirtyCommandClasses() override { return vel::RefreshDirtyCommandClasses(); }
  void FreeCommandRows() override { vel::FreeCommandRows(); }
};

// Static, since Install is handed its bare address; the class adds no data, so several Modules can
// share it.
CommandsLibraryServices g_services;

}  // namespace

void InstallCommandsLibraryServices(Modules& modules) {
  modules.Service<CommandServices>().Install(&g_services);
}

}  // namespace vel
