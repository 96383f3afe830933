#pragma once
// The process-wide font table. Every installed face is one entry, sorted by
// name; entry 0 is a copy of the default face. The P attribute of a text
// style is an entry index + 1 (P = 1 the default face, 0 inherits). Faces
// that documents name but that do not exist here (Arial, Times New Roman,
// Symbol, 宋体 ...) are entries of their own drawn with an installed face
// (docs/fonts.md), so that their names survive a round trip through a
// document. Portable: the platform enumerates the faces and answers glyph
// questions (font_table_qt.cpp); this part keeps the table's order,
// merging, default face and flags, the coverage of special characters,
// file font names, user-interface faces, recent fonts and size steps.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/listener_list.h"

namespace vel {

// Face names hold at most this many units with their terminating zero.
inline constexpr int32_t kFaceNameUnits = 32;

// Character sets.
inline constexpr uint8_t kAnsiCharset = 0;
inline constexpr uint8_t kDefaultCharset = 1;
inline constexpr uint8_t kSymbolCharset = 2;
inline constexpr uint8_t kOemCharset = 255;

// Font types as the system reports them.
inline constexpr uint32_t kRasterFontType = 1;
inline constexpr uint32_t kDeviceFontType = 2;
inline constexpr uint32_t kTrueTypeFontType = 4;

// Pitch (low bits) and family (high nibble) of a face.
inline constexpr uint8_t kFixedPitch = 0x01;
inline constexpr uint8_t kVariablePitch = 0x02;
inline constexpr uint8_t kFamilyRoman = 0x10;
inline constexpr uint8_t kFamilySwiss = 0x20;
inline constexpr uint8_t kFamilyModern = 0x30;
inline constexpr uint8_t kFamilyScript = 0x40;
inline constexpr uint8_t kFamilyDecorative = 0x50;

// Entry flags.
inline constexpr uint16_t kFontFlagSerif = 0x01;
inline constexpr uint16_t kFontFlagScript = 0x02;
inline constexpr uint16_t kFontFlagFixedPitch = 0x04;
inline constexpr uint16_t kFontFlagSymbol = 0x08;
inline constexpr uint16_t kFontFlagLight = 0x10;
inline constexpr uint16_t kFontFlagBold = 0x20;
inline constexpr uint16_t kFontFlagItalic = 0x40;

// Font menu command of entry i: kFirstFontCommand + i, up to kLastFontCommand.
inline constexpr int32_t kFirstFontCommand = 32899;
inline constexpr int32_t kLastFontCommand = 33899;

// One face as the platform enumerates it.
struct EnumeratedFace {
  std::u16string name;
  uint8_t charSet = kAnsiCharset;
  uint8_t pitchAndFamily = 0;
  uint32_t fontType = kTrueTypeFontType;
  int32_t weight = 400;
  bool italic = false;
  // The installed face that draws it; empty: the face itself.
  std::u16string drawFace;
};

struct FontTableEntry {
  std::u16string faceName;  // at most kFaceNameUnits - 1 units
  uint8_t charSet = 0;
  uint8_t pitchAndFamily = 0;
  uint16_t flags = 0;
  uint32_t fontType = 0;
  uint32_t coverageBuilt = 0;
  // Characters of the symbol character list the face cannot show, with
  // their Symbol-font codes.
  std::map<char16_t, char16_t> symbolSubstitutes;
  // Named characters: the character when the face shows it, else 0.
  std::map<char16_t, char16_t> nameCoverage;
  // The installed face fonts of this entry are made with.
  std::u16string drawFace;
};

// The flags of an entry for these enumeration values.
uint16_t FontFlagsOf(uint8_t charSet, uint8_t pitchAndFamily, int32_t weight, bool italic);
// The character set of an ANSI code page (0 for a page not listed).
uint8_t CharsetForCodePage(uint32_t codePage);

// --- building (start-up) ---
// Starts a new table: an empty entry 0 with the character set.
void BeginFontTable(uint8_t charSet);
// AddEnumeratedFont: false when memory ran out.
bool AddEnumeratedFont(const EnumeratedFace& face);
void SetFontTableResolution(int32_t pixelsPerInch);
// The faces "MS Shell Dlg" and "MS Shell Dlg 2" stand for.
void SetDialogFontSubstitutes(std::u16string_view shellDlg, std::u16string_view shellDlg2);
// Builds the symbol character list (once) and the symbol-name map from
// StringList::SymbolName.
void LoadSymbolNames();
// The last start-up step: the Symbol, Arial and Times New Roman entries
// and the default face; 1.
int32_t FinishFontTable();
// Frees the table (at exit, and between tests).
void ClearFontTable();
bool FontTableBuilt();

// --- reading ---
// Entries including entry 0.
int32_t FontTableSize();
// Null for an index outside the table.
const FontTableEntry* FontTableEntryAt(int32_t index);
// The entry a P attribute names: index max(P, 1) - 1, entry 0 beyond the
// table (and an empty entry while there is no table).
const FontTableEntry& FontTableEntryForFont(int32_t fontAttribute);
// The entry index (1 or more) of a face, compared without case; 0 when it
// is not installed. "MS Shell Dlg" and "MS Shell Dlg 2" are looked up as
// their substitutes.
int32_t FindFontFace(std::u16string_view name);
// FindFontFace of the first face of a "|"-separated list that the table
// holds (a "|" at the very start makes the rest one name); 0 when none.
int32_t FindFontFaceList(std::u16string_view faces);
int32_t DefaultFaceIndex();
int32_t SymbolFaceIndex();
int32_t ArialFaceIndex();
int32_t TimesFaceIndex();
int32_t FontTableResolution();
const std::u16string& SymbolFaceName();

// --- coverage of special characters ---
// Asks the platform which characters a face shows; false when it cannot
// tell.
using GlyphQueryFn = bool (*)(const FontTableEntry& entry, const std::u16string& chars,
                              std::vector<bool>* shown);
struct GlyphQueryHook {
  GlyphQueryFn query = nullptr;
};
// Every character of the symbol code table for codes 1..255, then U+2013.
const std::u16string& SymbolCharacterList();
// Builds the entry's coverage maps on first need.
void EnsureFontCoverage(int32_t index);
// The Symbol-font code the character is drawn with in that face; 0 when
// the face shows it or it has no code.
int32_t SymbolCodeForChar(char16_t ch, int32_t index);
// The character's name in braces when it is a named symbol that the face
// cannot show; false otherwise.
bool SymbolNameForChar(char16_t ch, int32_t index, std::u16string* name);

// --- names in files ---
// The size of the file record of a P attribute's face (flags u16, then the
// UTF-8 name with its zero, counted + 4), 0 when P names no entry; with a
// buffer the flags and the name are written.
int32_t GetFaceNameNarrow(int32_t fontAttribute, uint8_t* out);
// The face name (UTF-8) and flags of a P attribute; false when it names
// no entry.
bool FaceNameForFile(int32_t fontAttribute, std::string* name, uint16_t* flags);
// The P attribute for a face name read from a file (UTF-8): the entry of
// that name, "Geneva" and "Times" as Arial and Times New Roman, else 1.
int16_t LookupFileFont(const char* name, size_t length);

// --- user-interface faces ---
// The first face of "Segoe UI|Arial" that the table holds, else
// "MS Sans Serif".
std::u16string GetUIFontFace();

// --- recently used fonts ---
inline constexpr int32_t kRecentFontCount = 6;
inline constexpr int32_t kRecentFaceUnits = 256;
struct RecentFontRecord {
  int32_t stamp = 0;
  int32_t sortValue = 0;
  int32_t entryIndex = 0;
  char16_t faceName[kRecentFaceUnits] = {};
};
void MarkFontRecentlyUsed(int32_t entryIndex);
// The n-th record by sort value; null when there is none.
const RecentFontRecord* GetRecentFontEntry(int32_t n);
int32_t RecentFontCount();
// Told (with the entry index as the event) after every change; null when
// memory is short.
ListenerNode* AddRecentFontsListener(void* data, ListenerCallback callback);
void ClearRecentFonts();

// --- sizes ---
// The next font size step up (direction > 0) or down.
int32_t StepFontSize(int32_t size, int32_t direction);

}  // namespace vel
