#include "SaveShot.h"
#include "TestRegistry.h"
#include "RBACSheetFixture.h"
#include "WorkspaceFixture.h"

#include "kubernetes/ui/rbac/RBACCreationSheet.h"
#include "kubernetes/ui/rbac/RBACPickers.h"
#include "kubernetes/ui/rbac/RBACSheetFrame.h"
#include "kubernetes/ui/rbac/RBACTokenizedInput.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "platform/ui/ElidedLabel.h"

#include <QCoroFuture>
#include <QComboBox>
#include <QPointer>
#include <QPromise>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace obre;
using namespace obre::test;
using Form = kube::RBACCreationFormModel;
using Role = Form::RoleRefEntry;
using Account = Form::SARef;

class RBACCreationSheetTest : public QObject {
    Q_OBJECT

private slots:
    // The choice lists come from the live state: active namespaces only, roles of every
    // namespace for a namespaced binding, no "system:" cluster roles for a cluster-wide one.
    void choicesFollowTheLiveState()
    {
        WorkspaceFixture w;
        seed(w.store, w.record.id);
        const KubernetesClusterRuntimeState &state = w.store.state(w.record.id);
        QCOMPARE(rbacChoices::namespaceOptions(state), (QStringList{"kube-system", "team-a"})); // "old" is terminating
        QCOMPARE(rbacChoices::namespaceOptions(KubernetesClusterRuntimeState()), QStringList{"default"});
        // A binding names a Role of its own namespace only.
        const QList<Role> namespaced = rbacChoices::roleOptions(state, false, QStringLiteral("team-a"));
        QCOMPARE(namespaced.size(), 4);
        // Sorted by name for the reader; of two roles of one name the Role comes first.
        for (qsizetype i = 1; i < namespaced.size(); ++i)
            QVERIFY(QString::localeAwareCompare(namespaced[i - 1].name, namespaced[i].name) <= 0);
        QVERIFY(namespaced.indexOf(Role{"Role", "admin"}) + 1 == namespaced.indexOf(Role{"ClusterRole", "admin"}));
        QVERIFY(namespaced.contains(Role{"ClusterRole", "system:node"}));
        QVERIFY(!namespaced.contains(Role{"Role", "deployer"}));
        const QList<Role> inKubeSystem = rbacChoices::roleOptions(state, false, QStringLiteral("kube-system"));
        QVERIFY(inKubeSystem.contains(Role{"Role", "deployer"}) && !inKubeSystem.contains(Role{"Role", "admin"}));
        const QList<Role> clusterWide = rbacChoices::roleOptions(state, true);
        QCOMPARE(clusterWide.size(), 2);
        QVERIFY(clusterWide.contains(Role{"ClusterRole", "admin"}) && clusterWide.contains(Role{"ClusterRole", "Pod Reader"}));
        QCOMPARE(rbacChoices::serviceAccountOptions(state),
                 (QList<Account>{{"agent", "kube-system"}, {"builder", "team-a"}}));
    }

    // The binding name follows the chosen role until the user makes it their own.
    void theNameIsProposedUntilEdited()
    {
        Form form;
        RBACBindingNameProposal proposal;
        proposal.chooseRole(form, Role{"ClusterRole", "Pod Reader"});
        QCOMPARE(form.bindingName, QStringLiteral("pod-reader"));
        QVERIFY(proposal.showsHint(form));
        proposal.chooseRole(form, Role{"ClusterRole", "system:node"});
        QCOMPARE(form.bindingName, QStringLiteral("systemnode"));
        form.bindingName += u'x';
        proposal.nameEdited(form.bindingName);
        QVERIFY(!proposal.showsHint(form));
        proposal.chooseRole(form, Role{"Role", "admin"});
        QCOMPARE(form.bindingName, QStringLiteral("systemnodex"));
        proposal.chooseRole(form, std::nullopt);
        QVERIFY(!form.roleRef);
        QCOMPARE(form.bindingName, QStringLiteral("systemnodex"));
        form.bindingName.clear();
        proposal.nameEdited(form.bindingName);
        proposal.chooseRole(form, Role{"Role", "-Ops-Team-"});
        QCOMPARE(form.bindingName, QStringLiteral("ops-team"));
    }

