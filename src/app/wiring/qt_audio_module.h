#pragma once
// What the sound module (qt_audio_module.cpp) and the program that opens
// it agree on.

namespace vel {

class AudioSink;

// The module's one entry, extern "C": a new output the caller owns, which
// opens its devices on noDevice (kept by the caller) when the system has
// no output device.
inline constexpr char kQtAudioModule[] = "velora_qt_audio";
inline constexpr char kQtAudioEntry[] = "VeloraNewQtAudioOutput";
using QtAudioEntry = AudioSink* (*)(AudioSink* noDevice);

}  // namespace vel
