#pragma once
// The control's document rules without a display: which document a
// control hands to the program (a path, a web address, or the bytes the
// host keeps), the keys it turns into scrolling and paging, the file
// chooser's filter order, and the background-colour patch for private
// copies. Portable C++.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel {

// Stored bytes shorter than this are no document (a new control keeps one
// zero byte).
inline constexpr size_t kEmbeddedDocumentMinimumBytes = 1712;
// Stored bytes and downloads above this are refused, as the downloader's
// own bound.
inline constexpr size_t kEmbeddedDocumentMaximumBytes = size_t{256} << 20;

// Whether stored bytes of this length are a document to hand over.
bool EmbeddedBytesUsable(size_t length);

enum class DocumentSource {
  kNone,     // empty
  kLocal,    // a local path or a file: address
  kWeb,      // http or https
  kRefused,  // any other address or a relative path
};
DocumentSource ClassifyDocumentSource(std::string_view velFile);
// The local path of a kLocal source: the path itself, or the path of a
// file: address with its percent escapes decoded; empty when it has none.
std::string LocalPathOf(std::string_view velFile);
// The text counts as an address (it names a scheme with "://").
bool LooksLikeAddress(std::string_view velFile);

// The scroll of one line that an arrow key asks for: Left scrolls the
// view one line to the right, Up one line down, as the program's own
// scroll messages are numbered.
struct LineScroll {
  bool vertical = false;
  int32_t step = 0;  // 1 towards the end, -1 towards the start
};
std::optional<LineScroll> ScrollForKey(int32_t keyCode);
// The page a digit key selects: "1" the first (index 0) up to "9".
std::optional<int32_t> PageForKey(int32_t keyCode);

// Two upper-case hexadecimal digits a byte, and back (pairs that are no
// hexadecimal number read as 0).
std::string BytesToHex(const uint8_t* bytes, size_t count);
std::vector<uint8_t> HexToBytes(std::string_view text);

// The background-colour record of a document file that a transparent look
// needs patched: record length 6, tag 10020, colour slot 7, then red,
// green and blue.
inline constexpr uint8_t kBackColourRecord[10] = {0x06, 0x00, 0x00, 0x00, 0x24,
                                                  0x27, 0x00, 0x00, 0x07, 0x00};
// Writes `rgb` after every background-colour record of the file and
// returns the replaced colours in file order (six hexadecimal digits
// each); nullopt when the file cannot be read or rewritten. Only for the
// control's private copies: the file is replaced through a temporary file.
std::optional<std::vector<std::string>> PatchDocumentBackColour(const std::string& path,
                                                                const uint8_t rgb[3]);
// Puts the saved colours back, the k-th after the k-th record.
bool RestoreDocumentBackColour(const std::string& path, const std::vector<std::string>& saved);

// The open-file filter as (name, patterns) pairs from the "name|patterns|..."
// form, the last pair that names `extension` first, the others in their
// order. A dangling name without patterns is dropped.
std::vector<std::pair<std::string, std::string>> OrderFilterForExtension(
    std::string_view filter, std::string_view extension);

}  // namespace vel
