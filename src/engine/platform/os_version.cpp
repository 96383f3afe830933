/*
 * Builds two independent texts: one names a Windows release from a filled-in record, the other
 * describes the running system from uname. Both grow through the same bounded append, so a long
 * text loses its end rather than failing. In the Windows text the parts are added in reading
 * order, which means the version and build numbers are the first to be cut.
 */
#include "engine/platform/os_version.h"

#include <sys/utsname.h>

#include <cstdio>

namespace vel {

namespace {

// Every append stops at the room, as the fixed buffer did.
void Append(std::string* out, const char* text) {
  for (const char* c = text; *c != '\0' && out->size() < kOsVersionTextRoom - 1; ++c) {
    out->push_back(*c);
  }
}

void AppendServer2003Edition(std::string* out, const OsVersionRecord& r) {
  const uint32_t s = r.suites;
  // An Itanium record with neither suite flag adds no edition text, unlike the other
  // architectures, which fall back to a standard edition.
  if (r.architecture == OsArchitecture::kItanium) {
    if (s & kSuiteDatacenter) {
      Append(out, "Datacenter Edition for Itanium-based Systems");
    } else if (s & kSuiteEnterprise) {
      Append(out, "Enterprise Edition for Itanium-based Systems");
    }
  } else if (r.architecture == OsArchitecture::kX64) {
    if (s & kSuiteDatacenter) {
      Append(out, "Datacenter x64 Edition");
    } else if (s & kSuiteEnterprise) {
      Append(out, "Enterprise x64 Edition");
    } else {
      Append(out, "Standard x64 Edition");
    }
  } else {
    // Several flags may be set at once, so the order of the tests decides: compute cluster wins
    // over datacenter, and datacenter over enterprise.
    if (s & kSuiteComputeServer) {
      Append(out, "Compute Cluster Edition");
    } else if (s & kSuiteDatacenter) {
      Append(out, "Datacenter Edition");
    } else if (s & kSuiteEnterprise) {
      Append(out, "Enterprise Edition");
    } else if (s & kSuiteBlade) {
      Append(out, "Web Edition");
    } else {
      Append(out, "Standard Edition");
    }
  }
}

}  // namespace

std::string WindowsVersionText(const OsVersionRecord& r) {
  std::string out;
  Append(&out, "Microsoft ");
  // Such records return just the first word and its space, without service pack or build number.
  if (!r.ntPlatform || r.major < 5) return out;
  // The product name is chosen by exact major and minor pair. A pair that matches no branch gets
  // no name but still receives the service pack and the numbers at the end.
  if (r.major == 6 && r.minor == 1) {
    Append(&out, r.workstation ? "Windows 7 " : "Windows Server 2008 R2 ");
  } else if (r.major == 6 && r.minor == 0) {
    Append(&out, r.workstation ? "Windows Vista " : "Windows Server 2008 ");
    if (r.architecture == OsArchitecture::kX64) {
      Append(&out, ", 64-bit");
    } else if (r.architecture == OsArchitecture::kX86) {
      Append(&out, ", 32-bit");
    }
  } else if (r.major == 5 && r.minor == 2) {
    // The R2 mark is tested before the suite flags, so it decides the name even when a storage or
    // home server flag is also set.
    if (r.serverR2) {
      Append(&out, "Windows Server 2003 R2, ");
    } else if (r.suites & kSuiteStorageServer) {
      Append(&out, "Windows Storage Server 2003");
    } else if (r.suites & kSuiteHomeServer) {
      Append(&out, "Windows Home Server");
    } else if (r.workstation && r.architecture == OsArchitecture::kX64) {
      Append(&out, "Windows XP Professional x64 Edition");
    } else {
      Append(&out, "Windows Server 2003, ");
    }
    if (!r.workstation) AppendServer2003Edition(&out, r);
  } else if (r.major == 5 && r.minor == 1) {
    Append(&out, "Windows XP ");
    Append(&out, (r.suites & kSuitePersonal) ? "Home Edition" : "Professional");
  } else if (r.major == 5 && r.minor == 0) {
    Append(&out, "Windows 2000 ");
    if (r.workstation) {
      Append(&out, "Professional");
    } else if (r.suites & kSuiteDatacenter) {
      Append(&out, "Datacenter Server");
    } else if (r.suites & kSuiteEnterprise) {
      Append(&out, "Advanced Server");
    } else {
      Append(&out, "Server");
    }
  }
  // With "Service Pack 3" on a 5.1 record without the personal flag, build 2600, the whole reads
  // "Microsoft Windows XP Professional Service Pack 3 (5.1 build 2600)".
  if (!r.servicePack.empty()) {
    Append(&out, " ");
    Append(&out, r.servicePack.c_str());
  }
  // Three 32-bit numbers of at most 11 characters each, with the fixed text, need 44 characters
  // and the terminator, so 64 is enough.
  char tail[64];
  std::snprintf(tail, sizeof tail, " (%d.%d build %d)", r.major, r.minor, r.build);
  Append(&out, tail);
  return out;
}

std::string GetOsVersionText() {
  utsname name{};
  // The name stands alone when the system call fails; otherwise system, release and machine are
  // joined by spaces, as in "Linux 6.1.0 x86_64".
  if (uname(&name) != 0) return "Linux";
  std::string out;
  Append(&out, name.sysname);
  Append(&out, " ");
  Append(&out, name.release);
  Append(&out, " ");
  Append(&out, name.machine);
  return out;
}

}  // namespace vel
