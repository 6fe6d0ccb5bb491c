#pragma once

#include <QString>
#include <QStringList>

namespace obre {

// A back-and-forward history of visited paths.
struct DirHistory {
    QStringList stack;    // visited paths, oldest first
    qsizetype index = -1; // the current entry; -1 while empty

    // Drops the forward entries and makes the path current, unless it is current already.
    void push(const QString &path);

    bool canGoBack() const { return index > 0; }
    bool canGoForward() const { return index < stack.size() - 1; }

    bool operator==(const DirHistory &) const = default;
};

} // namespace obre
