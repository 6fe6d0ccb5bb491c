#pragma once

#include <QString>

namespace obre {

class AuditLogStore;

// A wrong login password given to a local authentication that then asked again: a refused
// attempt, written to the audit log ("local_auth_failed", denied) and the console with the
// request's reason. The request's own refusal or cancel is written by whoever asked.
void recordWrongLocalPassword(AuditLogStore &audit, const QString &reason);

} // namespace obre
