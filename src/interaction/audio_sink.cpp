#include "interaction/audio_sink.h"

#include "engine/runtime/modules.h"

namespace vel {

AudioSink& AudioSinkSvc() {
  return ProgramModules().Service<AudioSink>().Get();
}

}  // namespace vel
