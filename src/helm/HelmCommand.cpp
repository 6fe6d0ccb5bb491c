/*
 * Finds the helm program, builds the environment it runs in, runs it as a child process and turns
 * the raw result into a `HelmRun`. The public `run` overloads differ only in the environment and
 * start callback they hand to `runIn`, which does the work for all of them. Output bytes are
 * decoded, trimmed and joined by the small helpers at the top. `HelmValuesFile` stands apart: it
 * writes a values text to a private temporary folder that lives as long as the object.
 */
#include "helm/HelmCommand.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/ProcessRunner.h"
#include "security/ArgumentValidator.h"

#include <QCoro/QCoroFuture>

#include <QDir>
#include <QFuture>
#include <QPromise>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUuid>

namespace obre {

namespace {

using namespace Qt::StringLiterals;

const QStringList extraFolders{u"/usr/local/bin"_s, u"/snap/bin"_s};

// One invalid sequence drops the whole text, so a caller gets a null string rather than
// replacement characters and cannot tell bad bytes from no output.
QString decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

// Only line feeds and carriage returns go. Spaces stay, so the indentation of a first line
// survives, which matters for YAML.
QString trimLineBreaks(QString text)
{
    while (!text.isEmpty() && (text.front() == QLatin1Char('\n') || text.front() == QLatin1Char('\r')))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == QLatin1Char('\n') || text.back() == QLatin1Char('\r')))
        text.chop(1);
    return text;
}

// The streams are joined before trimming, so line breaks between them are kept: "a\n" and "b\n"
// give "a\n\nb", while the already trimmed "a" and "b" give "a\nb".
QString joinedOutput(const QString &standardOutput, const QString &standardError)
{
    QStringList parts;
    if (!standardOutput.isEmpty())
        parts.append(standardOutput);
    if (!standardError.isEmpty())
        parts.append(standardError);
    return trimLineBreaks(parts.join(QLatin1Char('\n')));
}

} // namespace

QString HelmRun::trimmedStreamsJoined() const
{
    return joinedOutput(standardOutput, standardError);
}

namespace HelmCommand {

// Every run goes here: the environment is its caller's.
static QCoro::Task<HelmRun> runIn(QString helm, QStringList arguments, std::chrono::milliseconds timeout,
                                  QProcessEnvironment environment, std::function<void(ProcessRunner &runner)> started);

// PATH comes first: a program started from the Linux desktop inherits the session's PATH, so a
// helm the user put there wins over one in a fixed folder (a Mac app started from Finder does
// not, which is why fixed folders come first there).
std::optional<QString> resolveHelmPath()
{
    const QString onPath = QStandardPaths::findExecutable(u"helm"_s);
    if (!onPath.isEmpty())
        return onPath;
    // Given a folder list, findExecutable looks in those folders alone and not in PATH, so this is
    // a true second step.
    const QString found = QStandardPaths::findExecutable(u"helm"_s, extraFolders);
    return found.isEmpty() ? std::nullopt : std::optional<QString>(found);
}

QString pathWithToolFolders(const QString &path)
{
    // Where helm's own children (plugins, credential helpers, kubectl) usually live, for a
    // program started from the desktop with a short PATH.
    static const QStringList toolFolders{u"/usr/local/bin"_s, u"/snap/bin"_s, u"/usr/bin"_s,
                                         u"/bin"_s,           u"/usr/sbin"_s, u"/sbin"_s};
    // Entries are compared as plain text: "/usr/bin/" does not count as "/usr/bin", which is then
    // appended too. For "/opt/x:/usr/bin" the result is
    // "/opt/x:/usr/bin:/usr/local/bin:/snap/bin:/bin:/usr/sbin:/sbin". Appending keeps the
    // precedence of the folders already there.
    const QStringList entries = path.split(QLatin1Char(':'));
    QStringList missing;
    for (const QString &folder : toolFolders)
        if (!entries.contains(folder))
            missing.append(folder);
    if (missing.isEmpty())
        return path;
    const QString added = missing.join(QLatin1Char(':'));
    // An empty path is handled apart, because joining to it would leave a leading colon and so an
    // empty entry.
    return path.isEmpty() ? added : path + QLatin1Char(':') + added;
}

QString repositoryConfigPath()
{
    return AppPaths::dataDirectory() + u"/helm/repositories.yaml"_s;
}

QString repositoryCachePath()
{
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return caches + u"/OBRE/helm/repository"_s;
}

QProcessEnvironment environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // insert replaces an inherited value, so repository variables set in the session have no
    // effect on helm.
    environment.insert(u"PATH"_s, pathWithToolFolders(environment.value(u"PATH"_s)));
    environment.insert(u"HELM_REPOSITORY_CONFIG"_s, repositoryConfigPath());
    environment.insert(u"HELM_REPOSITORY_CACHE"_s, repositoryCachePath());
    return environment;
}

QProcessEnvironment releaseEnvironment()
{
    QProcessEnvironment environment = HelmCommand::environment();
    QStringList path{u"/usr/local/bin"_s, u"/snap/bin"_s, u"/usr/bin"_s, u"/bin"_s};
    // An empty entry would stand for the working folder, so an absent PATH adds nothing.
    const QString inherited = QProcessEnvironment::systemEnvironment().value(u"PATH"_s);
    if (!inherited.isEmpty())
        path.append(inherited);
    environment.insert(u"PATH"_s, path.join(QLatin1Char(':')));
    return environment;
}

