#pragma once

#include <QList>
#include <QString>

namespace obre {

// A colour theme of the editor page; the page knows it by its id.
struct EditorTheme {
    QString id;
    QString displayName;
    QString bundleRelativePath;

    bool operator==(const EditorTheme &) const = default;

    static EditorTheme dark();
    static EditorTheme light();
    static QList<EditorTheme> all();
    // The theme that matches a window whose background has this lightness (0–255).
    static EditorTheme forWindowLightness(int lightness);
};

} // namespace obre
