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

    // The one built-in theme.
    static EditorTheme dark();
    static QList<EditorTheme> all();
};

} // namespace obre
