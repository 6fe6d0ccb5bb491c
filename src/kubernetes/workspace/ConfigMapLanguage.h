#pragma once

#include "files/editor/EditorLanguage.h"

#include <QString>

namespace obre {

namespace kube {
struct ConfigMap;
}

// A guess at what a ConfigMap data value holds: by the key's extension first, else by the
// value's markers and the shape of its lines. Returns yaml, json, markdown, shell, terraform
// or plainText only.
EditorLanguage detectConfigMapLanguage(const QString &key, const QString &value);
// The key row's badge: "yaml", "json", "md", "sh", "tf", "text".
QString languageBadgeText(EditorLanguage language);
// "12 chars", or "120 chars · 8 lines" for a value of two lines or more.
QString configMapValueSizeText(const QString &value);

// What the preview under a ConfigMap's keys shows for the selected key: the `data` value in
// its detected language, else the `binaryData` text as plain text, else nothing. The "No data
// keys" layer covers it only while no key is selected (not for a key the map no longer has).
struct ConfigMapPreviewText {
    QString text;
    EditorLanguage language = EditorLanguage::plainText;
    bool showsEmptyLayer = false;
    bool operator==(const ConfigMapPreviewText &) const = default;
};
ConfigMapPreviewText configMapPreview(const kube::ConfigMap &configMap, const QString &selectedKey);

} // namespace obre
