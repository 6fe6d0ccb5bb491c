#pragma once

#include "web/WebSecurityState.h"

#include <QString>
#include <QWidget>

namespace obre {

// What the address bar's leading slot shows for a web tab's connection: a symbol, or a
// badge with a label, in a colour, with its tooltip.
struct SecurityIndicatorLook {
    QString symbol;
    QString label; // empty: no badge, the symbol alone
    QString colourHex;
    double opacity = 1.0;
    double symbolSize = 10;
    QString tooltip;

    bool isBadge() const { return !label.isEmpty(); }
    bool operator==(const SecurityIndicatorLook &) const = default;
};

SecurityIndicatorLook securityIndicatorLook(const WebSecurityState &state);

class SecurityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit SecurityIndicator(QWidget *parent = nullptr);
    void setState(const WebSecurityState &state);
    const SecurityIndicatorLook &look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SecurityIndicatorLook m_look;
};

} // namespace obre
