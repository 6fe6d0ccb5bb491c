#pragma once

#include <functional>

#include <QCoro/QCoroTask>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <utility>

class QTemporaryDir;

namespace obre {

class ProcessRunner;

// How one helm run ended. Standard output and standard error stay apart: what is read as data
// (values, notes, history) comes from standard output only.
struct HelmRun {
    int status = -1; // the exit status; -1 when helm could not start or did not end by itself
    // Each with line breaks trimmed from both ends.
    QString standardOutput;
    QString standardError;
    // Standard output, a line feed, standard error (the non-empty ones, as helm wrote them),
    // then line breaks trimmed from both ends of the whole: what the user is shown of an
    // install's commands. The line feed keeps helm's last line of output and its first warning
    // apart when the output lacks its final line break.
    QString shown;

    QString combined() const { return shown; }
    // The same of the two trimmed streams: what the release commands show.
    QString trimmedStreamsJoined() const;
};

// What every helm run shares: finding helm, its environment, the check of every value that
// reaches its command line, private values files and the run itself.
namespace HelmCommand {

// The helm on PATH, else /usr/local/bin/helm or /snap/bin/helm; looked up afresh each time.
std::optional<QString> resolveHelmPath();
// The program's environment with helm's repository list and cache in OBRE's own folders (the
// user's own helm configuration is never read or rewritten), and PATH as pathWithToolFolders()
// makes it.
QProcessEnvironment environment();
// `path` with the usual tool folders that it lacks appended, in order: /usr/local/bin,
// /snap/bin, /usr/bin, /bin, /usr/sbin, /sbin. `path` is kept as it is when it lacks none, and
// an empty one becomes those folders alone.
QString pathWithToolFolders(const QString &path);
// The environment of a command on an installed release: the same, but PATH starts with
// /usr/local/bin, /snap/bin, /usr/bin and /bin, always and in that order, followed by the
// inherited PATH as it is (repeated folders stay); with no inherited PATH the four alone.
QProcessEnvironment releaseEnvironment();
QString repositoryConfigPath();
QString repositoryCachePath();

// Each value (field name, value) that reaches helm's command line: one starting with "-",
// holding white space or control characters, or empty is refused; the error names the field.
std::expected<void, QString> validate(const QList<std::pair<QString, QString>> &values);

// Runs helm off the UI thread with the argument list (no shell) and a time-out.
QCoro::Task<HelmRun> run(QString helm, QStringList arguments, std::chrono::milliseconds timeout);
// The same run, handing its runner to `started` just before the child starts (to cancel it).
QCoro::Task<HelmRun> run(QString helm, QStringList arguments, std::chrono::milliseconds timeout,
                         std::function<void(ProcessRunner &runner)> started);
// The same run in the given environment.
QCoro::Task<HelmRun> run(QString helm, QStringList arguments, std::chrono::milliseconds timeout,
                         QProcessEnvironment environment);

} // namespace HelmCommand

// A values file for one helm run: mode 0600 inside a private 0700 folder under the user's
// runtime folder; the folder and the file go when this goes.
class HelmValuesFile {
public:
    // The error says why the file could not be written.
    static std::expected<std::unique_ptr<HelmValuesFile>, QString> write(const QString &text);
    ~HelmValuesFile();
    QString path() const { return m_path; }

private:
    HelmValuesFile() = default;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

} // namespace obre
