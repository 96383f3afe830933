/*
 * Loads and saves the preferences as a stream of tagged records that begins with a marker record.
 * Reading peeks at the next tag and lets its range decide which of two readers in
 * preference_records consumes the record; writing puts out the same two groups through a temporary
 * file. The path is shared state, empty until SetPreferenceFilePath, so set it before
 * LoadPreferenceFile or SavePreferenceFile. Custom colours travel through DocumentEnv() and not
 * through Preferences.
 */
#include "document/preference_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "document/document_environment.h"
#include "document/file_io.h"
#include "document/preference_records.h"
#include "document/safe_save.h"
#include "document/stream.h"
#include "document/tagged_record.h"
#include "engine/memory/reserve_alloc.h"

namespace vel {
namespace {

std::u16string& Path() {
  static std::u16string path;
  return path;
}

// Creates the folders above a file that do not exist yet (owner only).
void EnsureParentFolders(const char16_t* path) {
  std::string native;
  if (!WidePathToUtf8(path, &native)) return;
  // The search starts at 1 to pass over the root slash. For "/a/b/c.dat" it makes "/a", then
  // "/a/b"; the last part is the file and is not created.
  for (size_t slash = native.find('/', 1); slash != std::string::npos;
       slash = native.find('/', slash + 1)) {
    const std::string folder = native.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

Status ReadRecords(StreamHandle handle, Preferences* prefs, bool* anyRead) {
  for (;;) {
    const uint32_t tag = PeekRecordTag(handle);
    if (tag == 0) {
      // A clean end, or a header cut short.
      uint32_t at = 0;
      uint32_t length = 0;
      // PeekRecordTag gives 0 in both cases, so the position decides: bytes left before the
      // stream's end mean a truncated header.
      if (StreamTell(handle, &at) == kStatusOk && GetStreamLength(handle, &length) == kStatusOk &&
          at < length) {
        return kStatusEndOfData;
      }
      return kStatusOk;
    }
    Status status = kStatusOk;
    if (tag >= kFirstDocumentPreferenceTag && tag <= kLastDocumentPreferenceTag) {
      status = ReadPreferenceRecord(handle, &prefs->doc);
    } else if (tag >= kFirstAppSettingTag && tag <= kLastAppSettingTag + 1) {
      uint32_t* colors = nullptr;
      status = ReadAppSettingRecord(handle, prefs, &colors);
      if (colors != nullptr) DocumentEnv().SetCustomColors(colors);
    } else {
      return kStatusTagOutOfRange;
    }
    if (status != kStatusOk) return status;
    *anyRead = true;
  }
}

}  // namespace

std::u16string DefaultPreferenceFilePath(bool controlEdition) {
  std::string folder;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // XDG base directories must be absolute; a relative one is ignored.
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    folder = std::string(home) + "/.config";
  }
  folder += std::string("/") + kPreferenceFolderName + "/";
  return Utf8PathToWide(folder) +
         (controlEdition ? kControlPreferenceFileName : kPreferenceFileName);
}

const std::u16string& PreferenceFilePath() {
  return Path();
}

void SetPreferenceFilePath(const std::u16string& path) {
  Path() = path;
}

Status ReadPreferenceStream(StreamHandle handle, Preferences* prefs) {
  // The peek consumes nothing, so ReadRecords meets the marker again as its first record.
  if (PeekRecordTag(handle) != kPreferenceFileTag) return kStatusMalformed;
  bool anyRead = false;
  const Status status = ReadRecords(handle, prefs, &anyRead);
  // The file may come from anywhere: what the dialog would refuse is not
  // taken from it either.
  if (anyRead) HoldPreferencesToLimits(prefs);
  return status;
}

Status ReadPreferenceFile(const char16_t* path, Preferences* prefs) {
  StreamHandle handle = kNoStream;
  Status status = OpenFileStreamForRead(path, &handle);
  if (status == kStatusOk) status = ReadPreferenceStream(handle, prefs);
  // Closes the stream after a failed read too; a handle still at kNoStream was not opened.
  if (handle != kNoStream) CloseFileStream(handle, nullptr);
  return status;
}

Status WritePreferenceFile(const char16_t* path, const Preferences& prefs) {
  if (path == nullptr || path[0] == 0) return kStatusFileNotFound;
  EnsureParentFolders(path);
  const uint32_t* colors = DocumentEnv().CustomColors();
  return SaveThroughTempFile(path, [&](StreamHandle handle) {
    // The empty marker record has to come first, because ReadPreferenceStream refuses a file that
    // starts with another tag.
    Status s = WriteTaggedRecord(handle, kPreferenceFileTag, 0, nullptr);
    if (s == kStatusOk) s = WritePreferenceRecords(handle, prefs.doc);
    if (s == kStatusOk) s = WriteAppSettingRecords(handle, prefs, colors);
    return s;
  });
}

int32_t LoadPreferenceFile() {
  // A result of 0 can still leave AppPreferences() changed, since records read before the failure
  // stay applied.
  return ReadPreferenceFile(PreferenceFilePath().c_str(), &AppPreferences()) == kStatusOk ? 1 : 0;
}

int32_t SavePreferenceFile() {
  return WritePreferenceFile(PreferenceFilePath().c_str(), AppPreferences()) == kStatusOk ? 1 : 0;
}

}  // namespace vel
