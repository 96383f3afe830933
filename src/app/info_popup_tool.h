#pragma once
namespace vel {

// The information tool (tool 12): hovering and pressing open and close the
// information popups.
void InstallInfoPopupTool();

}  // namespace vel
