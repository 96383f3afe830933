#pragma once
// The tagged records that carry the preference record: the document part
// (tags 10002-10044), written into the preference file and into every page
// of a document, and the application settings (tags 20002-20036), written
// only into the preference file.
#include <cstdint>

#include "document/preferences.h"
#include "document/stream_record.h"

namespace vel {

// A record whose tag lies outside the reader's range.
inline constexpr Status kStatusTagOutOfRange = 30;

inline constexpr uint32_t kPreferenceFileTag = 20001;  // first record of the file
inline constexpr uint32_t kFirstDocumentPreferenceTag = 10001;
inline constexpr uint32_t kLastDocumentPreferenceTag = 19999;
inline constexpr uint32_t kFirstAppSettingTag = 20000;
inline constexpr uint32_t kLastAppSettingTag = 20999;
inline constexpr uint32_t kMaxCustomColors = 16;
// Text style records whose name part would reach this size are left out.
inline constexpr uint32_t kMaxStyleNamePart = 248;

// Stops at the first record that fails and returns its result.
Status WritePreferenceRecords(StreamHandle handle, const DocumentPreferences& doc);
// Reads the next record and applies it. Records of a known tag but another
// length, and unknown tags of the range, are skipped with 0; out-of-range
// values are clamped or ignored.
Status ReadPreferenceRecord(StreamHandle handle, DocumentPreferences* doc);

// customColors: the program's custom colour table {count, colours} or null.
Status WriteAppSettingRecords(StreamHandle handle, const Preferences& prefs,
                              const uint32_t* customColors);
// For record 20012 a new custom colour block goes to *customColors when the
// caller passes somewhere to put it (the caller owns the block).
Status ReadAppSettingRecord(StreamHandle handle, Preferences* prefs, uint32_t** customColors);

// A counted block {count, colours (R | G << 8 | B << 16)} from a stored
// record: at most 16 colours and no more than the record holds; null for
// none or when memory runs out. Free with FreeMemory.
uint32_t* UnpackCustomColors(const uint8_t* stored, uint32_t length);
// Writes count and each colour as R, G, B, 0 into out (null measures);
// returns the record length 4 + 4 x count.
uint32_t PackCustomColors(uint32_t count, uint8_t* out, const uint32_t* colors);

}  // namespace vel
