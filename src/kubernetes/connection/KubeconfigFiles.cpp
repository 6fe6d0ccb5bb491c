#include "kubernetes/connection/KubeconfigFiles.h"

#include "kubernetes/connection/KubeYAMLParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <span>
#include <string_view>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace obre::KubeconfigFiles {

namespace Y = KubeYAMLParser;

namespace {

constexpr std::pair<const char *, const char *> clusterFiles[] = {
    {"certificate-authority", "certificate-authority-data"}};
constexpr std::pair<const char *, const char *> userFiles[] = {{"client-certificate", "client-certificate-data"},
                                                               {"client-key", "client-key-data"}};

void resolveKey(YAML::Node map, const char *key, const QDir &folder, bool onlyWithSlash = false)
{
    const auto path = Y::text(map, key);
    if (!path || path->isEmpty() || path->startsWith(QLatin1Char('~')) || QDir::isAbsolutePath(*path))
        return;
    if (onlyWithSlash && !path->contains(QLatin1Char('/')))
        return; // a bare command name is looked up on PATH
    map[key] = QDir::cleanPath(folder.absoluteFilePath(*path)).toStdString();
}

std::optional<QString> homeOf(const QString &user)
{
    const QByteArray name = user.toLocal8Bit();
    passwd entry{};
    passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !entry.pw_dir
        || !*entry.pw_dir)
        return std::nullopt;
    return QFile::decodeName(entry.pw_dir);
}

// Replaces each readable file key by its "-data" form; an unreadable file keeps its path so
// that the failure is reported where the file is used.
void inlineFiles(YAML::Node map, std::span<const std::pair<const char *, const char *>> keys)
{
    for (const auto &[pathKey, dataKey] : keys) {
        const auto path = Y::text(map, pathKey);
        if (!path || path->isEmpty())
            continue;
        const auto local = expandHome(*path);
        QFile file(local.value_or(QString()));
        if (!local || !file.open(QIODevice::ReadOnly))
            continue;
        map[dataKey] = QString::fromLatin1(file.readAll().toBase64()).toStdString();
        map.remove(pathKey);
    }
}

} // namespace

std::optional<QString> readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QString livePath()
{
    return QDir::homePath() + QStringLiteral("/.kube/config");
}

std::optional<YAML::Node> loadLive(QString *refused)
{
    const QString path = livePath();
    const auto text = readText(path);
    if (!text)
        return std::nullopt;
    auto loaded = Y::load(*text);
    if (!loaded) {
        if (refused)
            *refused = path + QStringLiteral(": ") + loaded.error();
        return std::nullopt;
    }
    resolvePaths(*loaded, QFileInfo(path).absolutePath());
    return std::move(*loaded);
}

void resolvePaths(YAML::Node &root, const QString &folder)
{
    const QDir dir(folder);
    for (const YAML::Node &entry : Y::mappings(root, "clusters"))
        if (auto cluster = Y::mapping(entry, "cluster"))
            resolveKey(*cluster, "certificate-authority", dir);
    for (const YAML::Node &entry : Y::mappings(root, "users")) {
        const auto user = Y::mapping(entry, "user");
        if (!user)
            continue;
        for (const char *key : {"client-certificate", "client-key", "tokenFile"})
            resolveKey(*user, key, dir);
        if (auto exec = Y::mapping(*user, "exec"))
            resolveKey(*exec, "command", dir, true);
    }
}

std::optional<QString> expandHome(const QString &path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return QDir::isAbsolutePath(path) ? std::optional(path) : std::nullopt;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return QDir::homePath() + rest;
    // "~+" and "~-" are the shell's working folders, "~N" its folder stack: none is a user.
    if (user.front() == u'+' || user.front() == u'-' || user.front().isDigit())
        return std::nullopt;
    const auto home = homeOf(user);
    if (!home)
        return std::nullopt;
    return *home + rest;
}

std::optional<YAML::Node> usableEntry(const YAML::Node &root, const char *list, const QString &name)
{
    const std::string_view which(list);
    const char *const body = which == "clusters" ? "cluster" : which == "contexts" ? "context" : "user";
    for (const YAML::Node &entry : Y::mappings(root, list)) {
        if (Y::text(entry, "name") != name)
            continue;
        const auto fields = Y::mapping(entry, body);
        if (fields && (which != "clusters" || Y::text(*fields, "server")))
            return entry;
    }
    return std::nullopt;
}

std::optional<QString> minifiedFlattened(const YAML::Node &root, const QString &contextName)
{
    const auto contextEntry = usableEntry(root, "contexts", contextName);
    if (!contextEntry)
        return std::nullopt;
    const auto context = Y::mapping(*contextEntry, "context");
    const auto clusterEntry = usableEntry(root, "clusters", Y::text(*context, "cluster").value_or(QString()));
    if (!clusterEntry)
        return std::nullopt;
    const auto userEntry = usableEntry(root, "users", Y::text(*context, "user").value_or(QString()));

    YAML::Node out(YAML::NodeType::Map);
    out["apiVersion"] = "v1";
    out["kind"] = "Config";
    YAML::Node cluster = YAML::Clone(*clusterEntry);
    if (auto fields = Y::mapping(cluster, "cluster"))
        inlineFiles(*fields, clusterFiles);
    out["clusters"].push_back(cluster);
    out["contexts"].push_back(YAML::Clone(*contextEntry));
    out["users"] = YAML::Node(YAML::NodeType::Sequence);
    if (userEntry) {
        YAML::Node user = YAML::Clone(*userEntry);
        if (auto fields = Y::mapping(user, "user"))
            inlineFiles(*fields, userFiles);
        out["users"].push_back(user);
    }
    out["current-context"] = contextName.toStdString();
    return Y::toText(out);
}

} // namespace obre::KubeconfigFiles
