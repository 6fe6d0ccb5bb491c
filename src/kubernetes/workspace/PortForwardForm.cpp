/*
 * Turns the typed port-forward form into checked fields, or into the first error found. The checks
 * run in a fixed order: target, namespace, local port, remote port, kind. A form with several
 * mistakes therefore reports just one at a time. The error carries only its kind, which
 * description() turns into the sentence to show.
 */
#include "kubernetes/workspace/PortForwardForm.h"

namespace obre {

namespace {

bool isArgumentSafe(const QString &text)
{
    return ArgumentValidator::value(text, QStringLiteral("target")).has_value();
}

// A typed port is a decimal number, so one leading plus sign is part of it: "+8080" is 8080.
QString unsignedDigits(const QString &typed)
{
    // One sign goes at most: "++80" is handed on as "+80" for the port parser to judge.
    return typed.startsWith(QLatin1Char('+')) ? typed.mid(1) : typed;
}

} // namespace

QString PortForwardFormError::description() const
{
    switch (kind) {
    case Kind::missingTarget:
        return QStringLiteral("Enter the name of the object to forward to.");
    case Kind::badLocalPort:
        return QStringLiteral("The local port must be a number from 1 to 65535.");
    case Kind::badRemotePort:
        return QStringLiteral("The remote port must be a number from 1 to 65535.");
    case Kind::badNamespace:
        return QStringLiteral("Enter a valid namespace.");
    case Kind::badKind:
        return QStringLiteral("Enter a valid kind, such as svc, pod or deploy.");
    }
    // Reached only by a value outside the enum; without a default case, a compiler can warn of a
    // kind left out above.
    return {};
}

std::expected<PortForwardFields, PortForwardFormError> validatePortForwardForm(const PortForwardForm &form)
{
    using K = PortForwardFormError::Kind;
    // Names are taken as typed; one with blanks is refused, never mended.
    const QString &target = form.targetName;
    if (!isArgumentSafe(target))
        return std::unexpected(PortForwardFormError{K::missingTarget});
    // Only an empty namespace falls back; one made of blanks goes to the check as it is.
    const QString namespaceName = form.namespaceName.isEmpty() ? QStringLiteral("default") : form.namespaceName;
    if (!isArgumentSafe(namespaceName))
        return std::unexpected(PortForwardFormError{K::badNamespace});
    // Ports are read as typed: a blank around the digits is no port.
    const auto local = PortNumber::parse(unsignedDigits(form.localPort), QStringLiteral("local port"));
    if (!local)
        return std::unexpected(PortForwardFormError{K::badLocalPort});
    const auto remote = PortNumber::parse(unsignedDigits(form.remotePort), QStringLiteral("remote port"));
    if (!remote)
        return std::unexpected(PortForwardFormError{K::badRemotePort});
    // Trimming comes before the emptiness test below, so a label of blanks becomes the target
    // name, unless labelAsTyped keeps the blanks.
    const QString label = form.labelAsTyped ? form.label : form.label.trimmed();
    const QString &kind = form.targetKind;
    // An empty kind skips the check because "service" takes its place below.
    if (!kind.isEmpty() && !isArgumentSafe(kind))
        return std::unexpected(PortForwardFormError{K::badKind});
    return PortForwardFields{label.isEmpty() ? target : label,
                             *local,
                             *remote,
                             namespaceName,
                             kind.isEmpty() ? QStringLiteral("service") : kind,
                             target};
}

} // namespace obre
