/*
 * Reads a compiled-in resource whole into memory, then decodes the image from those bytes.
 */
#include "render/resource_image.h"

#include <QFile>

namespace vel {

bool OpenResourceStream(const QString& name, QByteArray* out) {
  if (out == nullptr) return false;
  // Emptied before any check, so a failed call never leaves earlier bytes behind.
  out->clear();
  if (name.isEmpty()) return false;
  // Names with and without the prefix reach the same resource.
  QFile file(name.startsWith(QStringLiteral(":/")) ? name : QStringLiteral(":/") + name);
  if (!file.open(QIODevice::ReadOnly)) return false;
  *out = file.readAll();
  return true;
}

std::unique_ptr<QImage> LoadResourceImage(const QString& name) {
  QByteArray bytes;
  if (!OpenResourceStream(name, &bytes)) return nullptr;
  auto image = std::make_unique<QImage>();
  if (!image->loadFromData(bytes) || image->isNull()) return nullptr;
  return image;
}

}  // namespace vel
