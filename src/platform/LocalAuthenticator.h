#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace obre {

enum class LocalAuthResult {
    Allowed,   // the user proved who they are
    Refused,   // wrong credentials, or anything went wrong on the way
    Cancelled, // the user dismissed the request
};

// Asks the person at the keyboard to prove they are the logged-in user before a guarded
// action (on this system: their login password, checked through PAM). Fails closed.
class LocalAuthenticator {
public:
    virtual ~LocalAuthenticator() = default;

    // reason: why the proof is asked for, shown to the user as it is.
    virtual QCoro::Task<LocalAuthResult> authenticate(QString reason) = 0;

    // Told of each wrong password that the user may correct within the same request (the
    // request's own answer tells of the last one), with the request's reason.
    std::function<void(const QString &reason)> onWrongPassword;

    // The process-wide authenticator. Until the program installs the real one, every
    // request is refused.
    static LocalAuthenticator &shared();
    static void setShared(std::unique_ptr<LocalAuthenticator> authenticator);
};

// A stand-in for tests: answers every request with `result` and remembers the reasons.
class FakeLocalAuthenticator final : public LocalAuthenticator {
public:
    explicit FakeLocalAuthenticator(LocalAuthResult result = LocalAuthResult::Allowed)
        : result(result)
    {
    }
    QCoro::Task<LocalAuthResult> authenticate(QString reason) override;

    LocalAuthResult result;
    QStringList reasons;
};

} // namespace obre
