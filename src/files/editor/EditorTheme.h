#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

namespace obre {

// A colour theme of the editor page; the page knows it by its id.
struct EditorTheme {
    QString id;
    QString displayName;
    QString bundleRelativePath;

    bool operator==(const EditorTheme &) const = default;
    friend size_t qHash(const EditorTheme &theme, size_t seed = 0)
    {
        return qHashMulti(seed, theme.id, theme.displayName, theme.bundleRelativePath);
    }

    // The one built-in theme.
    static EditorTheme dark();
    static QList<EditorTheme> all();
};

} // namespace obre
