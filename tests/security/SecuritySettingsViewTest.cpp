/*
 * Drives the security settings page and its credential and Vault parts through real clicks and
 * keystrokes, then checks the widgets together with what was stored, logged or audited. PageRig
 * builds the page over an in-memory keychain, a private defaults file and its own audit log, so a
 * case can read each effect directly. The common path is a click that opens a confirmation, an
 * answer to it, and then a look at the stores behind the page. Weakening a protection must wait
 * for that answer, while restoring it takes effect at once. The Vault case instead talks to a
 * local test server and waits for each read to finish.
 */
#include "security/ui/SecuritySettingsView.h"
#include "ConsoleLines.h"
#include "SaveShot.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "VaultTestServer.h"
#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "platform/Keychain.h"
#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"
#include "security/KeychainCredentialStore.h"
#include "security/SecurityPolicy.h"
#include "security/VaultSettings.h"
#include "security/ui/AuditLogSettingsSection.h"
#include "security/ui/CredentialManagementView.h"
#include "security/ui/VaultSettingsSection.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace obre;

namespace {

// A new file name on every call, so each rig starts with nothing stored.
std::unique_ptr<UserDefaults> pageDefaults()
{
    return std::make_unique<UserDefaults>(test::TestHome::current().root() + "/page-defaults-"
                                          + QUuid::createUuid().toString(QUuid::Id128) + ".conf");
}

// Finds a button by its visible text. The ampersand that marks a keyboard shortcut is dropped
// before comparing, since a style or platform theme may add one. Gives null when no button
// matches.
QAbstractButton *buttonNamed(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons())
        if (QString(button->text()).remove('&') == text)
            return button;
    return nullptr;
}

// Clicks a switch on its indicator (a wide check box takes clicks only on its box and text).
void toggle(QAbstractButton *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Gives the console lines added after a count taken earlier, so lines logged by previous cases do
// not matter.
QStringList consoleSince(qsizetype from)
{
    return test::consoleTexts().mid(from);
}

// The page over its own policy, defaults, credential store and audit log.
struct PageRig {
    // Members are built in this order and destroyed in reverse. The policy, store and audit log
    // take the defaults by reference, so the defaults must come first; the page holds pointers to
    // all of them, so it comes last and goes first.
    std::unique_ptr<UserDefaults> defaults = pageDefaults();
    MemoryKeychain keychain;
    FakeLocalAuthenticator gate;
    SecurityPolicy policy{*defaults};
    KeychainCredentialStore store{keychain, *defaults, gate};
    AuditLogStore audit{std::nullopt, *defaults};
    std::unique_ptr<SecuritySettingsView> page;

    // May be called again in one case: the new page is built from the current stores, then
    // replaces the old one. That is how a test sees what a reopened page would show.
    void open()
    {
        // The two factories return bare widgets, standing in for page sections that these cases do
        // not examine.
        SecuritySettingsView::Parts parts{&policy,
                                          &store,
                                          defaults.get(),
                                          &audit,
                                          [](QWidget *parent) { return new QWidget(parent); },
                                          [](QWidget *parent) { return new QWidget(parent); },
                                          &AppLogger::shared()};
        page = std::make_unique<SecuritySettingsView>(parts);
        page->resize(620, 2400); // every control on screen
        page->show();
        (void)QTest::qWaitForWindowExposed(page.get());
    }
    // Null while no question is open, which the tests use to show that a change went through
    // without asking.
    QMessageBox *alert() const { return page->weakenAlert(); }
    // A failed QVERIFY in here returns only from this helper; the calling test goes on to its next
    // check, though the failure is already recorded.
    void answer(const QString &button)
    {
        QVERIFY(alert() && alert()->isVisible());
        QAbstractButton *chosen = buttonNamed(alert(), button);
        QVERIFY(chosen);
        QTest::mouseClick(chosen, Qt::LeftButton);
        // Lets work that the click left queued, such as closing the dialog, finish before the
        // caller looks at the page.
        QCoreApplication::processEvents();
    }
    AuditLogSettingsSection *auditSection() const { return page->findChild<AuditLogSettingsSection *>(); }
};

} // namespace

