#pragma once
// Shortcut keys of menu items. One character per command record (string
// StringList::ShortText, entry 0) decides an item's key and the label shown after its
// text. The recorded entries are merged into the frame's accelerator table;
// the keys the table cannot hold (Shift+Ctrl+letter, Alt+punctuation) are
// found by the two lookups that the frame's key handling calls.
#include <cstdint>
#include <string>
#include <vector>

namespace vel {

// Key codes of accelerator table entries: letters and other characters by
// their code, and these named keys.
inline constexpr uint16_t kAccelKeyUp = 0x26;
inline constexpr uint16_t kAccelKeyDown = 0x28;
inline constexpr uint16_t kAccelKeyDelete = 0x2E;

inline constexpr uint8_t kAccelCtrl = 0x01;
inline constexpr uint8_t kAccelShift = 0x02;
inline constexpr uint8_t kAccelAlt = 0x04;

// The key character of Delete in the shortcut string, and the arrow
// characters that stand for Select Parents and Select Children.
inline constexpr char16_t kShortcutDelete = u'8';
inline constexpr char16_t kShortcutArrowUp = u'↑';
inline constexpr char16_t kShortcutArrowDown = u'↓';
inline constexpr int32_t kSelectParentsRecord = 49;
inline constexpr int32_t kSelectChildrenRecord = 50;

// Label parts.
inline constexpr char16_t kCtrlLabel[] = u"Ctrl+";
inline constexpr char16_t kShiftCtrlLabel[] = u"Shift+Ctrl+";
inline constexpr char16_t kAltLabel[] = u"Alt+";
inline constexpr char16_t kShiftLabel[] = u"Shift+";
inline constexpr char16_t kDeleteLabel[] = u"Del";

struct Accelerator {
  uint16_t key = 0;
  uint8_t modifiers = 0;  // kAccelCtrl | kAccelShift | kAccelAlt
  uint32_t command = 0;
  bool operator==(const Accelerator&) const = default;
};

// One recorded shortcut of a built item.
struct AcceleratorEntry {
  uint32_t command = 0;        // 0x9000 + row
  char16_t key = 0;            // as in the shortcut string (arrows for records 49, 50)
  bool alternatePair = false;  // the item has a Shift form (both entries)
  bool alternate = false;      // this is the Shift form
  bool letter = false;
  bool alt = false;
  bool shift = false;
};

// The key character a record's item takes: the arrows for Select Parents and
// Select Children, else the record's character of the shortcut string; 0
// when it has none (a blank, or the string is short).
char16_t ShortcutKeyOfRecord(const std::u16string& shortcuts, int32_t record);

// The label of a key character ("Ctrl+Z", "Shift+Ctrl+E", "Alt+?", "Del",
// "Alt+↑"); empty for 0.
std::u16string ShortcutLabel(char16_t key);

class AcceleratorList {
 public:
  void Clear() { entries_.clear(); }

  // Records the key of a command item; with withShiftForm a second entry
  // for the same command takes the key with Shift inverted. Returns the
  // label to append to the item text after a tab (empty without a key).
  std::u16string Add(uint32_t command, char16_t key, bool withShiftForm);

  // The item text with the command's label appended after a tab; unchanged
  // when the command has no key.
  std::u16string AppendShortcutText(uint32_t command, const std::u16string& text) const;

  // The frame's table with every recorded key merged in: a key and
  // modifiers the table binds already get the new command, others are
  // appended. Lower-case letters and Alt + punctuation stay out.
  std::vector<Accelerator> MergeInto(std::vector<Accelerator> table) const;

  // The command of Ctrl + letter (an upper-case letter) with this Shift
  // state among the entries the table does not hold; 0 when none.
  uint32_t FindLetterCommand(char16_t letter, bool shift) const;
  // The command of Alt + a typed character; 0 when none.
  uint32_t FindAltKeyCommand(char16_t character) const;

  const std::vector<AcceleratorEntry>& Entries() const { return entries_; }

 private:
  std::vector<AcceleratorEntry> entries_;
};

}  // namespace vel
