#include "app/clipboard/picture_wiring.h"

#include <QApplication>
#include <QWidget>

#include "commands/command_table.h"
#include "constructions/picture.h"
#include "constructions/picture_edit.h"
#include "dialogs/distortion_page.h"
#include "engine/base/genus.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"

namespace vel {

GObj* SelectedDrawing(Sketch* sketch) {
  if (sketch == nullptr) return nullptr;
  GObj* object = nullptr;
  GObj* source = nullptr;
  if (!FindSelectedPicture(*sketch, &object, &source)) return nullptr;
  return GenusOf(source) == Genus::Drawing ? source : nullptr;
}

bool RecolorSelectedDrawing(Sketch* sketch, uint32_t colorRef) {
  GObj* drawing = SelectedDrawing(sketch);
  return drawing != nullptr && RecolorPictureCommand(*sketch, drawing, colorRef);
}

bool ShowSelectionProperties(Sketch* sketch, QWidget* parent) {
  if (sketch == nullptr) return false;
  GObj* only = sketch->At(sketch->selectionHead);
  if (only == nullptr || sketch->At(only->nextSelected) != nullptr) return false;
  if (!HasDistortionPage(only)) return false;
  RunDistortionPage(*sketch, only, parent);
  return true;
}

void InstallPictureWiring(Modules& modules) {
  InstallCommandAction(modules, CommandAction::ShowProperties, [](Sketch* sketch, int32_t) {
    if (!ShowSelectionProperties(sketch, QApplication::activeWindow())) QApplication::beep();
  });
}

}  // namespace vel
