#pragma once
// The preference file: the application's preference record between runs,
// as tagged records beginning with record 20001.
#include <string>

#include "document/preferences.h"
#include "document/stream_record.h"
#include "engine/base/status.h"

namespace vel {

inline constexpr char16_t kPreferenceFileName[] = u"BestvelChs.dat";
inline constexpr char16_t kControlPreferenceFileName[] = u"VelControl.dat";
inline constexpr char kPreferenceFolderName[] = "velora";

// The file in the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config) under "velora"; empty when neither is known.
std::u16string DefaultPreferenceFilePath(bool controlEdition);
// Fixed at start-up: the default, or the path given on the command line.
const std::u16string& PreferenceFilePath();
void SetPreferenceFilePath(const std::u16string& path);

// Reads the file over the record. The records before a damaged or unknown
// one stay applied; a custom colour table found in the file goes to the
// environment's SetCustomColors. Returns where reading stopped: 0 at the
// end of the file, 24 without a file, 39 when the file does not begin with
// record 20001 (nothing is read then), 30 at a record of no known range, or
// the failure of a record.
Status ReadPreferenceFile(const char16_t* path, Preferences* prefs);
// The same over an open stream, from its position.
Status ReadPreferenceStream(StreamHandle handle, Preferences* prefs);
// Writes the record (and the environment's custom colours) through a
// temporary file beside the path; the old file stays on any failure. The
// missing folders of the path are created.
Status WritePreferenceFile(const char16_t* path, const Preferences& prefs);

// The application's record and the fixed path: 1 on success, 0 on failure.
int32_t LoadPreferenceFile();
int32_t SavePreferenceFile();

}  // namespace vel
