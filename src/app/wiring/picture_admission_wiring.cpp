/*
 * Refuses a picture when its pixels and those the document already holds exceed the decode budget,
 * and tells the user in an error box; creation reaches the check through a hook.
 */
#include "app/wiring/picture_admission_wiring.h"

#include "app/documents/document_class.h"
#include "constructions/picture_create.h"
#include "document/picture_records.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

bool AdmitPicture(const Sketch& sketch, int64_t pixels) {
  const VelAppDoc* document = VelAppDoc::FromHandle(sketch.document);
  if (document == nullptr || document->Engine() == nullptr) return true;
  // The limit is inclusive: a sum that just reaches it is admitted.
  if (DocumentPicturePixels(*document->Engine()) + pixels <= PictureDecodeBudget::Limit()) {
    return true;
  }
  ShellSvc().ShowErrorBox(1, kPictureTooLargeForDocumentText, u"", 0, 0);
  return false;
}

}  // namespace

void InstallPictureAdmission(Modules& modules) {
  modules.Hooks<PictureAdmission>().Install({&AdmitPicture});
}

}  // namespace vel
