#pragma once
// What the engine needs of the commands library: command-state refresh,
// the string catalogue and the tool-folder scan.
#include <cstdint>

namespace vel {

struct Sketch;

inline constexpr int32_t kCommandClassCount = 16;

class CommandServices {
 public:
  virtual ~CommandServices() = default;
  virtual void MarkCommandClassDirty(int32_t /*commandClass*/) {}
  virtual void RefreshScriptSteps(Sketch* /*sketch*/) {}
  // Wide text of a string-catalogue entry; the number of characters, 0 when none.
  virtual int32_t LoadListString(int32_t list, int32_t item, char16_t* out, int32_t capacity);
  // Refreshes the command classes whose state bits are marked; nonzero while
  // work remains (the refresh timer runs until it answers 0).
  virtual int32_t RefreshDirtyCommandClasses() { return 0; }
  virtual void FreeCommandRows() {}
  virtual void ScheduleToolFolderScan(int32_t /*delay*/) {}
};

CommandServices& CommandSvc();

}  // namespace vel
