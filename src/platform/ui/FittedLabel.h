#pragma once

#include <QLabel>

#include <optional>

namespace obre {

// A text on at most its number of lines at the width its layout gives it. A label made to
// shrink draws it at the largest pixel size that fits it whole, down to its floor; at the floor
// the lines break between words where they can and anywhere otherwise, and the last line is
// cut at its end when the rest still does not fit. A label not made to shrink keeps its own font.
class FittedLabel : public QLabel {
public:
    FittedLabel(const QString &text, int maxLines, QWidget *parent = nullptr);

    // Drawn in `largest` where the text fits, else a pixel smaller at a time as far as
    // `minScale` of its size.
    void shrinkFrom(const QFont &largest, double minScale);
    const QString &fullText() const { return m_full; }
    void setFullText(const QString &text);
    // The pixel size the text is drawn at for the present width.
    int fittedSize() const { return font().pixelSize(); }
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
    struct Shrink {
        QFont largest;
        double minScale = 1;
    };
    struct Fit {
        QFont font;
        QStringList lines;
    };
    QFont largestFont() const { return m_shrink ? m_shrink->largest : font(); }
    QFont floorFont() const;
    Fit fitTo(int width) const;
    void relayout();
    QString m_full;
    int m_maxLines;
    std::optional<Shrink> m_shrink;
    bool m_fromShownLines = false;
    int m_shownLines = 1;
};

} // namespace obre
