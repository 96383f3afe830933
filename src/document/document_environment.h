#pragma once
// What the documents library needs of the libraries above it (the shell,
// the font table and colour tables of the text library) and of the desktop.
// The application installs its implementation as a service of the
// program's modules; the defaults let the library run and be tested alone.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vel {

class DocumentEnvironment {
 public:
  virtual ~DocumentEnvironment();
  // No open document has this title or path (compared case-insensitively).
  virtual bool IsDocumentNameFree(const char16_t* /*name*/) { return true; }
  // Horizontal logical pixels per inch of the desktop.
  virtual int32_t DesktopPixelsPerInch() { return 96; }
  // The system's window background colour (red in the low byte).
  virtual uint32_t SystemWindowColor() { return 0xFFFFFF; }
  // The face name (UTF-8) and the second word of the font-table entry that a
  // style's font attribute names (1-based; 0 or less means the first
  // entry); false when there is no such entry.
  virtual bool FontFaceName(int32_t /*fontAttribute*/, std::string* /*name*/,
                            uint16_t* /*entryWord*/) {
    return false;
  }
  // The font attribute of a face name read from a file; 1 when none matches.
  virtual int16_t LookupFileFont(const char* /*name*/, size_t /*length*/) { return 1; }
  // The program's custom colour table, a counted block {count, colours}, or
  // null. SetCustomColors takes over a block from AllocWithReserve.
  virtual const uint32_t* CustomColors();
  virtual void SetCustomColors(uint32_t* block);

 private:
  uint32_t* customColors_ = nullptr;
};

// The installed environment (the defaults until one is).
DocumentEnvironment& DocumentEnv();

}  // namespace vel
