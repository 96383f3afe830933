/*
 * Build macros settle the edition and whether a sound output is linked in, while the menu and the
 * preference path follow the controlEdition argument, so a caller can ask for either edition's in
 * one build.
 */
#include "app/startup/edition.h"

#include "commands/menu_builder.h"
#include "document/preference_file.h"

#ifdef VELORA_QT_AUDIO_LINKED
extern "C" vel::AudioSink* VeloraNewQtAudioOutput(vel::AudioSink* noDevice);
#endif

namespace vel {

bool IsControlEdition() {
#ifdef VEL_CONTROL_EDITION
  return true;
#else
  return false;
#endif
}

void LoadEditionFrameworkMenu(MenuBuilder* builder, bool controlEdition) {
  builder->LoadFrameworkMenu(!controlEdition);
}

std::u16string EditionPreferenceFilePath(bool controlEdition) {
  return DefaultPreferenceFilePath(controlEdition);
}

LinkedAudioEntry LinkedQtAudioEntry() {
#ifdef VELORA_QT_AUDIO_LINKED
  return &VeloraNewQtAudioOutput;
#else
  return nullptr;
#endif
}

}  // namespace vel
