#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace obre {

// The continue token of a list body ("metadata.continue"), read without decoding the list, so
// that the next page can be asked for while this one decodes. An empty string: the list has no
// next page. Nothing: it cannot be told cheaply (the metadata comes after the first
// `scanLimit` bytes, the token is escaped, the body is not a JSON object); the decoded page says.
std::optional<QString> peekK8sContinueToken(const QByteArray &listJson, qsizetype scanLimit = 64 * 1024);

} // namespace obre
