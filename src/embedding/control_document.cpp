/*
 * Holds rules as plain functions that keep no state between calls. A document text passes through
 * a fixed order of tests in ClassifyDocumentSource, which asks LocalPathOf whether a file: address
 * yields a path. The colour functions work as a pair: patching returns the old colours as
 * hexadecimal text, and the caller keeps that list and hands it back for restoring. Both find
 * their places with the same scan, so the k-th saved colour belongs to the k-th record as long as
 * the file's records stay the same.
 */
#include "embedding/control_document.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/platform/file_url.h"

namespace vel {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The whole file, or nullopt when it cannot be read or is too long.
std::optional<std::vector<uint8_t>> ReadControlFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // A failed seek or tell gives -1, which has to be caught before the cast to an unsigned type. A
  // file of exactly the maximum length is still read.
  if (size < 0 || static_cast<uint64_t>(size) > kEmbeddedDocumentMaximumBytes) return std::nullopt;
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  return bytes;
}

// Replaces the file only once all its bytes are written.
bool ReplaceControlFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The temporary file lies beside the target, so the rename stays within one folder and does not
  // have to copy between file systems.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may fail only when they reach the disk; the flush brings such an error out
    // before the stream is tested and the old file replaced.
    out.flush();
    if (!out) {
      out.close();
      std::remove(temporary.c_str());
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  // When the rename fails the target keeps its old content, and only the partial file is removed.
  if (error) std::remove(temporary.c_str());
  return !error;
}

// Offsets of the colour bytes after each background-colour record.
std::vector<size_t> BackColourOffsets(const std::vector<uint8_t>& bytes) {
  std::vector<size_t> offsets;
  const auto pattern = std::begin(kBackColourRecord);
  const auto patternEnd = std::end(kBackColourRecord);
  auto at = bytes.begin();
  while (true) {
    // The search works on bytes, not on parsed records, so the ten-byte pattern counts wherever it
    // stands in the file.
    at = std::search(at, bytes.end(), pattern, patternEnd);
    if (at == bytes.end()) break;
    const size_t colour = static_cast<size_t>(at - bytes.begin()) + std::size(kBackColourRecord);
    // A record at the very end with fewer than three bytes behind it has no whole colour. With a
    // pattern at 100 the colour starts at 110, and the file must hold at least 113 bytes.
    if (colour + 3 > bytes.size()) break;
    offsets.push_back(colour);
    // The search goes on after the colour.
    at = bytes.begin() + static_cast<std::ptrdiff_t>(colour + 3);
  }
  return offsets;
}

}  // namespace

// Both bounds are inclusive: 1712 bytes are usable, 1711 are not.
bool EmbeddedBytesUsable(size_t length) {
  return length >= kEmbeddedDocumentMinimumBytes && length <= kEmbeddedDocumentMaximumBytes;
}

bool LooksLikeAddress(std::string_view velFile) {
  return velFile.find("://") != std::string_view::npos || StartsWithNoCase(velFile, "file:");
}

DocumentSource ClassifyDocumentSource(std::string_view velFile) {
  if (velFile.empty()) return DocumentSource::kNone;
  // A path with a zero byte inside would end early in calls that take C strings and so name
  // another file.
  if (velFile.find('\0') != std::string_view::npos) return DocumentSource::kRefused;
  if (StartsWithNoCase(velFile, "http://") || StartsWithNoCase(velFile, "https://")) {
    return DocumentSource::kWeb;
  }
  // This test has to come before LooksLikeAddress, which also answers true for file: and would
  // have every such address refused.
  if (StartsWithNoCase(velFile, "file:")) {
    return LocalPathOf(velFile).empty() ? DocumentSource::kRefused : DocumentSource::kLocal;
  }
  if (LooksLikeAddress(velFile)) return DocumentSource::kRefused;
  return velFile.front() == '/' ? DocumentSource::kLocal : DocumentSource::kRefused;
}

std::string LocalPathOf(std::string_view velFile) {
  return FileUrlLocalPath(velFile);
}

