#pragma once
// libcurl, opened on the first download rather than at start-up: the
// library and the dozens it pulls in (TLS, Kerberos, LDAP, SSH...) cost
// the program's start more than anything it draws first. The entries are
// libcurl's own functions; the handle types and codes come from its header.
#include <curl/curl.h>

namespace vel {

struct CurlLibrary {
  CURLcode (*globalInit)(long flags);
  CURL* (*easyInit)();
  CURLcode (*easySetopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easyGetinfo)(CURL* handle, CURLINFO info, ...);
  void (*easyCleanup)(CURL* handle);
  CURLM* (*multiInit)();
  CURLMcode (*multiAddHandle)(CURLM* session, CURL* handle);
  CURLMcode (*multiRemoveHandle)(CURLM* session, CURL* handle);
  CURLMcode (*multiPerform)(CURLM* session, int* running);
  CURLMcode (*multiPoll)(CURLM* session, struct curl_waitfd* extra, unsigned int extraCount,
                         int timeoutMs, int* ready);
  CURLMcode (*multiWakeup)(CURLM* session);
  CURLMsg* (*multiInfoRead)(CURLM* session, int* left);
  CURLMcode (*multiCleanup)(CURLM* session);
};

// The library with every entry found, opened and initialised once (any
// thread); null when it cannot be opened, lacks an entry or fails to
// initialise, and then on every later call too.
const CurlLibrary* OpenCurlLibrary();

}  // namespace vel
