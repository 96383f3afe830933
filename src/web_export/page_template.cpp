/*
 * Builds the HTML that surrounds a construction text. The caller makes the title first and stores
 * it in the settings, appends the head, then the construction, then the tail, all to one string.
 * The head stops inside a quoted attribute value and the tail begins by closing it, so neither is
 * valid markup alone and both need the same settings. Titles are escaped when they are made and
 * addresses when a link is written.
 */
#include "web_export/page_template.h"

#include "engine/strings/utf8.h"
#include "web_export/grammar_text.h"

namespace vel {
namespace {

constexpr char kCrLf[] = "\r\n";

// The text linked to an address, or the text alone without one. The
// address is the user's: characters that would end the attribute or open
// markup are written as references.
void AppendLink(const std::string& address, const char* text, std::string* out) {
  if (address.empty()) {
    *out += text;
    return;
  }
  *out += "<A HREF=\"";
  for (const char c : address) {
    switch (c) {
      case '"':
        *out += "&quot;";
        break;
      case '&':
        *out += "&amp;";
        break;
      case '<':
        *out += "&lt;";
        break;
      case '>':
        *out += "&gt;";
        break;
      default:
        *out += c;
    }
  }
  *out += "\">";
  *out += text;
  *out += "</A>";
}

// The check sends a synchronous HEAD request, with the time added to the address so that a cached
// answer is not used. Status 0 counts as found, as pages opened from disk have no HTTP status. The
// archive name is spelled out here and again in the APPLET element, so a change must touch both.
constexpr char kArchiveCheck[] =
    "<SCRIPT LANGUAGE=\"JavaScript\">\r\n"
    "<!--\r\n"
    "// 此脚本只在本页所在的文件夹中缺少applet文件时给出提示；\r\n"
    "// 本页没有它也能工作，可以删除它。\r\n"
    "function IsFileMissing(name) {\r\n"
    "  var agent = navigator.userAgent;\r\n"
    "  if (location.protocol == \"file:\" &&\r\n"
    "      (agent.indexOf(\"Opera\") >= 0 || agent.indexOf(\"Chrome\") >= 0)) return false;\r\n"
    "  var url = name + (name.indexOf(\"?\") >= 0 ? \"&\" : \"?\") + new Date().getTime();\r\n"
    "  var request = null;\r\n"
    "  try { request = new ActiveXObject(\"MSXML2.XMLHTTP.6.0\"); } catch (e) {}\r\n"
    "  if (request == null) {\r\n"
    "    try { request = new ActiveXObject(\"MSXML2.XMLHTTP.3.0\"); } catch (e) {}\r\n"
    "  }\r\n"
    "  if (request == null) {\r\n"
    "    try { request = new XMLHttpRequest(); } catch (e) { return true; }\r\n"
    "  }\r\n"
    "  try {\r\n"
    "    request.open(\"HEAD\", url, false);\r\n"
    "    request.send(null);\r\n"
    "    return !(request.status == 200 || request.status == 0);\r\n"
    "  } catch (e) {\r\n"
    "    return true;\r\n"
    "  }\r\n"
    "}\r\n"
    "if (IsFileMissing( \"./jvr5.jar\")) {\r\n"
    "  document.write(\"<P>此JavaFigure可能无法使用，\" +\r\n"
    "                 \"因为本页所在的文件夹中缺少applet文件（jvr5.jar）。</P>\");\r\n"
    "}\r\n"
    "// -->\r\n"
    "</SCRIPT>\r\n";

void AppendParam(const char* name, double value, std::string* out) {
  *out += "<PARAM NAME=";
  *out += name;
  *out += " VALUE=";
  AppendGrammarNumber(value, out);
  *out += '>';
  *out += kCrLf;
}

// The longest prefix of at most `limit` bytes that ends between characters.
size_t CharacterBoundary(const std::string& text, size_t limit) {
  // This early return also keeps the index below in range, because text[limit] exists only when
  // the text is longer than the limit.
  if (text.size() <= limit) return text.size();
  // The byte tested is the first one to be dropped. With a limit of 320 and a three-byte character
  // at 318 to 320, the cut steps from 320 to 318 and the whole character goes.
  size_t cut = limit;
  // Continuation bytes are 10xxxxxx: step back to the lead byte they follow.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

std::string WebPageTitle(std::u16string_view sketchTitle, std::u16string_view fileName) {
  std::u16string_view source = sketchTitle;
  if (source.empty()) {
    if (!fileName.empty() && fileName.front() == u'.') return {};
    const size_t dot = fileName.rfind(u'.');
    // Only the last extension goes: "a.b.vel" gives "a.b", and a name without a dot is used whole.
    source = dot == std::u16string_view::npos ? fileName : fileName.substr(0, dot);
  }
  std::string utf8;
  AppendUtf8(source, &utf8);
  // The cut comes before the escaping, so it cannot split a reference such as "&amp;". The
  // finished title may therefore be longer than the limit.
  utf8.resize(CharacterBoundary(utf8, kMaxTitleBytes));
  std::string title;
  for (char c : utf8) {
    switch (c) {
      case '"':
        title += "&quot;";
        break;
      case '&':
        title += "&amp;";
        break;
      case '<':
        title += "&lt;";
        break;
      case '>':
        title += "&gt;";
        break;
      default:
        title += c;
    }
  }
  return title;
}

// Leaves the VALUE attribute of the last parameter open. Whatever is appended next must contain no
// plain double quote, or the attribute would end early.
void AppendPageHead(const WebPageSettings& settings, std::string* out) {
  *out += "<!--This file created by Velora 5.06-->";
  *out += kCrLf;
  *out +=
      "<HTML><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; "
      "charset=UTF-8\"/>";
  *out += kCrLf;
  *out += "<TITLE>";
  *out += settings.title;
  *out += "</TITLE></HEAD><BODY>";
  *out += kCrLf;
  *out += "<P><HR SIZE=\"4\">本页的绘图由";
  AppendLink(settings.links.viewerSite, "JavaVelora", out);
  *out += "显示，它是";
  AppendLink(settings.links.programSite, "Velora", out);
  *out += "的网页查看器。<HR SIZE=\"4\"></P>";
  *out += kCrLf;
  *out += "<H4 ALIGN=CENTER>";
  *out += kArchiveCheck;
  *out += "<APPLET CODE=\"Vel.class\"  ARCHIVE=\"jvr5.jar\" CODEBASE=\".\" WIDTH=";
  AppendGrammarInteger(settings.width, out);
  *out += " HEIGHT=";
  AppendGrammarInteger(settings.height, out);
  *out += " ALIGN=CENTER>";
  AppendParam("MinGrammarVersion", 2, out);
  // Unit 1 writes both parameters, unit 2 leaves DirectedAngles out, and other values write
  // neither.
  if (settings.angleUnit == 1) {
    *out += "<PARAM NAME=MeasureInDegrees VALUE=1><PARAM NAME=DirectedAngles VALUE=0>";
    *out += kCrLf;
  } else if (settings.angleUnit == 2) {
    *out += "<PARAM NAME=MeasureInDegrees VALUE=1>";
    *out += kCrLf;
  }
  AppendParam("PixelsPerLengthUnit", settings.pixelsPerLengthUnit, out);
  // The colour is split from the low byte up: 0x00FF8000 gives red 0, green 128 and blue 255.
  AppendParam("BackRed", settings.background & 0xff, out);
  AppendParam("BackGreen", (settings.background >> 8) & 0xff, out);
  AppendParam("BackBlue", (settings.background >> 16) & 0xff, out);
  *out += "<PARAM NAME=Construction VALUE=\"";
  *out += kCrLf;
}

// The title is repeated below the applet as it stands, since it was already escaped; escaping it
// again would show the references themselves.
void AppendPageTail(const WebPageSettings& settings, std::string* out) {
  *out += "\">";
  *out += kCrLf;
  *out += "要看到此绘图，请从";
  AppendLink(settings.links.javaSite, "Java下载页面", out);
  *out += "安装Java（1.4或更高版本）。";
  *out += "</APPLET>";
  *out += kCrLf;
  *out += "<P ALIGN=CENTER>";
  *out += settings.title;
  *out += "</P></H4>";
  *out += kCrLf;
  *out += "</BODY>";
  *out += kCrLf;
  *out += "</HTML>";
  *out += kCrLf;
}

}  // namespace vel
