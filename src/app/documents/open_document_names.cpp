/*
 * Answers whether a document name is taken and puts that answer, with the font table's lookups,
 * into the program's document environment slot. An OpenDocumentNames object takes the slot when
 * constructed and hands it back when destroyed, so its lifetime bounds the period in which it
 * answers.
 */
#include "app/documents/open_document_names.h"

#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "engine/services/modules.h"
#include "text/font_table.h"

namespace vel {

bool IsDocumentNameFree(const VelDocManager* documents, const QString& name) {
  if (documents == nullptr) return true;
  for (const VelAppDoc* document : documents->Documents()) {
    if (document->Title().compare(name, Qt::CaseInsensitive) == 0) return false;
    // Without this test an empty name would match the empty path of a document that has none.
    if (!document->PathName().isEmpty() &&
        document->PathName().compare(name, Qt::CaseInsensitive) == 0) {
      return false;
    }
  }
  return true;
}

// The current environment is read before the slot is changed, so next_ is the earlier one and not
// this object.
OpenDocumentNames::OpenDocumentNames(const VelDocManager* documents)
    : documents_(documents), next_(&DocumentEnv()) {
  // In place of the environment it goes on to (the defaults, or a test's).
  ServiceSlot<DocumentEnvironment>& slot = ProgramModules().Service<DocumentEnvironment>();
  slot.Install(nullptr);
  slot.Install(this);
}

OpenDocumentNames::~OpenDocumentNames() {
  // One installed on top of this one stays.
  ServiceSlot<DocumentEnvironment>& slot = ProgramModules().Service<DocumentEnvironment>();
  if (&slot.Get() != this) return;
  slot.Install(nullptr);
  slot.Install(next_);
}

// A null name is looked up as an empty string.
bool OpenDocumentNames::IsDocumentNameFree(const char16_t* name) {
  return vel::IsDocumentNameFree(documents_,
                                 name != nullptr ? QString::fromUtf16(name) : QString());
}

bool OpenDocumentNames::FontFaceName(int32_t fontAttribute, std::string* name,
                                     uint16_t* entryWord) {
  return FaceNameForFile(fontAttribute, name, entryWord);
}

int16_t OpenDocumentNames::LookupFileFont(const char* name, size_t length) {
  return vel::LookupFileFont(name, length);
}

}  // namespace vel
