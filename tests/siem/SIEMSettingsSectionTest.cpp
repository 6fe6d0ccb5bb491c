/*
 * Drives the SIEM settings block as a user would, with clicks and typed keys, and checks what it
 * shows against what SIEMSettings, the keychain and the snapshot then hold. Each test builds a
 * Block, whose widgets are found by object name. Its state lies in the standard defaults, the
 * shared keychain and the custom CA file, so init() resets these before each test or row, and
 * values meant to be there from the start are stored before the Block is built. The last test
 * sends to a real rsyslog collector.
 */
#include "FreePort.h"
#include "RsyslogFixture.h"
#include "SaveShot.h"
#include "SiemCertificates.h"
#include "TestRegistry.h"
#include "logging/SIEMKeychain.h"
#include "logging/SIEMSettings.h"
#include "logging/SyslogExporter.h"
#include "logging/ui/SIEMSettingsSection.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using obre::test::RsyslogFixture;
using obre::test::SiemCertificates;

namespace {
void clearSiemKeys()
{
    // The loop runs over a separate list of keys, so entries can be removed on the way.
    for (const QString &key : UserDefaults::standard().dictionary().keys())
        if (key.startsWith("siem."))
            UserDefaults::standard().remove(key);
}
} // namespace

class SIEMSettingsSectionTest : public QObject {
    Q_OBJECT

    // The block over settings of its own (on the standard defaults, as the snapshot reads them).
    struct Block {
        // The order of these members matters: settings refers to exporter, and section refers to
        // all three. Members are built from top to bottom and destroyed in reverse, so section
        // goes before the objects it uses.
        SyslogExporter exporter{SyslogExporter::Options{}};
        SIEMSettings settings{UserDefaults::standard(), exporter};
        SIEMKeychain keychain;
        SIEMSettingsSection section{settings, exporter, keychain};

        Block()
        {
            section.resize(540, 900);
            // isVisible() is false for a child of a window that is not shown, so shown() would
            // answer no for all widgets without this.
            section.show();
        }
        template <class T>
        T *find(const char *name) const
        {
            // Gives null for an unknown name or a wrong type. The callers use the result
            // unchecked, so a renamed widget ends the run with a crash rather than a failed
            // comparison.
            return section.findChild<T *>(name);
        }
        bool shown(const char *name) const { return find<QWidget>(name)->isVisible(); }
    };

private slots:
    void init()
    {
        // A new keychain for each test also drops a failWith that an earlier one had set.
        Keychain::setShared(std::make_unique<MemoryKeychain>());
        clearSiemKeys();
        SIEMSettings::removeCustomCA();
    }

