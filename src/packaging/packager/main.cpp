// packager: packs one document into a self-running executable. Without
// arguments (or with --gui) it opens its window; given a document it packs
// from the command line.
#include <QApplication>
#include <cstdio>
#include <string>
#include <string_view>

#include "packaging/format/file_util.h"
#include "packaging/format/packaged_exe.h"
#include "packaging/packager/packager.h"
#include "packaging/packager/packager_form.h"
#include "packaging/packager/packager_options.h"

namespace {

// Goes to stderr, so that stdout carries only the program-image length or the success line. Each
// caller returns 2 after it, which keeps a wrong command line apart from the 1 of a failed
// packing.
void Usage() {
  std::fprintf(stderr,
               "usage: packager [options] DOCUMENT [OUTPUT]\n"
               "       packager [--gui] [source options]\n"
               "  --gui               open the window (also without any argument)\n"
               "  --program PATH      program image (exactly the program-image length)\n"
               "  --stub PATH         runner stub (default: velbootpro beside the packager)\n"
               "                      Without --program and --stub both come from the\n"
               "                      packager's own file.\n"
               "  --flags DIGITS      nine 0/1 option bytes in file order (default 101100010)\n"
               "  --resolution WxH    set the screen resolution while the package runs\n"
               "  --packer PATH       executable packer for the stub (default: upx on PATH)\n"
               "  --no-packer         put the stub in uncompressed\n"
               "  --program-image-length  print the program-image length and exit\n");
}

// Needs exactly kPackagingFlagCount digits and checks each one before subtracting '0'. *flags is
// written only after the last digit has passed, so a refused string leaves the caller's flags as
// they were.
bool ParseFlags(std::string_view digits, vel::PackagingFlags* flags) {
  if (digits.size() != vel::kPackagingFlagCount) return false;
  uint8_t bytes[vel::kPackagingFlagCount];
  for (size_t i = 0; i < digits.size(); ++i) {
    if (digits[i] != '0' && digits[i] != '1') return false;
    bytes[i] = static_cast<uint8_t>(digits[i] - '0');
  }
  *flags = vel::DecodePackagingFlags(bytes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  vel::PackRequest request;
  request.tempRoot = vel::SystemTempFolder();
  request.stubPath = vel::DirectoryOf(vel::OwnExecutablePath()) + "/velbootpro";
  bool findPacker = true;
  bool gui = argc == 1;
  bool piecesGiven = false;
  std::string positional[2];
  int positionals = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option that takes a value but stands last matches none of its branches. It starts with
    // '-', so it is no positional either and ends in the usage text with exit code 2.
    const bool hasValue = i + 1 < argc;
    if (arg == "--program-image-length") {
      std::printf("%llu\n", static_cast<unsigned long long>(vel::kProgramImageLength));
      return 0;
    } else if (arg == "--gui") {
      gui = true;
    } else if (arg == "--program" && hasValue) {
      request.programPath = argv[++i];
      piecesGiven = true;
    } else if (arg == "--stub" && hasValue) {
      request.stubPath = argv[++i];
      piecesGiven = true;
    } else if (arg == "--flags" && hasValue) {
      // The whole set is replaced, so the digits also overwrite a SetResolution left by an earlier
      // --resolution.
      if (!ParseFlags(argv[++i], &request.flags)) {
        Usage();
        return 2;
      }
    } else if (arg == "--resolution" && hasValue) {
      const std::string_view value = argv[++i];
      // "1024x768" splits at index 4 into "1024" and "768". Without an x the whole text becomes
      // the width and the height stays empty; the test for npos is needed because npos + 1 would
      // wrap to 0. Pack parses both texts later.
      const size_t x = value.find('x');
      request.flags.SetResolution = true;
      request.widthText = std::string(value.substr(0, x));
      request.heightText = x == std::string_view::npos ? "" : std::string(value.substr(x + 1));
    } else if (arg == "--packer" && hasValue) {
      request.packerPath = argv[++i];
      findPacker = false;
    } else if (arg == "--no-packer") {
      request.packerPath.clear();
      findPacker = false;
    } else if (!arg.empty() && arg[0] != '-' && positionals < 2) {
      positional[positionals++] = std::string(arg);
    } else {
      Usage();
      return 2;
    }
  }
  // One piece given by hand switches the carrier off for both: Pack then reads stub and program
  // image from stubPath and programPath.
  if (!piecesGiven) request.carrierPath = vel::OwnExecutablePath();
  // Searched only after the loop, so --packer and --no-packer count wherever they stand. An empty
  // path makes Pack skip this step.
  if (findPacker) request.packerPath = vel::FindExecutablePacker();
  if (gui) {
    if (positionals > 0) {
      Usage();
      return 2;
    }
    // Created only for the window, so packing from the command line needs no display.
    QApplication app(argc, argv);
    // The form keeps the sources from this request but replaces flags and resolution with its own
    // controls.
    vel::PackagerForm form(request);
    form.show();
    return app.exec();
  }

  // As on the form: a resolution is only set together with full screen.
  if (request.flags.Windowed) request.flags.SetResolution = false;
  // Without a positional this stays empty, which Pack reports as kNoDocument.
  request.inputPath = positional[0];
  request.outputPath = positionals > 1 ? positional[1] : vel::OutputPathFor(positional[0]);

  const vel::PackResult result = vel::Pack(request);
  std::fprintf(result.status == vel::PackStatus::kOk ? stdout : stderr, "%s: %s\n",
               vel::kPackagerCaption, vel::PackStatusMessage(result.status));
  if (result.status != vel::PackStatus::kOk) {
    if (!result.detail.empty()) std::fprintf(stderr, "packager: %s\n", result.detail.c_str());
    return 1;
  }
  return 0;
}
