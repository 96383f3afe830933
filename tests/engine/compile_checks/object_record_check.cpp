// Compiled (not linked) by the test run: class data that needs a destructor
// must be stopped where its instance size enters the class table, since
// object records are freed without running one.
#include <cstdint>
#include <string>

#include "engine/sketch/class_table.h"

namespace {

#ifdef VELORA_RECORD_WITH_DESTRUCTOR
struct Named : vel::GObj {
  std::string name;  // would leak: nothing runs its destructor
};
#else
struct Named : vel::GObj {
  char16_t* name;  // owned; freed by the class's Destroy slot
};
#endif

[[maybe_unused]] constexpr uint32_t kNamedSize = vel::InstanceSizeOf<Named>();

}  // namespace
