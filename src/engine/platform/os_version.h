#pragma once
// The descriptive text of the operating system sent with help links: the
// Windows naming the help site's statistics expect, made from a version
// record, and the record and text of the system the program runs on.
#include <cstdint>
#include <string>

namespace vel {

inline constexpr size_t kOsVersionTextRoom = 256;

enum class OsArchitecture : int32_t { kX86, kX64, kItanium, kOther };

// Suite flags, as the version record carries them.
inline constexpr uint32_t kSuiteEnterprise = 0x0002;
inline constexpr uint32_t kSuiteDatacenter = 0x0080;
inline constexpr uint32_t kSuitePersonal = 0x0200;
inline constexpr uint32_t kSuiteBlade = 0x0400;
inline constexpr uint32_t kSuiteStorageServer = 0x2000;
inline constexpr uint32_t kSuiteComputeServer = 0x4000;
inline constexpr uint32_t kSuiteHomeServer = 0x8000;

struct OsVersionRecord {
  bool ntPlatform = true;
  int32_t major = 0;
  int32_t minor = 0;
  int32_t build = 0;
  bool workstation = true;
  uint32_t suites = 0;
  bool serverR2 = false;  // the R2 system metric
  OsArchitecture architecture = OsArchitecture::kX86;
  std::string servicePack;
};

// "Microsoft " and the edition by the version table, then the service pack
// and " (major.minor build n)"; at most 255 characters.
std::string WindowsVersionText(const OsVersionRecord& record);
// This system: its name, release and machine ("Linux 6.1.0 x86_64"), at
// most 255 characters; "Linux" alone when the system cannot be asked.
std::string GetOsVersionText();

}  // namespace vel
