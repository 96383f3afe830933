#pragma once
// The program's custom colours are one table: the text library's (the
// colour menus and every colour dialog, dialogs/display/color_dialog.h). The
// preference file reads it from record 20012 and writes it back there,
// through the documents library's environment installed here. Display ▸
// 颜色 ▸ 其它 (action ChooseOtherColor) opens the colour dialog on the selection.
namespace vel {

class Modules;

void InstallCustomColorEnvironment(Modules& modules);

}  // namespace vel
