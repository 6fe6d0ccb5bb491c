#pragma once

// The processes an outside bench starts and the files it waits for.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace obre::bench {

// Everything the run starts, stopped by pid in the reverse order of their start when the run
// ends, however it ends (when it is killed, by the kernel's signal on the parent's death).
class Processes {
public:
    Processes() = default;
    Processes(const Processes &) = delete;
    Processes &operator=(const Processes &) = delete;
    ~Processes();

    // Starts `program`; its output goes to `log` unless `readOutput` keeps it for the caller.
    std::expected<QProcess *, QString> start(const QString &name, const QString &program, const QStringList &arguments,
                                             const QProcessEnvironment &environment, const QString &log,
                                             bool readOutput = false);

private:
    std::vector<std::pair<QString, std::unique_ptr<QProcess>>> m_started;
};

// Reads lines of a started process's output until `done` holds for one; its lines so far.
std::expected<QStringList, QString> readLinesUntil(QProcess &process, const std::function<bool(const QString &)> &done,
                                                   int limitMs, const QString &what);

// Whether the file is there with something in it by the deadline.
bool waitForFile(const QString &path, int limitMs);
bool writeFile(const QString &path, const QByteArray &content);
// The file's last bytes, for a failure's report.
QString tail(const QString &path, int bytes = 2000);

} // namespace obre::bench
