#pragma once

#include <QWidget>

namespace obre {

class SSHImportState;

// The numbered circles of the wizard's steps; a finished step can be clicked to go back.
class ImportStepIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ImportStepIndicator(SSHImportState &state, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {600, 44}; }

    // Each step's button: its circle over its name, as wide as the wider of the two. The
    // connectors between them share the width that is left.
    QList<QRectF> items() const;

signals:
    // A finished step was clicked: the wizard is about to go back to it.
    void stepChosen();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QFont labelFont(bool current) const;

    SSHImportState &m_state;
};

} // namespace obre