    void tokensAreTrimmedAndUnique()
    {
        RBACTokenizedInput input(QStringLiteral("Type username, press Return to add…"));
        QSignalSpy changed(&input, &RBACTokenizedInput::tokensChanged);
        const auto type = [&](const QString &text) {
            input.field()->setText(text);
            QTest::keyClick(input.field(), Qt::Key_Return);
        };
        type(QStringLiteral(" \talice\t "));
        type(QStringLiteral("alice"));
        type(QStringLiteral("   "));
        type(QStringLiteral("Alice"));
        QCOMPARE(input.tokens(), (QStringList{"alice", "Alice"}));
        QCOMPARE(changed.size(), 2);
        QVERIFY(input.field()->text().isEmpty());
        input.field()->setText(QStringLiteral("bob"));
        QVERIFY(input.addButton()->isVisibleTo(&input));
        input.addButton()->click();
        input.removeToken(QStringLiteral("alice"));
        QCOMPARE(input.tokens(), (QStringList{"Alice", "bob"}));

        // A chip's remove button takes every entry equal to it; the rest keep their order.
        input.setTokens({"alice", "bob", "carol", "bob"});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the chips of before
        changed.clear();
        input.resize(400, 120);
        input.show();
        QTest::mouseClick(input.findChild<QToolButton *>(QStringLiteral("RBACChipRemove:bob")), Qt::LeftButton);
        QCOMPARE(input.tokens(), (QStringList{"alice", "carol"}));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toStringList(), (QStringList{"alice", "carol"}));

