#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace obre {

// A quick filter card at the top of a section sidebar: a count over its caption, the count in
// its tint while there is something to count. A card whose filter is on takes `activeFill`
// and `activeLine`, and its caption `activeCaption`. The card is as tall as its count and
// caption, 2 apart, with `padding` above and below.
class SidebarCountCard : public QAbstractButton {
public:
    struct Look {
        qreal countPoints = 15;
        QColor activeFill;
        QColor activeLine;
        QColor activeCaption;
        qreal padding = 6;
    };

    SidebarCountCard(QString caption, qint64 count, QColor tint, bool active, Look look, QWidget *parent);

    qint64 count() const { return m_count; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    qint64 m_count;
    QColor m_tint;
    bool m_active;
    Look m_look;
};

} // namespace obre
