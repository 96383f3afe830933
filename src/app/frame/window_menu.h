#pragma once
// The Window menu and the keys of the document windows: cascade, tile and
// arrange the icons of minimised windows, a numbered list of the open
// documents with the active one checked, and Ctrl+Tab / Ctrl+F6 (with Shift
// backwards) to move between the windows, Ctrl+F4 to close one.
#include <QString>
#include <cstdint>
#include <functional>

#include "commands/menu_model.h"

class QMdiArea;
class QMenu;
class QWidget;

namespace vel {

inline constexpr uint32_t kWindowArrangeId = 57649;
inline constexpr uint32_t kWindowCascadeId = 57650;
inline constexpr uint32_t kWindowTileId = 57651;
// The document list: the first window, then one id per window.
inline constexpr uint32_t kFirstDocumentWindowId = 0xFF00;
inline constexpr uint32_t kLastDocumentWindowId = 0xFFFF;

inline constexpr char16_t kCascadeText[] = u"层叠(&C)";
inline constexpr char16_t kTileText[] = u"平铺(&T)";
inline constexpr char16_t kArrangeText[] = u"排列图标(&A)";

// Appends the cascade, tile and arrange items to the Window popup.
void AddWindowMenuItems(MenuModel* model, MenuHandle windowMenu);
// The Window popup of the bar, found by its title; kNoMenu when absent.
MenuHandle FindWindowSubmenu(const MenuModel& model, MenuHandle bar);

// Puts the current list of document windows at the end of the menu (after
// a separator), replacing the list shown before, and greys the arranging
// items while there is no window. Chosen entries report their id to run.
void RefreshWindowMenu(QMenu* menu, QMdiArea* area, const std::function<void(uint32_t)>& run);
// The text of a list entry: "&n " and the window's title with its own
// ampersands shown as they are.
QString DocumentWindowEntryText(int32_t index, const QString& title);

// The Window commands (arrange, cascade, tile, a list entry); false for
// any other id.
bool RunWindowCommand(QMdiArea* area, uint32_t id);
// Lines up the minimised windows along the bottom of the area.
void ArrangeMinimizedWindows(QMdiArea* area);

// The frame's keys for moving between and closing document windows.
void InstallDocumentWindowKeys(QWidget* frame, QMdiArea* area);

}  // namespace vel
