#pragma once

#include "kubernetes/ui/inspector/InspectorContent.h"

#include <QFont>
#include <QMargins>
#include <QWidget>

namespace obre {

// A short coloured fact on a capsule of the same colour.
class InspStatusChip : public QWidget {
    Q_OBJECT
public:
    InspStatusChip(const QString &text, const QColor &color, QWidget *parent = nullptr);
    // The same capsule with its own weight and padding around the text.
    InspStatusChip(const QString &text, const QColor &color, QFont::Weight weight, QMargins padding,
                   QWidget *parent = nullptr);
    const QString &text() const { return m_text; }
    const QColor &color() const { return m_color; }
    // The capsule's own fill in place of the text's colour at 12 % (a grey badge on a light plate).
    void setFill(const QColor &fill);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    QColor m_fill;
    QMargins m_padding;
};

// A full-width band of chips with the age at its right end.
class InspChipBand : public QWidget {
    Q_OBJECT
public:
    // The age counts on from `ageSinceMs` while shown (see `InspHeader`).
    InspChipBand(const QList<InspChip> &chips, const QString &age, QWidget *parent = nullptr,
                 qint64 ageSinceMs = K8sRow::noAge);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace obre
