/*
 * Drives the sheet that builds a Role or ClusterRole, with its rule cards and resource picker,
 * through clicks and key presses, and checks the form, the YAML and the painted pixels. A press on
 * a card changes its rule, the sheet's form holds the rules beside the name, and the create button
 * is enabled only once the form is complete. Creating passes the manifest to the apply callback,
 * whose returned text is a failure message or, on success, empty. Some tests use a card, picker or
 * input on its own, and the last one opens the sheets from the workspace view.
 */
#include "RBACSheetFixture.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "kubernetes/ui/workspace/K8sCreateButton.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/ui/rbac/RBACPickers.h"
#include "kubernetes/ui/rbac/RBACWorkspaceHooks.h"
#include "kubernetes/ui/rbac/ServiceAccountCreationSheet.h"
#include "kubernetes/ui/rbac/RBACTokenizedInput.h"
#include "kubernetes/ui/rbac/RoleCreationSheet.h"

#include "kubernetes/models/PolicyRuleEdits.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/HairlineRule.h"
#include "platform/ui/Motion.h"

#include <QComboBox>
#include <QPropertyAnimation>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <yaml-cpp/yaml.h>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Reads the labels on the cards, not the form, so it shows whether the visible numbering follows
// additions and deletions.
QStringList titles(const RoleCreationSheet &sheet)
{
    QStringList shown;
    for (RBACRuleEditor *card : sheet.cards())
        shown.append(card->title()->text());
    return shown;
}

} // namespace

