/*
 * Turns the shortcut character of a command into a label, an accelerator table entry or a lookup
 * result. The case of a letter carries the Shift state: upper case means Ctrl, lower case
 * Shift+Ctrl. Add classifies each key once and stores it, and the other list methods only read
 * those entries, so items must be added before their texts, table or lookups are asked for.
 * MergeInto passes over lower-case letters and Alt punctuation, which are the very entries the two
 * Find methods search.
 */
#include "commands/menu_accelerators.h"

#include <utility>

namespace vel {
namespace {

bool IsUpper(char16_t c) {
  return c >= u'A' && c <= u'Z';
}

bool IsLower(char16_t c) {
  return c >= u'a' && c <= u'z';
}

char16_t ToUpper(char16_t c) {
  return IsLower(c) ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool IsAltPunctuation(char16_t c) {
  switch (c) {
    case u'+':
    case u'-':
    case u'/':
    case u'=':
    case u'?':
    case u'[':
    case u']':
    case u'`':
      return true;
    default:
      return false;
  }
}

bool IsArrow(char16_t c) {
  return c == kShortcutArrowUp || c == kShortcutArrowDown;
}

}  // namespace

char16_t ShortcutKeyOfRecord(const std::u16string& shortcuts, int32_t record) {
  // The arrow records are answered first, so whatever the string holds at those two positions is
  // ignored.
  if (record == kSelectParentsRecord) return kShortcutArrowUp;
  if (record == kSelectChildrenRecord) return kShortcutArrowDown;
  if (record < 0 || static_cast<size_t>(record) >= shortcuts.size()) return 0;
  char16_t key = shortcuts[static_cast<size_t>(record)];
  return key == u' ' ? 0 : key;
}

std::u16string ShortcutLabel(char16_t key) {
  if (key == 0) return {};
  // Delete is stored as a digit, so it must be tested before the last line, which would label it
  // as Ctrl with that digit.
  if (key == kShortcutDelete) return kDeleteLabel;
  if (IsLower(key)) return std::u16string(kShiftCtrlLabel) + ToUpper(key);
  if (IsAltPunctuation(key) || IsArrow(key)) return std::u16string(kAltLabel) + key;
  return std::u16string(kCtrlLabel) + key;
}

std::u16string AcceleratorList::Add(uint32_t command, char16_t key, bool withShiftForm) {
  if (key == 0) return {};
  AcceleratorEntry entry;
  entry.command = command;
  entry.key = key;
  entry.alternatePair = withShiftForm;
  entry.letter = IsUpper(key) || IsLower(key);
  entry.alt = IsAltPunctuation(key) || IsArrow(key);
  entry.shift = IsLower(key);
  entries_.push_back(entry);
  if (withShiftForm) {
    // The Shift form reaches the same item, whose state then offers the
    // alternate command (Undo All, the paste variants and the like).
    entry.alternate = true;
    // Only the flag is inverted and the key keeps its case: a pair on Z gives Z without Shift and
    // Z with it, a pair on e gives e with Shift and e without.
    entry.shift = !entry.shift;
    entries_.push_back(entry);
  }
  return ShortcutLabel(key);
}

std::u16string AcceleratorList::AppendShortcutText(uint32_t command,
                                                   const std::u16string& text) const {
  for (const AcceleratorEntry& entry : entries_) {
    // The Shift form is skipped; if a command was added more than once, its first key gives the
    // label.
    if (entry.command == command && !entry.alternate) {
      return text + u'\t' + ShortcutLabel(entry.key);
    }
  }
  return text;
}

std::vector<Accelerator> AcceleratorList::MergeInto(std::vector<Accelerator> table) const {
  for (const AcceleratorEntry& entry : entries_) {
    Accelerator accel;
    accel.command = entry.command;
    if (entry.key == kShortcutDelete) {
      accel.key = kAccelKeyDelete;
      accel.modifiers = kAccelCtrl;
    } else if (IsUpper(entry.key)) {
      accel.key = entry.key;
      // A pair on Z therefore yields Ctrl+Z and Ctrl+Shift+Z, both with the same command.
      accel.modifiers = entry.shift ? kAccelCtrl | kAccelShift : kAccelCtrl;
    } else if (IsArrow(entry.key)) {
      accel.key = entry.key == kShortcutArrowUp ? kAccelKeyUp : kAccelKeyDown;
      accel.modifiers = kAccelAlt;
    } else if (IsLower(entry.key) || IsAltPunctuation(entry.key)) {
      continue;  // the lookups of the frame's key handling find these
    } else {
      accel.key = entry.key;
      accel.modifiers = kAccelCtrl;
    }
    bool replaced = false;
    for (Accelerator& existing : table) {
      // A taken combination keeps its place in the table and changes only its command, so among
      // recorded entries with equal keys the last one wins.
      if (existing.key == accel.key && existing.modifiers == accel.modifiers) {
        existing.command = accel.command;
        replaced = true;
        break;
      }
    }
    if (!replaced) table.push_back(accel);
  }
  return table;
}

uint32_t AcceleratorList::FindLetterCommand(char16_t letter, bool shift) const {
  for (const AcceleratorEntry& entry : entries_) {
    // Upper-case entries are left out because MergeInto has put them in the table. The letter must
    // come in upper case: E with Shift finds an entry stored as e.
    if (entry.letter && IsLower(entry.key) && ToUpper(entry.key) == letter &&
        entry.shift == shift) {
      return entry.command;
    }
  }
  return 0;
}

uint32_t AcceleratorList::FindAltKeyCommand(char16_t character) const {
  for (const AcceleratorEntry& entry : entries_) {
    // Arrows carry the alt flag too, but the table holds them, so the punctuation test keeps them
    // out.
    if (entry.alt && IsAltPunctuation(entry.key) && entry.key == character) return entry.command;
  }
  return 0;
}

}  // namespace vel