    void showsOnlyWhatTheSettingsCallFor()
    {
        Block block;
        QVERIFY(!block.shown("SIEMHostField"));
        QVERIFY(block.section.findChildren<QLabel *>().last()->text().startsWith("Exports the same redacted"));

        // A check box reacts just over its indicator and text, and the default click goes to the
        // middle of the widget, which may lie beyond them in a wide row. A point near the left
        // edge hits the indicator.
        QTest::mouseClick(block.find<QCheckBox>("SIEMEnabledSwitch"), Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(block.settings.enabled());
        QVERIFY(block.shown("SIEMHostField") && block.shown("SIEMVerifySwitch") && block.shown("SIEMImportP12Button"));
        // Verification is on by default and no CA is installed, so neither the warning nor the
        // remove button has a reason to appear.
        QVERIFY(!block.shown("SIEMVerifyWarning") && !block.shown("SIEMRemoveCAButton"));
        QCOMPARE(block.find<QLabel>("SIEMCALabel")->text(), QString("No custom CA (system roots only)"));
        QVERIFY(block.shown("SIEMPenNote"));
        // Without a number the formatter sends no structured data at all; the note says so.
        QVERIFY(block.find<QLabel>("SIEMPenNote")->text().startsWith(
            "Structured data is omitted until an IANA Private Enterprise Number is set"));
        QVERIFY(!block.find<QPushButton>("SIEMTestButton")->isEnabled()); // no host yet

        QTest::mouseClick(block.find<QCheckBox>("SIEMVerifySwitch"), Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(!block.settings.tlsVerify());
        QVERIFY(block.shown("SIEMVerifyWarning"));
        QCOMPARE(block.find<QLabel>("SIEMVerifyWarning")->palette().color(QPalette::WindowText), QColor("#F59E0B"));

        auto *transport = block.find<QComboBox>("SIEMTransportPicker");
        transport->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user.
        // The test emits it by hand so that the section stores the new transport; index 1 is TCP
        // and 0 is TLS.
        emit transport->activated(1);
        QCOMPARE(block.settings.transport(), SIEMTransportKind::tcp);
        // Plain TCP has no certificate to verify, so switch and warning both go. The stored
        // tlsVerify stays false, which is why the warning returns with TLS below.
        QVERIFY(!block.shown("SIEMVerifySwitch") && !block.shown("SIEMVerifyWarning"));
        transport->setCurrentIndex(0);
        emit transport->activated(0);
        QVERIFY(block.shown("SIEMVerifyWarning")); // as it was

        QTest::keyClicks(block.find<QLineEdit>("SIEMEnterpriseIdField"), "32473");
        // The value is stored while typing, with no Enter or change of focus in between.
        QCOMPARE(block.settings.enterpriseId(), QString("32473"));
        QVERIFY(!block.shown("SIEMPenNote"));

        // Switching the export off hides everything but keeps the values.
        QTest::mouseClick(block.find<QCheckBox>("SIEMEnabledSwitch"), Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(!block.shown("SIEMHostField"));
        // Read through loadConfig() and not through the block, which shows that the values lie in
        // the stored defaults and not just in hidden widgets.
        QCOMPARE(SIEMSettings::loadConfig().enterpriseId, QString("32473"));
        QVERIFY(!SIEMSettings::loadConfig().tlsVerify);
    }

    // Every field of the block is titled beside it, so that a filled-in value (the default
    // application name "OBRE") still says what it is.
    void fieldsCarryTheirTitles()
    {
        Block block;
        // The export is switched on through the settings and not by a click, so the section has to
        // follow changes made outside it.
        block.settings.setEnabled(true);
        const auto titleOf = [&](const char *name) {
            const QWidget *field = block.find<QWidget>(name);
            for (const QLabel *label : block.section.findChildren<QLabel *>())
                if (label->buddy() == field && label->isVisible())
                    return label->text();
            return QString();
        };
        QCOMPARE(titleOf("SIEMHostField"), QString("Host"));
        QCOMPARE(titleOf("SIEMPortField"), QString("Port"));
        QCOMPARE(titleOf("SIEMAppNameField"), QString("Application name"));
        QCOMPARE(titleOf("SIEMEnterpriseIdField"), QString("Enterprise SD-ID / PEN (e.g. 12345)"));
        QCOMPARE(titleOf("SIEMOrganizationField"), QString("Organization (optional metadata)"));
        // An empty text field shows its own title inside it, no made-up example.
        for (const char *name : {"SIEMHostField", "SIEMAppNameField", "SIEMEnterpriseIdField", "SIEMOrganizationField"})
            QCOMPARE(block.find<QLineEdit>(name)->placeholderText(), titleOf(name));
        QVERIFY(block.shown("SIEMPenNote"));
        block.section.resize(1000, 650);
        test::saveShot(block.section, "siem-fields-1000x650");
    }

    // The port reads and takes the user's own digits and never shows a grouping separator.
    void portFollowsTheUsersNumberFormat_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("german") << QLocale(QLocale::German, QLocale::Germany) << "6514" << "10514" << qint64(10514);
        // The escapes are Arabic-Indic digits: the first text reads 6514, the default port, and
        // the second 10514. In the German row a grouped number would show as 10.514, so the
        // five-digit port reveals a separator that 6514 might not.
        QTest::newRow("arabic digits") << QLocale(QLocale::Arabic, QLocale::Egypt) << "\u0666\u0665\u0661\u0664"
                                       << "\u0661\u0660\u0665\u0661\u0664" << qint64(10514);
    }
    void portFollowsTheUsersNumberFormat()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(qint64, stored);
        const QLocale before;
        // The locale has to be set before the Block is built, as the port text is made with the
        // locale of that moment.
        QLocale::setDefault(locale);
        // The guard also runs when a QCOMPARE returns early, so a failed row does not leave its
        // locale to later tests. It is declared before the Block and thus restores the locale
        // after the section is gone.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        Block block;
        block.settings.setEnabled(true);
        auto *port = block.find<QLineEdit>("SIEMPortField");
        QCOMPARE(port->text(), shown);
        // With the old text selected, the first digit replaces it; otherwise the typed port would
        // be joined to the one shown.
        port->selectAll();
        for (const QChar digit : typed) // as typed from a keyboard of that script
            QTest::sendKeyEvent(QTest::Click, port, Qt::Key_unknown, QString(digit), Qt::NoModifier);
        QCOMPARE(port->text(), typed);
        QCOMPARE(block.settings.port(), stored);
    }

    // The pickers' entries in their order; a facility written by other means selects none
    // and stays as stored until the user picks one.
    void pickersOfferTheirEntries()
    {
        // Stored before the Block exists, so the section meets the unlisted facility when it first
        // fills its pickers.
        UserDefaults::standard().setValue(QStringLiteral("siem.facility"), 5);
        Block block;
        block.settings.setEnabled(true);
        const auto entries = [&](const char *name) {
            QStringList texts;
            auto *picker = block.find<QComboBox>(name);
            for (int i = 0; i < picker->count(); ++i)
                texts << picker->itemText(i);
            return texts;
        };
        QCOMPARE(entries("SIEMTransportPicker"), (QStringList{"TLS (TCP)", "TCP (plaintext)"}));
        QCOMPARE(entries("SIEMSeverityPicker"), (QStringList{"Debug", "Info", "Warning", "Critical"}));
        QCOMPARE(entries("SIEMFacilityPicker"),
                 (QStringList{"user (1)", "local0 (16)", "local1 (17)", "local2 (18)", "local3 (19)", "local4 (20)",
                              "local5 (21)", "local6 (22)", "local7 (23)"}));
        auto *facility = block.find<QComboBox>("SIEMFacilityPicker");
        QCOMPARE(facility->currentIndex(), -1);
        // Showing no selection must not write anything back: the snapshot still has 5.
        QCOMPARE(SIEMSettings::loadConfig().facility, qint64(5));
        // Index 4 is "local3 (19)", since "user (1)" takes index 0 and local0 to local7 follow
        // from 1. Index and facility number therefore differ, and the number is what gets stored.
        facility->setCurrentIndex(4);
        emit facility->activated(4);
        QCOMPARE(block.settings.facility(), qint64(19));
    }

    void rejectsAFileWithoutCertificate()
    {
        Block block;
        block.settings.setEnabled(true);
        QTemporaryDir dir;
        QFile text(dir.filePath("notes.pem"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("just words\n");
        // Closing writes the buffered text to disk; the section opens the file by its path and
        // could otherwise find it empty.
        text.close();
        block.section.importCustomCA(text.fileName());
        QCOMPARE(block.section.testStatus(), SIEMSettingsSection::TestStatus::failure);
        QCOMPARE(block.section.statusText(), QString("Selected file is not a valid certificate."));
        QVERIFY(!SIEMSettings::customCAInstalled());

        // An installed authority survives a later bad file, and so does its label.
        auto certs = SiemCertificates::shared();
        QVERIFY2(certs.has_value(), qPrintable(certs.error()));
        block.section.importCustomCA(certs->caPem());
        QVERIFY(SIEMSettings::customCAInstalled());
        QCOMPARE(block.find<QLabel>("SIEMCALabel")->text(), QString("Custom CA installed"));
        QVERIFY(block.shown("SIEMRemoveCAButton"));
        // The same bad file again, this time with a CA in place: it has to be judged before the
        // installed file is replaced, or the import would destroy a working CA.
        block.section.importCustomCA(text.fileName());
        QCOMPARE(block.section.statusText(), QString("Selected file is not a valid certificate."));
        QVERIFY(SIEMSettings::customCAInstalled());
        QCOMPARE(block.find<QLabel>("SIEMCALabel")->text(), QString("Custom CA installed"));
        // The CA file lies outside the Block and would remain after this test.
        SIEMSettings::removeCustomCA();
    }

    // Each import opens a window of its own for one file of its kind only.
    void importPanelsOfferOnlyTheirKindOfFile_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("filter");
        QTest::newRow("CA") << QByteArray("SIEMImportCAButton") << QString("Certificates (*.pem *.crt *.cer *.der)");
        QTest::newRow("identity") << QByteArray("SIEMImportP12Button") << QString("PKCS#12 (*.p12 *.pfx)");
    }
    void importPanelsOfferOnlyTheirKindOfFile()
    {
        QFETCH(QByteArray, button);
        QFETCH(QString, filter);
        Block block;
        block.settings.setEnabled(true);
        // The click has to return while the panel is open, so the section must not run it as a
        // blocking dialog; otherwise the test would hang here.
        QTest::mouseClick(block.find<QPushButton>(button.constData()), Qt::LeftButton);
        QFileDialog *panel = nullptr;
        // The panel has no parent, so it is no child of the section and has to be looked for among
        // the application's windows.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QFileDialog *>(window); dialog && dialog->isVisible())
                panel = dialog;
        QVERIFY(panel);
        QVERIFY(!panel->parentWidget());
        QCOMPARE(panel->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(panel->nameFilters(), QStringList{filter});
        // Closes the panel so that the next row does not come upon this one.
        panel->reject();
    }

    void importsAClientIdentityOnlyWithItsPassPhrase()
    {
        auto certs = SiemCertificates::shared();
        QVERIFY2(certs.has_value(), qPrintable(certs.error()));
        Block block;
        block.settings.setEnabled(true);
        auto *passphrase = block.find<QLineEdit>("SIEMPassphraseField");
        QTest::keyClicks(passphrase, "wrong");
        // The file is opened with the pass phrase before anything is stored: after the failure the
        // keychain is still empty, and the typed text stays so that the user can correct it.
        block.section.importClientIdentity(certs->clientP12(), passphrase->text());
        QCOMPARE(block.section.testStatus(), SIEMSettingsSection::TestStatus::failure);
        QCOMPARE(block.section.statusText(), QString("PKCS#12 import failed — check the passphrase."));
        QVERIFY(!block.keychain.hasStoredIdentity());
        QVERIFY(!block.settings.hasClientIdentity());
        QVERIFY(block.shown("SIEMImportP12Button"));
        QCOMPARE(passphrase->text(), QString("wrong"));

        // A keychain that refuses the store: its reason after the page's words, no identity.
        auto &keychain = static_cast<MemoryKeychain &>(Keychain::shared());
        keychain.failWith = KeychainError::Unavailable;
        // The pass phrase is right this time, so the import gets past opening the file and fails
        // at the save.
        block.section.importClientIdentity(certs->clientP12(), certs->p12Passphrase());
        QCOMPARE(block.section.testStatus(), SIEMSettingsSection::TestStatus::failure);
        QCOMPARE(block.section.statusText(),
                 QString("Could not store client identity: SIEM identity save failed (OSStatus -25291)."));
        QVERIFY(!block.settings.hasClientIdentity());
        QVERIFY(block.shown("SIEMImportP12Button"));
        keychain.failWith.reset();

        // The field still holds "wrong", and typed keys would be added to it.
        passphrase->clear();
        QTest::keyClicks(passphrase, certs->p12Passphrase());
        block.section.importClientIdentity(certs->clientP12(), passphrase->text());
        // identity() opens the stored file again, so this proves that file and pass phrase were
        // saved as a matching pair.
        QVERIFY(block.keychain.identity().has_value());
        QVERIFY(block.settings.hasClientIdentity());
        QVERIFY(!block.shown("SIEMImportP12Button"));
        // After a success the pass phrase is no longer needed in the window, unlike after the
        // failed attempt, where it was kept.
        QVERIFY(passphrase->text().isEmpty());
        QCOMPARE(block.find<QLabel>("SIEMIdentityLabel")->text(), QString("Client identity installed"));

        QTest::mouseClick(block.find<QPushButton>("SIEMRemoveIdentityButton"), Qt::LeftButton);
        QVERIFY(!block.keychain.hasStoredIdentity());
        QCOMPARE(block.find<QLabel>("SIEMIdentityLabel")->text(), QString("No client certificate (optional mTLS)"));
        QVERIFY(block.shown("SIEMImportP12Button"));
    }

    void testConnectionShowsTheRealOutcome()
    {
        RsyslogFixture collector;
        QVERIFY2(collector.start(RsyslogFixture::Tcp), qPrintable(collector.log()));
        Block block;
        block.settings.setEnabled(true);
        QTest::keyClicks(block.find<QLineEdit>("SIEMHostField"), "127.0.0.1");
        auto *port = block.find<QLineEdit>("SIEMPortField");
        // The field starts with the default 6514; digits typed without clearing it would be added
        // to that.
        port->clear();
        QTest::keyClicks(port, QString::number(collector.port()));
        auto *transport = block.find<QComboBox>("SIEMTransportPicker");
        // The collector was started for TCP, so the default TLS would not reach it.
        transport->setCurrentIndex(1);
        emit transport->activated(1);

        auto *test = block.find<QPushButton>("SIEMTestButton");
        QVERIFY(test->isEnabled());
        QTest::mouseClick(test, Qt::LeftButton);
        // Checked before the event loop runs again: the click itself must set the testing state
        // and lock the button, and the result must come later.
        QCOMPARE(block.section.testStatus(), SIEMSettingsSection::TestStatus::testing);
        QVERIFY(!test->isEnabled());
        // Keeps processing events while it waits, which the test needs to finish; after 120000 ms
        // it counts as failed.
        QTRY_VERIFY_WITH_TIMEOUT(block.section.testStatus() != SIEMSettingsSection::TestStatus::testing, 120000);
        QCOMPARE(block.section.statusText(),
                 QString("Connected and sent a test event over TCP to 127.0.0.1:%1.").arg(collector.port()));
        QVERIFY(block.find<QLabel>("SIEMTestStatus")->isVisible());
        // A success in green on at most two lines, a failure in red on at most three.
        const auto shownIn = [&](const char *hex, int lines) {
            const QLabel *status = block.find<QLabel>("SIEMTestStatus");
            QCOMPARE(status->palette().color(QPalette::WindowText), QColor(hex));
            // The label's height limit is turned back into whole lines by integer division: with a
            // line spacing of 15, a limit of 30 gives 2 and one of 45 gives 3.
            QCOMPARE(status->maximumHeight() / status->fontMetrics().lineSpacing(), lines);
        };
        shownIn("#4ADE80", 2);
        block.section.resize(1000, 650);
        // The local pointer named test does not hide the namespace here, since a name before :: is
        // looked up among namespaces and types.
        test::saveShot(block.section, "siem-test-success-1000x650");
        // The success text is the section's own claim; this makes sure that a message reached the
        // collector. It has to come before the collector is stopped.
        QVERIFY(collector.waitForMessages(1, 120000));
        QVERIFY(test->isEnabled());

        // Nobody listening: the failure is shown as it is.
        collector.stop();
        // The status still says success from the first run. The click must set it to testing at
        // once, or the wait below would end immediately with the old result.
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(block.section.testStatus() != SIEMSettingsSection::TestStatus::testing, 120000);
        QCOMPARE(block.section.testStatus(), SIEMSettingsSection::TestStatus::failure);
        // The wording of a refused connection depends on the system, so the text is just required
        // to be there.
        QVERIFY2(!block.section.statusText().isEmpty(), qPrintable(block.section.statusText()));
        shownIn("#F87171", 3);
        test::saveShot(block.section, "siem-test-failure-1000x650");
    }
};

OBRE_TEST(SIEMSettingsSectionTest)

#include "SIEMSettingsSectionTest.moc"
