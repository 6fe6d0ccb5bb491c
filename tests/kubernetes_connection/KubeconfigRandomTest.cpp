// Seeded random kubeconfigs: repeated names, entries missing their parts, tilde and relative
// paths, anchors and aliases (some inside the node they name, some nested), then bytes cut,
// flipped and spliced. Reading never crashes or hangs, and what reads is consistent.
#include "SeededRandom.h"
#include "TestRegistry.h"

#include "kubernetes/connection/KubeConfig.h"
#include "kubernetes/connection/KubeYAMLParser.h"
#include "kubernetes/connection/KubeconfigFiles.h"

#include <QDir>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

template<typename T, std::size_t N>
const T &pick(std::mt19937 &rng, const T (&items)[N])
{
    return items[rng() % N];
}

class KubeconfigWriter {
public:
    explicit KubeconfigWriter(std::mt19937 &rng)
        : m_rng(rng)
    {
    }

    QByteArray document()
    {
        QByteArray out = m_rng() % 4 ? "apiVersion: v1\nkind: Config\n" : "";
        if (m_rng() % 2)
            out += "current-context: " + name() + "\n";
        for (const char *list : {"clusters", "contexts", "users"}) {
            if (m_rng() % 8 == 0)
                continue;
            out += QByteArray(list) + ":" + anchor() + "\n";
            for (int i = 0, n = int(m_rng() % 5); i < n; ++i)
                out += entry(list);
        }
        if (m_rng() % 6 == 0)
            out += laughs();
        return out;
    }

private:
    QByteArray name()
    {
        static const char *const names[] = {"a", "b", "c", "\"a\"", "'b'", "123", "true", "~", "\"\"", "a b"};
        return pick(m_rng, names);
    }
    QByteArray path()
    {
        static const char *const paths[] = {
            "~-ca", "~/ca.crt", "~root/key", "~no-such-user-obre/key", "certs/ca.crt", "/nonexistent/ca",
            "~+/x", "\"\"",     "~"};
        return pick(m_rng, paths);
    }
    // Sometimes an anchor, remembered for a later alias (which may fall inside this node).
    QByteArray anchor()
    {
        if (m_rng() % 5)
            return {};
        const QByteArray label = "n" + QByteArray::number(m_anchors++);
        return " &" + label;
    }
    QByteArray valueOr(const QByteArray &value)
    {
        if (m_anchors > 0 && m_rng() % 7 == 0)
            return "*n" + QByteArray::number(m_rng() % m_anchors);
        return value;
    }
    QByteArray entry(const char *list)
    {
        const QByteArray kind = list == std::string_view("clusters") ? "cluster"
            : list == std::string_view("contexts")                   ? "context"
                                                                     : "user";
        QByteArray out = "- name: " + name() + "\n  " + kind + ":" + anchor();
        if (m_rng() % 6 == 0)
            return out + " " + valueOr("{}") + "\n";
        out += "\n";
        if (kind == "cluster") {
            if (m_rng() % 3)
                out += "    server: "
                    + valueOr("https://" + name().replace('"', 'q').replace('\'', 'q').replace(' ', 'x')) + "\n";
            if (m_rng() % 3 == 0)
                out += "    certificate-authority: " + path() + "\n";
            if (m_rng() % 4 == 0)
                out += "    certificate-authority-data: " + valueOr("QUJD") + "\n";
        } else if (kind == "context") {
            out += "    cluster: " + valueOr(name()) + "\n";
            if (m_rng() % 3)
                out += "    user: " + name() + "\n";
            if (m_rng() % 3 == 0)
                out += "    namespace: " + name() + "\n";
        } else {
            if (m_rng() % 2)
                out += "    token: " + valueOr("t" + QByteArray::number(m_rng() % 100)) + "\n";
            if (m_rng() % 3 == 0)
                out += "    client-certificate: " + path() + "\n    client-key: " + path() + "\n";
            if (m_rng() % 4 == 0)
                out += "    exec:" + anchor() + "\n      command: " + valueOr(path()) + "\n      args: [" + valueOr("x")
                    + ", " + name() + "]\n";
        }
        return out;
    }
    QByteArray laughs()
    {
        QByteArray out = "l0: &l0 [x, x, x, x, x, x, x, x]\n";
        const int levels = 2 + int(m_rng() % 9);
        for (int level = 1; level < levels; ++level) {
            const QByteArray alias = "*l" + QByteArray::number(level - 1);
            out += "l" + QByteArray::number(level) + ": &l" + QByteArray::number(level) + " ["
                + QList<QByteArray>(8, alias).join(", ") + "]\n";
        }
        return out;
    }

