/*
 * Opens the program's help links after replacing their leading "?" codes with query pairs that
 * describe the program and the system. ExpandHelpQuery reads the codes, looks each up in the key
 * table and appends the percent-encoded values to the rest of the link. The values are passed in,
 * so the expansion itself does not depend on the machine.
 */
#include "app/links/help_link.h"

#include <QSysInfo>
#include <array>
#include <vector>

#include "commands/string_lists.h"
#include "engine/base/string_list.h"
#include "engine/strings/messages.h"
#include "engine/strings/percent_encode.h"

namespace vel {
namespace {

struct QueryKey {
  char16_t code;
  const char* key;
  // A pointer to member, so one table row names both the key and the field that holds its value.
  QString HelpQueryValues::*value;
};

constexpr std::array<QueryKey, 5> kQueryKeys{{
    {u'P', "product", &HelpQueryValues::product},
    {u'S', "variant", &HelpQueryValues::variant},
    {u'V', "version", &HelpQueryValues::version},
    {u'O', "os", &HelpQueryValues::os},
    {u'B', "build", &HelpQueryValues::build},
}};

const QueryKey* FindKey(QChar code) {
  for (const QueryKey& key : kQueryKeys) {
    if (code == QChar(key.code)) return &key;
  }
  return nullptr;
}

// The value percent-encoded; false when that would not fit in a link.
bool Encode(const QString& value, QString* encoded) {
  // Encoding happens in place, so the buffer has the size of the longest link plus a terminator,
  // not that of the value; the zero fill ends the copied text.
  std::vector<char16_t> buffer(static_cast<size_t>(kMaxHelpLinkLength) + 1, 0);
  if (value.size() >= kMaxHelpLinkLength) return false;
  for (qsizetype i = 0; i < value.size(); ++i) {
    buffer[static_cast<size_t>(i)] = value.at(i).unicode();
  }
  if (!PercentEncodeUtf8(static_cast<int32_t>(buffer.size()), buffer.data())) return false;
  *encoded = QString::fromUtf16(buffer.data());
  return true;
}

QString ProductString(int32_t entry) {
  std::array<char16_t, kListStringBufferBytes> text{};
  const int32_t length = LoadListString(StringList::ProductText, entry, text.data(),
                                        static_cast<int32_t>(text.size()));
  return QString::fromUtf16(text.data(), length);
}

}  // namespace

HelpQueryValues ProgramHelpQueryValues() {
  HelpQueryValues values;
  values.product = ProductString(kProductNameEntry);
  values.variant = ProductString(kVariantNameEntry);
  values.version = QLatin1String(kHelpVersion);
  values.os = QSysInfo::prettyProductName() + QLatin1String(" (") + QSysInfo::kernelType() + u' ' +
              QSysInfo::kernelVersion() + u')';
  values.build = QLatin1String(kHelpBuild);
  return values;
}

// "?P?Vabc" becomes "abc?product=...&version=...", with the pairs in the order of the codes. A
// link without a leading "?" comes back unchanged, whatever its length.
QString ExpandHelpQuery(const QString& link, const HelpQueryValues& values) {
  if (!link.startsWith(u'?')) return link;
  const QString text = link.left(kMaxHelpLinkLength);
  qsizetype at = 0;
  std::vector<const QueryKey*> keys;
  while (at + 1 < text.size() && text.at(at) == u'?') {
    const QueryKey* key = FindKey(text.at(at + 1));
    // An unknown code ends the reading and stays in the text with its "?", so the pairs found
    // before it are joined with "&".
    if (key == nullptr) break;
    keys.push_back(key);
    at += 2;
  }
  QString expanded = text.mid(at);
  // The address may bring a query of its own; the pairs then join it.
  bool first = !expanded.contains(u'?');
  for (const QueryKey* key : keys) {
    QString value;
    if (!Encode(values.*(key->value), &value)) break;
    const QString pair = QString(first ? u'?' : u'&') + QLatin1String(key->key) + u'=' + value;
    // A pair goes in whole or not at all, and the first that does not fit also drops those after
    // it.
    if (expanded.size() + pair.size() > kMaxHelpLinkLength) break;
    expanded += pair;
    first = false;
  }
  return expanded;
}

Status OpenHelpLink(const LinkEnvironment& environment, const QString& link) {
  const QString expanded = ExpandHelpQuery(link, ProgramHelpQueryValues());
  const Status code = OpenLink(environment, QString(), expanded, LinkOrigin::kProgram);
  // The failure is shown here and also returned, so a caller need not show it again.
  if (code != kStatusOk) ShowEngineMessage(code, 0);
  return code;
}

}  // namespace vel
