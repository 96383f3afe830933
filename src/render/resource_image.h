#pragma once
// Images compiled into the program's resources.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

namespace vel {

// The bytes of a resource (looked up as ":/<name>"); false when missing.
bool OpenResourceStream(const QString& name, QByteArray* out);
// The decoded image, or null when it is missing or cannot be decoded.
std::unique_ptr<QImage> LoadResourceImage(const QString& name);

}  // namespace vel
