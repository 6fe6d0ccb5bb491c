#pragma once

#include "activity/ActivitySource.h"
#include "logging/AuditEvent.h"

#include <QByteArrayView>

#include <optional>

namespace obre {

// Decodes a line of the audit log file that the index has already read once (so it is known to
// be a valid event), straight from its bytes and the entry's fields, without building a JSON
// document. Nothing when the line holds anything this reader leaves to the full decoder
// (\u escapes, duplicate or non-text keys, nulls): the caller decodes it the full way then.
std::optional<AuditEvent> decodeIndexedAuditLine(QByteArrayView line, const ActivityEntry &entry);

// One top-level text of such a line ("action", "targetName", "macUsername"), the empty text
// when the key is absent; nothing when the line is left to the full decoder (as above).
std::optional<QString> indexedLineText(QByteArrayView line, QByteArrayView key);

// Appends the event as one element of the exported JSON array: the text the JSON document
// writer gives for event.toJson(), pretty-printed with sorted keys, one level deeper, every
// forward slash escaped as "\/".
// False (and nothing appended) when the event holds text whose order or escaping is left to
// that writer (keys of details beyond ASCII, text that is not valid UTF-16).
bool appendExportedEventJson(QByteArray &out, const AuditEvent &event);

} // namespace obre
