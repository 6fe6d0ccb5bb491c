/*
 * Checks how SecurityPolicy takes its switches from UserDefaults and writes them back. Each test
 * works on a defaults file in its own temporary directory, so no stored value leaks from one to
 * the next. Absent or unreadable values fall back to the default of the switch concerned, and
 * merely constructing the policy stores nothing. Setters write through to the defaults and emit
 * their change signal.
 */
#include "security/SecurityPolicy.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "platform/UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;

class SecurityPolicyTest : public QObject {
    Q_OBJECT
private slots:
    void startsFromDefaultsWithoutWriting()
    {
        QTemporaryDir dir(test::TestHome::current().root() + "/secpol-XXXXXX");
        UserDefaults defaults(dir.path() + "/defaults.conf");
        SecurityPolicy policy(defaults);
        QCOMPARE(policy.blockUnverifiedTrustForProtected(), true);
        QCOMPARE(policy.requireLocalAuthForProtected(), true);
        QCOMPARE(policy.requireFreshAuthForProd(), false);
        QCOMPARE(policy.forceKeyOnlyAuthentication(), false);
        // An empty dictionary shows that the defaults above were supplied by the policy and not
        // stored, so a key present later means that someone set it.
        QVERIFY(defaults.dictionary().isEmpty());
    }

    void nonBooleanValuesGiveDefaults()
    {
        QTemporaryDir dir(test::TestHome::current().root() + "/secpol-XXXXXX");
        UserDefaults defaults(dir.path() + "/defaults.conf");
        // The two unreadable texts must give opposite results, true here and false for the next
        // key, so the fallback is the switch's own default and not one fixed boolean.
        defaults.setValue("secpol.blockUnverifiedTrustForProtected", "banana");
        defaults.setValue("secpol.forceKeyOnlyAuthentication", "maybe");
        // A readable value that differs from its default of false, to show that bad neighbours do
        // not affect it.
        defaults.setValue("secpol.requireFreshAuthForProd", true);
        // An empty text is no boolean either: the protection stays on.
        defaults.setValue("secpol.requireLocalAuthForProtected", "");
        SecurityPolicy policy(defaults);
        QCOMPARE(policy.blockUnverifiedTrustForProtected(), true);
        QCOMPARE(policy.requireLocalAuthForProtected(), true);
        QCOMPARE(policy.forceKeyOnlyAuthentication(), false);
        QCOMPARE(policy.requireFreshAuthForProd(), true);
    }

    void assignmentsAreWrittenAtOnce()
    {
        QTemporaryDir dir(test::TestHome::current().root() + "/secpol-XXXXXX");
        const QString file = dir.path() + "/defaults.conf";
        {
            // The scope ends both objects before the file is read again. The policy is declared
            // second and so goes first, while the defaults it was given still exist.
            UserDefaults defaults(file);
            SecurityPolicy policy(defaults);
            QSignalSpy spy(&policy, &SecurityPolicy::blockUnverifiedTrustForProtectedChanged);
            policy.setBlockUnverifiedTrustForProtected(false);
            QCOMPARE(defaults.boolValue("secpol.blockUnverifiedTrustForProtected"), false);
            QCOMPARE(spy.count(), 1);
            // The value already held is still written and published: the absent key becomes present.
            QSignalSpy keyOnlySpy(&policy, &SecurityPolicy::forceKeyOnlyAuthenticationChanged);
            policy.setForceKeyOnlyAuthentication(false);
            QCOMPARE(defaults.boolValue("secpol.forceKeyOnlyAuthentication"), false);
            QCOMPARE(keyOnlySpy.count(), 1);
        }
        // A second UserDefaults over the same path has to get the value from the file, not from
        // the memory of the first.
        UserDefaults reopened(file);
        SecurityPolicy next(reopened);
        QCOMPARE(next.blockUnverifiedTrustForProtected(), false);
    }
};

OBRE_TEST(SecurityPolicyTest)
#include "SecurityPolicyTest.moc"
