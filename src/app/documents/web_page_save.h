#pragma once
// Saving the current page of a document as a web page: the page is written
// through a temporary file beside the target, which replaces the target only
// when every byte is on disk; the result says whether every object made it
// and whether the applet archive is beside the page.
#include <QString>

#include "engine/base/status.h"
#include "web_export/page_template.h"

class QSettings;

namespace vel {

struct Sketch;

// The program settings that name the sites the page links to; a setting
// that is absent keeps the default (no link for the viewer and the
// program, whose sites the user sets; the Java download page).
inline constexpr char kViewerSiteSetting[] = "Settings/WebViewerSite";
inline constexpr char kProgramSiteSetting[] = "Settings/WebProgramSite";
inline constexpr char kJavaSiteSetting[] = "Settings/WebJavaSite";
WebPageLinks ReadWebPageLinks(QSettings& settings);

// 16 every object written, 17 some left out (they are selected); 18 and 19
// the same when "jvr5.jar" is not in the page's folder; otherwise the
// failure, and the target is as it was.
Status SaveWebPageFile(Sketch* sketch, const QString& path);

// Tells the user how the export went; for 16 and 17 asks whether to preview
// the page and opens it in the browser when the answer is yes.
void ReportWebPageSave(Status code, const QString& path);

}  // namespace vel
