/*
 * Fetches the sound output from the program's module services on each call.
 */
#include "interaction/audio_sink.h"

#include "engine/services/modules.h"

namespace vel {

AudioSink& AudioSinkSvc() {
  return ProgramModules().Service<AudioSink>().Get();
}

}  // namespace vel
