#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QStringView>
#include <QUuid>

// A streaming writer of pretty-printed JSON (two-space indentation). Callers write the
// members of each object in ascending key order; the writer does not sort. Much faster
// than building a QJsonDocument for large inventories.
namespace obre {

class JsonWriter {
public:
    JsonWriter();

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The next value's key inside an object.
    void key(QLatin1StringView name);
    void key(QStringView name);

    void string(QStringView text);
    void integer(qint64 value);
    void boolean(bool value);
    // Upper case, no braces.
    void uuid(const QUuid &id);
    // Any value as read from a file; object members come out in key order.
    void value(const QJsonValue &value);

    QByteArray take();

private:
    void beforeValue();
    void newline();
    void close(char bracket);
    // Appends `extra` bytes to fill in and returns where they start.
    char *grow(qsizetype extra);
    void quoted(QStringView text);

    QByteArray m_out;
    int m_depth = 0;
    bool m_empty = true;     // the open container has no element yet
    bool m_afterKey = false; // a key was written; its value follows on the same line
};

} // namespace obre
