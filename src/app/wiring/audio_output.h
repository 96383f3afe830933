#pragma once
// Sound output of the program: Qt Multimedia's audio sink on the default
// output device when there is one (and the build has Qt Multimedia),
// otherwise a null output that finishes each buffer after the time it
// would have played, so that sound buttons run the same way without a
// sound card (and in tests). VELORA_AUDIO=null asks for the null output.
#include <memory>

#include "app/wiring/qt_audio_module.h"
#include "interaction/audio_sink.h"

namespace vel {

class Modules;

// The null output: buffers finish on a timer of the event loop.
std::unique_ptr<AudioSink> NewNullAudioSink();

// Opens the output linked into the executable when it carries one
// (LinkedQtAudioEntry), else the module beside the program.
void InstallAudioOutput(Modules& modules, QtAudioEntry linked = nullptr);

}  // namespace vel
