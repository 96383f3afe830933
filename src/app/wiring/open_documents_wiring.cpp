#include "app/wiring/open_documents_wiring.h"

#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/shell/frame_access.h"
#include "app/shell/open_documents.h"
#include "document/page.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

// The sketch shown by a document: its current page's.
Sketch* ShownSketch(VelAppDoc* document) {
  if (document == nullptr || document->Engine() == nullptr) return nullptr;
  const PageRecord* page = document->Engine()->currentPage;
  return page != nullptr ? page->sketch : nullptr;
}

Sketch* ActiveDocumentSketch() {
  FrameAccess* frame = FrameAccess::Instance();
  return frame != nullptr ? ShownSketch(frame->ActiveDocument()) : nullptr;
}

void ForEachDocumentSketch(SketchVisitor visit, void* data) {
  FrameAccess* frame = FrameAccess::Instance();
  if (frame == nullptr || frame->Documents() == nullptr) return;
  for (VelAppDoc* document : frame->Documents()->Documents()) {
    if (Sketch* sketch = ShownSketch(document)) visit(sketch, data);
  }
}

}  // namespace

void InstallOpenDocumentsHooks(Modules& modules) {
  // Without a main frame they answer no documents: nothing to take back.
  modules.Hooks<OpenDocumentsHooks>().Install(
      {.forEachSketch = &ForEachDocumentSketch, .activeSketch = &ActiveDocumentSketch});
}

}  // namespace vel
