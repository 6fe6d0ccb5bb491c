#include "helm/ui/HelmChartIcon.h"

#include "helm/ui/HelmChartTableView.h"
#include "kubernetes/ui/helm/HelmIconCache.h"

#include <QPainter>
#include <QPainterPath>

namespace obre {

HelmChartIcon::HelmChartIcon(const QString &address, const QString &repoId, int size, HelmIconCache *icons,
                             QWidget *parent)
    : QWidget(parent)
    , m_repoId(repoId)
{
    setFixedSize(size, size);
    if (!icons || address.isEmpty())
        return;
    m_image = icons->cachedImage(address);
    if (m_image.isNull())
        icons->request(address, this, [this](const QImage &image) {
            m_image = image;
            update();
        });
}

void HelmChartIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square = rect();
    if (m_image.isNull()) {
        HelmChartRowDelegate::drawFallback(p, square, m_repoId);
        return;
    }
    QPainterPath clip;
    clip.addRoundedRect(square, square.width() * 0.22, square.width() * 0.22);
    p.setClipPath(clip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(square, m_image);
}

} // namespace obre
