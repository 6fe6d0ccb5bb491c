/*
 * Puts a Python script named helm at the front of PATH and lets tests steer and watch it through
 * files in one folder. install() writes the script and sets the variables that tell it where its
 * log and canned answers are; processes started afterwards inherit them. A run first appends a
 * JSON line to the log, then plays back a canned answer or handles the command itself. All paths
 * come from the folder given to install(), so that call has to come first.
 */
#include "StubHelm.h"

#include "RunProgram.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace obre::test {

namespace {

// Logging comes before the answer, so held and failing runs are recorded too. Canned answers are
// looked up by two words for get, repo and show, else by one: "get values web" gives "get values",
// "history web" gives "history". Without a match, both repository variables must be set, or the
// script ends with a KeyError. "repo add" then downloads the index into the cache, where "show
// values" looks for a line starting with "- http" and ending in, say,
// "bitnami/charts/nginx-16.0.0.tgz". Other commands succeed silently.
constexpr const char *stubScript = R"PY(#!/usr/bin/env python3
import json, os, stat, sys, tarfile, io, urllib.request
args = sys.argv[1:]
record = {"args": args,
          "repositoryConfig": os.environ.get("HELM_REPOSITORY_CONFIG", ""),
          "repositoryCache": os.environ.get("HELM_REPOSITORY_CACHE", ""),
          "path": os.environ.get("PATH")}
if "--values" in args:
    path = args[args.index("--values") + 1]
    record["valuesPath"] = path
    try:
        with open(path) as f:
            record["values"] = f.read()
        record["valuesMode"] = oct(stat.S_IMODE(os.stat(path).st_mode))
        record["valuesFolderMode"] = oct(stat.S_IMODE(os.stat(os.path.dirname(path)).st_mode))
    except OSError as e:
        record["valuesError"] = str(e)
with open(os.environ["OBRE_STUB_HELM_LOG"], "a") as log:
    log.write(json.dumps(record) + "\n")
command = " ".join(args[:2]) if args[:1] in (["get"], ["repo"], ["show"]) else (args[0] if args else "")
canned = {}
try:
    with open(os.environ.get("OBRE_STUB_HELM_CANNED", "")) as f:
        canned = json.load(f)
except (OSError, ValueError):
    pass
if command in canned:
    answer = canned[command]
    # A held answer waits for the test to let it go (at most a minute).
    hold = answer.get("holdUntil")
    if hold:
        import time
        for _ in range(1200):
            if os.path.exists(hold):
                break
            time.sleep(0.05)
    sys.stdout.write(answer.get("stdout", ""))
    sys.stderr.write(answer.get("stderr", ""))
    sys.exit(answer.get("exit", 0))
config = os.environ["HELM_REPOSITORY_CONFIG"]
cache = os.environ["HELM_REPOSITORY_CACHE"]
def repositories():
    try:
        with open(config) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}
if command == "repo add":
    name, url = args[2], args[3]
    repos = repositories()
    repos[name] = url
    os.makedirs(os.path.dirname(config), exist_ok=True)
    with open(config, "w") as f:
        json.dump(repos, f)
    os.makedirs(cache, exist_ok=True)
    try:
        data = urllib.request.urlopen(url.rstrip("/") + "/index.yaml", timeout=30).read()
    except Exception as e:
        sys.stderr.write('Error: looks like "%s" is not a valid chart repository or cannot be reached: %s\n' % (url, e))
        sys.exit(1)
    with open(os.path.join(cache, name + "-index.yaml"), "wb") as f:
        f.write(data)
    print('"%s" has been added to your repositories' % name)
    sys.exit(0)
if command == "show values":
    repo, chart = args[2].split("/", 1)
    version = args[args.index("--version") + 1]
    try:
        with open(os.path.join(cache, repo + "-index.yaml")) as f:
            lines = f.read().splitlines()
    except OSError:
        sys.stderr.write("Error: repo %s not found\n" % repo)
        sys.exit(1)
    wanted = "%s/charts/%s-%s.tgz" % (repo, chart, version)
    urls = [l.strip()[2:] for l in lines if l.strip().startswith("- http") and l.strip().endswith(wanted)]
    if not urls:
        sys.stderr.write('Error: chart "%s" version "%s" not found in %s index\n' % (chart, version, repo))
        sys.exit(1)
    archive = tarfile.open(fileobj=io.BytesIO(urllib.request.urlopen(urls[0], timeout=30).read()))
    sys.stdout.write(archive.extractfile(chart + "/values.yaml").read().decode())
    sys.stderr.write("WARNING: Kubernetes configuration file is group-readable. This is insecure.\n")
    sys.exit(0)
sys.exit(0)
)PY";

} // namespace

// Returns false with the environment untouched if the folder or script can't be written. Pair each
// call with restore(): a second install() before it would save a PATH that already holds the stub.
bool StubHelm::install(const QString &folder)
{
    m_folder = folder;
    if (!QDir().mkpath(folder + QStringLiteral("/bin")) || !writeExecutable(folder + QStringLiteral("/bin/helm"), stubScript))
        return false;
    m_path = qgetenv("PATH");
    // Going first makes the stub win over an installed helm. The old entries stay, because the
    // script needs them to find python3.
    qputenv("PATH", QFile::encodeName(folder + QStringLiteral("/bin")) + ':' + m_path);
    // Only names the files. A missing log reads as no runs, and missing answers as none canned.
    qputenv("OBRE_STUB_HELM_LOG", QFile::encodeName(folder + QStringLiteral("/runs.jsonl")));
    qputenv("OBRE_STUB_HELM_CANNED", QFile::encodeName(folder + QStringLiteral("/canned.json")));
    return true;
}

void StubHelm::restore()
{
    // Empty if install() never got as far as saving it; PATH is then left alone.
    if (!m_path.isEmpty())
        qputenv("PATH", m_path);
    qunsetenv("OBRE_STUB_HELM_LOG");
    qunsetenv("OBRE_STUB_HELM_CANNED");
}

// Replaces the whole set of answers. The script reads the file on each run, so a change applies
// from the next run on.
void StubHelm::setCanned(const QJsonObject &canned)
{
    QFile file(m_folder + QStringLiteral("/canned.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(canned).toJson());
}

// Reads the log afresh on each call, oldest run first, so a test can poll it while helm processes
// are still being started.
QList<QJsonObject> StubHelm::runs() const
{
    QList<QJsonObject> result;
    QFile file(m_folder + QStringLiteral("/runs.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // Each record ends in a newline, so the split leaves an empty last piece to skip.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    return result;
}

// The arguments exclude the program name. An empty list can mean no run or a run without
// arguments.
QStringList StubHelm::lastArguments() const
{
    const QList<QJsonObject> all = runs();
    QStringList arguments;
    if (all.isEmpty())
        return arguments;
    for (const QJsonValue &value : all.last().value(QStringLiteral("args")).toArray())
        arguments.append(value.toString());
    return arguments;
}

void StubHelm::clearRuns()
{
    // The script opens the log for appending, which creates it again on the next run.
    QFile::remove(m_folder + QStringLiteral("/runs.jsonl"));
}

} // namespace obre::test
