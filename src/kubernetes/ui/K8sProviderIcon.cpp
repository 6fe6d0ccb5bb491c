/*
 * Draws a cloud provider's logo, either bare or on a tinted rounded square. Both widgets have a
 * fixed size and delegate to paintProviderIcon, which maps the provider to a resource name, looks
 * for the SVG and scales it into the frame. If no usable logo is found, it draws a cloud symbol in
 * the provider's fallback colour instead.
 */
#include "kubernetes/ui/K8sProviderIcon.h"

#include "core/Diagnostics.h"
#include "platform/ui/Symbols.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QSvgRenderer>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

using P = KubernetesClusterRecord::CloudProvider;

// OpenShift shares the neutral grey with generic clusters, although unlike them it has a logo
// name.
QColor fallbackColor(P provider)
{
    switch (provider) {
    case P::eks: return QColor(u"#FF9900"_s);
    case P::gke: return QColor(u"#4285F4"_s);
    case P::aks: return QColor(u"#0078D4"_s);
    case P::openshift:
    case P::generic: break;
    }
    return QColor(u"#6E6E6E"_s);
}

// The tints are mostly transparent so the logo stands out; the grey used for OpenShift and generic
// clusters is stronger, at half opacity.
QColor badgeFill(P provider)
{
    QColor fill;
    switch (provider) {
    case P::eks: fill = QColor(u"#FF9900"_s); fill.setAlphaF(0.1f); return fill;
    case P::gke: fill = QColor(u"#4285F4"_s); fill.setAlphaF(0.08f); return fill;
    case P::aks: fill = QColor(u"#0078D4"_s); fill.setAlphaF(0.1f); return fill;
    case P::openshift:
    case P::generic: break;
    }
    fill = QColor(u"#34373F"_s);
    fill.setAlphaF(0.5f);
    return fill;
}

// The logo's file, if the resources hold one; a missing one is reported once per name rather
// than on every paint.
QString logoPath(const QString &name)
{
    // A generic cluster has no logo name, so it leaves here and is not reported as missing.
    if (name.isEmpty())
        return {};
    for (const QString &path : {u":/CloudProviderIcons/%1.svg"_s.arg(name), u":/%1.svg"_s.arg(name)})
        if (QFile::exists(path))
            return path;
    // The set is static, so it is shared by all icons and lasts as long as the program runs.
    static QSet<QString> reported;
    if (!reported.contains(name)) {
        reported.insert(name);
        diagnostic(u"K8sProviderIcon", u"⚠️ '%1.svg' not found in the application's resources"_s.arg(name));
    }
    return {};
}

} // namespace

// Resource paths are case-sensitive, so these names must match the file names exactly, capitals
// included.
QString providerIconName(P provider)
{
    switch (provider) {
    case P::eks: return u"aws"_s;
    case P::gke: return u"GoogleCloud"_s;
    case P::aks: return u"azure"_s;
    case P::openshift: return u"openshift"_s;
    case P::generic: break;
    }
    return {};
}

void paintProviderIcon(QPainter &painter, P provider, const QRectF &frame)
{
    if (const QString path = logoPath(providerIconName(provider)); !path.isEmpty()) {
        QSvgRenderer logo(path);
        if (logo.isValid()) {
            // The logo keeps its proportions and is centred: a 100 by 50 default size in a 20 by
            // 20 frame becomes 20 by 10, with 5 free above and below.
            QSizeF size = logo.defaultSize();
            size.scale(frame.size(), Qt::KeepAspectRatio);
            logo.render(&painter, QRectF(frame.center() - QPointF(size.width() / 2, size.height() / 2), size));
            return;
        }
    }
    // Reached both when no file exists and when the file is not a valid SVG. The symbol is smaller
    // than a logo would be: 13 wide in a frame of 20.
    const qreal side = 0.65 * frame.width();
    Symbols::icon(u"cloud.fill"_s, fallbackColor(provider))
        .paint(&painter, QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side)).toRect());
}

K8sProviderIcon::K8sProviderIcon(P provider, int size, QWidget *parent)
    : QWidget(parent)
    , m_provider(provider)
{
    setFixedSize(size, size);
}

void K8sProviderIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintProviderIcon(p, m_provider, QRectF(rect()));
}

K8sProviderIconBadge::K8sProviderIconBadge(P provider, int size, qreal cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_provider(provider)
    , m_cornerRadius(cornerRadius)
{
    setFixedSize(size, size);
}

void K8sProviderIconBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    p.fillPath(square, badgeFill(m_provider));
    // The icon takes 72 percent of the badge's width, centred: a badge of 50 gives a side of 36
    // with a margin of 7 all round.
    const qreal side = 0.72 * width();
    paintProviderIcon(p, m_provider, QRectF(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side)));
}

} // namespace obre
