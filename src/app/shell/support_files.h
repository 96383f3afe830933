#pragma once
// The files that come with the program in the folder "支持文件" beside it,
// copied next to the documents that need them: the web viewer's applet
// archive beside a saved web page, the example tool document into a chosen
// tool folder.
#include <QString>
#include <cstdint>

namespace vel {

// CopySupportFile's failures, as engine messages.
inline constexpr int32_t kSupportNoPath = 24;
inline constexpr int32_t kSupportMissing = 455;
inline constexpr int32_t kSupportCopyFailed = 456;

// Copies support file `index` (0 the web viewer, 1 the example tool
// document) into `folder`, replacing a file of its name:
// 0 copied, kSupportNoPath without a source path, kSupportMissing when the
// source or the folder is not found, kSupportCopyFailed otherwise. The old
// file stays when the copy fails. A source path longer than the system
// takes counts as none.
int32_t CopySupportFile(int32_t index, const QString& folder);
// Where the support files are looked for; empty restores the folder beside
// the program.
void SetSupportFolder(const QString& folder);

}  // namespace vel
