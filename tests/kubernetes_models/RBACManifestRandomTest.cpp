// Seeded random role and binding forms: names YAML would read as numbers, flags or null,
// texts that would add keys or documents, control characters, blanks, long and empty texts.
// A form is either refused with its first validation message, or its manifest is one document
// in which every value is a quoted text equal to what the form holds.
#include "SeededRandom.h"
#include "TestRegistry.h"

#include "kubernetes/models/ObjectMeta.h"
#include "kubernetes/models/RBACManifest.h"

#include <QTest>

#include <yaml-cpp/yaml.h>

#include <expected>

using namespace obre;
using namespace obre::kube;
using namespace obre::test;

namespace {

// Five draws in eight take a listed text, one gives a single letter repeated 1 to 300 times, and
// two build up to 11 random characters. Names, blanks and awkward YAML texts therefore reach every
// field of both forms.
QString randomText(std::mt19937 &rng)
{
    static const char *const texts[] = {
        "a",       "web-1", "1234", "0x1f",   "1e3",  "true", "no",        "null",    "~",   "0o17",
        ".inf",    "y",     "off",  "-",      "*",    "&a",   "*a",        "!!str x", "? x", "a: b",
        "- a",     "# c",   "[a]",  "{a: b}", "'",    "\"",   "\\",        "---",     "...", "a\nkind: Secret",
        "alice\r", "a\tb",  " a ",  "",       "\x01", "\x7f", "ünïcode ✓", "%TAG",    "@x",  "`x`",
        "|",       ">",
    };
    const unsigned kind = rng() % 8;
    if (kind < 5)
        return QString::fromUtf8(texts[rng() % std::size(texts)]);
    if (kind == 5)
        return QString(1 + int(rng() % 300), QChar(char16_t(u'a' + rng() % 26)));
    QString text;
    // A third of the characters fall below 0x80, control characters and NUL included. The others
    // end at 0x201f, well short of the surrogates at 0xd800, so each text survives the trip
    // through UTF-8 and can be compared exactly. A count of 0 gives an empty text.
    for (int i = 0, n = int(rng() % 12); i < n; ++i)
        text += QChar(char16_t(rng() % 3 == 0 ? rng() % 0x80 : 0x20 + rng() % 0x2000));
    return text;
}

// Gives 0 to 3 texts, which may be empty or repeat, so list lengths, order and duplicates are all
// put to the test.
QStringList randomTexts(std::mt19937 &rng)
{
    QStringList texts;
    for (int i = 0, n = int(rng() % 4); i < n; ++i)
        texts << randomText(rng);
    return texts;
}

// A checked reading of the manifest: every scalar a quoted text.
class Reader {
public:
    // Once set, this stays set, and text() answers with an empty string from then on. Use a fresh
    // Reader for each manifest.
    QString failure;

    QString text(const YAML::Node &node, const QString &path)
    {
        // An undefined node throws when asked for its type, so it is tested first. yaml-cpp tags a
        // plain scalar "?" and a quoted one "!". The tag matters because a plain 1234 and a quoted
        // "1234" give the same Scalar(), and comparing the texts alone would not tell them apart.
        if (!node || !node.IsScalar())
            failure = path + " is missing or no scalar";
        else if (node.Tag() != "!")
            failure = path + " is written plain";
        return failure.isEmpty() ? QString::fromStdString(node.Scalar()) : QString();
    }
    QStringList texts(const YAML::Node &node, const QString &path)
    {
        QStringList out;
        if (!node.IsSequence()) {
            failure = path + " is no list";
            return out;
        }
        for (std::size_t i = 0; i < node.size(); ++i)
            out << text(node[i], path + "[" + QString::number(i) + "]");
        return out;
    }
};

// The manifest's one document; why there is none otherwise (empty when an invalid form was
// rightly refused). A form is refused exactly when it is invalid.
std::expected<YAML::Node, QString> oneDocument(const std::expected<QString, QString> &manifest, bool valid)
{
    // The empty error means that nothing is wrong: both checks hand it on as their own result, and
    // an empty result is a pass.
    if (!valid)
        return std::unexpected(manifest ? QStringLiteral("an invalid form was written") : QString());
    if (!manifest)
        return std::unexpected(QStringLiteral("a valid form was refused: ") + manifest.error());
    const std::vector<YAML::Node> documents = YAML::LoadAll(manifest->toStdString());
    // A held text such as "---" that got out of its quotes could open a second document, which
    // this count shows.
    if (documents.size() != 1)
        return std::unexpected(QStringLiteral("%1 documents").arg(documents.size()));
    return documents.front();
}

QString checkBinding(const RBACCreationFormModel &form, bool clusterScoped)
{
    // The same flag picks the builder and the validation rules, so the refusal is judged by the
    // rules for that scope.
    const auto document = oneDocument((clusterScoped ? RBACManifestBuilder::clusterRoleBindingYAML(form) : RBACManifestBuilder::roleBindingYAML(form)), form.validate(clusterScoped).isValid());
    if (!document)
        return document.error();
    const YAML::Node &doc = *document;
    Reader read;
    if (read.text(doc["metadata"]["name"], "name") != trimBlanks(form.bindingName))
        return read.failure + " / the name changed";
    if (!clusterScoped && read.text(doc["metadata"]["namespace"], "namespace") != trimBlanks(form.namespaceName))
        return read.failure + " / the namespace changed";
    // Lists are compared whole, so order and duplicates count. Users and groups with blank names
    // are left out, but the others are expected untrimmed: users "" and " a " give the single
    // entry "User/ a ". Service accounts are expected exactly as held.
    QStringList expected, written;
    for (const auto &[kind, names] : {std::pair{"User", &form.users}, std::pair{"Group", &form.groups}})
        for (const QString &name : *names)
            if (!trimBlanks(name).isEmpty())
                expected << QString::fromLatin1(kind) + "/" + name;
    for (const auto &account : form.serviceAccounts)
        expected << "ServiceAccount/" + account.saNamespace + "/" + account.name;
    const YAML::Node subjects = doc["subjects"];
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        const QString kind = read.text(subjects[i]["kind"], "kind");
        written << kind + "/"
                + (kind == u"ServiceAccount" ? read.text(subjects[i]["namespace"], "namespace") + "/" : QString())
                + read.text(subjects[i]["name"], "subject");
    }
    if (written != expected)
        return read.failure + " / the subjects changed: " + written.join(u',');
    // About one form in eight has no roleRef. Reading it here relies on validation refusing such a
    // form, which has then already returned above.
    if (read.text(doc["roleRef"]["name"], "roleRef") != form.roleRef->name)
        return read.failure + " / the role reference changed";
    // Still needed after the comparisons: a plain or missing value reads as an empty string, which
    // would equal an empty text in the form.
    return read.failure;
}

