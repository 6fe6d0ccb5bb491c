#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

namespace obre {

struct HelmRepositoryBrand;

// A repository's square icon, `size` points: its bundled artwork on a white rounded square
// (corner 0.2 × size, artwork inset 0.1 × size with its proportions kept), or, for an id without
// artwork (or whose artwork cannot be read), the brand's tinted square (accent at 16 %, corner
// 0.22 × size) with its glyph, or the first letter of its name where it has none, in the accent
// colour.
QPixmap helmRepoBrandIcon(const QString &repoId, int size, qreal devicePixelRatio = 1.0);
// The brand's own square without artwork, as above.
QPixmap helmRepoBrandCanvas(const HelmRepositoryBrand &brand, int size, qreal devicePixelRatio = 1.0);

// The 14-point icon, then the brand's name in its accent colour, 9.5 points, medium, on one
// line ending in "…" when it does not fit.
class HelmRepoBrandRow : public QWidget {
    Q_OBJECT
public:
    explicit HelmRepoBrandRow(const QString &repoId, QWidget *parent = nullptr);
    QLabel *nameLabel() const { return m_name; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_displayName;
    QLabel *m_name;
};

} // namespace obre
