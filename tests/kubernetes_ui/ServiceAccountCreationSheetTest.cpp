#include "RBACSheetFixture.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "kubernetes/ui/rbac/K8sNamespacePicker.h"
#include "kubernetes/ui/rbac/KVPairEditor.h"
#include "kubernetes/ui/rbac/RBACSheetChoices.h"
#include "kubernetes/ui/rbac/RBACSheetFrame.h"
#include "kubernetes/ui/rbac/RBACTokenizedInput.h"
#include "kubernetes/ui/rbac/ServiceAccountCreationSheet.h"
#include "platform/ui/DesignFont.h"
#include "platform/ui/SwitchToggle.h"
#include "platform/ui/RevealArea.h"
#include "platform/ui/Symbols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QCoroFuture>

#include <yaml-cpp/yaml.h>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Docker-config secrets in two namespaces, among secrets of other types.
void seedSecrets(KubernetesStore &store, const QUuid &id)
{
    const QJsonArray objects{
        secret("regcred", "team-a", "kubernetes.io/dockerconfigjson"),
        secret("legacy", "team-a", "kubernetes.io/dockercfg"),
        secret("opaque", "team-a", "Opaque"),
        secret("untyped", "team-a", nullptr),
        secret("token", "team-a", "kubernetes.io/service-account-token"),
        secret("elsewhere", "kube-system", "kubernetes.io/dockerconfigjson"),
    };
    store.mergeListing(id, fixtureObjects<kube::Secret>(objects));
}

YAML::Node parsed(const QString &manifest)
{
    return YAML::Load(manifest.toStdString());
}

} // namespace

class ServiceAccountCreationSheetTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh sheet: the messages on an empty name, the first active namespace, the folded
    // advanced section; then the suggestions of the chosen namespace and their chips.
    void messagesNamespaceAndSuggestions()
    {
        WorkspaceFixture w;
        seed(w.store, w.record.id);
        seedSecrets(w.store, w.record.id);
        RBACSheetServices services;
        services.store = &w.store;
        ServiceAccountCreationSheet sheet(K8sResource::serviceAccounts, w.record.id, services);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.windowTitle(), QStringLiteral("Create Service Account"));
        QCOMPARE(sheet.form().namespaceName, QStringLiteral("kube-system")); // no "default": the first active one
        QCOMPARE(message(sheet, "NAME")->text(), QStringLiteral("— Name is required"));
        QVERIFY(!sheet.createButton()->isEnabled());
        QVERIFY(!sheet.previewButton()->isEnabled());
        QVERIFY(sheet.advancedSection()->isHidden());
        saveShot(sheet, QStringLiteral("rbac-account-sheet-fresh"));

        QTest::keyClicks(sheet.nameField(), QStringLiteral("Agent_1"));
        QCOMPARE(message(sheet, "NAME")->text(),
                 QStringLiteral("— Lowercase letters, numbers, and hyphens (max 253 chars)"));
        sheet.nameField()->clear();
        QTest::keyClicks(sheet.nameField(), QStringLiteral("monitoring-agent"));
        QVERIFY(message(sheet, "NAME")->isHidden());
        QVERIFY(sheet.createButton()->isEnabled());

        const auto chevron = [](const char *symbol) {
            return Symbols::icon(QLatin1StringView(symbol), QColor(0x6E, 0x6E, 0x6E)).pixmap(8, 8).toImage();
        };
        const auto shownChevron = [&sheet] { return sheet.advancedChevron()->pixmap().toImage(); };
        QVERIFY(shownChevron() != chevron("chevron.down"));
        sheet.advancedButton()->click();
        QCOMPARE(shownChevron(), chevron("chevron.down"));
        QVERIFY(sheet.advancedSection()->isVisible());
        QCOMPARE(sheet.advancedSection()->shown().motion().durationMs, 180);
        QCOMPARE(sheet.advancedSection()->shown().motion().curve, Motion::Curve::easeOut);
        QVERIFY(sheet.advancedSection()->shown().isMoving());
        if (QTest::qWaitFor([&sheet] { return sheet.advancedSection()->shown().number() > 0.3; }, 2000)
            && sheet.advancedSection()->shown().isMoving())
            saveShot(sheet, QStringLiteral("rbac-account-sheet-advanced-opening"));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.advancedSection()->shown().isMoving(), 20000);
        QCOMPARE(sheet.advancedSection()->content()->y(), 0);
        QCOMPARE(sheet.advancedSection()->height(), sheet.advancedSection()->content()->height());
        QCOMPARE(sheet.suggestions(), QStringList{"elsewhere"});
        sheet.namespacePicker()->setCurrentText(QStringLiteral("team-a"));
        QCOMPARE(sheet.suggestions(), (QStringList{"legacy", "regcred"}));
        QCOMPARE(sheet.pullSecrets()->field()->placeholderText(), QStringLiteral("Select or type secret name…"));
        sheet.suggestion("regcred")->click();
        QCOMPARE(sheet.form().imagePullSecrets, QStringList{"regcred"});
        QCOMPARE(sheet.pullSecrets()->tokens(), QStringList{"regcred"});
        QVERIFY(sheet.suggestion("regcred")->styleSheet().contains("#F97316"));
        sheet.suggestion("regcred")->click();
        QVERIFY(sheet.form().imagePullSecrets.isEmpty());
        QVERIFY(!sheet.suggestion("regcred")->styleSheet().contains("#F97316"));
        // A typed name marks its chip too; choosing another namespace keeps it in the form.
        sheet.pullSecrets()->field()->setText(QStringLiteral("regcred"));
        QTest::keyClick(sheet.pullSecrets()->field(), Qt::Key_Return);
        QVERIFY(sheet.suggestion("regcred")->styleSheet().contains("#F97316"));
        QCoreApplication::processEvents();
        saveShot(sheet, QStringLiteral("rbac-account-sheet-advanced"));
        // Folded, it goes up and out and is hidden at the end; opened again midway, it turns back.
        sheet.advancedButton()->click();
        QCOMPARE(shownChevron(), chevron("chevron.right"));
        QVERIFY(sheet.advancedSection()->isVisible());
        QVERIFY(sheet.advancedSection()->shown().isMoving());
        QTRY_VERIFY(sheet.advancedSection()->shown().number() < 1.0); // on its way (or there)
        const double midway = sheet.advancedSection()->shown().number();
        sheet.advancedButton()->click();
        QVERIFY(sheet.advancedSection()->isVisible());
        QVERIFY(std::abs(sheet.advancedSection()->shown().number() - midway) < 0.3);
        QTRY_COMPARE_WITH_TIMEOUT(sheet.advancedSection()->shown().number(), 1.0, 20000);
        // Folding loses a name typed and not added, and nothing of the form.
        sheet.pullSecrets()->field()->setText(QStringLiteral("half-typed"));
        sheet.advancedButton()->click();
        QCOMPARE(shownChevron(), chevron("chevron.right"));
        QTRY_VERIFY_WITH_TIMEOUT(sheet.advancedSection()->isHidden(), 20000);
        QVERIFY(sheet.pullSecrets()->field()->text().isEmpty());
        QCOMPARE(sheet.form().imagePullSecrets, QStringList{"regcred"});
        sheet.namespacePicker()->setCurrentText(QStringLiteral("kube-system"));
        QCOMPARE(sheet.form().imagePullSecrets, QStringList{"regcred"});
        QVERIFY(!sheet.suggestion("regcred"));
    }

    // The pair editor: its title as given at 9.5 pt bold, "Add " and the title in lower case,
    // no rows until one is added; rows alike in key and value are still separate rows.
    void pairEditorRows()
    {
        KVPairEditor editor(u"ANNOTATIONS"_s, u"key"_s, u"value"_s, QColor::fromRgbF(1, 1, 1, 0.07f));
        auto *title = editor.findChild<QLabel *>(u"KVPairTitle"_s);
        QVERIFY(title);
        QCOMPARE(title->text(), u"ANNOTATIONS"_s);
        QCOMPARE(designSize(title->font()), 9.5);
        QCOMPARE(title->font().weight(), QFont::Bold);
        QVERIFY(qAbs(title->font().letterSpacing() - 0.7) < 0.02); // kept in 64ths
        QStringList buttonTexts;
        for (const QLabel *label : editor.addButton()->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                buttonTexts << label->text();
        QCOMPARE(buttonTexts, QStringList{u"Add annotations"_s});
        QVERIFY(!editor.keyField(0));
        // Without rows the add button follows the title at the column's spacing: no empty row
        // area between them.
        editor.resize(300, editor.sizeHint().height());
        editor.layout()->activate();
        QCOMPARE(editor.addButton()->y() - (title->geometry().bottom() + 1), 6);
        QCOMPARE(editor.addButton()->height(), 28);
        // The symbol and the text sit 8 points in from the button's sides.
        editor.addButton()->layout()->activate();
        const QRect addContent = editor.addButton()->childrenRect();
        QCOMPARE(addContent.left(), 8);
        QCOMPARE(editor.addButton()->width() - 1 - addContent.right(), 8);

        editor.addButton()->click();
        editor.addButton()->click();
        QCOMPARE(editor.pairs().size(), 2);
        QCOMPARE(editor.keyField(1)->placeholderText(), u"key"_s);
        QCOMPARE(editor.valueField(1)->placeholderText(), u"value"_s);
        for (qsizetype row : {0, 1}) {
            QTest::keyClicks(editor.keyField(row), u"team"_s);
            QTest::keyClicks(editor.valueField(row), u" a "_s);
        }
        const QUuid kept = editor.pairs().at(1).id;
        editor.removeButton(0)->click();
        QCOMPARE(editor.pairs().size(), 1);
        QCOMPARE(editor.pairs().first().id, kept);
        QCOMPARE(editor.pairs().first().value, u" a "_s);
    }

    // The fields, the add button and the namespace picker are outlined half a point wide: one
    // pixel at half the strength of their outline colour, over their own faint ground.
    void outlinesAreHalfAPoint()
    {
        QWidget host;
        QPalette black = host.palette();
        black.setColor(QPalette::Window, Qt::black);
        host.setPalette(black);
        host.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&host);
        auto *editor = new KVPairEditor(u"LABELS"_s, u"app"_s, u"my-app"_s, QColor::fromRgbF(1, 1, 1, 0.4f), &host);
        column->addWidget(editor);
        auto *picker = new K8sNamespacePicker;
        picker->addItem(u"shop"_s);
        column->addWidget(picker);
        editor->addButton()->click();
        host.resize(300, 200);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage shot = host.grab().toImage();
        QCOMPARE(shot.devicePixelRatio(), 1.0);
        // Grey level of the top edge's middle and of the ground just under it.
        const auto edgeAndGround = [&](QWidget *widget) {
            const QPoint top = widget->mapTo(&host, QPoint(widget->width() / 2, 0));
            return std::pair{qRed(shot.pixel(top)), qRed(shot.pixel(top + QPoint(0, 2)))};
        };
        // White at 0.4 halved, over black or over the field's own faint ground: at a full
        // point it would be twice as bright.
        for (QWidget *outlined : {static_cast<QWidget *>(editor->keyField(0)), static_cast<QWidget *>(editor->addButton())}) {
            const auto [edge, ground] = edgeAndGround(outlined);
            QVERIFY2(edge >= qRound(0.2 * 255) && edge <= qRound(0.25 * 255), qPrintable(QString::number(edge)));
            QVERIFY2(ground <= qRound(0.05 * 255) + 1, qPrintable(QString::number(ground)));
        }
        // The picker's white at 0.07 halved, shared with its ground of white at 0.06 along the
        // rounded edge: barely brighter than the ground, where a full point stands out clearly.
        const auto [edge, ground] = edgeAndGround(picker);
        QVERIFY2(qAbs(ground - qRound(0.06 * 255)) <= 1, qPrintable(QString::number(ground)));
        QVERIFY2(edge >= ground && edge - ground <= qRound(0.02 * 255), qPrintable(QString::number(edge)));
    }

    // A chosen suggestion chip is outlined half a point wide too: its edge stands out from its
    // tinted ground by half the accent's 0.3, where a full point would show all of it.
    void chosenChipOutlineIsHalfAPoint()
    {
        WorkspaceFixture w;
        seed(w.store, w.record.id);
        seedSecrets(w.store, w.record.id);
        RBACSheetServices services;
        services.store = &w.store;
        ServiceAccountCreationSheet sheet(K8sResource::serviceAccounts, w.record.id, services);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        sheet.advancedButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.advancedSection()->shown().isMoving(), 20000);
        sheet.namespacePicker()->setCurrentText(QStringLiteral("team-a"));
        sheet.suggestion("regcred")->click();
        QCoreApplication::processEvents();
        QPushButton *chip = sheet.suggestion("regcred");
        const QImage shot = chip->grab().toImage();
        const qreal scale = shot.devicePixelRatio();
        const int x = qRound(chip->width() / 2.0 * scale);
        const int edge = qRed(shot.pixel(x, 0));
        const int ground = qRed(shot.pixel(x, qRound(3 * scale)));
        // Over the sheet's #181D27 the accent at 0.15 lifts the red by about 30, at 0.3 by 60.
        QVERIFY2(edge > ground && edge - ground < 45, qPrintable(u"%1 over %2"_s.arg(edge).arg(ground)));
    }

    // A namespace the cluster does not offer shows as no choice, and nothing is written back;
    // one it offers shows as chosen.
    void namespacePickerShowsOnlyAnOfferedChoice()
    {
        WorkspaceFixture w;
        seed(w.store, w.record.id);
        const auto picker = std::make_unique<K8sNamespacePicker>();
        QStringList written;
        connect(picker.get(), &QComboBox::currentTextChanged, this, [&written](const QString &text) { written << text; });
        rbacChoices::fillNamespaceChoices(picker.get(), w.store.state(w.record.id), u"gone"_s);
        QCOMPARE(picker->count(), 2);
        QCOMPARE(picker->currentIndex(), -1);
        QCOMPARE(picker->currentText(), QString());
        rbacChoices::fillNamespaceChoices(picker.get(), w.store.state(w.record.id), u"team-a"_s);
        QCOMPARE(picker->currentText(), u"team-a"_s);
        QVERIFY(written.isEmpty());
    }

    // Labels, annotations and automount reach the manifest, also with the section folded again;
    // a refused apply keeps the form and shows the reason, a success closes and relists.
    void advancedFieldsReachTheApply()
    {
        WorkspaceFixture w;
        QStringList applied;
        QString answer = QStringLiteral("Error from server (AlreadyExists): serviceaccounts \"ci-bot\" already exists");
        int relists = 0;
        RBACSheetServices services;
        services.store = &w.store;
        services.apply = [&](QString yaml) -> QCoro::Task<QString> {
            applied << yaml;
            const QString reply = answer;
            co_return reply;
        };
        services.relist = [&] { ++relists; };
        ServiceAccountCreationSheet sheet(K8sResource::serviceAccounts, w.record.id, services);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.form().namespaceName, QStringLiteral("default")); // no live state
        QCOMPARE(sheet.pullSecrets()->field()->placeholderText(),
                 QStringLiteral("Type secret name, press Return to add…"));
        QTest::keyClicks(sheet.nameField(), QStringLiteral("ci-bot"));
        sheet.advancedButton()->click();
        sheet.labels()->addButton()->click();
        sheet.labels()->addButton()->click();
        QTest::keyClicks(sheet.labels()->keyField(0), QStringLiteral("app"));
        QTest::keyClicks(sheet.labels()->valueField(0), QStringLiteral("web"));
        QTest::keyClicks(sheet.labels()->keyField(1), QStringLiteral("gone"));
        sheet.labels()->removeButton(1)->click();
        sheet.annotations()->addButton()->click();
        QTest::keyClicks(sheet.annotations()->keyField(0), QStringLiteral("note"));
        QTest::keyClicks(sheet.annotations()->valueField(0), QStringLiteral("{\"a\": 1} # c"));
        sheet.automount()->click();
        sheet.advancedButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.advancedSection()->isHidden(), 20000);

        sheet.createButton()->click();
        QTRY_COMPARE(sheet.failureText(), answer);
        QCOMPARE(applied.size(), 1);
        const YAML::Node doc = parsed(applied.first());
        QCOMPARE(QString::fromStdString(doc["metadata"]["labels"]["app"].as<std::string>()), "web");
        QVERIFY(!doc["metadata"]["labels"]["gone"]);
        QCOMPARE(QString::fromStdString(doc["metadata"]["annotations"]["note"].as<std::string>()), "{\"a\": 1} # c");
        QCOMPARE(doc["automountServiceAccountToken"].as<bool>(), false);
        QCOMPARE(sheet.form().name, QStringLiteral("ci-bot"));
        QCOMPARE(relists, 0);

        answer.clear();
        sheet.createButton()->click();
        QTRY_VERIFY(!sheet.isVisible());
        QCOMPARE(relists, 1);
    }

    // "Cancel" while "Creating…" shows closes the sheet at once; the apply still completes, and
    // its success still relists the cluster although the sheet is gone.
    void cancelWhileCreatingStillRelists()
    {
        WorkspaceFixture w;
        int relists = 0;
        QPromise<void> release;
        release.start();
        RBACSheetServices services;
        services.store = &w.store;
        services.apply = [&](QString) -> QCoro::Task<QString> {
            QFuture<void> released = release.future();
            co_await released;
            co_return QString();
        };
        services.relist = [&] { ++relists; };
        // As the workspace opens it: deleted once closed.
        QPointer<ServiceAccountCreationSheet> sheet =
            new ServiceAccountCreationSheet(K8sResource::serviceAccounts, w.record.id, services);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QTest::keyClicks(sheet->nameField(), QStringLiteral("agent"));
        sheet->createButton()->click();
        auto *creating = sheet->findChild<QWidget *>(QStringLiteral("RBACCreating"));
        QVERIFY(creating && creating->isVisibleTo(sheet));
        QVERIFY(!sheet->createButton()->isVisibleTo(sheet));
        auto *cancel = sheet->findChild<QPushButton *>(QStringLiteral("RBACSheetCancel"));
        QVERIFY(cancel && cancel->isEnabled());
        cancel->click();
        QTRY_VERIFY(!sheet);
        QCOMPARE(relists, 0);
        release.finish();
        QTRY_COMPARE(relists, 1);
    }
};

OBRE_TEST(ServiceAccountCreationSheetTest)

#include "ServiceAccountCreationSheetTest.moc"
