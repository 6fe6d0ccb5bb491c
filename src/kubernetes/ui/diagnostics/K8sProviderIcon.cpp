/*
 * Draws a cluster's cloud provider as a logo, with a tinted cloud symbol as the fallback, and
 * wraps that drawing in small fixed-size widgets. Painting runs down a chain: paintClusterMark
 * sends every provider but generic to paintProviderIcon, which tries paintProviderLogo and draws
 * the symbol when that returns false. The free functions keep no state of their own; the widgets
 * hold the provider and draw from it again at each paint event.
 */
#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"

#include "core/Diagnostics.h"
#include "platform/ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

using P = KubernetesClusterRecord::CloudProvider;

QColor fallbackColor(P provider)
{
    // With no default label, a compiler that checks enum switches can point out a provider added
    // later; until it has a case, it gets the grey below.
    switch (provider) {
    case P::eks: return QColor(u"#FF9900"_s);
    case P::gke: return QColor(u"#4285F4"_s);
    case P::aks: return QColor(u"#0078D4"_s);
    case P::openshift:
    case P::generic: break;
    }
    return QColor(u"#6E6E6E"_s);
}

QColor badgeFill(P provider)
{
    // The low alpha lets the surface behind the badge tint it; openshift and generic share the
    // half-opaque dark fill at the end.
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

} // namespace

QPixmap loadProviderSVG(const QString &name, int side, qreal devicePixelRatio)
{
    if (name.isEmpty())
        return {};
    QPixmap logo = Symbols::markPixmap(name, side, devicePixelRatio);
    // The marks are compiled into the program, so a missing one asks for a clean build (the
    // words "bundle" and the Mac build tool's menu have no meaning here).
    if (logo.isNull())
        diagnostic(u"K8sProviderIcon",
                   u"⚠️ '%1.svg' not found in the application's resources — do a clean build"_s.arg(name));
    return logo;
}

bool paintProviderLogo(QPainter &painter, P provider, const QRectF &frame)
{
    // The logo is fitted to the shorter side and centred: in a 40 by 24 frame it is 24 square and
    // starts 8 from the left edge.
    const qreal side = std::min(frame.width(), frame.height());
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A fractional side is rounded up for the pixmap and scaled down when drawn, so a side of
    // 20.16 asks for 21 and never enlarges a smaller picture.
    const QPixmap logo = loadProviderSVG(providerIconName(provider), qCeil(side), ratio);
    if (logo.isNull())
        return false;
    painter.drawPixmap(QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), logo,
                       QRectF(logo.rect()));
    return true;
}

void paintProviderIcon(QPainter &painter, P provider, const QRectF &frame)
{
    if (paintProviderLogo(painter, provider, frame))
        return;
    // This side follows the width alone, and toRect() rounds the result to whole pixels.
    const qreal side = 0.65 * frame.width();
    Symbols::icon(u"cloud.fill"_s, fallbackColor(provider))
        .paint(&painter, QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side)).toRect());
}

void paintClusterMark(QPainter &painter, P provider, const QRectF &frame)
{
    // Openshift goes through the provider path too, so without a bundled logo it gets the grey
    // cloud and not the Kubernetes logo.
    if (provider != P::generic) {
        paintProviderIcon(painter, provider, frame);
        return;
    }
    const qreal side = std::min(frame.width(), frame.height());
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap logo = Symbols::kubernetesLogo(qCeil(side), ratio);
    painter.drawPixmap(QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), logo,
                       QRectF(logo.rect()));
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
    // A 28-point badge gives the icon a side of 20.16, which leaves a margin of 3.92 around it;
    // the fallback cloud shrinks again, to about 13.
    const qreal side = 0.72 * width();
    paintProviderIcon(p, m_provider, QRectF(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side)));
}

K8sClusterMark::K8sClusterMark(P provider, int size, QWidget *parent)
    : QWidget(parent)
    , m_provider(provider)
{
    setFixedSize(size, size);
}

void K8sClusterMark::setProvider(P provider)
{
    if (provider == m_provider)
        return;
    m_provider = provider;
    update();
}

void K8sClusterMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintClusterMark(p, m_provider, QRectF(rect()));
}

} // namespace obre
