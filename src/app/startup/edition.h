#pragma once
// Which edition this executable is. The control edition (built as vel5cr5,
// the build the companion programs start) is the same program without the
// Help menu and its About item, keeping its preferences in a file of its own
// so that it never disturbs the full program's.
#include <string>

namespace vel {

class AudioSink;
class MenuBuilder;

// Fixed at build time; the same for the whole run.
bool IsControlEdition();

// The framework menu of an edition: with the Help popup and its About item
// only outside the control edition.
void LoadEditionFrameworkMenu(MenuBuilder* builder, bool controlEdition);

// The default preference file path of an edition.
std::u16string EditionPreferenceFilePath(bool controlEdition);

// The sound output the executable carries linked in (the control edition,
// which also runs unpacked from a packaged document with nothing beside
// it); null when it opens the module beside the program. The entry of
// app/wiring/qt_audio_module.h.
using LinkedAudioEntry = AudioSink* (*)(AudioSink* noDevice);
LinkedAudioEntry LinkedQtAudioEntry();

}  // namespace vel
