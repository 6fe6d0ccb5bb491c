#pragma once

#include "security/HostTrustManager.h"

namespace obre {

// Shows the host trust alerts as application-modal message boxes over the main window.
class HostTrustAlertPresenter final : public HostTrustPresenter {
public:
    int present(const HostTrustAlert &alert) override;
};

} // namespace obre
