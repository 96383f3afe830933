#pragma once
// The program's own links (the Help menu, help topics). A link may start
// with query codes, "?" and a letter each, that ask for facts about the
// program: P product, S variant, V version, O system, B build.
#include <QString>

#include "app/links/link_opener.h"
#include "engine/base/status.h"
#include "engine/base/string_list.h"

namespace vel {

inline constexpr qsizetype kMaxHelpLinkLength = 2047;
inline constexpr char kHelpVersion[] = "5.06";
inline constexpr char kHelpBuild[] = "1074";
// StringList::ProductText: the product and variant names the query reports.
inline constexpr int32_t kProductNameEntry = 17;
inline constexpr int32_t kVariantNameEntry = 18;

struct HelpQueryValues {
  QString product;
  QString variant;
  QString version;
  QString os;
  QString build;
};

// The values of this program and system.
HelpQueryValues ProgramHelpQueryValues();

// The leading query codes become a query (key=value pairs, values
// percent-encoded as UTF-8, "?" before the first unless the rest of the
// link has a query already, "&" before the others) after the rest; a pair that would make the link
// longer than kMaxHelpLinkLength ends the expansion. Links without leading
// codes come back as they are.
QString ExpandHelpQuery(const QString& link, const HelpQueryValues& values);

// Opens the link as the program's own and reports a failure as an engine
// message; the result code.
Status OpenHelpLink(const LinkEnvironment& environment, const QString& link);

}  // namespace vel
