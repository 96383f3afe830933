#pragma once
// Image files dropped on the program become pictures of the current
// sketch, centred in its visible part.
#include <QString>
#include <QStringList>

class QMimeData;

namespace vel {

// The dropped local files that are images this program reads (documents
// are left to the document drop).
QStringList DroppedPictureFiles(const QMimeData* data);
// A new picture of the image file, as one undoable step; false when the
// file cannot be read or no sketch is current.
bool InsertPictureFile(const QString& path);

}  // namespace vel
