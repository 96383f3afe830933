#pragma once
// The text of a command's menu item: the state's entry of StringList::CommandText
// with its "^A" and "^B" placeholders filled from the selection summary as
// the text kind says (genus names in their singular or plural form), or
// with the step the Undo and Redo items name. Also whether a kind shows a
// check mark.
#include <cstdint>
#include <string>

namespace vel {

struct Sketch;

// Text kinds with a meaning of their own besides placeholders.
// The selection fills the placeholders and the item shows a check mark.
inline constexpr int32_t kTextKindSelectionChecked = 3;
inline constexpr int32_t kTextKindUndoStep = 5;
// The text as it stands, with a check mark.
inline constexpr int32_t kTextKindChecked = 10;
// The item's enabled state also holds for the items of the Text submenu.
inline constexpr int32_t kTextKindTextSubmenu = 12;
inline constexpr int32_t kTextKindArcInterior = 13;
inline constexpr int32_t kTextKindTransformSection = 15;

// The item text for a state's text index and kind, read from the summary
// of the sketch's selection and, for the undo items, its history (null:
// none, nothing to undo); empty when the index has no text. The shortcut
// label is not part of it.
std::u16string ComposeMenuItemText(Sketch* sketch, int32_t textIndex, int32_t kind);

// kTextKindSelectionChecked and kTextKindChecked show the item checked.
bool TextKindChecked(int32_t kind);

// A name (of a tool, a document, a font) as a menu shows it as typed: every
// "&" doubled so that none makes a mnemonic, within 255 characters, never
// ending inside a character pair or a doubled "&".
std::u16string EscapeMenuText(const std::u16string& name);

// Genus::Point); empty for a genus without a name.
// A genus name of StringList::GenusName in its singular or plural form ("点" for
std::u16string GenusDisplayName(int32_t genus, bool plural);

}  // namespace vel