QString checkRole(const RoleCreationFormModel &form, bool clusterScoped)
{
    const auto document =
        oneDocument((clusterScoped ? RBACManifestBuilder::clusterRoleYAML(form.name, form.rules) : RBACManifestBuilder::roleYAML(form)), RoleCreationValidation::validate(form, clusterScoped).isValid());
    if (!document)
        return document.error();
    Reader read;
    const YAML::Node rules = (*document)["rules"];
    if (read.text((*document)["metadata"]["name"], "name") != trimBlanks(form.name))
        return read.failure + " / the name changed";
    // Comes before the loop, which looks up one node for each rule the form holds.
    if (qsizetype(rules.size()) != form.rules.size())
        return QStringLiteral("the rules changed");
    for (qsizetype i = 0; i < form.rules.size(); ++i) {
        const auto &rule = form.rules[i];
        const YAML::Node node = rules[std::size_t(i)];
        // Entries are compared untrimmed and in order. An empty resourceNames is not looked up, so
        // the manifest may omit that key.
        if (read.texts(node["apiGroups"], "apiGroups") != rule.apiGroups
            || read.texts(node["resources"], "resources") != rule.resources
            || read.texts(node["verbs"], "verbs") != rule.verbs
            || (!rule.resourceNames.isEmpty()
                && read.texts(node["resourceNames"], "resourceNames") != rule.resourceNames))
            return read.failure + " / rule " + QString::number(i) + " changed";
    }
    return read.failure;
}

} // namespace

class RBACManifestRandomTest : public QObject {
    Q_OBJECT

private slots:
    void randomFormsWriteWhatTheyHold()
    {
        // The seed callback returns only a bool, so the message is kept out here; a later failing
        // seed replaces it.
        QString failure;
        const unsigned seeds = runSeeds([&](unsigned seed, std::mt19937 &rng) {
            const bool clusterScoped = rng() % 2;
            RBACCreationFormModel binding;
            binding.bindingName = randomText(rng);
            binding.namespaceName = randomText(rng);
            // The kind is drawn without regard to the scope, so a cluster binding may name a Role.
            if (rng() % 8)
                binding.roleRef = {rng() % 2 ? QStringLiteral("Role") : QStringLiteral("ClusterRole"), randomText(rng)};
            binding.users = randomTexts(rng);
            binding.groups = randomTexts(rng);
            for (int i = 0, n = int(rng() % 3); i < n; ++i)
                binding.serviceAccounts.append({randomText(rng), randomText(rng)});
            RoleCreationFormModel role;
            role.name = randomText(rng);
            role.namespaceName = randomText(rng);
            // Drops whatever rules a new form starts with, leaving just the 0 to 2 drawn below.
            role.rules.clear();
            for (int i = 0, n = int(rng() % 3); i < n; ++i) {
                RoleCreationFormModel::PolicyRuleEntry rule;
                rule.apiGroups = randomTexts(rng);
                rule.resources = randomTexts(rng);
                rule.verbs = randomTexts(rng);
                rule.resourceNames = randomTexts(rng);
                role.rules.append(rule);
            }
            QString found = checkBinding(binding, clusterScoped);
            // The role is checked only when the binding passed, so a seed reports one fault at a
            // time.
            if (found.isEmpty())
                found = checkRole(role, clusterScoped);
            if (!found.isEmpty())
                failure = QStringLiteral("seed %1: %2").arg(seed).arg(found);
            return found.isEmpty();
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        qInfo("%u seeds", seeds);
    }
};

OBRE_TEST(RBACManifestRandomTest)
#include "RBACManifestRandomTest.moc"