    std::mt19937 &m_rng;
    unsigned m_anchors = 0;
};

QByteArray mutated(QByteArray text, std::mt19937 &rng)
{
    static const char *const pieces[] = {"[",     "]",  "{",  "}",  ": ", "- ", "&x ", "*x", "? ",   "!!str ",
                                         "---\n", "\n", "  ", "\"", "'",  "#",  "|\n", "\t", "\x00", "\xff"};
    for (int i = 0, n = int(rng() % 4); i < n && !text.isEmpty(); ++i) {
        const qsizetype at = qsizetype(rng() % text.size());
        switch (rng() % 3) {
        case 0:
            text.insert(at, pick(rng, pieces));
            break;
        case 1:
            text[at] = char(rng() % 256);
            break;
        default:
            text.truncate(at);
        }
    }
    return text;
}

} // namespace

class KubeconfigRandomTest : public QObject {
    Q_OBJECT

private slots:
    void randomKubeconfigsReadWhole()
    {
        QString failure;
        const auto fail = [&](unsigned seed, const QByteArray &text, const QString &what) {
            failure = QStringLiteral("seed %1: %2\n%3").arg(seed).arg(what, QString::fromUtf8(text));
            return false;
        };
        const unsigned seeds = runSeeds([&](unsigned seed, std::mt19937 &rng) {
            KubeconfigWriter writer(rng);
            QByteArray text = writer.document();
            if (rng() % 3 == 0)
                text = mutated(text, rng);
            const QString yaml = QString::fromUtf8(text);
            const auto config = KubeConfig::parse(yaml);
            const auto root = KubeYAMLParser::load(yaml);
            if (!root && config)
                return fail(seed, text, QStringLiteral("the reader took a tree the loader refused"));
            if (!config || !root)
                return true;
            for (const KubeNamedContext &named : config->contexts) {
                const KubeNamedContext &context = *config->context(named.name); // the first of its name
                const KubeNamedCluster *cluster = config->cluster(context.context.cluster);
                const auto snapshot = KubeconfigFiles::minifiedFlattened(*root, context.name);
                if (bool(snapshot) != bool(cluster))
                    return fail(seed, text, "a snapshot for '" + context.name + "' only one side has");
                if (!snapshot)
                    continue;
                // The snapshot takes the entries the connection takes.
                const auto reread = KubeConfig::parse(*snapshot);
                const KubeNamedContext *kept = reread ? reread->context(context.name) : nullptr;
                const KubeNamedCluster *keptCluster = kept ? reread->cluster(kept->context.cluster) : nullptr;
                if (!keptCluster || keptCluster->cluster.server != cluster->cluster.server)
                    return fail(seed, text, "the snapshot of '" + context.name + "' names another server");
                const KubeNamedUser *user = config->user(context.context.user);
                const KubeNamedUser *keptUser = reread->user(kept->context.user);
                if (bool(user) != bool(keptUser) || (user && user->user.token != keptUser->user.token))
                    return fail(seed, text, "the snapshot of '" + context.name + "' holds another user");
                // Written again, it is the same text.
                const auto again = KubeconfigFiles::minifiedFlattened(*KubeYAMLParser::load(*snapshot), context.name);
                if (again != snapshot)
                    return fail(seed, text, "the snapshot of '" + context.name + "' changes when written again");
            }
            for (const KubeNamedUser &user : config->users)
                for (const auto &path : {user.user.clientCertificatePath, user.user.clientKeyPath})
                    if (const auto local = path ? KubeconfigFiles::expandHome(*path) : std::nullopt;
                        local && !QDir::isAbsolutePath(*local))
                        return fail(seed, text, "a path left relative: " + *local);
            return true;
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        qInfo("%u seeds", seeds);
    }
};

OBRE_TEST(KubeconfigRandomTest)
#include "KubeconfigRandomTest.moc"
