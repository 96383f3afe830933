/*
 * Builds the text of the Undo or Redo menu item from the record that item would act on. The name
 * is a text stored in the record or one a callback step describes, whichever the walk over the
 * sub-records meets first, and failing both it comes from the record's name id and genus. The
 * resulting three fields go into the caller's template through the installed formatter or the
 * engine's own. Without a record all three stay empty.
 */
#include "engine/sketch/undo_menu.h"

#include <algorithm>

#include "engine/base/string_list.h"
#include "engine/services/command_services.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_hooks.h"
#include "engine/sketch/undo_record.h"
#include "engine/sketch/undo_template.h"

namespace vel {
namespace {

constexpr int32_t kFieldCapacity = kTemplateFieldLimit + 1;
// Asks for a second name beside the one in the lower bits: 0x8005 gives item 5 as the name and
// item 0 as the second.
constexpr uint16_t kSecondNameBit = 0x8000;

// The singular (first) or plural (third) form of a genus name entry
// "singular|with measure word|plural"; an entry without bars is both.
void GenusName(int32_t selector, char16_t* out) {
  out[0] = 0;
  if (selector < 0) return;
  // The lowest bit means plural and the rest counts genera from 0: selector 5 is the plural of
  // genus 3, read from list item 4.
  const int32_t genus = selector / 2 + 1;
  const bool plural = (selector & 1) != 0;
  char16_t entry[kFieldCapacity] = {};
  CommandSvc().LoadListString(StringList::GenusName, 2 * (genus - 1), entry, kFieldCapacity);
  const int32_t wanted = plural ? 2 : 0;
  int32_t form = 0;
  int32_t start = 0;
  int32_t i = 0;
  for (;; ++i) {
    if (entry[i] == u'|' || entry[i] == 0) {
      // For "a|b|c" and the plural, the two bars move start to 2 and then 4, and the closing zero
      // ends the form at 5, giving "c".
      if (form == wanted || entry[i] == 0) break;
      ++form;
      start = i + 1;
    }
  }
  // Fewer forms than asked for: the first one serves.
  if (form != wanted) {
    start = 0;
    i = 0;
    while (entry[i] != 0 && entry[i] != u'|') ++i;
  }
  const int32_t n = i - start;
  std::copy_n(entry + start, n, out);
  out[n] = 0;
}

// The length is in bytes, so it is halved, then cut to the field limit, which leaves room for the
// zero. The text ends early at a zero character.
void NameText(const UndoSubRecord& sub, char16_t* out) {
  const uint32_t chars = std::min<uint32_t>(sub.length / 2, kTemplateFieldLimit);
  uint32_t n = 0;
  for (; n < chars; ++n) {
    char16_t c = 0;
    std::copy_n(sub.payload + 2 * n, 2, reinterpret_cast<uint8_t*>(&c));
    if (c == 0) break;
    out[n] = c;
  }
  out[n] = 0;
}

// Leaves out untouched when the step gives no usable name, so the caller must pass a buffer that
// is already empty.
void DescribeName(Sketch& sketch, const UndoSubRecord& sub, char16_t* out) {
  UndoCallback function = nullptr;
  void* userData = nullptr;
  if (!ReadUndoCallback(sub, &function, &userData) || function == nullptr) return;
  UndoStepName name;
  function(sketch, userData, kUndoMessageDescribe, &name);
  if (name.type == 1 && name.item >= 0) {
    CommandSvc().LoadListString(name.list, name.item, out, kFieldCapacity);
  }
}

}  // namespace

// The position is the item number and must stay fixed; the same text stands at 0 and 7. A missing
// entry would leave a null pointer at the end.
constexpr std::array<const char16_t*, kUndoStepNameCount> kUndoStepNames{{
    u"隐藏",           u"构造",         u"删除",           u"合并点",       u"合并到",
    u"分离点",         u"分离",         u"隐藏",           u"显示",         u"调整绘图尺寸",
    u"显示极坐标网格", u"显示方形网格", u"显示矩形网格",   u"轴的变化",     u"编辑说明",
    u"编辑",           u"编辑坐标",     u"重新调整坐标系", u"调整图片尺寸", u"替换图片",
    u"调整说明尺寸",   u"动画",         u"平移",           u"旋转",         u"缩放",
    u"反射",           u"恒等",         u"粘贴",           u"改变",         u"对齐",
    u"创建标记",       u"更改标记",     u"更改坐标系样式", u"更改函数符号",
}};

int32_t GetUndoMenuText(Sketch* sketch, char16_t* out, int32_t capacity, int32_t which,
                        const char16_t* templateText) {
  char16_t name[kFieldCapacity] = {};
  char16_t second[kFieldCapacity] = {};
  char16_t genus[kFieldCapacity] = {};
  UndoRecord* record = nullptr;
  if (sketch != nullptr) record = which == kUndoMenuItem ? sketch->undoCurrent : sketch->undoRedo;
  if (record != nullptr && record->capacity >= 16) {
    const uint16_t nameId = record->NameId();
    bool named = false;
    uint8_t* at = FirstUndoSubRecord(record);
    uint8_t* end = record->bytes + record->capacity;
    UndoSubRecord sub;
    while (!named && NextUndoSubRecord(&at, end, &sub)) {
      if (sub.kind == UndoKind::Name) {
        NameText(sub, name);
        // A callback names the step only when the record has no name id of its own; the
        // second-name bit does not count as one.
        named = true;
      } else if (sub.kind == UndoKind::Callback && (nameId & ~kSecondNameBit) == 0) {
        DescribeName(*sketch, sub, name);
        named = true;
      }
    }
    // Only steps named by id get a second name and a genus; for the others both fields stay empty.
    if (!named) {
      CommandSvc().LoadListString(StringList::UndoStep, nameId & ~kSecondNameBit, name,
                                  kFieldCapacity);
      if (nameId & kSecondNameBit) {
        CommandSvc().LoadListString(StringList::UndoStep, 0, second, kFieldCapacity);
      }
      GenusName(record->GenusSelector(), genus);
    }
  }
  const char16_t* fields[] = {name, second, genus};
  const int32_t room = std::min(capacity, kUndoMenuTextLimit + 1);
  // The menus ask with no document too.
  const UndoHooks& hooks = ProgramModules().Hooks<UndoHooks>().Get();
  if (hooks.fillTemplate != nullptr) {
    return hooks.fillTemplate(out, room, templateText, fields, 3);
  }
  return FillTemplateFields(out, room, templateText, fields, 3);
}

}  // namespace vel
