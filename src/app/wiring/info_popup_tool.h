#pragma once
// The information tool (tool 12): hovering and pressing open and close the
// information popups, follow and click their links, and a right press on
// a popup opens its menu.
#include <QList>
#include <vector>

#include "engine/base/short_rect.h"

class QWidget;

namespace vel {

class Modules;

class SketchView;

void InstallInfoPopupTool(Modules& modules);

// The parts of the view's client area that lie under something of the
// program's: widgets stacked above the view in its window (another
// document's window raised over it), then the other top-level windows
// (floating bars and docks, dialogs); in sketch units, at most the first
// nine. Only our own windows: other programs' windows cannot be seen from
// here.
std::vector<ShortRect> OwnWindowsOverView(const SketchView* view, const QList<QWidget*>& windows);

}  // namespace vel
