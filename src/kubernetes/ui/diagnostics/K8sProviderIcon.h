#pragma once

#include "kubernetes/connection/CloudProviderDetection.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QPixmap>
#include <QWidget>

class QPainter;

namespace obre {

// A cluster's cloud-provider logo, the bundled mark of providerIconName(), or a cloud symbol in
// the provider's colour when there is no such mark.
void paintProviderIcon(QPainter &painter, KubernetesClusterRecord::CloudProvider provider, const QRectF &frame);
// The bundled logo of that name, `side` points square; a null pixmap for an empty name, and for
// a logo that is not bundled, which is then reported, every time it is asked for.
QPixmap loadProviderSVG(const QString &name, int side, qreal devicePixelRatio);
// The logo alone: false, with nothing drawn, for a generic cluster or a logo that is not bundled.
bool paintProviderLogo(QPainter &painter, KubernetesClusterRecord::CloudProvider provider, const QRectF &frame);

// A cluster as the lists and headers show it: its provider's icon, or the Kubernetes logo for a
// generic cluster.
void paintClusterMark(QPainter &painter, KubernetesClusterRecord::CloudProvider provider, const QRectF &frame);

class K8sProviderIcon : public QWidget {
public:
    K8sProviderIcon(KubernetesClusterRecord::CloudProvider provider, int size, QWidget *parent = nullptr);
    KubernetesClusterRecord::CloudProvider provider() const { return m_provider; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    KubernetesClusterRecord::CloudProvider m_provider;
};

// The icon on a rounded square tinted for the provider.
class K8sProviderIconBadge : public QWidget {
public:
    K8sProviderIconBadge(KubernetesClusterRecord::CloudProvider provider, int size, qreal cornerRadius,
                         QWidget *parent = nullptr);
    KubernetesClusterRecord::CloudProvider provider() const { return m_provider; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    KubernetesClusterRecord::CloudProvider m_provider;
    qreal m_cornerRadius;
};

// paintClusterMark() as a view, `size` points square; the provider may change.
class K8sClusterMark : public QWidget {
public:
    K8sClusterMark(KubernetesClusterRecord::CloudProvider provider, int size, QWidget *parent = nullptr);
    KubernetesClusterRecord::CloudProvider provider() const { return m_provider; }
    void setProvider(KubernetesClusterRecord::CloudProvider provider);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    KubernetesClusterRecord::CloudProvider m_provider;
};

} // namespace obre