class SecuritySettingsViewTest : public QObject {
    Q_OBJECT

private slots:
    void weakeningAsksFirstAndRestoringDoesNot()
    {
        PageRig rig;
        // Taken before the page exists and after the policy and stores, so a difference can only
        // come from opening the page.
        const QVariantMap before = rig.defaults->dictionary();
        rig.open();
        QCOMPARE(rig.defaults->dictionary(), before); // opening writes nothing
        const qsizetype start = test::consoleTexts().size();
        const QString key = SecurityPolicy::blockUnverifiedTrustForProtectedKey;

        toggle(rig.page->hostTrustSwitch());
        QVERIFY(rig.page->pendingWeaken());
        // The switch must still show the protection as on while the question is open, because
        // nothing has been weakened yet.
        QVERIFY(rig.page->hostTrustSwitch()->isChecked());
        QCOMPARE(rig.alert()->text(), QString("Weaken Security Control?"));
        QVERIFY(rig.alert()->informativeText().startsWith("Allowing unverified trust for STAGING"));
        QCOMPARE(rig.alert()->buttons().size(), 2);
        rig.answer("Cancel");
        QVERIFY(!rig.page->pendingWeaken());
        QVERIFY(rig.page->hostTrustSwitch()->isChecked());
        // Cancelling must leave the key absent; storing the old value of true would also count as
        // a write.
        QVERIFY(!rig.defaults->contains(key));
        QCOMPARE(consoleSince(start), QStringList{});

        toggle(rig.page->hostTrustSwitch());
        rig.answer("Weaken Setting");
        QVERIFY(!rig.page->hostTrustSwitch()->isChecked());
        QCOMPARE(rig.defaults->boolValue(key), std::optional(false));
        // The list is compared whole, so the cancelled attempt must have logged nothing and the
        // confirmed one exactly one line.
        QCOMPARE(
            consoleSince(start),
            QStringList{"Security policy: 'Block unverified trust for protected environments' DISABLED by operator "
                        "— security posture weakened."});
        QCOMPARE(AppLogger::shared().logs().last().category, LogCategory::warning);
        QCOMPARE(AppLogger::shared().logs().last().source, LogSource::security);

        toggle(rig.page->hostTrustSwitch());
        QVERIFY(rig.page->hostTrustSwitch()->isChecked());
        QVERIFY(!rig.alert());
        QVERIFY(consoleSince(start).last().endsWith("' re-enabled — posture restored."));

        // Two clicks take this switch on and off again. Even switching it off asks nothing here,
        // unlike the host trust switch.
        toggle(rig.page->keyOnlySwitch());
        toggle(rig.page->keyOnlySwitch());
        QVERIFY(!rig.alert());
        // Skips the two host trust lines already logged, the one for disabling and the one for
        // restoring.
        QCOMPARE(consoleSince(start).mid(2),
                 (QStringList{"Security policy: 'Force key-only authentication' enabled.",
                              "Security policy: 'Force key-only authentication' disabled."}));
    }

