#pragma once

#include <QString>

namespace obre::ProbeScripts {

// The scripts the host probes send. Each prints one fact per line ("KEY:value") or sections
// opened by "__DD__<name>" and closed by "__DD__END".
const QString &inventory();
const QString &metrics();
const QString &drilldownCpu();
const QString &drilldownRam();
const QString &drilldownDisk();
const QString &drilldownGpu();
const QString &drilldownThermals();
// The du run of the disk-usage scan, as its page names it.
const QString &diskUsageCommand();
const QString &diskUsage();

// The remote command that runs a script: under the C locale, whatever the host's or the
// login's locale (decimal commas and translated column headers would misread every
// figure), and by /bin/sh whatever the account's login shell is.
QString remoteCommand(const QString &script);

} // namespace obre::ProbeScripts