// Each test builds its own widgets, and its own fixture where it needs a store, so the tests do
// not depend on the order they run in.
class RoleCreationSheetTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh Role sheet, one rule filled through its card (picker, "*", verbs, presets, typed
    // group, resource names), then a second incomplete rule that alone blocks the form.
    void aRuleIsEditedThroughItsCard()
    {
        WorkspaceFixture w;
        seed(w.store, w.record.id);
        RBACSheetServices services;
        services.store = &w.store;
        RoleCreationSheet sheet(K8sResource::roles, w.record.id, services);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.windowTitle(), QStringLiteral("Create Role"));
        QCOMPARE(sheet.form().namespaceName, QStringLiteral("kube-system"));
        QCOMPARE(message(sheet, "NAME")->text(), QStringLiteral("— Name is required"));
        // A fresh sheet already has one rule, so the message about having no rules stays hidden
        // even though that rule is incomplete.
        QVERIFY(sheet.rulesMessage()->isHidden());
        QCOMPARE(titles(sheet), QStringList{"Rule 1"});
        RBACRuleEditor *card = sheet.cards().first();
        // The core API group is the empty string in the rule; "core" is only the chip's text.
        QCOMPARE(card->groupChips(), QStringList{"core"});
        QCOMPARE(card->resourcesMessage()->text(), QStringLiteral("— Add at least one resource"));
        QCOMPARE(card->verbsMessage()->text(), QStringLiteral("— Add at least one verb"));
        // The rule's messages are set at 9.5 px, under the section titles' 9.
        QCOMPARE(card->resourcesMessage()->font().pointSizeF() / 0.75, 9.5);
        // Dividing points by 0.75 gives pixels at 96 to the inch: 7.125 points are 9.5 pixels.
        QCOMPARE(card->verbsMessage()->font().pointSizeF() / 0.75, 9.5);
        // The card's four section titles are spaced 0.6 apart, tighter than the sheet's headings.
        QStringList spacedTitles;
        // The spacing cannot be compared exactly: 0.6 is 38.4 sixty-fourths, and kept as 38 it
        // reads 0.594, which is within the 0.02 allowed.
        for (QLabel *label : card->findChildren<QLabel *>())
            if (std::abs(label->font().letterSpacing() - 0.6) < 0.02) // kept in 1/64ths
                spacedTitles.append(label->text());
        spacedTitles.sort();
        QCOMPARE(spacedTitles, (QStringList{"API GROUPS", "RESOURCE NAMES", "RESOURCES", "VERBS"}));
        // The first label under the message's parent has to be the heading itself for this to
        // measure the right text.
        QVERIFY(std::abs(message(sheet, "NAME")->parentWidget()->findChild<QLabel *>()->font().letterSpacing() - 0.7) < 0.02);
        QVERIFY(!sheet.createButton()->isEnabled());
        saveShot(sheet, QStringLiteral("rbac-role-sheet-fresh"));

        // The blanks around the name are typed on purpose: the manifest further down has to hold
        // "pod-reader" without them.
        QTest::keyClicks(sheet.nameField(), QStringLiteral(" pod-reader "));
        QVERIFY(message(sheet, "NAME")->isHidden());
        card->resourcePicker()->click();
        RBACPickerPopover *popover = card->resourcePicker()->popover();
        QTRY_VERIFY(popover->isVisible());
        QTest::keyClicks(popover->search(), QStringLiteral("deploy"));
        // Rows are found by the plural resource name, while the chip that results shows the title
        // "Deployments".
        popover->findChild<QPushButton *>(QStringLiteral("RBACResourceRow:deployments"))->click();
        // The row is looked up again after the press, so the check does not depend on the old
        // button having survived the choice.
        QTRY_VERIFY(popover->findChild<QPushButton *>(QStringLiteral("RBACResourceRow:deployments")));
        QVERIFY(popover->isVisible()); // stays open for more
        popover->hide();
        QCOMPARE(card->resourceChips(), QStringList{"Deployments"});
        // Choosing Deployments also brings in the group it belongs to, "apps", behind the "core"
        // that was there from the start.
        QCOMPARE(card->groupChips(), (QStringList{"core", "apps"}));
        QVERIFY(card->resourcesMessage()->isHidden());

        // Verb buttons toggle: get and list go in, the second press on get takes it out, and list
        // alone remains.
        card->verbButton("get")->click();
        card->verbButton("list")->click();
        card->verbButton("get")->click();
        QCOMPARE(sheet.form().rules.first().verbs, QStringList{"list"});
        card->presetButton("Read-only")->click();
        QCOMPARE(sheet.form().rules.first().verbs, (QStringList{"get", "list", "watch"}));
        // The groups go from core and apps to apps alone, and then the typed one is added at the
        // end without its blanks.
        card->groupButton("core")->click();
        card->otherGroupField()->setText(QStringLiteral("  example.com "));
        QTest::keyClick(card->otherGroupField(), Qt::Key_Return);
        QCOMPARE(sheet.form().rules.first().apiGroups, (QStringList{"apps", "example.com"}));
        QVERIFY(card->resourceNames()->isHidden());
        card->resourceNamesButton()->click();
        QVERIFY(card->showsResourceNames());
        // The field fades in over 0.15 s, easing out.
        const auto *fold = card->resourceNames()->findChild<QPropertyAnimation *>(QStringLiteral("motionFadeIn"));
        QVERIFY(fold);
        // QPropertyAnimation counts in milliseconds, so the 0.15 s passed to Motion::easeOut()
        // below is 150 here.
        QCOMPARE(fold->duration(), 150);
        QCOMPARE(fold->easingCurve(), Motion::easeOut(0.15).easing());
        card->resourceNames()->field()->setText(QStringLiteral("web"));
        QTest::keyClick(card->resourceNames()->field(), Qt::Key_Return);
        QCOMPARE(sheet.form().rules.first().resourceNames, QStringList{"web"});
        // Name, resource and verb are now all present, which is enough for the form; resource
        // names are not required.
        QVERIFY(sheet.createButton()->isEnabled());
        // A name typed but never added is not part of the rule, and is gone once the row folds.
        card->resourceNames()->field()->setText(QStringLiteral("api"));
        card->resourceNamesButton()->click();
        QVERIFY(card->resourceNames()->isHidden());
        QVERIFY(card->findChild<QWidget *>(QStringLiteral("motionFadeOut"))); // and fades out
        // The row is unfolded again only to look inside: the uncommitted "api" has gone from the
        // field, while "web" stays in the rule.
        card->resourceNamesButton()->click();
        QVERIFY(card->resourceNames()->field()->text().isEmpty());
        QCOMPARE(sheet.form().rules.first().resourceNames, QStringList{"web"});
        // The "other…" field: 94 points with its padding, outlined orange while it has focus.
        QCOMPARE(card->otherGroupField()->width(), 94);
        // Reads the middle of the top pixel row, where the outline runs clear of the corners. Each
        // call grabs the field afresh, so the lambda can be polled while the repaint is pending.
        const auto outline = [&] {
            return card->otherGroupField()->grab().toImage().pixelColor(card->otherGroupField()->width() / 2, 0);
        };
        const QColor unfocused = outline();
        // A widget reports focus only while its window is the active one, so the window is
        // activated before the field is given focus.
        sheet.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        card->otherGroupField()->setFocus();
        QTRY_VERIFY(card->otherGroupField()->hasFocus());
        // Orange shows as red well above blue. The unfocused outline, taken earlier, has to be
        // near neutral, so the two limits (30 and 10) cannot both be met by the same colour.
        QTRY_VERIFY(outline().red() > outline().blue() + 30);
        QVERIFY(unfocused.red() < unfocused.blue() + 10);
        saveShot(sheet, QStringLiteral("rbac-role-sheet-other-group-focused"));
        sheet.nameField()->setFocus();

        sheet.addRuleButton()->click();
        QCOMPARE(titles(sheet), (QStringList{"Rule 1", "Rule 2"}));
        RBACRuleEditor *second = sheet.cards().at(1);
        second->allResourcesButton()->click();
        QCOMPARE(sheet.form().rules.at(1).resources, QStringList{"*"});
        // One incomplete rule disables creation for the whole sheet, although the first rule and
        // the name are still valid.
        QVERIFY(!sheet.createButton()->isEnabled());
        QVERIFY(card->verbsMessage()->isHidden());
        QCOMPARE(second->verbsMessage()->text(), QStringLiteral("— Add at least one verb"));
        for (int round = 0; round < 3; ++round) // the picture only: lay the grown cards out
            QCoreApplication::processEvents();
        saveShot(sheet, QStringLiteral("rbac-role-sheet-two-rules"));

        // An invalid form has to give a manifest that parses to nothing, not a partly filled
        // document.
        const YAML::Node doc = YAML::Load(sheet.manifest().toStdString());
        QVERIFY(!doc.IsDefined() || doc.IsNull()); // refused while invalid
        // The missing verb was the only gap, so this one press makes the whole form valid and the
        // manifest appears.
        second->verbButton("*")->click();
        const YAML::Node filled = YAML::Load(sheet.manifest().toStdString());
        QCOMPARE(QString::fromStdString(filled["metadata"]["name"].as<std::string>()), "pod-reader");
        QCOMPARE(QString::fromStdString(filled["metadata"]["namespace"].as<std::string>()), "kube-system");
        QCOMPARE(filled["rules"].size(), 2u);
        QCOMPARE(QString::fromStdString(filled["rules"][0]["resourceNames"][0].as<std::string>()), "web");
    }

    // Return hands the text on without the blanks at its ends (tabs and every Unicode space, not
    // line breaks), never a blank one, and a repeated one as well; the field empties every time.
    void theInlineInputHandsOnItsTrimmedText()
    {
        QStringList handed;
        RBACInlineTokenInput input(u"other\u2026"_s, [&](const QString &text) { handed << text; });
        input.show();
        // Four inputs give three results. The first loses its no-break and em spaces, the second
        // is nothing but blanks and is not handed on, the third repeats "apps" and is, and the
        // last keeps its inner blank and its line break but loses the space after the break.
        for (const QString &typed : {u" \u00A0apps\t\u2003"_s, u" \t\u00A0"_s, u"apps"_s, u"\tex ample\n "_s}) {
            input.setText(typed);
            QTest::keyClick(&input, Qt::Key_Return);
            QVERIFY(input.text().isEmpty());
        }
        QCOMPARE(handed, (QStringList{u"apps"_s, u"apps"_s, u"ex ample\n"_s}));
    }

    // Deleting renumbers the cards and each keeps its own folded state; deleting the only rule
    // leaves the rules message until a rule is added again. A ClusterRole has no namespace.
    void rulesAreAddedAndDeleted()
    {
        WorkspaceFixture w;
        QStringList applied;
        RBACSheetServices services;
        services.store = &w.store;
        // Returning an empty text reports success, after which the sheet is expected to close by
        // itself.
        services.apply = [&](QString yaml) -> QCoro::Task<QString> {
            applied << yaml;
            co_return QString();
        };
        RoleCreationSheet sheet(K8sResource::clusterRoles, w.record.id, services);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.windowTitle(), QStringLiteral("Create ClusterRole"));
        QVERIFY(!sheet.namespacePicker());
        QCOMPARE(sheet.nameField()->placeholderText(), QStringLiteral("e.g. pod-reader-global"));
        // The sheet opens with one rule, so two presses make three cards.
        sheet.addRuleButton()->click();
        sheet.addRuleButton()->click();
        // Only the third card is unfolded. With the first one deleted it moves to index 1 and is
        // titled "Rule 2", and it has to be the one still showing its resource names.
        sheet.cards().at(2)->resourceNamesButton()->click();
        sheet.cards().first()->deleteButton()->click();
        QCOMPARE(titles(sheet), (QStringList{"Rule 1", "Rule 2"}));
        QVERIFY(!sheet.cards().at(0)->showsResourceNames());
        QVERIFY(sheet.cards().at(1)->showsResourceNames());
        // Both presses go to index 0 because the remaining card moves up after the first deletion.
        // The list is asked for again each time, since a card fetched earlier may be the deleted
        // one.
        sheet.cards().at(0)->deleteButton()->click();
        sheet.cards().at(0)->deleteButton()->click();
        QVERIFY(sheet.form().rules.isEmpty());
        QCOMPARE(sheet.rulesMessage()->text(), QStringLiteral("— At least one rule is required"));
        sheet.addRuleButton()->click();
        QVERIFY(sheet.rulesMessage()->isHidden());
        // A rule added to an emptied list starts out like the one in a fresh sheet, with the core
        // group already chosen.
        QCOMPARE(sheet.cards().first()->groupChips(), QStringList{"core"});
        QCOMPARE(titles(sheet), QStringList{"Rule 1"});

        // The capital letter alone makes this name invalid, and the field shows the format message
        // in place of the one for a missing name.
        QTest::keyClicks(sheet.nameField(), QStringLiteral("Reader"));
        QCOMPARE(message(sheet, "NAME")->text(),
                 QStringLiteral("— Lowercase letters, numbers, and hyphens (max 253 chars)"));
        sheet.nameField()->clear();
        QTest::keyClicks(sheet.nameField(), QStringLiteral("reader"));
        // "*" for the resources and the "Full access" preset for the verbs are the shortest way to
        // a complete rule.
        sheet.cards().first()->allResourcesButton()->click();
        sheet.cards().first()->presetButton("Full access")->click();
        QVERIFY(sheet.createButton()->isEnabled());
        sheet.createButton()->click();
        // Closing is polled for, because the sheet goes only after the apply coroutine has
        // returned.
        QTRY_VERIFY(!sheet.isVisible());
        QCOMPARE(applied.size(), 1);
        const YAML::Node doc = YAML::Load(applied.first().toStdString());
        QCOMPARE(QString::fromStdString(doc["kind"].as<std::string>()), "ClusterRole");
        // The document is const, so asking for a missing key does not create it; the node that
        // comes back tests as false.
        QVERIFY(!doc["metadata"]["namespace"]);
    }

    // While "Creating…" shows, the form stays editable and "Add Rule" still works; what is
    // applied is the manifest of the moment "Create" was pressed, and a failed apply keeps the
    // whole form, the rules added meanwhile included.
    void theFormStaysEditableWhileCreating()
    {
        WorkspaceFixture w;
        QStringList applied;
        // Holds the apply callback open until the test finishes the promise, which gives it time
        // to edit the form while creation is in progress.
        QPromise<void> release;
        release.start();
        RBACSheetServices services;
        services.store = &w.store;
        services.apply = [&](QString yaml) -> QCoro::Task<QString> {
            applied << yaml;
            QFuture<void> released = release.future();
            // The coroutine stops here with the YAML already recorded. Its result, the failure
            // text, reaches the sheet only after release.finish().
            co_await released;
            co_return QStringLiteral("roles.rbac.authorization.k8s.io is forbidden");
        };
        RoleCreationSheet sheet(K8sResource::roles, w.record.id, services);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QTest::keyClicks(sheet.nameField(), QStringLiteral("reader"));
        sheet.cards().first()->allResourcesButton()->click();
        sheet.cards().first()->verbButton("get")->click();
        QVERIFY(sheet.createButton()->isEnabled());
        sheet.createButton()->click();
        // No waiting is needed: the click runs the callback up to its first suspension, so the
        // "Creating…" widget and the recorded YAML are both there when click() returns.
        auto *creating = sheet.findChild<QWidget *>(QStringLiteral("RBACCreating"));
        QVERIFY(creating && creating->isVisibleTo(&sheet));
        QCOMPARE(applied.size(), 1);
        QCoreApplication::processEvents();
        saveShot(*creating, QStringLiteral("rbac-role-sheet-creating"));

        QVERIFY(sheet.nameField()->isEnabled() && sheet.addRuleButton()->isEnabled());
        sheet.addRuleButton()->click();
        // Typed at the end of the existing text, which makes the form's name "reader-2" while the
        // manifest already sent still says "reader".
        QTest::keyClicks(sheet.nameField(), QStringLiteral("-2"));
        QCOMPARE(sheet.form().rules.size(), 2);
        QCOMPARE(titles(sheet), (QStringList{"Rule 1", "Rule 2"}));
        const YAML::Node sent = YAML::Load(applied.first().toStdString());
        QCOMPARE(QString::fromStdString(sent["metadata"]["name"].as<std::string>()), "reader");
        QCOMPARE(sent["rules"].size(), 1u);

        // Lets the suspended callback go on and return its error. That may take a turn of the
        // event loop, so the failure text is polled for.
        release.finish();
        QTRY_VERIFY(!sheet.failureText().isEmpty());
        QVERIFY(sheet.isVisible());
        QCOMPARE(sheet.form().name, QStringLiteral("reader-2"));
        QCOMPARE(sheet.form().rules.size(), 2);
        QCOMPARE(sheet.form().rules.first().verbs, QStringList{"get"});
        QCOMPARE(titles(sheet), (QStringList{"Rule 1", "Rule 2"}));
    }

    // "Add Rule" is outlined half a point wide: at one device pixel a point, its edge carries
    // only part of the outline's 0.2 on top of the 0.07 fill. The rules caption stands between
    // two half-point lines of white at 0.06.
    void halfPointLines()
    {
        WorkspaceFixture w;
        RBACSheetServices services;
        services.store = &w.store;
        RoleCreationSheet sheet(K8sResource::roles, w.record.id, services);
        sheet.resize(560, 740);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QPushButton *button = sheet.addRuleButton();
        QImage image(button->size(), QImage::Format_ARGB32);
        // Starting from a transparent image makes the alpha of a pixel a measure of what the
        // button itself painted there.
        image.fill(Qt::transparent);
        // Passing DrawChildren alone leaves out DrawWindowBackground, so no window colour is mixed
        // into the alpha values read below.
        button->render(&image, {}, {}, QWidget::DrawChildren);
        const int middle = button->height() / 2;
        // Row 2 lies inside the outline and gives the plain fill; column 0 at mid-height gives the
        // outline on top of that fill.
        const int fill = qAlpha(image.pixel(button->width() / 2, 2));
        const int edge = qAlpha(image.pixel(0, middle));
        // 0.07 of 255 is 17.85, rounded to 18, so an alpha from 16 to 20 passes.
        QVERIFY2(qAbs(fill - qRound(0.07 * 255)) <= 2, qPrintable(QString::number(fill)));
        // A whole-point outline adds about 0.13 of strength here; half a point about 0.07.
        QVERIFY2(edge - fill > 8 && edge - fill < qRound(0.11 * 255),
                 qPrintable(QStringLiteral("fill %1, edge %2").arg(fill).arg(edge)));

        const QList<QWidget *> rules = sheet.findChildren<QWidget *>(u"captionRule"_s);
        QCOMPARE(rules.size(), 2);
        for (const QWidget *widget : rules) {
            const auto *rule = dynamic_cast<const HairlineRule *>(widget);
            QVERIFY(rule);
            // An alpha of 15 is 0.06 of 255, which is 15.3, rounded.
            QCOMPARE(rule->color(), QColor(255, 255, 255, 15));
            // The widget takes up a whole pixel of layout height even though the line it stands
            // for is half a point.
            QCOMPARE(rule->height(), 1);
        }

        // The rule card and its toggle buttons are outlined half a point wide too, in the
        // strength of their state: the card white 0.07, an off button white 0.06, an on one
        // orange 0.3 (quick group, "*") or 0.35 (verb).
        RBACRuleEditor *card = sheet.cards().first();
        const auto outlineOf = [](const QWidget *widget) -> std::pair<QColor, qreal> {
            // A widget without an outline gives an invalid colour and a radius of -1, which match
            // none of the expected pairs, so the comparison fails instead of a null pointer being
            // read.
            const HairlineOutline *outline = HairlineOutline::of(widget);
            return outline ? std::pair{outline->color(), outline->cornerRadius()} : std::pair{QColor(), -1.0};
        };
        const QColor orange(249, 115, 22);
        // The colour is taken by value, so setting the alpha leaves the shared orange as it was.
        // For example, 0.35 of 255 is 89.25 and gives an alpha of 89.
        const auto at = [](QColor color, double opacity) {
            color.setAlpha(qRound(opacity * 255));
            return color;
        };
        QCOMPARE(outlineOf(card), (std::pair{at(Qt::white, 0.07), 8.0}));
        // A fresh rule holds the core group and nothing else, so "core" is the one button here in
        // the on state.
        QCOMPARE(outlineOf(card->groupButton(u"core"_s)), (std::pair{at(orange, 0.3), 4.0}));
        QCOMPARE(outlineOf(card->groupButton(u"apps"_s)), (std::pair{at(Qt::white, 0.06), 4.0}));
        QCOMPARE(outlineOf(card->verbButton(u"get"_s)), (std::pair{at(Qt::white, 0.06), 4.0}));
        QCOMPARE(outlineOf(card->allResourcesButton()), (std::pair{at(Qt::white, 0.06), 5.0}));
        // Pressing the buttons must change the outline's colour and leave its corner radius alone.
        card->verbButton(u"get"_s)->click();
        card->allResourcesButton()->click();
        QCOMPARE(outlineOf(card->verbButton(u"get"_s)), (std::pair{at(orange, 0.35), 4.0}));
        QCOMPARE(outlineOf(card->allResourcesButton()), (std::pair{at(orange, 0.3), 5.0}));
        // No style-sheet border beside it: a whole pixel at the card's edge would be far
        // stronger than the fill.
        QImage shot(card->size(), QImage::Format_ARGB32);
        shot.fill(Qt::transparent);
        card->render(&shot, {}, {}, QWidget::DrawChildren);
        // The fill is read three rows above the card's bottom edge and the outline at column 0,
        // halfway down.
        const int cardFill = qAlpha(shot.pixel(card->width() / 2, card->height() - 3));
        const int cardEdge = qAlpha(shot.pixel(0, card->height() / 2));
        // 0.06 of 255 rounds to 15, so the edge may exceed the fill by at most 14 steps.
        QVERIFY2(cardEdge - cardFill < qRound(0.06 * 255),
                 qPrintable(QStringLiteral("fill %1, edge %2").arg(cardFill).arg(cardEdge)));
    }

    // The verbs stand in their order, 5 apart, and wrap onto more lines when the card narrows;
    // the quick groups keep one line and scroll sideways instead.
    void verbsWrapWithTheCard()
    {
        RBACRuleEditor card(kube::RoleCreationFormModel::PolicyRuleEntry{});
        // The card starts wide enough for the verbs to share one line, which the narrowing below
        // then has to break.
        card.resize(560, card.sizeHint().height());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const auto verbs = kube::ruleEdits::offeredVerbs();
        const auto geometry = [&](const QString &verb) { return card.verbButton(verb)->geometry(); };
        // QRect::right() is the last column inside the rectangle, hence the extra 1: a button
        // covering columns 0 to 39 puts the next one at 39 + 1 + 5 = 45.
        QCOMPARE(geometry(verbs.at(1)).left(), geometry(verbs.at(0)).right() + 1 + 5);
        QCOMPARE(geometry(u"*"_s).top(), geometry(u"get"_s).top());

        // The layout may settle only after the resize returns, so the first check on the narrow
        // card is polled.
        card.resize(170, card.height());
        QTRY_VERIFY(geometry(u"*"_s).top() > geometry(u"get"_s).top());
        for (qsizetype i = 1; i < verbs.size(); ++i) { // reading order is kept
            // A verb has to be either on a lower line than the one before it or on the same line
            // and further right; nothing else keeps the reading order.
            const QRect before = geometry(verbs.at(i - 1)), at = geometry(verbs.at(i));
            QVERIFY(at.top() > before.top() || (at.top() == before.top() && at.left() > before.right()));
        }
        // The verbs' area grows with its rows: the last line is not cut off.
        const QPushButton *star = card.verbButton(u"*"_s);
        // bottom() is the last row inside the button, so being less than the parent's height means
        // that the whole button fits: in a parent 50 high, 49 is the largest value allowed.
        QTRY_VERIFY(star->geometry().bottom() < star->parentWidget()->height());
        // At the same narrow width the quick groups still share one line.
        QCOMPARE(card.groupButton(u"storage"_s)->geometry().top(), card.groupButton(u"core"_s)->geometry().top());
    }

    // One press on a card, from a given rule: "*" among the resources stands alone or goes
    // alone, the "*" verb is one verb among the others, a chip removes its entry (not the name
    // it shows), a preset replaces the verbs, a quick group comes and goes.
    void cardPressesEditTheRule_data()
    {
        // A row gives the rule before the press, the press itself and the rule expected after it.
        // The press is written as a type and a target, such as "verb:get", or as "all" for the
        // button that needs no target.
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("resources");
        QTest::addColumn<QStringList>("verbs");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QStringList>("groupsAfter");
        QTest::addColumn<QStringList>("resourcesAfter");
        QTest::addColumn<QStringList>("verbsAfter");
        // One entry, the empty string, which is how a rule names the core group.
        const QStringList core{QString()};
        QTest::newRow("all resources drops the others")
            << core << QStringList{"pods", "secrets"} << QStringList{} << "all" << core << QStringList{"*"}
            << QStringList{};
        QTest::newRow("all resources again keeps the others")
            << core << QStringList{"*", "pods"} << QStringList{} << "all" << core << QStringList{"pods"}
            << QStringList{};
        QTest::newRow("the * verb leaves the others")
            << core << QStringList{} << QStringList{"*", "get"} << "verb:*" << core << QStringList{}
            << QStringList{"get"};
        QTest::newRow("another verb leaves *")
            << core << QStringList{} << QStringList{"*"} << "verb:get" << core << QStringList{}
            << QStringList{"*", "get"};
        // The verb is added behind those already there and is not sorted into the order of the
        // buttons.
        QTest::newRow("a verb again goes to the end")
            << core << QStringList{} << QStringList{"list", "watch"} << "verb:get" << core << QStringList{}
            << QStringList{"list", "watch", "get"};
        // The chip reads "Pod Exec" but stands for "pods/exec", and the similar "pods" has to
        // stay.
        QTest::newRow("a chip removes its entry")
            << core << QStringList{"pods/exec", "pods"} << QStringList{} << "chip:Pod Exec" << core
            << QStringList{"pods"} << QStringList{};
        QTest::newRow("a group chip removes every equal entry")
            << QStringList{"apps", "batch"} << QStringList{} << QStringList{} << "chip:apps" << QStringList{"batch"}
            << QStringList{} << QStringList{};
        QTest::newRow("a preset replaces the verbs")
            << core << QStringList{} << QStringList{"get", "delete"} << "preset:Full access" << core
            << QStringList{} << QStringList{"*"};
        QTest::newRow("core off") << core << QStringList{} << QStringList{} << "group:core" << QStringList{}
                                  << QStringList{} << QStringList{};
        // Switched on again, core goes behind "apps" and does not return to the front.
        QTest::newRow("core on again") << QStringList{"apps"} << QStringList{} << QStringList{} << "group:core"
                                       << QStringList{"apps", QString()} << QStringList{} << QStringList{};
    }
    void cardPressesEditTheRule()
    {
        QFETCH(QStringList, groups);
        QFETCH(QStringList, resources);
        QFETCH(QStringList, verbs);
        QFETCH(QString, press);
        QFETCH(QStringList, groupsAfter);
        QFETCH(QStringList, resourcesAfter);
        QFETCH(QStringList, verbsAfter);
        kube::RoleCreationFormModel::PolicyRuleEntry rule;
        rule.apiGroups = groups;
        rule.resources = resources;
        rule.verbs = verbs;
        RBACRuleEditor card(rule);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QList<kube::RoleCreationFormModel::PolicyRuleEntry> changed;
        // Connected before the press, so that whatever the card reports is caught. The signal
        // passes a reference, and append() keeps a copy that can be checked afterwards.
        connect(&card, &RBACRuleEditor::ruleChanged, this,
                [&changed](const kube::RoleCreationFormModel::PolicyRuleEntry &written) { changed.append(written); });
        // Takes everything after the first colon: "verb:*" gives "*", "chip:Pod Exec" gives "Pod
        // Exec", and "all" gives an empty text that is not used.
        const QString what = press.section(u':', 1);
        if (press == u"all"_s)
            card.allResourcesButton()->click();
        else if (press.startsWith(u"verb:"_s))
            card.verbButton(what)->click();
        else if (press.startsWith(u"preset:"_s))
            card.presetButton(what)->click();
        else if (press.startsWith(u"group:"_s))
            card.groupButton(what)->click();
        else {
            // Resource chips and group chips name their remove buttons the same way, so this
            // branch serves both.
            auto *remove = card.findChild<QToolButton *>(u"RBACChipRemove:"_s + what);
            QVERIFY(remove);
            remove->click();
        }
        // One press has to report one change. A card that removed the other resources and added
        // "*" in separate steps would report two.
        QCOMPARE(changed.size(), 1);
        const auto &written = changed.first();
        QCOMPARE(written.apiGroups, groupsAfter);
        QCOMPARE(written.resources, resourcesAfter);
        QCOMPARE(written.verbs, verbsAfter);
        // The buttons show what the rule now holds.
        const auto lit = [](const QPushButton *button) { return button->styleSheet().contains(u"#F97316"_s); };
        QCOMPARE(lit(card.allResourcesButton()), resourcesAfter.contains(u"*"_s));
        for (const QString &verb : kube::ruleEdits::offeredVerbs())
            QCOMPARE(lit(card.verbButton(verb)), verbsAfter.contains(verb));
        // The button is labelled "core", but it has to follow the empty string in the rule's
        // groups.
        QCOMPARE(lit(card.groupButton(u"core"_s)), groupsAfter.contains(QString()));
        // Presets are actions, not states: they stay unlit even when the verbs equal one of them,
        // as after "Full access", which leaves just "*".
        for (const QString &preset : {u"Read-only"_s, u"Read-write"_s, u"Full access"_s})
            QVERIFY(!lit(card.presetButton(preset)));
    }

    // The resource popover: a 280-point list, chosen rows lit, section headers in 8.5-point
    // type, and the header of the section under the list's top edge pinned there.
    void theResourcePopoverMarksChoicesAndPinsHeaders()
    {
        RBACResourcePicker picker;
        kube::RoleCreationFormModel::PolicyRuleEntry rule;
        rule.resources = {QStringLiteral("deployments")};
        picker.setRule(rule);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        picker.openPopover();
        RBACPickerPopover *popover = picker.popover();
        QTRY_VERIFY(popover->isVisible());
        QCOMPARE(popover->list()->maximumHeight(), 280);
        // The closed control is outlined half a point wide, white 0.06 on its 0.05 fill: a
        // style-sheet border would draw a whole pixel at twice that strength.
        const HairlineOutline *outline = HairlineOutline::of(&picker);
        QVERIFY(outline);
        QCOMPARE(outline->color(), QColor(255, 255, 255, qRound(0.06 * 255)));
        QCOMPARE(outline->cornerRadius(), 5.0);
        {
            QImage shot(picker.size(), QImage::Format_ARGB32);
            shot.fill(Qt::transparent);
            picker.render(&shot, {}, {}, QWidget::DrawChildren);
            const int fill = qAlpha(shot.pixel(picker.width() / 2, 2));
            const int edge = qAlpha(shot.pixel(0, picker.height() / 2));
            // 0.05 of 255 is 12.75, rounded to 13, so 11 to 15 passes for the fill. Below, 0.045
            // rounds to 11, so the outline may add 4 to 10 steps.
            QVERIFY2(qAbs(fill - qRound(0.05 * 255)) <= 2, qPrintable(QString::number(fill)));
            QVERIFY2(edge - fill > 3 && edge - fill < qRound(0.045 * 255),
                     qPrintable(QStringLiteral("fill %1, edge %2").arg(fill).arg(edge)));
        }

        // Finds the row anew on each call, so no pointer is kept to a row that a search might
        // replace.
        const auto row = [&](const char *name) {
            return popover->findChild<QPushButton *>(QStringLiteral("RBACResourceRow:") + QLatin1String(name));
        };
        // Samples a pixel close to the row's left edge at mid-height, to compare the fill and not
        // the text.
        const auto lightness = [](QWidget *w) { return w->grab().toImage().pixelColor(2, w->height() / 2).lightness(); };
        QVERIFY(lightness(row("deployments")) > lightness(row("daemonsets")));
        // Under the pointer a row keeps its fill: the fill says only whether it is chosen.
        QWidget *plain = row("pods");
        // The pointer is first parked on the search field, so that the reference picture shows the
        // row without the pointer over it.
        QTest::mouseMove(popover->search());
        QTRY_VERIFY(popover->search()->underMouse());
        const QImage idle = plain->grab().toImage();
        QTest::mouseMove(plain, plain->rect().center());
        QTRY_VERIFY(plain->underMouse());
        QCOMPARE(plain->grab().toImage(), idle);
        QTest::mouseMove(popover->search());

        auto *workloads = popover->findChild<QLabel *>(QStringLiteral("RBACResourceSection:Workloads"));
        QVERIFY(workloads);
        QCOMPARE(workloads->text(), QStringLiteral("WORKLOADS"));
        QCOMPARE(workloads->font().pointSizeF() / 0.75, 8.5);
        QCOMPARE(row("daemonsets")->findChildren<QLabel *>().last()->font().pointSizeF() / 0.75, 8.5);

        QScrollBar *bar = popover->list()->verticalScrollBar();
        // Until the list has been laid out its scroll range is empty, and setValue() would be
        // clamped to 0.
        QTRY_VERIFY(bar->maximum() > 0);
        QVERIFY(popover->pinnedHeader()->isHidden());
        // Puts the row at the top edge, which scrolls its own section header out of sight; the
        // pinned copy has to take over.
        bar->setValue(row("daemonsets")->y());
        QVERIFY(popover->pinnedHeader()->isVisible());
        QCOMPARE(popover->pinnedHeader()->text(), QStringLiteral("WORKLOADS"));
        QCOMPARE(popover->pinnedHeader()->y(), 0);
        saveShot(*popover, QStringLiteral("rbac-resource-popover-pinned"));
        // The next header pushes it up as it reaches the top.
        auto *batch = popover->findChild<QLabel *>(QStringLiteral("RBACResourceSection:Batch"));
        // Leaves the Batch header half its height below the top edge. With a height of 20 it sits
        // 10 pixels down, so a pinned header just as tall no longer fits above it and has to move
        // to a negative position.
        bar->setValue(batch->y() - batch->height() / 2);
        QCOMPARE(popover->pinnedHeader()->text(), QStringLiteral("WORKLOADS"));
        QVERIFY(popover->pinnedHeader()->y() < 0);
        bar->setValue(row("jobs")->y());
        QCOMPARE(popover->pinnedHeader()->text(), QStringLiteral("BATCH"));
        // At the very top the first section's own header is in view, so a pinned copy would show
        // it twice.
        bar->setValue(0);
        QVERIFY(popover->pinnedHeader()->isHidden());
        // API groups are not searched: "apps" finds nothing.
        QTest::keyClicks(popover->search(), QStringLiteral("apps"));
        QTRY_VERIFY(popover->emptyLabel()->isVisible());
        QCOMPARE(popover->emptyLabel()->text(), QStringLiteral("No resources found"));
        // findChild() also returns hidden widgets, so this proves that the section header is gone
        // and not just out of sight.
        QVERIFY(!popover->findChild<QLabel *>(QStringLiteral("RBACResourceSection:Workloads")));
        QVERIFY(popover->list()->isHidden());
        // The popover has to shrink around the short message; after clearing, the height check
        // further down expects it to grow back.
        QVERIFY2(popover->height() < 120, qPrintable(QString::number(popover->height())));
        saveShot(*popover, QStringLiteral("rbac-resource-popover-empty"));
        // Cleared, the whole list comes back and the clear button goes.
        auto *clear = popover->findChild<QToolButton *>();
        QVERIFY(clear->isVisible());
        clear->click();
        QVERIFY(clear->isHidden());
        QTRY_VERIFY(popover->list()->isVisible());
        QVERIFY(popover->height() > 200);
        QVERIFY(popover->findChild<QLabel *>(QStringLiteral("RBACResourceSection:Workloads")));
        popover->hide();
    }

    // The tables' create button opens the sheet of their kind; its preview opens the drawer's
    // create form with the sheet's manifest.
    void theCreateButtonOpensTheSheets()
    {
        WorkspaceFixture w;
        seed(w.store, w.record.id);
        auto services = w.services();
        // The hooks are part of the services handed to the view, so they are added before the view
        // is built.
        addRBACCreationHooks(services.hooks);
        KubernetesClusterWorkspaceView view(w.record.id, services);
        view.resize(1200, 760);
        view.show();
        const QList<std::pair<K8sResource, QString>> kinds{
            {K8sResource::roles, "Create Role"},
            {K8sResource::clusterRoles, "Create ClusterRole"},
            {K8sResource::roleBindings, "Create RoleBinding"},
            {K8sResource::clusterRoleBindings, "Create ClusterRoleBinding"},
            {K8sResource::serviceAccounts, "Create Service Account"},
        };
        for (const auto &[kind, title] : kinds) {
            view.state().select(kind);
            QVERIFY(view.createButton()->isVisible());
            view.createButton()->click();
            auto *sheet = view.findChild<RBACSheetFrame *>();
            QVERIFY(sheet);
            QCOMPARE(sheet->windowTitle(), title);
            // Opening the sheet must not start a YAML session yet; only the preview does that.
            QVERIFY(!w.store.activeYAMLSession());
            if (kind != K8sResource::serviceAccounts) {
                sheet->reject();
                // The closed sheet may be destroyed only on a later turn of the event loop.
                // Without this wait the next round's findChild() could return the old sheet.
                QTRY_VERIFY(!view.findChild<RBACSheetFrame *>());
                continue;
            }
            // Service accounts stand last in the list, so the drawer that the preview opens cannot
            // disturb another round.
            auto *accountSheet = qobject_cast<ServiceAccountCreationSheet *>(sheet);
            QTest::keyClicks(accountSheet->nameField(), QStringLiteral("agent"));
            // The manifest is taken before the preview is pressed, so it does not depend on what
            // happens to the sheet afterwards.
            const QString manifest = accountSheet->manifest();
            accountSheet->previewButton()->click();
            // The drawer's create form with the sheet's manifest, which names the form's
            // namespace, not the table's "all".
            const auto session = w.store.activeYAMLSession();
            QVERIFY(session);
            QVERIFY(session->isCreate);
            QCOMPARE(session->templateText, std::optional(manifest));
            QCOMPARE(session->resourceKind, QStringLiteral("ServiceAccount"));
            QCOMPARE(QString::fromStdString(YAML::Load(manifest.toStdString())["metadata"]["namespace"].as<std::string>()),
                     QStringLiteral("kube-system"));
            QVERIFY(w.store.isDrawerOpen());
        }
    }
};

OBRE_TEST(RoleCreationSheetTest)

#include "RoleCreationSheetTest.moc"
