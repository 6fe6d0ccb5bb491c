#pragma once

#include <QString>

namespace obre {

// The first `limit` user-perceived characters of `text` (a letter with its accents, an emoji
// of two UTF-16 units count one each), never cutting one in two.
QString firstGraphemes(const QString &text, int limit);

} // namespace obre
