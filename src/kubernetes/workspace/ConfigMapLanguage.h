#pragma once

#include "files/editor/EditorLanguage.h"

#include <QString>

namespace obre {

// A guess at what a ConfigMap data value holds: by the key's extension first, else by the
// value's markers and the shape of its lines. Returns yaml, json, markdown, shell, terraform
// or plainText only.
EditorLanguage detectConfigMapLanguage(const QString &key, const QString &value);
// The key row's badge: "yaml", "json", "md", "sh", "tf", "text".
QString languageBadgeText(EditorLanguage language);
// "12 chars", or "120 chars · 8 lines" for a value of two lines or more.
QString configMapValueSizeText(const QString &value);

} // namespace obre
