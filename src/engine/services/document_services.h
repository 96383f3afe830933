#pragma once
// What the engine needs of the documents library: the preference record
// and the preference file.
#include "engine/base/status.h"
#include "engine/services/sketch_defaults.h"

namespace vel {

struct Sketch;

class DocumentServices {
 public:
  virtual ~DocumentServices() = default;
  virtual const SketchDefaults& CurrentSketchDefaults();
  virtual const EnginePreferences& Preferences();
  // Preferences::SetDefaults (full).
  virtual void SetPreferenceDefaults() {}
  virtual Status LoadPreferenceFile() { return kStatusOk; }
  // Writes through a temporary file; the old file stays on failure.
  virtual Status SavePreferenceFile() { return kStatusOk; }
  virtual void IncrementLaunchCounter() {}
  // Makes a style the application's default of a text category (0..5).
  virtual void SetDefaultTextStyle(int32_t /*category*/, const TextStyle& /*style*/) {}
  // Makes a value the application's default style of new objects: slot 0
  // line width, 1 line pattern, 2 point size.
  virtual void SetDefaultObjectStyle(int32_t /*slot*/, int32_t /*value*/) {}
  // Marks the document that owns the sketch modified (no undo step).
  virtual void MarkSketchModified(Sketch* /*sketch*/) {}
};

DocumentServices& DocumentSvc();

}  // namespace vel
