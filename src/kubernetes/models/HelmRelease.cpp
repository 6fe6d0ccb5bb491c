#include "kubernetes/models/HelmRelease.h"

#include <QRegularExpression>

namespace obre::kube {

namespace {

QString label(const Labels &labels, const char *key, const QString &fallback = QString())
{
    return labels.value(QLatin1StringView(key), fallback);
}

// Helm names its Secrets "sh.helm.release.v1." + release + ".v" + revision: the release's own
// name sits inside. Any other name gives the part before its first dot.
QString nameFromSecretName(const QString &secretName)
{
    static const QRegularExpression helmSecret(QStringLiteral("^sh\\.helm\\.release\\.v1\\.(.*)\\.v\\d+$"));
    const auto match = helmSecret.match(secretName);
    return match.hasMatch() ? match.captured(1) : secretName.section(QLatin1Char('.'), 0, 0);
}

qint64 revisionFrom(const QString &text)
{
    // Base 10 with an optional sign; anything else (or out of range) is 0.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?\\d+$"));
    if (!decimal.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = QStringView(text).mid(text.startsWith(u'+') ? 1 : 0).toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

bool HelmRelease::isReleaseSecret(const Secret &secret)
{
    return secret.type.value_or(QStringLiteral("Opaque")).startsWith(QLatin1StringView("helm.sh/release"));
}

std::optional<HelmRelease> HelmRelease::fromReleaseSecret(const Secret &secret)
{
    const Labels labels = secret.metadata ? secret.metadata->labels.value_or(Labels()) : Labels();
    HelmRelease release;
    release.id = QUuid::createUuid();
    const auto nameLabel = labels.constFind(QStringLiteral("name"));
    release.name = nameLabel != labels.constEnd() ? *nameLabel : nameFromSecretName(nameOrEmpty(secret.metadata));
    if (release.name.isEmpty())
        return std::nullopt;
    release.namespaceName = namespaceOrDefault(secret.metadata);
    release.chart = label(labels, "chart");
    release.appVersion = label(labels, "appVersion", label(labels, "version"));
    release.status = label(labels, "status", QStringLiteral("unknown"));
    release.revision = revisionFrom(label(labels, "version"));
    if (secret.metadata && secret.metadata->uid && secret.metadata->resourceVersion)
        release.contentVersion = *secret.metadata->uid + u'|' + *secret.metadata->resourceVersion;
    return release;
}

QList<HelmRelease> HelmRelease::fromSecrets(const QList<Secret> &secrets)
{
    QList<HelmRelease> releases;
    for (const Secret &secret : secrets)
        if (isReleaseSecret(secret))
            if (auto release = fromReleaseSecret(secret))
                releases.append(std::move(*release));
    return releases;
}

} // namespace obre::kube
