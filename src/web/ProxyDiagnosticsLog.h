#pragma once

#include <QString>

namespace obre {

class UserDefaults;

// The proxy's switchable diagnostics: lines about requests, responses, redirects and cookies,
// written to standard output and appended with a UTC timestamp to "proxy-diag.log" in the
// application's data folder. The file is private to the user (0600) and bounded: past
// maxFileBytes it moves to "proxy-diag.log.1" (replacing the older one) and starts afresh.
// Callers never hand it cookie names, cookie values or query strings.
namespace ProxyDiagnosticsLog {

inline constexpr qint64 maxFileBytes = 1024 * 1024;

// On when the environment holds OBRE_PROXY_DIAG=1, else the "OBREProxyDiag" default as last
// published by setDefaultsSwitch (any thread). The environment is read at every test.
bool proxyDiagEnabled();
void setDefaultsSwitch(bool on);
inline constexpr QLatin1StringView defaultsKey{"OBREProxyDiag"};
// Publishes the defaults' "OBREProxyDiag" (a missing key is off) now and whenever it changes,
// so the proxy's threads read the switch without touching the settings. UI thread.
void followDefaults(UserDefaults &defaults);

// "[proxy-diag.<tag>] <message>"; nothing when the switch is off. Any thread.
void proxyDiagLog(const QString &tag, const QString &message);
// Queues one entry, stamped now, for the writer thread; entries are written whole, in the
// order they were queued, whichever threads queue them.
void appendProxyDiagFile(const QString &line);
// Blocks until every queued entry is on disk (or given up).
void waitForWrites();

// The file's path (empty without a data folder: then nothing is written); tests point it elsewhere.
QString filePath();
void setFilePathForTesting(const QString &path);

} // namespace ProxyDiagnosticsLog

} // namespace obre
