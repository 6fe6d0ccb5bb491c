#pragma once

#include <QImage>
#include <QWidget>

namespace obre {

class HelmIconCache;

// A chart's icon at a size: the image at its address from the icon cache, its repository's
// colour and symbol while there is none (or no address, or no cache).
class HelmChartIcon : public QWidget {
public:
    HelmChartIcon(const QString &address, const QString &repoId, int size, HelmIconCache *icons,
                  QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_repoId;
    QImage m_image;
};

} // namespace obre
