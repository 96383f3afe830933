#pragma once
// The information tool (tool 12): hovering and pressing open and close the
// information popups, follow and click their links, and a right press on
// a popup opens its menu.
#include <QList>
#include <functional>
#include <vector>

#include "engine/short_rect.h"

class QMenu;
class QPoint;
class QWidget;

namespace vel {

class SketchView;

void InstallInfoPopupTool();

// Runs the popup menu at a global position; answers what exec would.
// Tests replace it, since a shown menu waits for a person.
using PopupMenuRunner = std::function<void(QMenu* menu, const QPoint& global)>;
void SetPopupMenuRunnerForTesting(PopupMenuRunner runner);

// The parts of the view's client area that the program's other top-level
// windows cover (floating bars, dialogs), in sketch units; at most the
// first nine count. Only our own windows: other programs' windows cannot
// be seen from here.
std::vector<ShortRect> OwnWindowsOverView(const SketchView* view, const QList<QWidget*>& windows);

}  // namespace vel
