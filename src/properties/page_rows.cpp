/*
 * Reads and fills the shared table of page rows, finding each kind's row through kPageRowOf.
 */
#include "properties/page_rows.h"

#include "engine/services/modules.h"

namespace vel {

bool InstallPropertyPageRow(Modules& modules, PropertyPageKind kind, const PropertyPageRow& row) {
  return modules.Hooks<PropertyPageRows>().Set(kPageRowOf[static_cast<size_t>(ToIndex(kind))], row);
}

const PropertyPageRow& PropertyPageRowOf(Modules& modules, int32_t kind) {
  static const PropertyPageRow kNone;
  // An unknown kind gets an empty row, so callers need no null check.
  if (kind < 0 || kind >= kPropertyPageKinds) return kNone;
  return modules.Hooks<PropertyPageRows>().Get().*kPageRowOf[static_cast<size_t>(kind)];
}

}  // namespace vel
