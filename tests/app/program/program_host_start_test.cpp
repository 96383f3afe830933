// The document named on the command line, opened as the program opens it
// at start: for the user, or for a host that takes the window in to show
// that document alone.
#include <QFile>

#include "app/documents/document_manager.h"
#include "app/program/program_start.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

class StartDocument : public ProgramFixture {
 protected:
  QString Write(const char* name, const QByteArray& bytes) {
    const QString path = work.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
};

TEST_F(StartDocument, AHostedRunEndsAfterTheMessageWhenItsDocumentCannotBeRead) {
  struct Case {
    const char* name;
    QString path;
    bool forHost;
    bool runGoesOn;
    bool opened;
  };
  const QString garbage = Write("garbage.vel", "shopping list\n");
  const QString sample = QStringLiteral(VELORA_SAMPLES_DIR "/triangle.vel");
  const Case cases[] = {
      {"GarbageForAHost", garbage, true, false, false},
      {"MissingForAHost", work.filePath(QStringLiteral("gone.vel")), true, false, false},
      // The user's own start keeps the window: other documents can be opened.
      {"GarbageForTheUser", garbage, false, true, false},
      {"ReadableForAHost", sample, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    EXPECT_EQ(OpenStartDocument(Frame(), c.path, c.forHost), c.runGoesOn);
    EXPECT_EQ(ActiveDocument() != nullptr, c.opened);
    // What went wrong is said before the run ends.
    EXPECT_EQ(messages.isEmpty(), c.opened) << messages.join(QStringLiteral(" | ")).toStdString();
    if (ActiveDocument() != nullptr) Documents()->CloseDocument(ActiveDocument());
    Settle();
  }
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
