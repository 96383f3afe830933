#pragma once
// The pictures on the buttons of the toolbox bar and the symbol bar, drawn
// from the program's SVG resources. A picture that cannot be drawn (an
// index out of range, a missing or broken resource) is an empty pixmap,
// which the caller takes as a failed bar.
#include <QIcon>
#include <QPixmap>

namespace vel {

// Toolbox pictures: 40x40, in pairs per tool kind k = 1..17 (2k-2 plain,
// 2k-1 with the "more variants" marker).
inline constexpr int kToolboxPictureCount = 34;
inline constexpr int kToolboxPictureSize = 40;
// Symbol bar pictures: 24x24.
inline constexpr int kSymbolPictureCount = 17;
inline constexpr int kSymbolPictureSize = 24;

QPixmap ToolboxPicture(int n, bool disabled, qreal devicePixelRatio = 1.0);
QPixmap SymbolPicture(int n, bool disabled, qreal devicePixelRatio = 1.0);

// Whether both forms of picture n are among the resources, found without
// drawing them (the bars draw a picture only once it is shown).
bool HasToolboxPicture(int n);
bool HasSymbolPicture(int n);

// The program's icon, for its windows' title bars and the document
// windows' corner; null when the resource cannot be drawn.
QIcon ProgramIcon();
// The same icon in its sizes up to `largestSide` pixels (at least the
// smallest): what title bars and document corners show, without the large
// pictures that the platform would draw and send for a new window.
QIcon ProgramIconUpTo(int largestSide);

}  // namespace vel
