#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace obre {

class SSHImageImportState;

// The last step of the screenshot import: what the import did, and "Close".
class ImageResultStepView : public QWidget {
    Q_OBJECT
public:
    ImageResultStepView(SSHImageImportState &state, std::function<void()> onClose, QWidget *parent = nullptr);
    QPushButton *closeButton() const { return m_close; }

private:
    QPushButton *m_close;
};

} // namespace obre
