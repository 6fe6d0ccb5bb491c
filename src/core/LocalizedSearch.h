#pragma once

#include <QString>

namespace obre {

// Whether `text` contains `search`, ignoring case as the user's language reads it: both are
// upper-cased with the full case mapping first, so a German sharp s matches "SS". An empty
// search is contained in every text.
bool localizedCaseInsensitiveContains(const QString &text, const QString &search);

} // namespace obre
