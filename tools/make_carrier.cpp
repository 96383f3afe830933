// Writes the packager that carries what it packs: the linked packager, then
// the runner stub and the program image (padded with zero bytes to the
// build's program-image length) as one zlib stream, then the stream's length.
//   make_carrier PACKAGER STUB PROGRAM OUTPUT
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "packaging/format/file_util.h"
#include "packaging/format/packaged_exe.h"
#include "packaging/packager/carrier.h"

namespace {

// The linked packager; anything larger is not what we built.
constexpr uint64_t kMaxPackagerLength = uint64_t{1} << 30;

bool Read(const char* what, const std::string& path, uint64_t maxLength,
          std::vector<uint8_t>* out) {
  int error = 0;
  switch (vel::ReadWholeFile(path, maxLength, out, &error)) {
    case vel::ReadFileStatus::kOk:
      if (!out->empty()) return true;
      std::fprintf(stderr, "make_carrier: the %s %s is empty\n", what, path.c_str());
      return false;
    case vel::ReadFileStatus::kTooLarge: {
      struct stat st {};
      stat(path.c_str(), &st);
      std::fprintf(stderr, "make_carrier: the %s %s is %llu bytes, more than the %llu allowed\n",
                   what, path.c_str(), static_cast<unsigned long long>(st.st_size),
                   static_cast<unsigned long long>(maxLength));
      return false;
    }
    default:
      std::fprintf(stderr, "make_carrier: cannot read the %s %s%s%s\n", what, path.c_str(),
                   error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
      return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: make_carrier PACKAGER STUB PROGRAM OUTPUT\n");
    return 2;
  }
  const std::string output = argv[4];
  std::vector<uint8_t> packager;
  std::vector<uint8_t> stub;
  std::vector<uint8_t> program;
  if (!Read("packager", argv[1], kMaxPackagerLength, &packager) ||
      !Read("runner stub", argv[2], vel::kMaxCarrierStubLength, &stub)) {
    return 1;
  }
  if (!Read("program", argv[3], vel::kProgramImageLength, &program)) {
    std::fprintf(stderr,
                 "make_carrier: the program image must fit in VELORA_PROGRAM_IMAGE_LENGTH "
                 "(%llu bytes); raise it in the CMake cache\n",
                 static_cast<unsigned long long>(vel::kProgramImageLength));
    return 1;
  }
  program.resize(vel::kProgramImageLength, 0);

  vel::ReplacingFileWriter writer;
  if (!writer.Open(output, 0777) || !vel::WriteCarrier(packager, stub, program, writer) ||
      !writer.Commit()) {
    std::fprintf(stderr, "make_carrier: cannot write %s: %s\n", output.c_str(),
                 std::strerror(writer.error() != 0 ? writer.error() : EIO));
    return 1;
  }

  // What the packager will read back must be what went in.
  vel::Carrier carrier;
  const vel::CarrierStatus status = vel::ReadCarrierFile(output, vel::CarrierLayout{}, &carrier);
  if (status != vel::CarrierStatus::kOk ||
      !std::equal(stub.begin(), stub.end(), carrier.stub().begin(), carrier.stub().end()) ||
      !std::equal(program.begin(), program.end(), carrier.program().begin(),
                  carrier.program().end())) {
    std::fprintf(stderr, "make_carrier: %s does not read back: %s\n", output.c_str(),
                 vel::CarrierStatusText(status));
    std::remove(output.c_str());
    return 1;
  }
  return 0;
}
