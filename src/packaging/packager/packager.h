#pragma once
// Packing one document into a self-running executable: the runner stub
// (passed through an executable packer when one is installed), the nine
// option bytes, the program image and the document as one zlib stream, and
// the trailer. The output is written through a temporary file beside it and
// replaces an earlier file only once complete; it may never be the document.
// Stub and program image come from the carrier at the end of the packager's
// own file, or from separate files where there is no carrier.
#include <cstdint>
#include <string>

#include "packaging/format/packaged_exe.h"

namespace vel {

inline constexpr char kPackagerCaption[] = "友情提示";
inline constexpr char kPackagerSuccessMessage[] = "恭喜你，维创绘图文件打包成功！";
// Compressing the stub takes seconds; a packer that runs for minutes hangs.
inline constexpr int32_t kDefaultPackerTimeoutMs = 120000;

enum class PackStatus {
  kOk,
  kBadResolution,
  kNoDocument,
  kOutputIsInput,
  kCarrierBroken,     // the stub or the program image is missing or of the wrong size
  kTempFilesMissing,  // the stub could not be prepared in the temporary folder
  kIconTooLarge,
  kIconInvalid,
  kIconUpdateFailed,
  kPackerNotStarted,
  kPackerTimedOut,  // the packer ran past its time and was stopped
  kDocumentUnreadable,
  kDocumentTooLarge,
  kWriteFailed,
};

// The text shown for a status (the success message for kOk).
const char* PackStatusMessage(PackStatus status);

struct PackRequest {
  std::string inputPath;   // the document
  std::string outputPath;  // the executable to write
  PackagingFlags flags;
  std::string widthText;  // read only with SetResolution
  std::string heightText;
  // A file ending in a carrier (the packager itself); when set, stubPath and
  // programPath are not read.
  std::string carrierPath;
  std::string stubPath;     // the runner stub, uncompressed
  std::string programPath;  // the program image, exactly layout.programImageLength bytes
  bool replaceIcon = false;
  std::string iconPath;
  std::string packerPath;  // an executable packer; empty when none is installed
  // How long the packer may run before it is stopped and packing fails.
  int32_t packerTimeoutMs = kDefaultPackerTimeoutMs;
  std::string tempRoot;  // the system's temporary folder
  PayloadLayout layout;
};

struct PackResult {
  PackStatus status = PackStatus::kOk;
  std::string detail;       // a short English note for diagnostics
  uint32_t stubLength = 0;  // S, as written to the trailer
  bool stubPacked = false;  // the packer ran and succeeded
};

PackResult Pack(const PackRequest& request);

// The packer named "upx" on PATH, or empty when there is none.
std::string FindExecutablePacker();

}  // namespace vel