        // A click on the box's padding puts the caret in the field.
        input.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&input));
        input.field()->clearFocus();
        QVERIFY(!input.field()->hasFocus());
        QTest::mouseClick(&input, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(input.field()->hasFocus());
        // So does a click on a chip's text, which only its remove button takes.
        input.field()->clearFocus();
        auto *chipText = input.findChild<QFrame *>(QStringLiteral("RBACChip"))->findChild<QLabel *>();
        QTest::mouseClick(chipText, Qt::LeftButton);
        QVERIFY(input.field()->hasFocus());
        QCOMPARE(input.tokens(), (QStringList{"alice", "carol"}));
        // "Add" adds and leaves the caret in the field for the next name.
        input.field()->setText(QStringLiteral("dave"));
        QTest::mouseClick(input.addButton(), Qt::LeftButton);
        QCOMPARE(input.tokens(), (QStringList{"alice", "carol", "dave"}));
        QVERIFY(input.field()->hasFocus());
        QVERIFY(input.field()->text().isEmpty());
    }

    void pickersSearchAndSayWhyTheyAreEmpty()
    {
        const QList<Role> roles{{"Role", "pod-reader"}, {"ClusterRole", "admin"}};
        QCOMPARE(rbacPick::shownRoles(roles, QStringLiteral("READ")), (QList<Role>{{"Role", "pod-reader"}}));
        QCOMPARE(rbacPick::shownRoles(roles, QStringLiteral("ClusterRole")), QList<Role>{});
        QCOMPARE(rbacPick::shownRoles(roles, QStringLiteral(" ")), QList<Role>{});
        const QList<Account> accounts{{"builder", "team-a"}, {"agent", "kube-system"}};
        QCOMPARE(rbacPick::shownAccounts(accounts, QStringLiteral("team-a")), (QList<Account>{{"builder", "team-a"}}));
        // A fragment from the middle of a namespace finds its accounts too.
        QCOMPARE(rbacPick::shownAccounts(accounts, QStringLiteral("SYSTEM")), (QList<Account>{{"agent", "kube-system"}}));
        QCOMPARE(rbacPick::shownAccounts(accounts, QStringLiteral("a/b")), QList<Account>{});
        const QString notLoaded = QStringLiteral("No roles loaded — connect to cluster first");
        QCOMPARE(rbacPick::emptyText(false, false, QString(), notLoaded), notLoaded);
        QCOMPARE(rbacPick::emptyText(false, false, QStringLiteral("x"), notLoaded), notLoaded);
        QCOMPARE(rbacPick::emptyText(true, false, QStringLiteral("x"), notLoaded), QStringLiteral("No matches"));
        QCOMPARE(rbacPick::emptyText(true, true, QStringLiteral("x"), notLoaded), QString());
    }

    // Only a ClusterRole gets the violet badge; every other kind, unknown ones too, the blue;
    // the text is 8.5 px semibold whatever the kind.
    void kindBadgeColourFollowsTheKind()
    {
        const QList<std::pair<QString, QString>> cases{{QStringLiteral("ClusterRole"), QStringLiteral("#A78BFA")},
                                                       {QStringLiteral("Role"), QStringLiteral("#60A5FA")},
                                                       {QStringLiteral("clusterrole"), QStringLiteral("#60A5FA")}};
        for (const auto &[kind, colour] : cases) {
            std::unique_ptr<QLabel> badge(rbacKindBadge(kind));
            QCOMPARE(badge->text(), kind);
            QVERIFY2(badge->styleSheet().contains(QStringLiteral("color: ") + colour), qPrintable(kind));
            QCOMPARE(badge->font().pointSizeF(), 8.5 * 0.75);
            QCOMPARE(badge->font().weight(), QFont::DemiBold);
        }
    }

    // A role row chooses that role (one tick, even between a Role and a ClusterRole of one
    // name), closes the popover and empties the search; a popover dismissed otherwise keeps its
    // search. The body is the list or one text, never both.
    void rolePickerChoosesAndSaysWhyItIsEmpty()
    {
        RBACRolePicker picker(false);
        picker.resize(320, 34);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(picker.shownText(), QStringLiteral("Select role…"));
        RBACPickerPopover *popover = picker.popover();
        const auto row = [popover](const QString &id) {
            return popover->findChild<QPushButton *>(QStringLiteral("RBACRoleRow:") + id);
        };
        const auto ticked = [&row](const QString &id) { return row(id)->findChild<QLabel *>(QStringLiteral("RBACChosenMark")) != nullptr; };
        const auto showsText = [popover](const QString &text) {
            return popover->emptyLabel()->isVisibleTo(popover) && popover->emptyLabel()->text() == text
                && !popover->list()->isVisibleTo(popover);
        };

        picker.openPopover();
        QVERIFY(showsText(QStringLiteral("No roles loaded — connect to cluster first")));
        QTest::keyClicks(popover->search(), QStringLiteral("adm"));
        QVERIFY(showsText(QStringLiteral("No roles loaded — connect to cluster first")));
        popover->hide();

        QList<Role> chosen;
        connect(&picker, &RBACRolePicker::chosen, this, [&chosen](const Role &role) { chosen << role; });
        picker.setOptions({{"Role", "admin"}, {"ClusterRole", "admin"}, {"Role", "viewer"}});
        picker.openPopover();
        QCOMPARE(popover->search()->text(), QStringLiteral("adm")); // dismissed: the search stays
        QVERIFY(popover->list()->isVisibleTo(popover));
        QVERIFY(!popover->emptyLabel()->isVisibleTo(popover));
        QVERIFY(row(QStringLiteral("Role/admin")) && row(QStringLiteral("ClusterRole/admin")));
        QVERIFY(!row(QStringLiteral("Role/viewer")));
        QPointer<QPushButton> pressed = row(QStringLiteral("ClusterRole/admin"));
        QTest::mouseClick(pressed, Qt::LeftButton);
        QVERIFY(pressed); // the rows are replaced once the click is over
        QCOMPARE(chosen, (QList<Role>{{"ClusterRole", "admin"}}));
        QVERIFY(!popover->isVisible());
        QCOMPARE(popover->search()->text(), QString());
        QCOMPARE(picker.shownText(), QStringLiteral("admin"));
        QTRY_VERIFY(!pressed);

        picker.openPopover();
        QVERIFY(ticked(QStringLiteral("ClusterRole/admin")));
        QVERIFY(!ticked(QStringLiteral("Role/admin")));
        QTest::keyClicks(popover->search(), QStringLiteral("zzz"));
        QVERIFY(showsText(QStringLiteral("No matches")));
        popover->hide();
    }

    // Account rows toggle and keep the popover open with its search; chips follow the order
    // of choosing, and a removed chip unticks its row.
    void accountPickerTogglesRowsAndChips()
    {
        RBACServiceAccountPicker picker;
        picker.resize(300, 90);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // Nothing loaded yet: said so, whatever is typed.
        picker.openPopover();
        for (const QString &typed : {QString(), QStringLiteral("ci")}) {
            picker.popover()->search()->setText(typed);
            QVERIFY(picker.popover()->emptyLabel()->isVisibleTo(picker.popover()));
            QCOMPARE(picker.popover()->emptyLabel()->text(), QStringLiteral("No service accounts loaded"));
        }
        picker.popover()->search()->clear();
        picker.popover()->hide();
        picker.setOptions({{"builder", "team-a"}, {"agent", "kube-system"}, {"ci", "team-a"}});
        int changes = 0;
        connect(&picker, &RBACServiceAccountPicker::selectionChanged, this, [&changes] { ++changes; });
        RBACPickerPopover *popover = picker.popover();
        const auto row = [popover](const QString &id) {
            return popover->findChild<QPushButton *>(QStringLiteral("RBACAccountRow:") + id);
        };
        const auto ticked = [&row](const QString &id) { return row(id)->findChild<QLabel *>(QStringLiteral("RBACChosenMark")) != nullptr; };
        const auto chips = [&picker] {
            QStringList texts;
            for (QFrame *chip : picker.findChildren<QFrame *>(QStringLiteral("RBACChip")))
                texts << chip->findChild<QLabel *>()->text();
            return texts;
        };

        picker.openPopover();
        QTest::keyClicks(popover->search(), QStringLiteral("TEAM"));
        QVERIFY(row(QStringLiteral("team-a/builder")) && row(QStringLiteral("team-a/ci")));
        QVERIFY(!row(QStringLiteral("kube-system/agent")));
        QPointer<QPushButton> pressed = row(QStringLiteral("team-a/ci"));
        QTest::mouseClick(pressed, Qt::LeftButton);
        QVERIFY(pressed); // the rows are replaced once the click is over
        QTest::mouseClick(row(QStringLiteral("team-a/builder")), Qt::LeftButton);
        QCOMPARE(picker.selection(), (QList<Account>{{"ci", "team-a"}, {"builder", "team-a"}}));
        QVERIFY(popover->isVisible());
        QCOMPARE(popover->search()->text(), QStringLiteral("TEAM"));
        QVERIFY(ticked(QStringLiteral("team-a/ci")) && ticked(QStringLiteral("team-a/builder")));
        QCOMPARE(chips(), (QStringList{QStringLiteral("team-a/ci"), QStringLiteral("team-a/builder")}));

        // The same row twice: as it was, the account now last.
        QTest::mouseClick(row(QStringLiteral("team-a/ci")), Qt::LeftButton);
        QVERIFY(!ticked(QStringLiteral("team-a/ci")));
        QTest::mouseClick(row(QStringLiteral("team-a/ci")), Qt::LeftButton);
        QCOMPARE(picker.selection(), (QList<Account>{{"builder", "team-a"}, {"ci", "team-a"}}));
        QCOMPARE(changes, 4);
        popover->hide();

        QPointer<QToolButton> remove = picker.findChild<QToolButton *>(QStringLiteral("RBACChipRemove:team-a/builder"));
        QTest::mouseClick(remove, Qt::LeftButton);
        QVERIFY(remove);
        QCOMPARE(picker.selection(), (QList<Account>{{"ci", "team-a"}}));
        QCOMPARE(chips(), QStringList{QStringLiteral("team-a/ci")});
        picker.openPopover();
        QCOMPARE(popover->search()->text(), QStringLiteral("TEAM"));
        QVERIFY(!ticked(QStringLiteral("team-a/builder")));
        QVERIFY(ticked(QStringLiteral("team-a/ci")));
        QTest::keyClicks(popover->search(), QStringLiteral("/"));
        QVERIFY(popover->emptyLabel()->isVisibleTo(popover) && !popover->list()->isVisibleTo(popover));
        QCOMPARE(popover->emptyLabel()->text(), QStringLiteral("No matches"));
        popover->hide();
    }

    // A role's name keeps to one line: a long one is shortened within the popover's width
    // instead of widening the list beyond it.
    void aLongRoleNameIsShortenedInItsRow()
    {
        RBACRolePicker picker(false);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        const QString name = QStringLiteral("read-") + QString(200, u'x');
        picker.setOptions({{"Role", name}});
        picker.setSelection(Role{"Role", name});
        picker.openPopover();
        RBACPickerPopover *popover = picker.popover();
        QVERIFY(QTest::qWaitForWindowExposed(popover));
        auto *row = popover->findChild<QPushButton *>(QStringLiteral("RBACRoleRow:Role/") + name);
        QVERIFY(row);
        QTRY_VERIFY(row->width() <= popover->list()->viewport()->width());
        QVERIFY(!popover->list()->horizontalScrollBar()->isVisible());
        auto *label = row->findChild<ElidedLabel *>();
        QVERIFY(label);
        QCOMPARE(label->fullText(), name);
        QVERIFY(label->text().endsWith(QStringLiteral("\u2026")));
        QVERIFY(label->geometry().right() < row->width());
        // The tick of the chosen row still shows beside it.
        auto *tick = row->findChild<QLabel *>(QStringLiteral("RBACChosenMark"));
        QVERIFY(tick && tick->geometry().right() < row->width());
        saveShot(*popover, QStringLiteral("rbac-role-long-name"));
        popover->hide();
    }

    // A long list makes its rows as they scroll near: a first batch, then more, with the
    // scroll range of the whole list from the start.
    void longListsMakeTheirRowsAsTheyScroll()
    {
        QList<Role> roles;
        for (int i = 0; i < 500; ++i)
            roles.append({QStringLiteral("ClusterRole"), QStringLiteral("role-%1").arg(i, 3, 10, QLatin1Char('0'))});
        RBACRolePicker picker(true);
        picker.resize(320, 34);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        picker.setOptions(roles);
        picker.openPopover();
        RBACPickerPopover *popover = picker.popover();
        QTRY_VERIFY(popover->isVisible());
        const auto made = [popover] {
            return popover->findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^RBACRoleRow:"))).size();
        };
        QCOMPARE(made(), RBACPickerPopover::rowBatch);
        QCOMPARE(popover->list()->height(), 240);
        const int rowHeight = popover->findChild<QPushButton *>(QStringLiteral("RBACRoleRow:ClusterRole/role-000"))->height();
        QScrollBar *bar = popover->list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QVERIFY2(qAbs(bar->maximum() + popover->list()->viewport()->height() - 500 * rowHeight) <= rowHeight,
                 qPrintable(QString::number(bar->maximum())));
        for (int i = 0; i < 40 && !popover->findChild<QPushButton *>(QStringLiteral("RBACRoleRow:ClusterRole/role-499")); ++i) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
        QCOMPARE(made(), 500);
        QTRY_COMPARE(popover->findChild<QPushButton *>(QStringLiteral("RBACRoleRow:ClusterRole/role-499"))->y(), 499 * rowHeight);
        // A search lists what it keeps, from its own first batch.
        QTest::keyClicks(popover->search(), QStringLiteral("role-49"));
        QTRY_COMPARE(made(), 10);
        popover->hide();

        // A list rebuilt while scrolled to its end (an account toggled there) shows its rows.
        QList<Account> options;
        for (int i = 0; i < 500; ++i)
            options.append({QStringLiteral("sa-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("team")});
        RBACServiceAccountPicker accounts;
        accounts.show();
        QVERIFY(QTest::qWaitForWindowExposed(&accounts));
        accounts.setOptions(options);
        accounts.openPopover();
        RBACPickerPopover *list = accounts.popover();
        QTRY_VERIFY(list->isVisible());
        QScrollBar *accountBar = list->list()->verticalScrollBar();
        const int accountRow = list->findChild<QPushButton *>(QStringLiteral("RBACAccountRow:team/sa-000"))->height();
        QTRY_VERIFY(accountBar->maximum() > 0);
        QVERIFY2(qAbs(accountBar->maximum() + list->list()->viewport()->height() - 500 * accountRow) <= accountRow,
                 qPrintable(QStringLiteral("%1 of rows %2 high").arg(accountBar->maximum()).arg(accountRow)));
        const auto atTheEnd = [&] {
            accountBar->setValue(accountBar->maximum());
            return list->findChild<QPushButton *>(QStringLiteral("RBACAccountRow:team/sa-499"))
                && accountBar->maximum() >= 499 * accountRow - 240 && accountBar->value() == accountBar->maximum();
        };
        QTRY_VERIFY(atTheEnd());
        accounts.toggle(options.last());
        QPushButton *last = list->findChild<QPushButton *>(QStringLiteral("RBACAccountRow:team/sa-499"));
        QVERIFY(last);
        QVERIFY(last->findChild<QLabel *>(QStringLiteral("RBACChosenMark")));
        list->hide();
    }

    // The closed controls: white 0.06 inside, outlined by half a point of white at 0.07 (one
    // pixel at half that strength here), on a black ground.
    void closedControlsAreOutlinedByHalfAPoint()
    {
        QWidget host;
        QPalette black = host.palette();
        black.setColor(QPalette::Window, Qt::black);
        host.setPalette(black);
        host.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&host);
        auto *focused = new QLineEdit; // the focus is elsewhere
        auto *roles = new RBACRolePicker(false);
        auto *accounts = new RBACServiceAccountPicker;
        column->addWidget(focused);
        column->addWidget(roles);
        column->addWidget(accounts);
        host.resize(300, 160);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        focused->setFocus();
        QVERIFY(!roles->hasFocus() && !accounts->control()->hasFocus());
        const QImage shot = host.grab().toImage();
        for (QWidget *control : {static_cast<QWidget *>(roles), static_cast<QWidget *>(accounts->control())}) {
            const auto at = [&](int y) { return shot.pixelColor(control->mapTo(&host, QPoint(control->width() / 2, y))); };
            const int edge = at(0).green();
            const int inside = at(control->height() / 2).green();
            QVERIFY2(qAbs(inside - qRound(0.06 * 255)) <= 2, qPrintable(QString::number(inside)));
            // Just above the fill; a whole point of 0.07 over it would reach 24.
            QVERIFY2(edge > inside && edge <= 20, qPrintable(QString::number(edge)));
        }
    }

    // A row is lighter only while chosen; under the pointer an unchosen row stays as it is, so
    // it never looks chosen (an account row's chosen fill is white 0.04).
    void pickerRowsAreFilledOnlyWhenChosen()
    {
        RBACRolePicker roles(false);
        roles.show();
        QVERIFY(QTest::qWaitForWindowExposed(&roles));
        roles.setOptions({{"Role", "admin"}, {"Role", "viewer"}});
        roles.setSelection(Role{"Role", "admin"});
        RBACServiceAccountPicker accounts;
        accounts.show();
        QVERIFY(QTest::qWaitForWindowExposed(&accounts));
        accounts.setOptions({{"builder", "team-a"}, {"ci", "team-a"}});
        accounts.setSelection({{"builder", "team-a"}});
        struct Case {
            RBACPickerPopover *popover;
            QString chosen;
            QString plain;
        };
        for (const Case &c : {Case{roles.popover(), QStringLiteral("RBACRoleRow:Role/admin"), QStringLiteral("RBACRoleRow:Role/viewer")},
                              Case{accounts.popover(), QStringLiteral("RBACAccountRow:team-a/builder"),
                                   QStringLiteral("RBACAccountRow:team-a/ci")}}) {
            if (c.popover == roles.popover())
                roles.openPopover();
            else
                accounts.openPopover();
            QVERIFY(QTest::qWaitForWindowExposed(c.popover));
            auto *chosen = c.popover->findChild<QPushButton *>(c.chosen);
            auto *plain = c.popover->findChild<QPushButton *>(c.plain);
            QVERIFY(chosen && plain);
            const auto lightness = [](QWidget *w) {
                return w->grab().toImage().pixelColor(w->width() - 3, w->height() / 2).lightness();
            };
            QVERIFY2(lightness(chosen) > lightness(plain), qPrintable(c.chosen));
            QTest::mouseMove(c.popover->search());
            QTRY_VERIFY(c.popover->search()->underMouse());
            const QImage idle = plain->grab().toImage();
            QTest::mouseMove(plain, plain->rect().center());
            QTRY_VERIFY(plain->underMouse());
            QVERIFY2(plain->grab().toImage() == idle, qPrintable(c.plain));
            QTest::mouseMove(c.popover->search());
            c.popover->hide();
        }
    }

    // Moving the binding to another namespace lets go of a Role of the namespace it left.
    void aRoleOfAnotherNamespaceIsLetGo()
    {
        WorkspaceFixture w;
        seed(w.store, w.record.id);
        RBACSheetServices services;
        services.store = &w.store;
        RBACCreationSheet sheet(K8sResource::roleBindings, w.record.id, services);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.form().namespaceName, QStringLiteral("kube-system"));
        sheet.rolePicker()->click();
        RBACPickerPopover *popover = sheet.rolePicker()->popover();
        QTRY_VERIFY(popover->isVisible());
        QVERIFY(!popover->findChild<QPushButton *>(QStringLiteral("RBACRoleRow:Role/admin"))); // team-a's
        auto *deployer = popover->findChild<QPushButton *>(QStringLiteral("RBACRoleRow:Role/deployer"));
        QVERIFY(deployer);
        deployer->click();
        QCOMPARE(sheet.form().roleRef, std::optional(Role{"Role", "deployer"}));
        sheet.namespacePicker()->setCurrentText(QStringLiteral("team-a"));
        QVERIFY(!sheet.form().roleRef);
        QVERIFY(message(sheet, "ROLE REFERENCE")->isVisible());
    }

    // From an empty form to a created binding: the messages, the pickers, a refused apply shown
    // in the banner with the form kept, then a success that closes the sheet and relists.
    void aBindingIsCreatedThroughTheApply()
    {
        WorkspaceFixture w;
        seed(w.store, w.record.id);
        K8sOperations operations;
        QStringList applied;
        QString answer = QStringLiteral("Error from server (Forbidden): rolebindings is forbidden");
        int relists = 0;
        QString previewed;
        RBACSheetServices services;
        services.store = &w.store;
        services.operations = &operations;
        // While `holding`, an apply waits for `release` (a Create still running).
        bool holding = false;
        QPromise<void> release;
        services.apply = [&](QString yaml) -> QCoro::Task<QString> {
            applied << yaml;
            if (holding) {
                QFuture<void> released = release.future();
                co_await released;
            }
            const QString reply = answer;
            co_return reply;
        };
        services.relist = [&] { ++relists; };
        services.preview = [&](const QString &yaml) { previewed = yaml; };
        RBACCreationSheet sheet(K8sResource::roleBindings, w.record.id, services);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.windowTitle(), QStringLiteral("Create RoleBinding"));
        QCOMPARE(sheet.form().namespaceName, QStringLiteral("kube-system")); // "default" is not offered: the first one is
        QCOMPARE(message(sheet, "BINDING NAME")->text(), QStringLiteral("— Name is required"));
        QCOMPARE(message(sheet, "ROLE REFERENCE")->text(), QStringLiteral("— Select a role reference"));
        QCOMPARE(sheet.findChild<QLabel *>(QStringLiteral("RBACSubjectsMessage"))->text(),
                 QStringLiteral("Add at least one subject"));
        QVERIFY(!sheet.createButton()->isEnabled());

        sheet.rolePicker()->click();
        RBACPickerPopover *popover = sheet.rolePicker()->popover();
        QTRY_VERIFY(popover->isVisible());
        QTest::keyClicks(popover->search(), QStringLiteral("reader"));
        auto *row = popover->findChild<QPushButton *>(QStringLiteral("RBACRoleRow:ClusterRole/Pod Reader"));
        QVERIFY(row);
        row->click();
        QVERIFY(!popover->isVisible());
        QCOMPARE(sheet.nameField()->text(), QStringLiteral("pod-reader"));
        QVERIFY(sheet.showsNameHint());
        QVERIFY(message(sheet, "ROLE REFERENCE")->isHidden());

        sheet.users()->field()->setText(QStringLiteral("jane #ops"));
        QTest::keyClick(sheet.users()->field(), Qt::Key_Return);
        sheet.accountPicker()->toggle(Account{"builder", "team-a"});
        QVERIFY(sheet.createButton()->isEnabled());
        QCoreApplication::processEvents(); // the picture only: lay the grown chip rows out
        saveShot(sheet, QStringLiteral("rbac-binding-sheet"));

        sheet.createButton()->click();
        QTRY_COMPARE(sheet.failureText(), answer);
        QVERIFY(sheet.isVisible());
        QCOMPARE(operations.operations().first().kind, QStringLiteral("RoleBinding"));
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied.first(), sheet.manifest());
        QVERIFY(applied.first().contains(QStringLiteral("\"jane #ops\"")) || applied.first().contains(QStringLiteral("'jane #ops'")));
        QCOMPARE(relists, 0);
        saveShot(sheet, QStringLiteral("rbac-binding-sheet-failed"));

        // A new Create hides the former failure while it runs.
        answer.clear();
        holding = true;
        release.start();
        sheet.createButton()->click();
        QTRY_COMPARE(applied.size(), 2);
        QCOMPARE(sheet.failureText(), QString());
        QVERIFY(sheet.isVisible());
        release.finish();
        QTRY_VERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        QCOMPARE(relists, 1);
        QCOMPARE(applied.size(), 2);
        QVERIFY(previewed.isEmpty());
    }

    // A failure too long for the banner shows its first three lines, the last one cut at its
    // end; the banner is as tall as those three lines.
    void aLongFailureShowsItsFirstThreeLines()
    {
        RBACSheetFrame sheet(QStringLiteral("link"), QStringLiteral("Create RoleBinding"), 520);
        QString message;
        for (int i = 1; i <= 12; ++i)
            message += QStringLiteral("line%1 of the refusal that the cluster sent back ").arg(i);
        sheet.showFailure(message.trimmed());
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCoreApplication::processEvents();
        saveShot(sheet, QStringLiteral("rbac-sheet-long-failure"));
        QCOMPARE(sheet.failureText(), message.trimmed());
        auto *banner = sheet.findChild<QLabel *>(QStringLiteral("RBACSheetBannerText"));
        QVERIFY(banner);
        const QStringList shown = banner->text().split(u'\n');
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown.first().startsWith(QStringLiteral("line1 of the refusal")), qPrintable(shown.first()));
        QVERIFY2(shown.last().endsWith(QChar(0x2026)), qPrintable(shown.last()));
        QVERIFY(banner->height() >= 3 * banner->fontMetrics().lineSpacing());

        // A short one stands whole on its line.
        sheet.showFailure(QStringLiteral("kubectl exited 1"));
        QCOMPARE(banner->text(), QStringLiteral("kubectl exited 1"));
    }

    // The name field's outline is half a point: a pixel at half the colour's strength, red
    // while its section shows a message.
    void theNameFieldIsOutlinedByHalfAPoint()
    {
        QWidget host;
        QPalette black = host.palette();
        black.setColor(QPalette::Window, Qt::black);
        host.setPalette(black);
        host.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&host);
        auto *plain = new QLineEdit;
        plain->setStyleSheet(RBACSheetFrame::textFieldStyle(false));
        auto *invalid = new QLineEdit;
        invalid->setStyleSheet(RBACSheetFrame::textFieldStyle(true));
        column->addWidget(plain);
        column->addWidget(invalid);
        host.resize(300, 120);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage shot = host.grab().toImage();
        const auto topEdge = [&](QWidget *field) { return shot.pixelColor(field->mapTo(&host, QPoint(field->width() / 2, 0))); };
        // Red at 0.55 halved over the dark ground; at a whole point it would be twice as strong.
        const QColor red = topEdge(invalid);
        QVERIFY2(red.red() >= qRound(0.22 * 255) && red.red() <= qRound(0.36 * 255), qPrintable(red.name()));
        // White at 0.07 halved: barely above the field's own ground of white at 0.06.
        const QColor faint = topEdge(plain);
        QVERIFY2(faint.green() <= qRound(0.09 * 255), qPrintable(faint.name()));
    }

    // The subjects' own sections are headed like every other section of the sheet.
    void subjectSectionsAreHeadedLikeTheOthers()
    {
        WorkspaceFixture w;
        seed(w.store, w.record.id);
        RBACSheetServices services;
        services.store = &w.store;
        RBACCreationSheet sheet(K8sResource::roleBindings, w.record.id, services);
        const auto heading = [&](const QString &title) -> QLabel * {
            for (QLabel *label : sheet.findChildren<QLabel *>())
                if (label->text() == title)
                    return label;
            return nullptr;
        };
        const QLabel *reference = heading(QStringLiteral("NAMESPACE"));
        QVERIFY(reference);
        for (const QString &title : {QStringLiteral("USERS"), QStringLiteral("GROUPS"), QStringLiteral("SERVICE ACCOUNTS")}) {
            const QLabel *label = heading(title);
            QVERIFY2(label, qPrintable(title));
            QCOMPARE(label->font(), reference->font());
            QCOMPARE(label->styleSheet(), reference->styleSheet());
        }
    }

    // A cluster-wide binding has no namespace and offers no "system:" roles; the preview hands
    // the very text Create would apply to the drawer and closes the sheet.
    void aClusterBindingPreviews()
    {
        WorkspaceFixture w;
        seed(w.store, w.record.id);
        QString previewed;
        RBACSheetServices services;
        services.store = &w.store;
        services.preview = [&](const QString &yaml) { previewed = yaml; };
        RBACCreationSheet sheet(K8sResource::clusterRoleBindings, w.record.id, services);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(!sheet.namespacePicker());
        QCOMPARE(sheet.rolePicker()->shownText(), QStringLiteral("Select cluster role…"));
        sheet.rolePicker()->click();
        QTRY_VERIFY(sheet.rolePicker()->popover()->isVisible());
        QVERIFY(!sheet.rolePicker()->popover()->findChild<QPushButton *>(QStringLiteral("RBACRoleRow:ClusterRole/system:node")));
        sheet.rolePicker()->popover()->findChild<QPushButton *>(QStringLiteral("RBACRoleRow:ClusterRole/admin"))->click();
        sheet.groups()->field()->setText(QStringLiteral("ops"));
        QTest::keyClick(sheet.groups()->field(), Qt::Key_Return);
        QVERIFY(sheet.previewButton()->isEnabled());
        const QString manifest = sheet.manifest();
        QVERIFY(manifest.contains(QStringLiteral("ClusterRoleBinding")));
        sheet.previewButton()->click();
        QCOMPARE(previewed, manifest);
        QVERIFY(!sheet.isVisible());

        // Created, it stands in the operations list as the kind it made.
        K8sOperations operations;
        services.operations = &operations;
        services.apply = [](QString) -> QCoro::Task<QString> { co_return QString(); };
        RBACCreationSheet created(K8sResource::clusterRoleBindings, w.record.id, services);
        created.show();
        QVERIFY(QTest::qWaitForWindowExposed(&created));
        created.rolePicker()->click();
        QTRY_VERIFY(created.rolePicker()->popover()->isVisible());
        created.rolePicker()->popover()->findChild<QPushButton *>(QStringLiteral("RBACRoleRow:ClusterRole/admin"))->click();
        created.groups()->field()->setText(QStringLiteral("ops"));
        QTest::keyClick(created.groups()->field(), Qt::Key_Return);
        QVERIFY(created.createButton()->isEnabled());
        created.createButton()->click();
        QTRY_COMPARE(operations.operations().size(), 1);
        QCOMPARE(operations.operations().first().kind, QStringLiteral("ClusterRoleBinding"));
    }
};

OBRE_TEST(RBACCreationSheetTest)

#include "RBACCreationSheetTest.moc"
