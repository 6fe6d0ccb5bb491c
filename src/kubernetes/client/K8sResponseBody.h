#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace obre {

// A response body as it came off the connection: the pieces in arrival order, and whether the
// server compressed it with gzip. Kept in pieces so that the UI thread never copies a large
// body into one block; `join` does that once, on a worker thread.
struct K8sResponseBody {
    QList<QByteArray> pieces;
    qsizetype size = 0; // bytes in `pieces`
    bool gzip = false;

    void append(QByteArray piece);
    // Small plain bodies are joined where they are; larger ones are worth a worker thread, and
    // so is every compressed one: a few kilobytes of JSON inflate to a megabyte and more, and
    // its size is not known before it is inflated.
    bool isWorthAThread() const { return gzip || size > 256 * 1024; }

    struct Joined {
        QByteArray data;
        std::optional<QString> error; // the gzip stream was broken
    };
    // The body in one block, inflated when compressed. Empties the pieces as it goes.
    Joined join();
};

} // namespace obre
