#pragma once
// What the engine needs of the application shell.
#include <cstdint>

namespace vel {

struct Sketch;
struct FrameworkDocument;

class ShellServices {
 public:
  virtual ~ShellServices() = default;
  // Charset row of the system's ANSI code page (3 when none).
  virtual int32_t GetUiCodePageIndex() { return 3; }
  virtual bool SetDefaultDrawingMetrics() { return true; }
  // Shows a pending status text (and stops the status timer).
  virtual void FlushPendingStatusText() {}
  virtual void MarkStatusHintStale() {}
  virtual void ClearStatusHintProvider() {}
  virtual void FreeStatusHint() {}
  // Calls fn for the sketch of every open document.
  virtual void ForEachOpenDocumentSketch(void (* /*fn*/)(Sketch*, void*), void* /*data*/) {}
  // One trace-fade step in every view of the document.
  virtual void ReleaseViewOverlays(FrameworkDocument* /*document*/) {}
  // Button flags as the engine passes them; true for OK or Yes.
  virtual bool ShowMessageBox(uint32_t /*flags*/, const char16_t* /*text*/, int32_t /*keepBusy*/,
                              const char16_t* /*title*/) {
    return false;
  }
  virtual int32_t ShowErrorBox(int32_t /*mode*/, const char16_t* /*text*/,
                               const char16_t* /*caption*/, int32_t /*helpTopic*/,
                               int32_t /*keepBusy*/) {
    return 0;
  }
};

ShellServices& ShellSvc();
void InstallShellServices(ShellServices* services);

}  // namespace vel
