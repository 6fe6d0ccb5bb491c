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

signals:
    // A finished step was clicked: the wizard is about to go back to it.
    void stepChosen();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // The centre of each step's circle.
    QList<QPointF> centres() const;

    SSHImportState &m_state;
};

} // namespace obre
