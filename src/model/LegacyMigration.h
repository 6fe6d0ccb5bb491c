#pragma once

#include <QString>

// Data kept under the product's earlier names (pellum, then kobre) carried over to "obre".
namespace obre {

// Once per user (marker "obre.migration.v1.done"), first thing at start-up: the four steps
// below in order. Nothing old is removed; nothing is logged.
void runLegacyProductMigration();

// Copies the data folder "Pellum" (else "Kobre") to "OBRE" unless "OBRE" exists.
void migrateApplicationSupportFolder();
// Copies ~/.ssh/pellum_known_hosts (else kobre_known_hosts) to obre_known_hosts if missing.
void migrateKnownHostsFile();
// Copies "pellum."/"kobre." settings to "obre." keys that are not set yet, from the standard
// settings, then the suites "com.ferrun.kobre" and "com.ferrun.pellum".
void migrateUserDefaultsKeys();
// Moves keychain items of the old services to the new ones; an item whose account already
// exists under the new service stays where it is.
void migrateKeychainServices();

// Removes the SSH passwords earlier versions kept in the keychain, until it has succeeded
// once (marker "obre.legacy-ssh-keychain-purged.v1").
void purgeLegacySSHPasswords();

} // namespace obre
