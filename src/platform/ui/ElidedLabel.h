#pragma once

#include <QLabel>

namespace obre {

// One line that gives way to the room its layout leaves it, shortened with "…" when it must
// (at its end unless told otherwise); the whole text is its tooltip.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
    void setFullText(const QString &text);
    void setElideMode(Qt::TextElideMode mode);
    const QString &fullText() const { return m_full; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int inkedWidth(const QString &text) const;
    void elide();
    QString m_full;
    Qt::TextElideMode m_mode = Qt::ElideRight;
};

} // namespace obre
