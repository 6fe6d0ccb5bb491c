#pragma once

#include "model/TunnelConfig.h"

#include <QColor>
#include <QWidget>

namespace obre {

// The wizard's sketch of a forward's path: this computer, the SSH server below, the
// destination to the right; the type decides which link is lit and which end is bright.
class TunnelDiagramView : public QWidget {
    Q_OBJECT
public:
    TunnelDiagramView(QColor accent, QWidget *parent = nullptr);
    void setType(TunnelForwardingType type);
    TunnelForwardingType type() const { return m_type; }
    QSize sizeHint() const override { return {300, 110}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
    TunnelForwardingType m_type = TunnelForwardingType::local;
};

} // namespace obre