    void retentionChoices_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing stored") << QVariant() << "90 days";
        QTest::newRow("180") << QVariant(180) << "180 days";
        QTest::newRow("0 is forever") << QVariant(0) << "Forever";
        // A negative count has no meaning as a period and shows the same 90 days as an absent key,
        // whereas zero is a real choice.
        QTest::newRow("negative") << QVariant(-3) << "90 days";
        // A positive number of days set outside the page is shown as it stands, not rounded to
        // another choice.
        QTest::newRow("written by other means") << QVariant(45) << "45 days";
    }
    void retentionChoices()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        PageRig rig;
        // The invalid QVariant of the first row means that the key stays absent, which differs
        // from storing an empty value.
        if (stored.isValid())
            rig.defaults->setValue("audit.retentionDays", stored);
        rig.open();
        QComboBox *picker = rig.auditSection()->retentionPicker();
        QCOMPARE(picker->currentText(), shown);

        picker->setCurrentIndex(picker->findText("Forever"));
        // Changing the index from code does not emit activated(), which QComboBox keeps for
        // choices made by the user, so the test emits it to stand for a real pick.
        emit picker->activated(picker->currentIndex());
        // Forever is stored as 0, the same number that the "0 is forever" row reads back.
        QCOMPARE(rig.defaults->intValue("audit.retentionDays"), std::optional<qint64>(0));
        QCOMPARE(rig.audit.recentEvents().first().action, QString("audit_retention_changed"));
        // Opens a second page, so the text must come from the stored value and not from the state
        // of the first picker.
        rig.open();
        QCOMPARE(rig.auditSection()->retentionPicker()->currentText(), QString("Forever"));
    }

    void auditSwitchesAskBeforeRecordingStops()
    {
        PageRig rig;
        rig.open();
        AuditLogSettingsSection *section = rig.auditSection();
        // With nothing stored, every kind of recording is on except that of terminal commands, so
        // switching that one on later needs no confirmation.
        for (const auto &entry : AuditLogSettingsSection::switches())
            QCOMPARE(section->switchFor(entry.key)->isChecked(), entry.key != "audit.terminal"); // all but commands
        // The caption belongs to terminal logging and must be visible only while that switch is
        // on; it exists from the start, merely hidden.
        auto *caption = section->findChild<QLabel *>("TerminalLoggingCaption");
        QVERIFY(!caption->isVisible());

        // Files off: asked, cancelled, nothing changes.
        toggle(section->switchFor("audit.files"));
        QVERIFY(section->switchFor("audit.files")->isChecked());
        rig.answer("Cancel");
        QVERIFY(!rig.defaults->contains("audit.files"));
        QVERIFY(rig.audit.recentEvents().isEmpty());

        // Confirmed: the change is recorded, then recording of files stops.
        toggle(section->switchFor("audit.files"));
        rig.answer("Weaken Setting");
        QCOMPARE(rig.defaults->boolValue("audit.files"), std::optional(false));
        QVERIFY(!section->switchFor("audit.files")->isChecked());
        QCOMPARE(rig.audit.recentEvents().size(), 1);
        // Newest first: after the next change, first() is the event for audit.enabled, while this
        // one has moved down.
        const AuditEvent off = rig.audit.recentEvents().first();
        QCOMPARE(off.action, QString("audit_setting_changed"));
        QCOMPARE(off.details.value("key"), QString("audit.files"));
        QCOMPARE(off.details.value("value"), QString("false"));
        // Switching a recording off is stored with the severity of a warning.
        QCOMPARE(off.severity, AuditSeverity::warning);

        // Audit logging as a whole: its own switching off is still recorded.
        toggle(section->switchFor("audit.enabled"));
        rig.answer("Weaken Setting");
        QCOMPARE(rig.defaults->boolValue("audit.enabled"), std::optional(false));
        // Two events, not one: the entry about switching off must be written before the switch
        // takes effect, or the log would end without saying why.
        QCOMPARE(rig.audit.recentEvents().size(), 2);
        QCOMPARE(rig.audit.recentEvents().first().details.value("key"), QString("audit.enabled"));
        QVERIFY(section->switchFor("audit.security")->isChecked()); // the switches are independent

        // Back on: at once, and recorded again.
        toggle(section->switchFor("audit.enabled"));
        QVERIFY(!rig.alert());
        QCOMPARE(rig.defaults->boolValue("audit.enabled"), std::optional(true));
        QCOMPARE(rig.audit.recentEvents().size(), 3);

        // Switching on goes through without a question and shows the caption; only the way back
        // asks.
        toggle(section->switchFor("audit.terminal"));
        QVERIFY(caption->isVisible());
        toggle(section->switchFor("audit.terminal"));
        rig.answer("Weaken Setting");
        QVERIFY(!caption->isVisible());
    }

    void storedCredentialsListAndRemove()
    {
        PageRig rig;
        CredentialManagementView view(rig.store);
        view.show();
        // An empty store gives a placeholder row, which must go once a record exists and return
        // after the last one is removed.
        QVERIFY(view.findChild<QWidget *>("NoCredentialsRow"));
        // The view is already showing when the records are saved, so it must follow changes of the
        // store by itself.
        QVERIFY(rig.store.save("db-1", 22, "alice", "pw-a"));
        QVERIFY(rig.store.save("build", 2222, "deploy", "pw-b"));
        // Counted straight after the saves with no event loop between, so rows that were replaced
        // must already be out of the widget tree; one merely waiting for deleteLater() would still
        // be found.
        QCOMPARE(view.findChildren<QWidget *>("CredentialRow").size(), 2);
        // Dividers stand between rows only: one for two rows, none for a single row.
        QCOMPARE(view.findChildren<QWidget *>("CredentialDivider").size(), 1);
        QVERIFY(!view.findChild<QWidget *>("NoCredentialsRow"));
        // Saving again marks the use; only a used record shows the dot and when it was used.
        QVERIFY(rig.store.save("db-1", 22, "alice", "pw-a2"));
        // Finds the rows afresh on each call instead of keeping pointers, as a change in the store
        // can replace the row widgets. Empty labels are left out, so only texts a reader would see
        // are compared.
        const auto rowTexts = [&](int row) {
            QStringList texts;
            for (const QLabel *label : view.findChildren<QWidget *>("CredentialRow").at(row)->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    texts << label->text();
            return texts;
        };
        const QStringList used = rowTexts(0);
        QCOMPARE(used.mid(0, 3), (QStringList{"alice@db-1", "sudo Password", "·"}));
        // Name, kind, dot and time of use make four texts; the row saved only once has just the
        // first two.
        QCOMPARE(used.size(), 4);
        QVERIFY2(used.last().startsWith("Last used "), qPrintable(used.last()));
        // A port other than 22 is part of the name, while the row for port 22 shows only user and
        // host.
        QCOMPARE(rowTexts(1), (QStringList{"deploy@build:2222", "sudo Password"}));
        // A plain QWidget subclass paints a style sheet background only with this attribute set;
        // it matters for the picture saved below.
        view.setAttribute(Qt::WA_StyledBackground);
        view.setStyleSheet("#CredentialManagementView { background: #1C1D1F; }");
        QCoreApplication::sendPostedEvents();
        view.resize(560, view.sizeHint().height());
        test::saveShot(view, "stored-credentials");

        // Clicks the remove button of a row and hands back the question that this opens. The
        // record itself stays until the question is answered.
        const auto remove = [&](int row) {
            QTest::mouseClick(view.findChildren<QPushButton *>("RemoveCredentialButton").at(row), Qt::LeftButton);
            return view.confirmation();
        };
        QMessageBox *box = remove(1);
        QVERIFY(view.pendingDelete());
        QCOMPARE(box->text(), QString("Remove stored credential?"));
        QCOMPARE(box->informativeText(),
                 QString("The sudo Password — deploy@build:2222 will be removed from the keyring. "
                         "OBRE will prompt for the password on next connection."));
        QVERIFY(buttonNamed(box, "Remove sudo Password — deploy@build:2222"));
        QTest::mouseClick(buttonNamed(box, "Cancel"), Qt::LeftButton);
        QVERIFY(!view.pendingDelete());
        QCOMPARE(rig.store.credentials().size(), 2);

        // A keyring that refuses the delete keeps the record, in the store and the list; the
        // dialog closes all the same.
        box = remove(1);
        // Set after the dialog has opened, so the refusal meets the delete itself and not an
        // earlier step.
        rig.keychain.failWith = KeychainError::Unavailable;
        QTest::mouseClick(buttonNamed(box, "Remove sudo Password — deploy@build:2222"), Qt::LeftButton);
        rig.keychain.failWith.reset();
        QVERIFY(!view.pendingDelete());
        // The dialog may take a turn of the event loop to go away, so this check retries, while
        // the pending delete must be cleared at once.
        QTRY_VERIFY(!view.confirmation());
        QCOMPARE(rig.store.credentials().size(), 2);
        QCOMPARE(view.findChildren<QWidget *>("CredentialRow").size(), 2);

        // The same row is removed once more now that the keychain works, showing that the refused
        // attempt left nothing blocked.
        box = remove(1);
        QTest::mouseClick(buttonNamed(box, "Remove sudo Password — deploy@build:2222"), Qt::LeftButton);
        QCOMPARE(rig.store.credentials().size(), 1);
        QCOMPARE(view.findChildren<QWidget *>("CredentialRow").size(), 1);
        QCOMPARE(view.findChildren<QWidget *>("CredentialDivider").size(), 0);

        // An item already gone from the keychain still leaves the list.
        QVERIFY(rig.keychain.remove(KeychainCredentialStore::service, "sudo:alice@db-1:22"));
        box = remove(0);
        QVERIFY(buttonNamed(box, "Remove sudo Password — alice@db-1"));
        QTest::mouseClick(buttonNamed(box, "Remove sudo Password — alice@db-1"), Qt::LeftButton);
        QVERIFY(view.findChild<QWidget *>("NoCredentialsRow"));
    }

    void relativeTimes_data()
    {
        QTest::addColumn<int>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << 0 << "now";
        QTest::newRow("minutes") << 5 * 60 << "5 minutes ago";
        QTest::newRow("one hour") << 3600 << "1 hour ago";
        // Thirty hours is more than one day but less than two, and is worded by day, not in hours.
        QTest::newRow("yesterday") << 30 * 3600 << "yesterday";
        QTest::newRow("days") << 3 * 86400 << "3 days ago";
        QTest::newRow("last week") << 8 * 86400 << "last week";
        // A negative age means a time still to come: the test subtracts -7200 seconds, which puts
        // the moment two hours after now.
        QTest::newRow("future") << -2 * 3600 << "in 2 hours";
    }
    void relativeTimes()
    {
        QFETCH(int, secondsAgo);
        QFETCH(QString, text);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The same fixed now is used to build the moment and to compare it, so time passing during
        // the test cannot shift a boundary.
        QCOMPARE(CredentialManagementView::relativeTime(now.addSecs(-secondsAgo), now), text);
    }

    void vaultSectionSavesTokenAndTestsReads()
    {
        test::VaultTestServer server;
        QVERIFY(server.listen());
        server.putSecret("secret", "app/db", {{"user", "alice"}, {"password", "pw"}});
        // A secret that exists but has no fields, to be told apart from a path that holds no
        // secret.
        server.putSecret("secret", "empty", {});
        auto defaults = pageDefaults();
        MemoryKeychain keychain;
        // The settings use the default service name but an in-memory keychain, so the real keyring
        // is neither read nor changed.
        VaultSettings settings(*defaults, VaultKeychain(VaultKeychain::defaultService, &keychain));
        QNetworkAccessManager network;
        VaultSettingsSection section(settings, &network);
        section.show();
        auto *token = section.findChild<QLineEdit *>("VaultTokenField");
        auto *save = section.findChild<QPushButton *>("VaultSaveTokenButton");
        auto *clear = section.findChild<QPushButton *>("VaultClearTokenButton");
        auto *path = section.findChild<QLineEdit *>("VaultTestPathField");
        // This local name does not get in the way of test::saveShot() below, because a name before
        // :: is looked up only among namespaces and types.
        auto *test = section.findChild<QPushButton *>("VaultTestButton");
        auto *status = section.findChild<QLabel *>("VaultTokenStatus");

        // Switched off, only the switch works.
        QVERIFY(!token->isEnabled() && !path->isEnabled()
                && !section.findChild<QLineEdit *>("VaultServerField")->isEnabled());
        toggle(section.findChild<QCheckBox *>("VaultEnabledSwitch"));
        QVERIFY(settings.isEnabled());
        // A plain http address raises the warning while it is typed; the server's own address,
        // entered next, must clear it again.
        QTest::keyClicks(section.findChild<QLineEdit *>("VaultServerField"), "http://vault.example.com");
        QVERIFY(section.findChild<QLabel *>("VaultAddressWarning")->isVisible());
        section.findChild<QLineEdit *>("VaultServerField")->clear();
        QTest::keyClicks(section.findChild<QLineEdit *>("VaultServerField"), server.baseUrl().toString());
        // The address is stored as it is typed, with no save button, unlike the token.
        QCOMPARE(settings.serverURLString(), server.baseUrl().toString());
        QVERIFY(!section.findChild<QLabel *>("VaultAddressWarning")->isVisible());

        // Blanks alone do not count as a token, so there is nothing to save.
        QTest::keyClicks(token, "   ");
        QVERIFY(!save->isEnabled());
        token->clear();
        QCOMPARE(status->text(), QString("No token set"));
        QVERIFY(!clear->isVisible());
        QTest::keyClicks(token, server.token);
        QTest::mouseClick(save, Qt::LeftButton);
        // After saving, the field is emptied and only the placeholder tells that a token exists,
        // so the stored token is not shown again.
        QVERIFY(token->text().isEmpty());
        QCOMPARE(token->placeholderText(), QString("•••••••• (stored)"));
        QCOMPARE(status->text(), QString("Token stored in the keyring"));
        QVERIFY(clear->isVisible());
        QCOMPARE(keychain.read("com.obre.vault", "vaultToken").value(), server.token.toUtf8());
        // Each symbol sits level with its caption, whatever height the caption's row takes.
        const auto level = [&section](const QLabel *caption) {
            section.resize(1000, section.sizeHint().height());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const auto *icon = caption->parentWidget()->findChild<QLabel *>("SymbolCaptionIcon");
            return icon && qAbs(icon->geometry().center().y() - caption->geometry().center().y()) <= 1;
        };
        QVERIFY(level(status));

        QVERIFY(!test->isEnabled());
        QTest::keyClicks(path, " \t ");
        QVERIFY(!test->isEnabled());
        // Starts one read and gives its result text. The wait ends when the state leaves running;
        // if it never does, the returned text matches no expected result, so the comparison fails
        // with a telling message.
        const auto runTest = [&](const QString &secretPath) -> QString {
            path->setText(secretPath);
            QTest::mouseClick(test, Qt::LeftButton);
            if (!QTest::qWaitFor([&] { return section.testState() != VaultSettingsSection::TestState::running; }))
                return "test still running";
            return section.resultText();
        };
        // The result names the fields in alphabetical order, though user was put in first, and
        // shows none of their values.
        QCOMPARE(runTest("app/db"), QString("Read OK — fields: password, user"));
        QCOMPARE(runTest("empty"), QString("Read OK (no fields)"));
        // The text after # is not taken as the choice of a field: the whole entry is looked up as
        // a path, and no secret has that name.
        QCOMPARE(runTest("app/db#user"), QString("No secret was found at that Vault path."));
        // The last result stays while the path is edited and while Vault is switched off, where
        // every control but the switch rests.
        path->setText("app/db");
        toggle(section.findChild<QCheckBox *>("VaultEnabledSwitch"));
        // The failure left by the previous read must survive both the new path text and the
        // switch.
        QCOMPARE(section.testState(), VaultSettingsSection::TestState::failed);
        QVERIFY(section.findChild<QLabel *>("VaultTestResult")->isVisible());
        QVERIFY(!test->isEnabled() && !clear->isEnabled() && !path->isEnabled()
                && !section.findChild<QLineEdit *>("VaultMountField")->isEnabled());
        toggle(section.findChild<QCheckBox *>("VaultEnabledSwitch"));
        // Both buttons come back without further input, since the path, the address and the stored
        // token were kept while Vault was off.
        QVERIFY(test->isEnabled() && clear->isEnabled());
        QVERIFY(level(section.findChild<QLabel *>("VaultTestResult")));
        section.resize(1000, section.sizeHint().height());
        test::saveShot(section, "vault-settings-failed-read");

        // A keychain that refuses is shown, not hidden.
        keychain.failWith = KeychainError::Unavailable;
        QTest::keyClicks(token, "hvs.other");
        // Storing a second token fails here, and the status has to say so instead of reporting the
        // token as stored.
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(status->text().startsWith("Could not store the Vault token in the keyring"));
        keychain.failWith.reset();
        // With the keychain working again, clearing removes the first token, which the refused
        // save had left in place.
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(status->text(), QString("No token set"));
        // Vault is switched on and the address is still set, so the missing token alone is enough
        // to count as not configured.
        QCOMPARE(runTest("app/db"), QString("Vault is not configured (set the server URL and token in Settings)."));
    }
};

OBRE_TEST(SecuritySettingsViewTest)

#include "SecuritySettingsViewTest.moc"
