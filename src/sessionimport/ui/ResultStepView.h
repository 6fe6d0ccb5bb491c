#pragma once

#include <QWidget>

#include <functional>

namespace obre {

class SSHImportState;

// The last step: what the import did, and "Close".
class ResultStepView : public QWidget {
    Q_OBJECT
public:
    ResultStepView(const SSHImportState &state, std::function<void()> onClose, QWidget *parent = nullptr);
};

} // namespace obre
