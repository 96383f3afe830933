#pragma once
// The dialogs that the engine, the commands and the program's own modules
// ask the shell to run by kind. The numbers are the kinds' table numbers;
// kinds between them have no dialog.
#include <cstdint>

namespace vel {

enum class DialogKind : int32_t {
  Translate = 0,
  Rotate = 1,
  Preferences = 5,
  ColorByOneValue = 12,
  ColorByThreeValues = 13,
  WebServiceLesson = 17,
  WebServiceExchange = 18,
  AdvancedPreferences = 22,
};

}  // namespace vel
