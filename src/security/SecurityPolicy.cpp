/*
 * Loads four switches from the user defaults once, then passes each change on to them through
 * assign(). A setter updates the member and hands the value to the defaults before it emits its
 * signal, so a slot already reads the new value from the getter. Values that other code writes to
 * the defaults later are not picked up.
 */
#include "SecurityPolicy.h"

#include "platform/UserDefaults.h"

namespace obre {

SecurityPolicy::SecurityPolicy(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // A missing value or one that isn't a boolean keeps the default; nothing is written here.
    m_blockUnverifiedTrustForProtected =
        defaults.boolValue(QLatin1String(blockUnverifiedTrustForProtectedKey))
            .value_or(blockUnverifiedTrustForProtectedByDefault);
    m_requireLocalAuthForProtected = defaults.boolValue(QLatin1String(requireLocalAuthForProtectedKey))
                                         .value_or(requireLocalAuthForProtectedByDefault);
    m_requireFreshAuthForProd =
        defaults.boolValue(QLatin1String(requireFreshAuthForProdKey)).value_or(requireFreshAuthForProdByDefault);
    m_forceKeyOnlyAuthentication = defaults.boolValue(QLatin1String(forceKeyOnlyAuthenticationKey))
                                       .value_or(forceKeyOnlyAuthenticationByDefault);
}

// The field and the key must belong to the same switch; a mixed-up pair would restore the wrong
// one at the next start.
void SecurityPolicy::assign(bool &field, bool value, const char *key)
{
    // Every assignment is written and published, also one that keeps the value.
    field = value;
    m_defaults.setValue(QString::fromLatin1(key), value);
}

void SecurityPolicy::setBlockUnverifiedTrustForProtected(bool value)
{
    // The signal follows even an unchanged value, so a directly connected slot that answers by
    // calling this setter again would never end.
    assign(m_blockUnverifiedTrustForProtected, value, blockUnverifiedTrustForProtectedKey);
    emit blockUnverifiedTrustForProtectedChanged(value);
}

void SecurityPolicy::setRequireLocalAuthForProtected(bool value)
{
    assign(m_requireLocalAuthForProtected, value, requireLocalAuthForProtectedKey);
    emit requireLocalAuthForProtectedChanged(value);
}

void SecurityPolicy::setRequireFreshAuthForProd(bool value)
{
    assign(m_requireFreshAuthForProd, value, requireFreshAuthForProdKey);
    emit requireFreshAuthForProdChanged(value);
}

void SecurityPolicy::setForceKeyOnlyAuthentication(bool value)
{
    assign(m_forceKeyOnlyAuthentication, value, forceKeyOnlyAuthenticationKey);
    emit forceKeyOnlyAuthenticationChanged(value);
}

} // namespace obre

#include "moc_SecurityPolicy.cpp"
