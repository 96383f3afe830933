#pragma once
// The documents library's answer to the engine's DocumentServices: the
// application's preference record, its file and what the engine reads of it.
#include "engine/services/document_services.h"

namespace vel {

class Modules;

class PreferenceServices : public DocumentServices {
 public:
  PreferenceServices();
  const SketchDefaults& CurrentSketchDefaults() override;
  const EnginePreferences& Preferences() override;
  void SetPreferenceDefaults() override;
  Status LoadPreferenceFile() override;
  Status SavePreferenceFile() override;
  void IncrementLaunchCounter() override;
  void SetDefaultTextStyle(int32_t category, const TextStyle& style) override;
  void SetDefaultObjectStyle(int32_t slot, int32_t value) override;
  void MarkSketchModified(Sketch* sketch) override;

  // Takes the engine's view of the record again after it was changed
  // elsewhere (the preferences sheet, the custom colours).
  void Refresh();

 private:
  SketchDefaults sketchDefaults_;
  EnginePreferences enginePreferences_;
};

// Installs the library's services in the engine (once per process).
PreferenceServices& InstallPreferenceServices(Modules& modules);

}  // namespace vel
