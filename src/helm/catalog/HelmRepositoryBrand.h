#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace obre {

// How a chart repository is labelled: display name, accent colour ("#RRGGBB") and a short
// label, from a fixed table; every other id gets the neutral "Helm" brand. Display data only.
struct HelmRepositoryBrand {
    QString id;
    QString displayName;
    QString accentColor;
    QString shortLabel;

    static const QList<HelmRepositoryBrand> &known();
    static const HelmRepositoryBrand &fallback();
    // Exact, case-sensitive match of the whole id; the fallback otherwise.
    static const HelmRepositoryBrand &brand(const QString &repoId);
    // The ids that may have bundled artwork: every known one but "kubernetes-dashboard".
    static const QSet<QString> &artworkIds();
    // The bundled artwork of such an id: ":/HelmRepoIcons/<id>.svg", else ":/<id>.svg"; empty
    // when neither exists or the id may have none.
    static QString artworkPath(const QString &repoId);
};

} // namespace obre
