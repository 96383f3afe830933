#pragma once
// Local paths named as "file:" URLs, for links and shortcuts that name a
// file either way.
#include <string>
#include <string_view>

namespace vel {

// The local path of a "file:" URL ("file:///a%20b", "file://localhost/a",
// "file:/a"; the scheme and host in any case, %XX decoded, a query or
// fragment left off), or an absolute path as it is. Empty for anything
// else: another host, a relative path, another scheme, an escaped NUL.
std::string FileUrlLocalPath(std::string_view url);

}  // namespace vel