std::expected<void, QString> validate(const QList<std::pair<QString, QString>> &values)
{
    // Stops at the first refused value, so the error describes that one only; an empty list
    // passes.
    for (const auto &[field, value] : values) {
        const auto checked = ArgumentValidator::value(value, field);
        if (!checked)
            return std::unexpected(checked.error().description());
    }
    return {};
}

QCoro::Task<HelmRun> run(QString helm, QStringList arguments, std::chrono::milliseconds timeout)
{
    // The empty callback makes `runIn` take its simple branch without a runner of its own.
    return runIn(std::move(helm), std::move(arguments), timeout, environment(), {});
}

QCoro::Task<HelmRun> run(QString helm, QStringList arguments, std::chrono::milliseconds timeout,
                         std::function<void(ProcessRunner &runner)> started)
{
    return runIn(std::move(helm), std::move(arguments), timeout, environment(), std::move(started));
}

QCoro::Task<HelmRun> run(QString helm, QStringList arguments, std::chrono::milliseconds timeout,
                         QProcessEnvironment environment)
{
    return runIn(std::move(helm), std::move(arguments), timeout, std::move(environment), {});
}

// The parameters are taken by value because this is a coroutine: references could dangle once it
// has suspended.
static QCoro::Task<HelmRun> runIn(QString helm, QStringList arguments, std::chrono::milliseconds timeout,
                                  QProcessEnvironment environment, std::function<void(ProcessRunner &runner)> started)
{
    // Made before each run, whatever environment was given; mkpath also succeeds when the folder
    // exists.
    QDir().mkpath(QFileInfo(repositoryConfigPath()).path());
    ProcessSpec spec;
    spec.program = helm;
    spec.arguments = arguments;
    spec.environment = environment;
    spec.timeout = timeout;
    spec.output = ProcessOutput::separate;
    ProcessResult result;
    if (!started) {
        result = co_await ProcessRunner::run(spec);
    } else {
        // The runner and the promise live in the coroutine's frame and are used until the future
        // ends. The lambda holds the promise by reference, so neither may move to a narrower scope
        // than the co_await.
        const auto runner = std::make_unique<ProcessRunner>(spec);
        QPromise<ProcessResult> promise;
        QFuture<ProcessResult> future = promise.future();
        promise.start();
        // Connected before the start, so that a run that ends at once still fulfils the promise.
        QObject::connect(runner.get(), &ProcessRunner::finished, runner.get(), [&promise](const ProcessResult &ended) {
            promise.addResult(ended);
            promise.finish();
        });
        // The callback gets the runner before the child exists, so whatever it sets up is in place
        // when the run begins.
        started(*runner);
        runner->start();
        result = co_await future;
    }
    HelmRun run;
    const QString output = decodeUtf8(result.standardOutput);
    QString error = decodeUtf8(result.standardError);
    // Only a normal exit sets the status; in the other cases it stays -1 and the reason goes into
    // the error text.
    switch (result.exit) {
    case ProcessExit::exited:
        run.status = result.exitCode;
        break;
    case ProcessExit::failedToStart:
        // The runner's error text takes the place of standard error here instead of being added to
        // it.
        error = result.errorText;
        break;
    case ProcessExit::timedOut:
        // The inner trim leaves exactly one line break between helm's own text and the added
        // sentence; the outer one removes that break when helm wrote nothing.
        error = trimLineBreaks(trimLineBreaks(error) + u"\nhelm did not finish in time and was stopped."_s);
        break;
    case ProcessExit::crashed:
    case ProcessExit::cancelled:
        error = trimLineBreaks(trimLineBreaks(error) + u"\nhelm was stopped before it finished."_s);
        break;
    }
    run.standardOutput = trimLineBreaks(output);
    run.standardError = trimLineBreaks(error);
    // Built from the untrimmed streams, unlike `trimmedStreamsJoined`, so line breaks between the
    // two are kept.
    run.shown = joinedOutput(output, error);
    co_return run;
}

} // namespace HelmCommand

std::expected<std::unique_ptr<HelmValuesFile>, QString> HelmValuesFile::write(const QString &text)
{
    // Without a private runtime folder the write fails; there is no fallback to a shared temporary
    // folder, as values can hold secrets.
    const QString runtime = AppPaths::runtimeDirectory();
    if (runtime.isEmpty() || !AppPaths::ensurePrivateDirectory(runtime))
        return std::unexpected(u"No private folder for the values file."_s);
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<HelmValuesFile> file(new HelmValuesFile);
    // QTemporaryDir makes its folder with mode 0700.
    file->m_folder = std::make_unique<QTemporaryDir>(runtime + u"/helm-values-XXXXXX"_s);
    if (!file->m_folder->isValid())
        return std::unexpected(file->m_folder->errorString());
    file->m_path = file->m_folder->filePath(u"obre-helm-values-"_s
                                            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u".yaml"_s);
    const auto written = AtomicFile::createExclusive(file->m_path, text.toUtf8());
    // Returning early destroys `file`, and its QTemporaryDir removes the folder with it.
    if (!written)
        return std::unexpected(written.error());
    return file;
}

// Defined here because the header only forward-declares QTemporaryDir, and unique_ptr needs the
// complete type to delete it.
HelmValuesFile::~HelmValuesFile() = default;

} // namespace obre
