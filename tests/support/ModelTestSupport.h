#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace obre::test {

class ConsoleSince;

// Console lines written while one of these lives (the logger inserts them on the event loop).
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;
    // "warning: text" for each line since construction, in order.
    QStringList lines() const;
    // Only the texts.
    QStringList texts() const;

private:
    std::unique_ptr<ConsoleSince> m_since;
};

// The bytes of a file under tests/model/fixtures.
QByteArray modelFixture(const QString &name);
// Single quotes stand for double quotes, so tables stay readable: "{'port':'22'}".
QJsonObject parseObject(QByteArray json);
// The POSIX permission bits of a path.
int fileMode(const QString &path);
QByteArray readAll(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace obre::test
