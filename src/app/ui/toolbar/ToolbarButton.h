#pragma once

#include "platform/ui/Motion.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <memory>

namespace obre {

// White at an opacity, as the chrome's texts and symbols are drawn.
QColor white(double opacity);
// "#F59E0B" at an opacity.
QColor hexColor(const QString &hex, double opacity = 1.0);
// The system font at a size in points, with a weight.
QFont chromeFont(double size, QFont::Weight weight = QFont::Normal);

// A plain (bezel-less) chrome button that draws one symbol over an optional rounded
// background; what it shows follows its hover, enabled and checked state.
class ToolbarButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QString symbol;
        QColor colour;
        double symbolSize = 13;
        QColor background = Qt::transparent;
        bool round = false; // the background is a circle, else a rounded square
    };
    using LookFor = std::function<Look(bool hovered, bool enabled)>;

    ToolbarButton(QSize size, LookFor look, QWidget *parent = nullptr);
    void setLook(LookFor look);
    bool isHovered() const { return m_hovered; }
    // From now on the symbol's colour and the background move to each new look as `motion`
    // says, instead of switching.
    void animateLookChanges(Motion motion);
    // What is drawn now.
    QColor drawnColour() const;
    QColor drawnBackground() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
    LookFor m_look;
    bool m_hovered = false;
    std::unique_ptr<MotionValue> m_colour;
    std::unique_ptr<MotionValue> m_background;
};

} // namespace obre
