// A host's monitoring page lists the runbook projects pinned to its session: read from the
// projects' metadata as the store lists them, and followed as the store changes.
#include "TestRegistry.h"

#include "appstate/RunbookPins.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace obre;
using namespace Qt::StringLiterals;

class RunbookPinsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunbookProjectStore> m_store;
    const QUuid m_web = QUuid::createUuid();
    const QUuid m_db = QUuid::createUuid();

    RunbookProject create(const QString &name)
    {
        auto project = m_store->createProject(name, {}, RunbookCategory::custom, RunbookRiskLevel::safe,
                                             RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        if (!project)
            qFatal("createProject failed");
        return *project;
    }

    void pin(const RunbookProject &project, QList<PinnedRunbookTarget> pins)
    {
        RunbookMetadata metadata = m_store->project(project.id)->metadata;
        metadata.pinnedTargets = std::move(pins);
        QFile file(project.filePath(RunbookProjectStore::metadataFileName));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(metadata.encode()) > 0);
    }

    QStringList namesPinnedTo(const RunbookPins &pins, const QUuid &session) const
    {
        QStringList names;
        for (const auto &[id, name] : pins.pinnedTo(session)) {
            const std::optional<RunbookProject> project = m_store->project(id);
            names << (project && project->metadata.name == name ? name : u"?"_s);
        }
        return names;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<RunbookProjectStore>(
            [dir = m_dir->path()] { return std::optional<QString>(dir + u"/Runbooks"_s); });
    }

    // Only session pins of that session count (a cluster pin with the same id does not), each
    // project once however often it pins the session, in the store's order.
    void listsTheProjectsPinnedToTheSession()
    {
        const RunbookProject deploy = create(u"Deploy"_s);
        const RunbookProject rotate = create(u"Rotate keys"_s);
        const RunbookProject drain = create(u"Drain"_s);
        pin(deploy, {PinnedRunbookTarget::session(m_web, u"web"_s)});
        pin(rotate, {PinnedRunbookTarget::session(m_db, u"db"_s), PinnedRunbookTarget::session(m_web, u"web"_s),
                     PinnedRunbookTarget::session(m_web, u"web"_s)});
        pin(drain, {PinnedRunbookTarget::k8sCluster(m_web, u"web"_s), PinnedRunbookTarget::operatorLocal()});
        m_store->reload();
        RunbookPins pins(*m_store);

        QStringList expected;
        for (const RunbookProject &project : m_store->projects())
            if (project.id != drain.id)
                expected << project.metadata.name;
        QCOMPARE(namesPinnedTo(pins, m_web), expected);
        QCOMPARE(namesPinnedTo(pins, m_db), QStringList{u"Rotate keys"_s});
        QVERIFY(pins.pinnedTo(QUuid::createUuid()).isEmpty());
    }

    // A pin written and read again reaches the page; a page that is gone is not called.
    void followsTheStoreUntilTheReceiverGoes()
    {
        const RunbookProject deploy = create(u"Deploy"_s);
        RunbookPins pins(*m_store);
        int calls = 0;
        auto receiver = std::make_unique<QObject>();
        pins.onChange(receiver.get(), [&] { ++calls; });
        QVERIFY(pins.pinnedTo(m_web).isEmpty());

        pin(deploy, {PinnedRunbookTarget::session(m_web, u"web"_s)});
        m_store->reload();
        QVERIFY(calls > 0);
        QCOMPARE(namesPinnedTo(pins, m_web), QStringList{u"Deploy"_s});

        receiver.reset();
        const int before = calls;
        pin(deploy, {});
        m_store->reload();
        QCOMPARE(calls, before);
        QVERIFY(pins.pinnedTo(m_web).isEmpty());
    }
};

OBRE_TEST(RunbookPinsTest)
#include "RunbookPinsTest.moc"
