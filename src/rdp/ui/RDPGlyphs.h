#pragma once

#include "platform/ui/WindowsLogo.h"
#include "rdp/session/RDPSessionModels.h"

#include <QColor>
#include <QString>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

namespace obre {

// One keyboard key drawn as a raised cap; "win" in any case shows the Windows logo.
class RDPKeyCap : public QWidget {
public:
    explicit RDPKeyCap(const QString &label, QWidget *parent = nullptr);
    static bool showsLogo(const QString &label);
    QString label() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};

// Four bars of rising height showing the measured connection quality; none lit while measuring.
class RDPSignalBars : public QWidget {
public:
    explicit RDPSignalBars(QWidget *parent = nullptr);
    void setQuality(std::optional<RDPConnectionQuality> quality);
    std::optional<RDPConnectionQuality> quality() const { return m_quality; }

    static int litBars(std::optional<RDPConnectionQuality> quality);
    static QColor colour(std::optional<RDPConnectionQuality> quality);
    static QString label(std::optional<RDPConnectionQuality> quality);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<RDPConnectionQuality> m_quality;
};

} // namespace obre
