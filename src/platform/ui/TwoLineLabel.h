#pragma once

#include <QLabel>

namespace obre {

// A text on at most two lines at the width its layout gives it, the second shortened at its
// end when the rest does not fit; it asks its layout for the height of the lines it shows.
// The whole text is its tooltip.
class TwoLineLabel : public QLabel {
public:
    explicit TwoLineLabel(const QString &text, QWidget *parent = nullptr);

    const QString &fullText() const { return m_full; }
    // Its height from the lines it shows at its present width, for layouts that take sizes
    // from hints alone (a row that folds in and out): it asks again when that count changes.
    void setHeightFromShownLines(bool on);
    bool hasHeightForWidth() const override { return !m_fromShownLines; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_full;
    bool m_fromShownLines = false;
    int m_shownLines = 1;
};

} // namespace obre
