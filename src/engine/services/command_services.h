#pragma once
// What the engine needs of the commands library: command-state refresh,
// the string catalogue and the tool-folder scan.
#include <cstdint>

#include "engine/base/refresh_class.h"
#include "engine/base/string_list.h"

namespace vel {

struct Sketch;

class CommandServices {
 public:
  virtual ~CommandServices() = default;
  virtual void MarkCommandClassDirty(RefreshClass /*refreshClass*/) {}
  virtual void RefreshScriptSteps(Sketch* /*sketch*/) {}
  // Wide text of a string-catalogue entry; the number of characters, 0 when none.
  virtual int32_t LoadListString(StringList list, int32_t item, char16_t* out, int32_t capacity);
  // Refreshes the command classes whose state bits are marked; nonzero while
  // work remains (the refresh timer runs until it answers 0).
  virtual int32_t RefreshDirtyCommandClasses() { return 0; }
  virtual void FreeCommandRows() {}
  virtual void ScheduleToolFolderScan(int32_t /*delay*/) {}
};

CommandServices& CommandSvc();

}  // namespace vel
