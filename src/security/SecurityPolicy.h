/*
 * Gives the app one object to ask about its security rules, with getters, setters, change signals
 * and Qt properties over the same four members. The constants for defaults and keys are public and
 * static, so they can be used without a policy object, as ProdForwardGate does when it has none.
 * The object only stores the switches; enforcing them is up to the code that reads them.
 */
#pragma once

#include <QObject>

namespace obre {

class UserDefaults;

// The four persisted security switches. Read from the defaults once when made; every later
// assignment is written straight back under its "secpol." key. UI thread only.
class SecurityPolicy : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool blockUnverifiedTrustForProtected READ blockUnverifiedTrustForProtected WRITE
                   setBlockUnverifiedTrustForProtected NOTIFY blockUnverifiedTrustForProtectedChanged)
    Q_PROPERTY(bool requireLocalAuthForProtected READ requireLocalAuthForProtected WRITE setRequireLocalAuthForProtected
                   NOTIFY requireLocalAuthForProtectedChanged)
    Q_PROPERTY(bool requireFreshAuthForProd READ requireFreshAuthForProd WRITE setRequireFreshAuthForProd NOTIFY
                   requireFreshAuthForProdChanged)
    Q_PROPERTY(bool forceKeyOnlyAuthentication READ forceKeyOnlyAuthentication WRITE setForceKeyOnlyAuthentication
                   NOTIFY forceKeyOnlyAuthenticationChanged)
public:
    // The switches of a policy nobody changed; code given no policy goes by them.
    static constexpr bool blockUnverifiedTrustForProtectedByDefault = true;
    // ProdForwardGate falls back to this value, so changing it also changes gates made without a
    // policy.
    static constexpr bool requireLocalAuthForProtectedByDefault = true;
    static constexpr bool requireFreshAuthForProdByDefault = false;
    static constexpr bool forceKeyOnlyAuthenticationByDefault = false;

    // The defaults are held by reference and must outlive this object.
    explicit SecurityPolicy(UserDefaults &defaults, QObject *parent = nullptr);

    bool blockUnverifiedTrustForProtected() const { return m_blockUnverifiedTrustForProtected; }
    bool requireLocalAuthForProtected() const { return m_requireLocalAuthForProtected; }
    bool requireFreshAuthForProd() const { return m_requireFreshAuthForProd; }
    bool forceKeyOnlyAuthentication() const { return m_forceKeyOnlyAuthentication; }

    void setBlockUnverifiedTrustForProtected(bool value);
    void setRequireLocalAuthForProtected(bool value);
    void setRequireFreshAuthForProd(bool value);
    void setForceKeyOnlyAuthentication(bool value);

    // These strings name values that may already be stored for a user; after a rename the switch
    // starts again from its default.
    static constexpr const char *blockUnverifiedTrustForProtectedKey = "secpol.blockUnverifiedTrustForProtected";
    static constexpr const char *requireLocalAuthForProtectedKey = "secpol.requireLocalAuthForProtected";
    static constexpr const char *requireFreshAuthForProdKey = "secpol.requireFreshAuthForProd";
    static constexpr const char *forceKeyOnlyAuthenticationKey = "secpol.forceKeyOnlyAuthentication";

signals:
    // Sent after each setter call with the value now in force, even when it didn't change.
    void blockUnverifiedTrustForProtectedChanged(bool value);
    void requireLocalAuthForProtectedChanged(bool value);
    void requireFreshAuthForProdChanged(bool value);
    void forceKeyOnlyAuthenticationChanged(bool value);

private:
    // Doesn't emit; the setter that calls it does.
    void assign(bool &field, bool value, const char *key);

    UserDefaults &m_defaults;
    // The constructor overwrites these initial values with what it read, or with the same
    // defaults.
    bool m_blockUnverifiedTrustForProtected = blockUnverifiedTrustForProtectedByDefault;
    bool m_requireLocalAuthForProtected = requireLocalAuthForProtectedByDefault;
    bool m_requireFreshAuthForProd = requireFreshAuthForProdByDefault;
    bool m_forceKeyOnlyAuthentication = forceKeyOnlyAuthenticationByDefault;
};

} // namespace obre
