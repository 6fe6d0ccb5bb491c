#pragma once

#include "security/CheckedArguments.h"

#include <QString>

#include <expected>

namespace obre {

// The "Add Port Forward" form as typed.
struct PortForwardForm {
    QString label;
    QString localPort;
    QString remotePort;
    QString namespaceName = QStringLiteral("default");
    QString targetKind = QStringLiteral("service");
    QString targetName;
    // The pod inspector's sheet keeps the label exactly as typed; the other forms trim it.
    bool labelAsTyped = false;
};

struct PortForwardFields {
    QString label;
    PortNumber localPort;
    PortNumber remotePort;
    QString namespaceName;
    QString targetKind;
    QString targetName;
};

// Why a form cannot be saved; the text is shown under the form.
struct PortForwardFormError {
    enum class Kind { missingTarget, badLocalPort, badRemotePort, badNamespace, badKind };
    Kind kind;
    QString description() const;
};

// Ports are whole numbers from 1 to 65535; the target name and namespace are required and
// may not start with "-" or hold white space (they reach kubectl's arguments), nor may a kind. A missing
// label becomes the target name, a missing namespace "default", a missing kind "service".
std::expected<PortForwardFields, PortForwardFormError> validatePortForwardForm(const PortForwardForm &form);

} // namespace obre
