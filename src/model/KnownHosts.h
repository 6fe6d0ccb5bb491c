#pragma once

#include <QString>

namespace obre {

// The path of the application's own known-hosts file, ~/.ssh/obre_known_hosts, given to
// every OpenSSH run as UserKnownHostsFile. Makes ~/.ssh (0700) and the file (0600, seeded
// once from the data folder's older "known_hosts") when they are missing; never changes
// an existing folder or file. Safe from any thread.
QString appKnownHostsPath();

} // namespace obre
