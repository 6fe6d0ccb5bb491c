#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QWidget>

class QPainter;

namespace obre {

// A cluster's cloud-provider logo from the application's resources ("CloudProviderIcons/<name>.svg",
// then "<name>.svg"), or a cloud symbol in the provider's colour when there is no such file.
void paintProviderIcon(QPainter &painter, KubernetesClusterRecord::CloudProvider provider, const QRectF &frame);
// The resource name of the provider's logo, without ".svg"; empty for a generic cluster.
QString providerIconName(KubernetesClusterRecord::CloudProvider provider);

class K8sProviderIcon : public QWidget {
public:
    K8sProviderIcon(KubernetesClusterRecord::CloudProvider provider, int size, QWidget *parent = nullptr);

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

protected:
    void paintEvent(QPaintEvent *) override;

private:
    KubernetesClusterRecord::CloudProvider m_provider;
    qreal m_cornerRadius;
};

} // namespace obre
