#pragma once
// Whether a name is free among the open documents, for the names the
// documents library makes (copies, downloads, untitled documents).
#include <QString>

#include "document/document_environment.h"

namespace vel {

class VelDocManager;

// No open document of the manager has this title or path (compared
// case-insensitively). Every name is free without a manager.
bool IsDocumentNameFree(const VelDocManager* documents, const QString& name);

// Answers the documents library's name question from the manager's
// documents and its font questions from the program's font table while it
// is installed; every other question goes on to the environment that was
// installed before.
class OpenDocumentNames final : public DocumentEnvironment {
 public:
  explicit OpenDocumentNames(const VelDocManager* documents);
  ~OpenDocumentNames() override;
  OpenDocumentNames(const OpenDocumentNames&) = delete;
  OpenDocumentNames& operator=(const OpenDocumentNames&) = delete;

  bool IsDocumentNameFree(const char16_t* name) override;
  int32_t DesktopPixelsPerInch() override { return next_->DesktopPixelsPerInch(); }
  uint32_t SystemWindowColor() override { return next_->SystemWindowColor(); }
  // Documents name fonts by face, so they open with the same faces on
  // another machine.
  bool FontFaceName(int32_t fontAttribute, std::string* name, uint16_t* entryWord) override;
  int16_t LookupFileFont(const char* name, size_t length) override;
  const uint32_t* CustomColors() override { return next_->CustomColors(); }
  void SetCustomColors(uint32_t* block) override { next_->SetCustomColors(block); }

 private:
  const VelDocManager* documents_;
  DocumentEnvironment* next_;
};

}  // namespace vel
