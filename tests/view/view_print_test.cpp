/*
 * Checks printing from a view: the message for a sketch with nothing to print, and the PDF made
 * from one that has objects. The PDF is not parsed; the tests look at its header, its size and the
 * page count. They also check that the output state shared with screen drawing is back to its
 * screen values afterwards.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include "engine/strings/messages.h"
#include "fakes/recording_shell.h"
#include "render/output_state.h"
#include "view/view_printing.h"
#include "view_scene.h"

namespace vel::testing {
namespace {

using ViewPrint = ViewScene;

// Prints into a temporary directory and returns the bytes, since the directory is deleted on
// return. A file that can't be opened gives an empty array, which fails the callers' size and
// header checks.
QByteArray PrintToPdf(SketchView* view, int32_t* pages) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sketch.pdf"));
  {
    // The inner scope destroys the printer before the file is read, so the PDF is finished and
    // closed by then.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    *pages = PrintSketchView(view, &printer);
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

TEST_F(ViewPrint, AnEmptySketchShowsMessage454) {
  fakes::BoxRecordingShell shell;
  OpenView();
  EXPECT_FALSE(CheckSketchHasOutput(view.get()));
  ASSERT_EQ(shell.errorBoxes.size(), 1u);
  // The box is compared with the loaded message, so a change of its wording does not break the
  // test.
  EngineMessage expected;
  ASSERT_TRUE(LoadEngineMessage(kMessageNothingToPrint, &expected));
  EXPECT_EQ(shell.errorBoxes[0].text, std::u16string(expected.text));
  EXPECT_EQ(shell.errorBoxes[0].caption, std::u16string(expected.title));
  EXPECT_EQ(shell.errorBoxes[0].mode, expected.mode);
}

TEST_F(ViewPrint, ASketchPrintsToAPdf) {
  fakes::BoxRecordingShell shell;
  BuildTriangle();
  OpenView();
  Screen();
  EXPECT_TRUE(CheckSketchHasOutput(view.get()));
  EXPECT_TRUE(shell.errorBoxes.empty());
  int32_t pages = 0;
  const QByteArray pdf = PrintToPdf(view.get(), &pages);
  EXPECT_EQ(pages, 1);
  EXPECT_TRUE(pdf.startsWith("%PDF"));
  EXPECT_GT(pdf.size(), 1000);
  // The screen look is back afterwards, and the view still paints.
  EXPECT_EQ(CurrentOutputState().active, 0);
  EXPECT_EQ(CurrentOutputState().printing, 0);
  EXPECT_DOUBLE_EQ(CurrentOutputState().scale, 1.0);
  view->InvalidateSketchRect(nullptr, true, false);
  EXPECT_TRUE(InkNear(Screen(), 60, 60, Background()));
}

TEST_F(ViewPrint, MoreObjectsMakeALargerPdfThanAnEmptyPage) {
  BuildTriangle();
  OpenView();
  int32_t pages = 0;
  const QByteArray triangle = PrintToPdf(view.get(), &pages);
  ASSERT_EQ(pages, 1);
  // Twenty points in a row, from x = 20 to 20 + 19 * 15 = 305.
  for (int i = 0; i < 20; ++i) FreePoint(20 + i * 15, 280);
  const QByteArray more = PrintToPdf(view.get(), &pages);
  EXPECT_EQ(pages, 1);
  EXPECT_GT(more.size(), triangle.size());
}

}  // namespace
}  // namespace vel::testing
