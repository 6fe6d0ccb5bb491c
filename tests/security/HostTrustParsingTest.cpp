/*
 * Feeds fixed strings to the text side of host trust and compares the results, with no network,
 * process or file involved. The pieces follow the path of a key: finding a host in a known-hosts
 * line, reading and ranking fingerprints, rewriting a scanned line for another port, and wording
 * the alerts. In the table tests a _data slot supplies the rows and the slot of the same name runs
 * once per row. Rows with odd input record the exact fallback, so they are as binding as the
 * ordinary ones.
 */
#include "TestRegistry.h"
#include "security/HostTrustManager.h"

#include <QTest>

using namespace obre;

// The known-hosts lookup and the fingerprint listing, without any peer.
class HostTrustParsingTest : public QObject {
    Q_OBJECT
private slots:
    void lineMatches_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("matches");
        const QString key = "[db1]:2222";
        QTest::newRow("plain") << "db1 ssh-ed25519 AAAA" << "db1" << true;
        QTest::newRow("host and address") << "db1,10.0.0.5 ssh-ed25519 AAAA" << "db1" << true;
        QTest::newRow("host and address, other port") << "db1,10.0.0.5 ssh-ed25519 AAAA" << key << false;
        QTest::newRow("bracketed") << "[db1]:2222 ssh-rsa AAAA" << key << true;
        QTest::newRow("bracketed for port 22") << "[db1]:2222 ssh-rsa AAAA" << "db1" << false;
        QTest::newRow("comment") << "  # db1 ssh-rsa AAAA" << "db1" << false;
        // Names are compared as plain text: letter case counts, and patterns and hashed names
        // don't match here.
        QTest::newRow("letter case") << "DB1 ssh-rsa AAAA" << "db1" << false;
        QTest::newRow("wildcard") << "db* ssh-rsa AAAA" << "db1" << false;
        QTest::newRow("hashed") << "|1|abc=|def= ssh-rsa AAAA" << "db1" << false;
        QTest::newRow("leading tab") << "\tdb1 ssh-rsa AAAA" << "db1" << true;
        // A leading tab is trimmed, but only a space ends the host field: here the field is
        // "db1\tssh-rsa", which differs from "db1".
        QTest::newRow("tab separator") << "db1\tssh-rsa AAAA" << "db1" << false;
        // Splitting at the commas gives "", "", "db1" and ""; the empty pieces do no harm.
        QTest::newRow("empty pieces") << ",,db1, ssh-rsa AAAA" << "db1" << true;
        QTest::newRow("blank") << "   " << "db1" << false;
    }
    void lineMatches()
    {
        QFETCH(QString, line);
        QFETCH(QString, key);
        QFETCH(bool, matches);
        QCOMPARE(HostTrustManager::knownHostsLineMatches(line, key), matches);
    }

    void fingerprints_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("algorithm");
        QTest::addColumn<QString>("hash");
        QTest::newRow("ed25519") << "256 SHA256:abcDEF/+1 db1 (ED25519)" << "ED25519" << "SHA256:abcDEF/+1";
        QTest::newRow("lower-case type") << "256 SHA256:x db1 (ecdsa)" << "ECDSA" << "SHA256:x";
        QTest::newRow("md5") << "2048 MD5:aa:bb db1 (RSA)" << "RSA" << "MD5:aa:bb";
        // Without a usable pair of parentheses the type falls back to RSA, while the hash is still
        // taken from the second field.
        QTest::newRow("no parentheses") << "3072 SHA256:y db1" << "RSA" << "SHA256:y";
        QTest::newRow("last pair wins") << "256 SHA256:z c (x) (ED25519)" << "ED25519" << "SHA256:z";
        // A line of another shape isn't dropped: the whole trimmed text becomes the hash, so there
        // is still something to show.
        QTest::newRow("odd shape") << "  something else " << "RSA" << "something else";
        QTest::newRow("reversed parentheses") << "256 SHA256:q )ED25519(" << "RSA" << "SHA256:q";
    }
    void fingerprints()
    {
        QFETCH(QString, line);
        QFETCH(QString, algorithm);
        QFETCH(QString, hash);
        const auto parsed = HostTrustManager::parseFingerprints({line});
        QCOMPARE(parsed.size(), 1);
        QCOMPARE(parsed[0].algorithm, algorithm);
        QCOMPARE(parsed[0].hash, hash);
        // The raw line keeps its outer spaces, even where the hash was trimmed.
        QCOMPARE(parsed[0].rawLine, line);
    }

    void rankOrder()
    {
        // The blank line yields no entry. ED25519 comes first, the two ECDSA kinds next, then the
        // rest.
        const auto parsed = HostTrustManager::parseFingerprints({
            "3072 SHA256:r1 h (RSA)",
            "   ",
            "256 SHA256:e1 h (ED25519)",
            "256 SHA256:x1 h (ED25519-SK)",
            "256 SHA256:c1 h (ECDSA)",
            "256 SHA256:c2 h (ECDSA-SK)",
            "3072 SHA256:r2 h (RSA)",
        });
        QStringList hashes;
        for (const auto &fingerprint : parsed)
            hashes << fingerprint.hash;
        // ED25519-SK ranks with RSA, not with ED25519, and equal ranks keep their input order,
        // hence r1, x1, r2. The extra parentheses keep the macro from splitting its arguments at
        // the commas in the braces.
        QCOMPARE(hashes, (QStringList{"SHA256:e1", "SHA256:c1", "SHA256:c2", "SHA256:r1", "SHA256:x1", "SHA256:r2"}));
    }

    void bracketHostField_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare host") << "db1 ssh-ed25519 AAAA" << "[db1]:2222 ssh-ed25519 AAAA";
        // Rewriting a line twice has to be harmless, as a scan of another port may return names in
        // brackets already.
        QTest::newRow("already bracketed") << "[db1]:2222 ssh-ed25519 AAAA" << "[db1]:2222 ssh-ed25519 AAAA";
        QTest::newRow("other host") << "db2 ssh-ed25519 AAAA" << "db2 ssh-ed25519 AAAA";
        // Without a third field there is no key, so the line is left as it is.
        QTest::newRow("two pieces") << "db1 ssh-ed25519" << "db1 ssh-ed25519";
    }
    void bracketHostField()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(HostTrustManager::bracketHostField(line, "db1", 2222), expected);
    }

    void alertTexts()
    {
        const auto prod = HostTrustManager::trustAlert("db1:2222", {}, EnvironmentID::prod);
        QCOMPARE(prod.messageText, QString("db1:2222 is not trusted"));
        QCOMPARE(prod.style, HostTrustAlert::Style::critical);
        // The order carries meaning, because answers are indexes into this list: pinning is 0
        // here, whereas 0 is Cancel in the STAGING risk alert below.
        QCOMPARE(prod.buttons, (QStringList{"Pin Key — PROD", "Cancel"}));
        QCOMPARE(prod.informativeText,
                 QString("PROD host — verify carefully before pinning. Once pinned, a changed key will be blocked on "
                         "reconnection."));

        const auto staging = HostTrustManager::unverifiableAlert("db1", EnvironmentID::staging, false);
        QCOMPARE(staging.messageText, QString("Cannot Verify Host — STAGING"));
        QCOMPARE(staging.buttons, (QStringList{"Cancel", "Accept Risk — Connect Unverified"}));
        QVERIFY(staging.informativeText.startsWith("\"db1\" [STAGING] is not in the OBRE trusted hosts list"));
        // The last argument is the policy's block: with it the STAGING alert changes its title and
        // loses the choice to go on.
        const auto blocked = HostTrustManager::unverifiableAlert("db1", EnvironmentID::staging, true);
        QCOMPARE(blocked.messageText, QString("STAGING Connection Blocked — Cannot Verify Host"));
        QCOMPARE(blocked.buttons, QStringList{"OK"});
    }
};

OBRE_TEST(HostTrustParsingTest)
#include "HostTrustParsingTest.moc"
