#pragma once

#include <QString>

namespace obre {

// A text quoted for a POSIX shell: '…' with every ' as '\''.
QString shellQuoted(const QString &text);

} // namespace obre
