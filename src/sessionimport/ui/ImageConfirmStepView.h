#pragma once

#include <QWidget>

class QLabel;

namespace obre {

class SSHImageImportState;

// The fifth step of the screenshot import: what the import will do, before it does it.
class ImageConfirmStepView : public QWidget {
    Q_OBJECT
public:
    explicit ImageConfirmStepView(SSHImageImportState &state, QWidget *parent = nullptr);

    // The seven numbers, top to bottom.
    QList<qsizetype> numbers() const;

private:
    void refresh();

    SSHImageImportState &m_state;
    QList<QLabel *> m_numbers;
    QLabel *m_note;
};

} // namespace obre
