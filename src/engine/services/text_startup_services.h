#pragma once
// What the engine's start-up and shut-down ask of the text library: the
// custom colours, the genus names and the font table.
#include <cstdint>

namespace vel {

class TextStartupServices {
 public:
  virtual ~TextStartupServices() = default;
  // NewDefaultCustomColors + SetCustomColors; false on failure.
  virtual bool InstallDefaultCustomColors() { return true; }
  virtual void ReleaseCustomColors() {}
  virtual void LoadGenusNames() {}
  // Font-table index of a face list ("A|B" names alternatives); 0 when unknown.
  virtual int32_t FontTableIndex(const char16_t* /*faces*/) { return 0; }
};

TextStartupServices& TextStartupSvc();

}  // namespace vel
