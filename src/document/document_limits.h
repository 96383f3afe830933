#pragma once
// Bounds on what a document takes in: a service of the modules, so that a
// test works with small ones on its own modules. The defaults are the
// program's.
#include <cstdint>

namespace vel {

class DocumentLimits {
 public:
  virtual ~DocumentLimits() = default;
  // The most bytes one download keeps (kMaxDownloadBytes).
  virtual uint32_t DownloadBytes();
  // The decoded pixels of all the pictures of one document
  // (kDocumentPicturePixels).
  virtual int64_t PicturePixels();
};

}  // namespace vel
