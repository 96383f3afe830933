#pragma once
// What the table commands and their two dialogs share: the record each
// command fills before its dialog runs and reads when it closes. The
// commands own the rules; the dialogs only show and edit the records.
#include <cstdint>

namespace vel {

enum TableAddMode : int32_t {
  kTableAddOneEntry = 0,     // "添加一个新条目"
  kTableAddWhenChanged = 1,  // "当数值改变时添加"
};

// Add Table Data: one entry now, or a number of entries taken one per
// period while the values change.
struct TableAddRecord {
  int32_t mode = kTableAddOneEntry;
  int32_t count = 10;
  int32_t countMin = 2;
  int32_t countMax = 25;
  // Whole seconds between entries (typed with digits only).
  int32_t periodSeconds = 1;
};

// The longest period the milliseconds field of a table can hold.
inline constexpr int32_t kTableMaxPeriodSeconds = 2147483;

enum TableRemoveMode : int32_t {
  kTableRemoveLast = 0,  // "删除最后条目"
  kTableRemoveAll = 1,   // "删除所有条目"
};

struct TableRemoveRecord {
  int32_t mode = kTableRemoveLast;
};

}  // namespace vel
