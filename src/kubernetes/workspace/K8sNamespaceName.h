#pragma once

#include <QString>

namespace obre {

// The name typed for a new namespace without the blanks and tabs around it.
QString trimmedNamespaceName(const QString &typed);
// A namespace name the API accepts (an RFC 1123 label): 1 to 63 lower-case letters, digits and
// hyphens, beginning and ending with a letter or digit. Blanks and tabs around it are ignored.
bool isValidNamespaceName(const QString &typed);
// The Namespace manifest of the (trimmed) name: four lines, no line feed after the name.
QString namespaceManifest(const QString &typed);

} // namespace obre
