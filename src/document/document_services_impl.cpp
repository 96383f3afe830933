/*
 * Keeps the engine's view of the application's preferences as two copies made from the
 * AppPreferences() record, which the getters return by reference. Restoring defaults, loading and
 * the two style setters change the record first and then rebuild the copies through Refresh.
 * Loading and saving move that same record between memory and the preference file.
 */
#include "document/document_services_impl.h"

#include <array>

#include "document/document_environment.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "document/preference_file.h"
#include "document/preferences.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"

namespace vel {

PreferenceServices::PreferenceServices() {
  Refresh();
}

const SketchDefaults& PreferenceServices::CurrentSketchDefaults() {
  return sketchDefaults_;
}

const EnginePreferences& PreferenceServices::Preferences() {
  return enginePreferences_;
}

void PreferenceServices::SetPreferenceDefaults() {
  vel::Preferences::SetDefaults(&AppPreferences(), true);
  Refresh();
}

Status PreferenceServices::LoadPreferenceFile() {
  const Status status = ReadPreferenceFile(PreferenceFilePath().c_str(), &AppPreferences());
  // Refreshed whatever the status, so that the copies match the record as the read left it.
  Refresh();
  return status;
}

Status PreferenceServices::SavePreferenceFile() {
  return WritePreferenceFile(PreferenceFilePath().c_str(), AppPreferences());
}

void PreferenceServices::IncrementLaunchCounter() {
  ++AppPreferences().startCount;
}

void PreferenceServices::SetDefaultTextStyle(int32_t category, const TextStyle& style) {
  DocumentPreferences& doc = AppPreferences().doc;
  // A category out of range, or textStyleBecomesDefault being off, leaves the record as it is.
  if (category < 0 || category >= kTextCategoryCount || !doc.textStyleBecomesDefault) return;
  doc.textStyles[static_cast<size_t>(category)] = style;
  Refresh();
}

void PreferenceServices::SetDefaultObjectStyle(int32_t slot, int32_t value) {
  std::array<int32_t, 3>& metrics = AppPreferences().newObjectMetrics;
  if (slot < 0 || slot >= static_cast<int32_t>(metrics.size())) return;
  metrics[static_cast<size_t>(slot)] = value;
  Refresh();
}

void PreferenceServices::MarkSketchModified(Sketch* sketch) {
  if (sketch == nullptr || sketch->page == nullptr) return;
  SketchDocument::SetModified(sketch->page->document, 1);
}

void PreferenceServices::Refresh() {
  sketchDefaults_ = ToSketchDefaults(AppPreferences().doc);
  enginePreferences_ = ToEnginePreferences(AppPreferences(), DocumentEnv().CustomColors());
}

PreferenceServices& InstallPreferenceServices(Modules& modules) {
  // Built on the first call, when the constructor already reads AppPreferences() and
  // DocumentEnv(); later calls install the same object again.
  static PreferenceServices services;
  modules.Service<DocumentServices>().Install(&services);
  return services;
}

}  // namespace vel