std::optional<LineScroll> ScrollForKey(int32_t keyCode) {
  switch (keyCode) {
    case 37:  // Left
      return LineScroll{false, 1};
    case 39:  // Right
      return LineScroll{false, -1};
    case 38:  // Up
      return LineScroll{true, 1};
    case 40:  // Down
      return LineScroll{true, -1};
    default:
      return std::nullopt;
  }
}

// Key code 49, the digit 1, gives page index 0 and 57 gives 8; the digit 0 selects nothing.
std::optional<int32_t> PageForKey(int32_t keyCode) {
  if (keyCode >= '1' && keyCode <= '9') return keyCode - '1';
  return std::nullopt;
}

std::string BytesToHex(const uint8_t* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0f];
  }
  return text;
}

// Reads pairs from the left and drops an odd last character. A pair with one bad digit becomes 0
// as a whole, so "FFG1" gives 255 and 0, and later bytes keep their places.
std::vector<uint8_t> HexToBytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    bytes.push_back(high < 0 || low < 0 ? 0 : static_cast<uint8_t>(high * 16 + low));
  }
  return bytes;
}

// An empty list means that the file was read but has no record, which differs from nullopt. The
// old colour is saved before the new one overwrites it, and the length of the file never changes.
std::optional<std::vector<std::string>> PatchDocumentBackColour(const std::string& path,
                                                                const uint8_t rgb[3]) {
  std::optional<std::vector<uint8_t>> bytes = ReadControlFile(path);
  if (!bytes) return std::nullopt;
  std::vector<std::string> replaced;
  for (const size_t offset : BackColourOffsets(*bytes)) {
    replaced.push_back(BytesToHex(bytes->data() + offset, 3));
    std::copy(rgb, rgb + 3, bytes->begin() + static_cast<std::ptrdiff_t>(offset));
  }
  // Without a record nothing was changed, so the file is left untouched on disk.
  if (!replaced.empty() && !ReplaceControlFile(path, *bytes)) return std::nullopt;
  return replaced;
}

bool RestoreDocumentBackColour(const std::string& path, const std::vector<std::string>& saved) {
  if (saved.empty()) return true;
  std::optional<std::vector<uint8_t>> bytes = ReadControlFile(path);
  if (!bytes) return false;
  const std::vector<size_t> offsets = BackColourOffsets(*bytes);
  // Stops at the shorter of the two lists: with three records and two saved colours the third
  // record keeps the colour it has.
  for (size_t k = 0; k < offsets.size() && k < saved.size(); ++k) {
    const std::vector<uint8_t> colour = HexToBytes(saved[k]);
    // A saved text that does not give exactly three bytes leaves its record alone; k still moves
    // on, so the colours after it stay with their own records.
    if (colour.size() != 3) continue;
    std::copy(colour.begin(), colour.end(),
              bytes->begin() + static_cast<std::ptrdiff_t>(offsets[k]));
  }
  return ReplaceControlFile(path, *bytes);
}

std::vector<std::pair<std::string, std::string>> OrderFilterForExtension(
    std::string_view filter, std::string_view extension) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The comparison includes the end so that a text closing with a bar yields a last empty part:
  // "A|*.a|" splits into "A", "*.a" and "", and the pairing below drops the odd one.
  while (start <= filter.size()) {
    const size_t bar = filter.find('|', start);
    const size_t end = bar == std::string_view::npos ? filter.size() : bar;
    parts.emplace_back(filter.substr(start, end - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  if (extension.empty()) return pairs;
  // Runs from the back so that the last match wins. The match is a case-sensitive substring test
  // on the name or the patterns, so "vel" is also found inside "*.velx".
  for (size_t i = pairs.size(); i-- > 0;) {
    if (pairs[i].first.find(extension) != std::string::npos ||
        pairs[i].second.find(extension) != std::string::npos) {
      // Rotating moves one pair to the front and shifts those before it by one place: with i = 2,
      // A B C D becomes C A B D. A swap would break the order of the others.
      std::rotate(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(i),
                  pairs.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      break;
    }
  }
  return pairs;
}

}  // namespace vel
