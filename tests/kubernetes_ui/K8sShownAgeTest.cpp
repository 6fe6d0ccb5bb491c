#include "TestRegistry.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/ui/inspector/BindingSubjectViews.h"
#include "kubernetes/ui/inspector/InspChips.h"
#include "kubernetes/ui/inspector/InspPanelHeader.h"
#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspSections.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/K8sAgeTicker.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

constexpr int ageHang = 10'000; // only catches hangs

kube::ObjectMeta madeSecondsAgo(int seconds)
{
    kube::ObjectMeta meta;
    meta.name = u"web"_s;
    meta.namespaceName = u"shop"_s;
    meta.uid = u"uid-web"_s;
    meta.creationTimestamp = QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODate);
    return meta;
}

InspHeader headerOf(K8sResource resource, const void *object)
{
    K8sInspectorContext context;
    return K8sInspectorRegistry::builtIn().find(resource)->content(object, context).header;
}

// Shows the view and checks that its "age" text, in seconds, counts on; `age` is that text.
void expectAgeCountsOn(QWidget &shown, int height, InspText *&age)
{
    shown.resize(380, height);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    age = shown.findChild<InspText *>(u"age"_s);
    QVERIFY(age);
    const QString first = age->text();
    QVERIFY2(first.endsWith(u's'), qPrintable(first));
    QTRY_VERIFY_WITH_TIMEOUT(age->text() != first, ageHang);
    QVERIFY2(age->text().endsWith(u's'), qPrintable(age->text()));
}

} // namespace

// An inspector's header shows its object's age as it reads now, not as it read when the panel
// was made: an object that never changes ages on screen too.
class K8sShownAgeTest : public QObject {
    Q_OBJECT
private slots:
    // The header's chip row (a deployment's) and the chip band under the header (a role
    // binding's) both count on while shown, and stop counting while hidden.
    void headerAgeCountsOnWhileShown_data()
    {
        QTest::addColumn<bool>("band");
        QTest::newRow("header chip row") << false;
        QTest::newRow("chip band") << true;
    }
    void headerAgeCountsOnWhileShown()
    {
        QFETCH(bool, band);
        std::unique_ptr<QWidget> shown;
        if (band) {
            kube::RoleBinding binding;
            binding.metadata = madeSecondsAgo(3);
            const InspHeader header = headerOf(K8sResource::roleBindings, &binding);
            QVERIFY(header.chipBand);
            shown = std::make_unique<InspChipBand>(header.chips, header.age, nullptr, header.ageSinceMs);
        } else {
            kube::Deployment deployment;
            deployment.metadata = madeSecondsAgo(3);
            shown = std::make_unique<InspPanelHeader>(headerOf(K8sResource::deployments, &deployment), nullptr);
        }
        InspText *age = nullptr;
        expectAgeCountsOn(*shown, 80, age);
        if (QTest::currentTestFailed())
            return;

        auto *ticker = age->findChild<K8sAgeTicker *>();
        QVERIFY(ticker);
        QVERIFY(ticker->timer().isActive());
        shown->hide();
        QVERIFY(!ticker->timer().isActive());
    }

    // Below the header, a role binding's summary strip and an event row of the events section
    // count their ages on too.
    void stripAndEventAgesCountOn_data()
    {
        QTest::addColumn<bool>("strip");
        QTest::newRow("binding summary strip") << true;
        QTest::newRow("event row") << false;
    }
    void stripAndEventAgesCountOn()
    {
        QFETCH(bool, strip);
        std::unique_ptr<QWidget> shown;
        if (strip) {
            kube::RoleBinding binding;
            binding.metadata = madeSecondsAgo(3);
            K8sInspectorContext context;
            const InspectorContent content =
                K8sInspectorRegistry::builtIn().find(K8sResource::roleBindings)->content(&binding, context);
            for (const InspBlock &block : content.blocks)
                if (const auto *made = std::get_if<InspWidgetBlock>(&block); made && !shown)
                    shown.reset(made->make(InspBuild{}));
            QVERIFY(qobject_cast<BindingSummaryStrip *>(shown.get()));
        } else {
            kube::KubeEvent event;
            event.reason = u"Pulled"_s;
            event.firstTimestamp = QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODate);
            event.lastTimestamp = QDateTime::currentDateTimeUtc().addSecs(-3).toString(Qt::ISODate);
            shown = std::make_unique<InspEventRow>(event, QDateTime::currentDateTimeUtc());
        }
        InspText *age = nullptr;
        expectAgeCountsOn(*shown, 60, age);
    }

    // The "Created" property under the header reads "3s ago" and counts on in the same way.
    void createdPropertyCountsOn()
    {
        const std::optional<kube::ObjectMeta> meta = madeSecondsAgo(7);
        InspRow row(insp::createdRow(meta, QDateTime::currentDateTimeUtc()));
        row.resize(380, 30);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const QString first = row.value()->text();
        QVERIFY2(first.endsWith(u"s ago"), qPrintable(first));
        QTRY_VERIFY_WITH_TIMEOUT(row.value()->text() != first, ageHang);
        QVERIFY2(row.value()->text().endsWith(u"s ago"), qPrintable(row.value()->text()));
    }

    // The header's timer waits for the age's next step, which for an object a few minutes
    // old is up to a minute away, and never longer than the half-minute bound.
    void headerWaitsForTheNextStep()
    {
        kube::Deployment deployment;
        deployment.metadata = madeSecondsAgo(5 * 60 + 10);
        InspPanelHeader header(headerOf(K8sResource::deployments, &deployment), nullptr);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        auto *age = header.findChild<InspText *>(u"age"_s);
        QCOMPARE(age->text(), u"5m"_s);
        const auto *ticker = age->findChild<K8sAgeTicker *>();
        QVERIFY(ticker && ticker->timer().isActive());
        QVERIFY2(ticker->timer().interval() > 1'000 && ticker->timer().interval() <= K8sAgeTicker::refreshAtMostMs + 5,
                 qPrintable(QString::number(ticker->timer().interval())));
    }

    // A header built without the moment its age counts from keeps the text it was given, and
    // one without a readable creation time shows "—" without a timer.
    void headerWithoutACreationTimeKeepsItsText()
    {
        InspHeader given;
        given.title = u"web"_s;
        given.chips = {{u"shop"_s, Qt::blue}};
        given.age = u"3d"_s;
        InspPanelHeader fixed(given, nullptr);
        fixed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixed));
        QCOMPARE(fixed.findChild<InspText *>(u"age"_s)->text(), u"3d"_s);
        QVERIFY(!fixed.findChild<K8sAgeTicker *>());

        kube::Deployment deployment;
        deployment.metadata = madeSecondsAgo(0);
        deployment.metadata->creationTimestamp = u"yesterday"_s;
        InspPanelHeader unreadable(headerOf(K8sResource::deployments, &deployment), nullptr);
        unreadable.show();
        QCOMPARE(unreadable.findChild<InspText *>(u"age"_s)->text(), u"\u2014"_s);
        QVERIFY(!unreadable.findChild<K8sAgeTicker *>());
    }
};

OBRE_TEST(K8sShownAgeTest)
#include "K8sShownAgeTest.moc"
