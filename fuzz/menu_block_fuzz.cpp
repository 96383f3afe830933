// Menu blocks come from documents: any bytes must either be refused whole or
// build menus whose command ids stay in the command range, and taking the
// build out must leave the framework menu as it was.
#include <cstddef>
#include <cstdint>
#include <span>

#include "commands/command_rows.h"
#include "commands/menu_block.h"
#include "commands/menu_builder.h"
#include "commands/menu_model.h"
#include "engine/sketch/command_state.h"

namespace {

bool IdsInRange(const vel::MenuModel& model, vel::MenuHandle menu, int32_t depth) {
  if (depth > vel::kMaxMenuDepth + 1) return false;
  for (int32_t i = 0; i < model.ItemCount(menu); ++i) {
    const vel::MenuItem* item = model.Item(menu, i);
    if (item->kind == vel::MenuItemKind::kPopup) {
      if (!IdsInRange(model, item->submenu, depth + 1)) return false;
    } else if (item->kind == vel::MenuItemKind::kCommand) {
      // The framework's own About item is the one command outside the rows.
      if (item->id == vel::kAboutCommandId) continue;
      if (item->id < static_cast<uint32_t>(vel::kFirstCommandRowId) ||
          item->id > static_cast<uint32_t>(vel::kLastCommandRowId)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  vel::MenuBlock block;
  vel::Status read = vel::ReadMenuBlock(bytes, &block);
  if (read != vel::kStatusOk && read != vel::kMenuBlockMalformed) __builtin_trap();

  vel::MenuModel model;
  vel::MenuBuilder builder(&model);
  builder.LoadFrameworkMenu();
  int32_t frameworkItems = model.ItemCount(builder.MenuBar());
  uint32_t revision = model.Revision();
  vel::Status built = builder.BuildMenuBar(bytes);
  if (read != vel::kStatusOk && built != vel::kMenuBlockMalformed) __builtin_trap();
  if (built == vel::kMenuBlockMalformed || built == vel::kMenuNoRows) {
    if (model.Revision() != revision) __builtin_trap();  // nothing may change
  } else {
    if (!IdsInRange(model, builder.MenuBar(), 0)) __builtin_trap();
    builder.RemoveBuiltMenuItems();
    if (model.ItemCount(builder.MenuBar()) != frameworkItems) __builtin_trap();
  }
  vel::FreeCommandRows();
  vel::ResetCommandStateForTesting();
  return 0;
}
