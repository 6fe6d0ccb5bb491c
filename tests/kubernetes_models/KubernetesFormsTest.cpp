/*
 * Runs the Kubernetes form models, the rule edits, the manifest builder and the sample manifests
 * through Qt Test. A typical manifest test fills a form, lets RBACManifestBuilder turn it into
 * YAML text, parses that text again with yaml-cpp and compares the resulting tree, so output is
 * judged by what a YAML reader sees in it. Validation tests compare the exact messages, which the
 * builder also returns as its error when it refuses a form. Many tests start from validBinding()
 * or validRole() and spoil a single field, so a refusal can be traced to that field. The class has
 * no fields, so the tests share no changing state and do not depend on their order.
 */
#include "TestRegistry.h"
#include "kubernetes/models/K8sSampleManifests.h"
#include "kubernetes/models/PolicyRuleEdits.h"
#include "kubernetes/models/RBACCreationForm.h"
#include "kubernetes/models/RBACManifest.h"

#include <QTest>

#include <algorithm>
#include <functional>

#include <yaml-cpp/yaml.h>

using namespace obre;
using namespace obre::kube;

namespace {

// Test data rows are typed: the streamed value must have exactly the type of its column. A bare
// std::nullopt has a type of its own and would not fit a std::optional<QString> column, so the
// rows use this helper.
std::optional<QString> none()
{
    return std::nullopt;
}

// Gives one node per YAML document. Checking that the size is 1 therefore proves that no typed
// text managed to open a second document with "---".
std::vector<YAML::Node> yamlDocuments(const QString &text)
{
    return YAML::LoadAll(text.toStdString());
}

// Works on scalars only: as<std::string>() throws when the node is a map or a sequence, which ends
// the test with an exception instead of a failed comparison.
QString scalar(const YAML::Node &node)
{
    return QString::fromStdString(node.as<std::string>());
}

// Lists the keys in the order they stand in the text. Comparing the whole list thus catches a
// missing key, an added key and a changed order in one check.
QStringList mapKeys(const YAML::Node &node)
{
    QStringList keys;
    for (const auto &entry : node)
        keys.append(scalar(entry.first));
    return keys;
}

// Expects a list of scalars, since each item goes through scalar(). An empty string in the list
// comes back as an empty QString, which matters for the core API group.
QStringList sequence(const YAML::Node &node)
{
    QStringList values;
    for (const auto &entry : node)
        values.append(scalar(entry));
    return values;
}

// Texts that would add keys, documents or list items if they were pasted into YAML.
const QStringList &injections()
{
    // Built once and then only read, so the returned reference stays valid for the whole run.
    // Three texts hold a line feed. Tests for user and group names must treat those separately,
    // because they are refused there, while rule lists and annotation values may contain them. All
    // the texts are invalid as object names, which manifestsRefuseBadNames() relies on; a new
    // entry has to keep that true.
    static const QStringList texts{
        "alice\nkind: Secret",
        "bob\n  - kind: Group\n    name: system:masters",
        "eve: x",
        "'; name: root",
        "\"quoted\"",
        "---\nkind: ClusterRoleBinding",
        "*",
        "&anchor",
        "# comment",
        "{name: root}",
        "[a, b]",
        "ünïcode ✓",
    };
    return texts;
}

// A binding that passes validation with one subject, the user alice. The namespace is left at the
// form's own default, which bindingManifestShape() expects to be "default".
RBACCreationFormModel validBinding()
{
    RBACCreationFormModel form;
    form.bindingName = QStringLiteral("read-pods");
    form.roleRef = RBACCreationFormModel::RoleRefEntry{QStringLiteral("Role"), QStringLiteral("pod-reader")};
    form.users = {QStringLiteral("alice")};
    return form;
}

// Relies on a new form already holding one rule, as roleValidation() checks; first() needs a list
// that is not empty. That rule also brings its default API group, a single empty string for the
// core group, so only resources and verbs are missing.
RoleCreationFormModel validRole()
{
    RoleCreationFormModel form;
    form.name = QStringLiteral("pod-reader");
    form.rules.first().resources = {QStringLiteral("pods")};
    form.rules.first().verbs = {QStringLiteral("get")};
    return form;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in "_data" is not a
// test itself: it runs before the slot of the same base name and supplies its rows, so the two
// must be renamed together and the QFETCH names must match the columns.
class KubernetesFormsTest : public QObject {
    Q_OBJECT

private slots:
    // Names and namespaces follow the same character rules and differ only in length: 253 against
    // 63. The rows sit on both sides of each limit, so 63 letters pass both checks, 64 and 253
    // pass only as a name, and 254 pass neither.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("validNamespace");
        QTest::newRow("one letter") << "a" << true << true;
        QTest::newRow("one digit") << "7" << true << true;
        QTest::newRow("hyphen inside") << "pod-reader-2" << true << true;
        QTest::newRow("253 letters") << QString(253, u'a') << true << false;
        QTest::newRow("254 letters") << QString(254, u'a') << false << false;
        QTest::newRow("63 letters") << QString(63, u'a') << true << true;
        QTest::newRow("64 letters") << QString(64, u'a') << true << false;
        QTest::newRow("leading hyphen") << "-a" << false << false;
        QTest::newRow("trailing hyphen") << "a-" << false << false;
        QTest::newRow("upper case") << "Pod" << false << false;
        QTest::newRow("underscore") << "a_b" << false << false;
        QTest::newRow("dot") << "a.b" << false << false;
        QTest::newRow("line break") << "a\nkind: Secret" << false << false;
        // Has its own row because "$" in a regular expression also matches just before a final
        // line feed. A pattern anchored that way would accept this text, although the one with a
        // line break in the middle fails.
        QTest::newRow("trailing line break") << "a\n" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QFETCH(bool, validNamespace);
        QCOMPARE(RBACCreationFormModel::isValidName(name), valid);
        QCOMPARE(RBACCreationFormModel::isValidNamespace(name), validNamespace);
    }

    // The last four columns hold the expected message for each part of the form, or none(). Every
    // row states all four, so a row also proves that the parts it does not aim at stay free of
    // errors.
    void bindingValidation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("namespaceName");
        QTest::addColumn<bool>("hasRole");
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<bool>("clusterScoped");
        QTest::addColumn<std::optional<QString>>("nameError");
        QTest::addColumn<std::optional<QString>>("roleError");
        QTest::addColumn<std::optional<QString>>("subjectsError");
        QTest::addColumn<std::optional<QString>>("namespaceError");

        const QStringList alice{"alice"};
        // The blanks around the name include a tab and a no-break space, so trimming has to cover
        // more than the plain space. Validation must look at the trimmed text, or these characters
        // would break the name rule.
        QTest::newRow("valid, blanks trimmed")
            << " \tread-pods\u00a0"
            << " default " << true << alice << false << none() << none() << none() << none();
        // Validation does not stop at the first problem: name, role and subjects are reported
        // together, so the user can mend them in one go.
        QTest::newRow("three messages at once")
            << ""
            << "default" << false << QStringList() << false << std::optional<QString>("Name is required")
            << std::optional<QString>("Select a role reference") << std::optional<QString>("Add at least one subject")
            << none();
        QTest::newRow("blanks only") << "   "
                                     << "default" << true << alice << false
                                     << std::optional<QString>("Name is required") << none() << none() << none();
        QTest::newRow("bad name") << "Read_Pods"
                                  << "default" << true << alice << false
                                  << std::optional<QString>("Lowercase letters, numbers, hyphens only (max 253 chars)")
                                  << none() << none() << none();
        QTest::newRow("namespace required") << "a"
                                            << "  " << true << alice << false << none() << none() << none()
                                            << std::optional<QString>("Namespace is required");
        // The text shown for a bad namespace names 63 characters, the one for a bad binding name
        // 253. Mixing up the two checks would show here even though both refuse the line break.
        QTest::newRow("namespace checked")
            << "a"
            << "team\nkind: Secret" << true << alice << false << none() << none() << none()
            << std::optional<QString>("Lowercase letters, numbers, hyphens only (max 63 chars)");
        QTest::newRow("cluster scope ignores the namespace")
            << "a"
            << "" << true << alice << true << none() << none() << none() << none();
        // A list with one entry is not enough: the entry must hold more than blanks. Role rules
        // differ, as roleValidation() accepts an empty text as a verb.
        QTest::newRow("blank user is no subject")
            << "a"
            << "default" << true << QStringList({" "}) << false << none() << none()
            << std::optional<QString>("Add at least one subject") << none();
    }

    void bindingValidation()
    {
        QFETCH(QString, name);
        QFETCH(QString, namespaceName);
        QFETCH(bool, hasRole);
        QFETCH(QStringList, users);
        QFETCH(bool, clusterScoped);
        RBACCreationFormModel form;
        form.bindingName = name;
        form.namespaceName = namespaceName;
        // Without this step roleRef keeps its initial empty state, which is what the "three
        // messages at once" row needs to get its role error.
        if (hasRole)
            form.roleRef = RBACCreationFormModel::RoleRefEntry{"ClusterRole", "view"};
        form.users = users;
        const auto result = form.validate(clusterScoped);
        // QTEST compares with the current row's value in the named column, so the expected errors
        // need no QFETCH of their own.
        QTEST(result.nameError, "nameError");
        QTEST(result.roleRefError, "roleError");
        QTEST(result.subjectsError, "subjectsError");
        QTEST(result.namespaceError, "namespaceError");
    }

    void bindingRoleAndAccounts()
    {
        auto form = validBinding();
        // A role reference that is present but has an unsuitable kind gets the same message as one
        // that is missing, so the kind is part of the check and not just the presence.
        form.roleRef->kind = QStringLiteral("Secret");
        QCOMPARE(form.validate(false).roleRefError, std::optional<QString>("Select a role reference"));
        form = validBinding();
        form.users.clear();
        // The account name is fine and only its namespace is bad, which shows that both halves are
        // checked. With the user list cleared, the corrected account below is also the sole
        // subject, so a service account alone is enough for a valid binding.
        form.serviceAccounts = {{QStringLiteral("builder"), QStringLiteral("ci\nkind: Secret")}};
        QCOMPARE(form.validate(false).subjectsError,
                 std::optional<QString>("Service accounts need a valid name and namespace"));
        form.serviceAccounts = {{QStringLiteral("builder"), QStringLiteral("ci")}};
        QVERIFY(form.validate(false).isValid());
        // The id puts the namespace first: account "builder" in namespace "ci" becomes
        // "ci/builder". Two accounts of the same name in different namespaces therefore get
        // different ids.
        QCOMPARE(form.serviceAccounts.first().id(), "ci/builder");
    }

    void roleValidation()
    {
        RoleCreationFormModel form;
        // These defaults are relied on elsewhere: validRole() fills in the one existing rule, and
        // the manifest tests expect the "default" namespace and the core group without setting
        // them.
        QCOMPARE(form.namespaceName, "default");
        QCOMPARE(form.rules.size(), 1);
        QCOMPARE(form.rules.first().apiGroups, QStringList({QString()}));
        form.name = QStringLiteral("r");
        form.rules.clear();
        auto result = RoleCreationValidation::validate(form, false);
        QCOMPARE(result.rulesError, std::optional<QString>("At least one rule is required"));
        // With no rules the error belongs to the whole form, and the map of results per rule stays
        // empty.
        QVERIFY(result.ruleResults.isEmpty());

        // Results are looked up by the rule's id, not by its position. The test keeps the two
        // entries as locals and asks with their ids after copying them into the form, so a copy
        // must keep its id and two new entries must get different ones; equal ids would leave one
        // result instead of two.
        RoleCreationFormModel::PolicyRuleEntry noVerbs;
        noVerbs.resources = {QStringLiteral("pods")};
        RoleCreationFormModel::PolicyRuleEntry complete;
        complete.resources = {QStringLiteral("pods")};
        complete.verbs = {QString()}; // an empty text still counts
        form.rules = {noVerbs, complete};
        form.name = QStringLiteral("Bad Name");
        form.namespaceName = QStringLiteral("Default");
        result = RoleCreationValidation::validate(form, false);
        QCOMPARE(result.nameError, std::optional<QString>("Lowercase letters, numbers, and hyphens (max 253 chars)"));
        QCOMPARE(result.namespaceError,
                 std::optional<QString>("Lowercase letters, numbers, hyphens only (max 63 chars)"));
        // A flaw inside one rule is reported only under that rule's id; rulesError stays empty as
        // long as there are rules. The complete rule still has an entry in the map, one without
        // errors, which makes the size 2.
        QVERIFY(!result.rulesError);
        QCOMPARE(result.ruleResults.size(), 2);
        QCOMPARE(result.ruleResults[noVerbs.id].verbsError, std::optional<QString>("Add at least one verb"));
        QVERIFY(!result.ruleResults[noVerbs.id].resourcesError);
        QVERIFY(!result.ruleResults[complete.id].verbsError);
        QVERIFY(!result.ruleResults[complete.id].resourcesError);
        // The same form, still with the bad namespace "Default", has no namespace error in cluster
        // scope, where a role has no namespace.
        QVERIFY(!RoleCreationValidation::validate(form, true).namespaceError);
    }

    // The proposal is lower case, has one hyphen for each blank, loses other punctuation and is
    // stripped of hyphens at both ends. Nothing may be left at all, as "!?.:" shows, so a caller
    // has to cope with an empty proposal. The limit of 63 counts characters as seen on screen: in
    // the Hangul row 62 letters and one syllable of two code points are kept, 64 code points in
    // all.
    void autoNames_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("proposal");
        QTest::newRow("blank to hyphen") << "Pod Reader"
                                         << "pod-reader";
        QTest::newRow("two blanks") << "a  b"
                                    << "a--b";
        QTest::newRow("hyphens at the ends") << "--name--"
                                             << "name";
        QTest::newRow("punctuation only") << "!?.:"
                                          << "";
        QTest::newRow("cut after 63") << QString(70, u'a') << QString(63, u'a');
        QTest::newRow("letters outside ASCII survive") << "Über Rolle"
                                                       << "über-rolle";
        // U+10400 and its lower case U+10428, each two UTF-16 units.
        const QString deseret = QString::fromUcs4(U"\U00010400dmin");
        // A \U escape takes exactly eight digits, so "dmin" remains text even though "d" is a hex
        // digit.
        QTest::newRow("letters beyond the first plane survive") << deseret << QString::fromUcs4(U"\U00010428dmin");
        // The input has 62 + 1 + 4 = 67 characters. Keeping 63 leaves the 62 letters and the one
        // Deseret letter, which together take 64 UTF-16 units. Cutting after 63 units would split
        // the pair and leave half a character.
        QTest::newRow("the cut counts characters, not units")
            << QString(62, u'a') + deseret << QString(62, u'a') + QString::fromUcs4(U"\U00010428");
        // Two Hangul jamo letters make one syllable on screen: the cut keeps them together.
        QTest::newRow("a syllable of two letters stays whole")
            << QString(62, u'a') + QStringLiteral("\u1100\u1161b") << QString(62, u'a') + QStringLiteral("\u1100\u1161");
    }

    void autoNames()
    {
        QFETCH(QString, role);
        QFETCH(QString, proposal);
        QCOMPARE(RBACCreationFormModel::autoName(role), proposal);
    }

    void presets()
    {
        // Each preset grants exactly its verbs: "Read-write" never escalates, binds or impersonates.
        QStringList presets;
        // Title and verbs are joined into one text per preset, so a single comparison covers the
        // titles, the verbs, their order and the number of presets.
        for (const auto &preset : RoleCreationFormModel::verbPresets())
            presets << preset.title + ": " + preset.verbs.join(' ');
        QCOMPARE(presets,
                 (QStringList{"Read-only: get list watch", "Read-write: get list watch create update patch delete",
                              "Full access: *"}));
    }

    void bindingManifestShape()
    {
        auto form = validBinding();
        // The empty group must not reach the manifest. Of the four entries in the form, alice, ops
        // and the account builder remain, which gives the 3 subjects expected below, in the order
        // users, groups, service accounts.
        form.groups = {QStringLiteral("ops"), QString()};
        form.serviceAccounts = {{QStringLiteral("builder"), QStringLiteral("ci")}};
        const auto manifest = RBACManifestBuilder::roleBindingYAML(form);
        QVERIFY2(manifest, qPrintable(manifest.error()));
        const auto documents = yamlDocuments(*manifest);
        QCOMPARE(documents.size(), 1u);
        const YAML::Node &doc = documents.front();
        QCOMPARE(mapKeys(doc), QStringList({"apiVersion", "kind", "metadata", "subjects", "roleRef"}));
        QCOMPARE(scalar(doc["apiVersion"]), "rbac.authorization.k8s.io/v1");
        QCOMPARE(scalar(doc["kind"]), "RoleBinding");
        QCOMPARE(scalar(doc["metadata"]["name"]), "read-pods");
        QCOMPARE(scalar(doc["metadata"]["namespace"]), "default");
        QCOMPARE(doc["subjects"].size(), 3u);
        QCOMPARE(scalar(doc["subjects"][1]["kind"]), "Group");
        QCOMPARE(scalar(doc["subjects"][2]["namespace"]), "ci");
        // Users and groups carry an apiGroup, service accounts a namespace instead. Reading a
        // missing key from a const node gives an undefined node that tests as false and adds
        // nothing to the tree.
        QVERIFY(!doc["subjects"][2]["apiGroup"]);
        QCOMPARE(scalar(doc["roleRef"]["name"]), "pod-reader");

        // The form still has its namespace. The cluster version leaves it out instead of refusing
        // the form, so "name" is the only key in the metadata.
        const auto cluster = RBACManifestBuilder::clusterRoleBindingYAML(form);
        QVERIFY(cluster);
        // Copied, not bound as a reference: the vector is a temporary that is gone after this
        // statement. A YAML::Node is a handle that shares ownership of its tree, so the copy stays
        // usable.
        const YAML::Node clusterDoc = yamlDocuments(*cluster).front();
        QCOMPARE(scalar(clusterDoc["kind"]), "ClusterRoleBinding");
        QCOMPARE(mapKeys(clusterDoc["metadata"]), QStringList({"name"}));
    }

    // Whatever is typed into a free-text field comes back as that one value; a name with a
    // control character is refused.
    void bindingManifestKeepsTypedTextsWhole()
    {
        for (const QString &text : injections()) {
            auto form = validBinding();
            // Line feeds are control characters and refused in user names, so for these texts the
            // expected result is the error message. The remaining texts go on to be written and
            // read back.
            if (text.contains(u'\n')) {
                form.users = {text};
                QCOMPARE(RBACManifestBuilder::roleBindingYAML(form).error(),
                         "User and group names cannot contain control characters");
                continue;
            }
            form.users = {text};
            form.groups = {text};
            form.roleRef->name = text;
            const auto manifest = RBACManifestBuilder::roleBindingYAML(form);
            QVERIFY2(manifest, qPrintable(text));
            const auto documents = yamlDocuments(*manifest);
            QCOMPARE(documents.size(), 1u);
            const YAML::Node &doc = documents.front();
            QCOMPARE(mapKeys(doc), QStringList({"apiVersion", "kind", "metadata", "subjects", "roleRef"}));
            QCOMPARE(scalar(doc["kind"]), "RoleBinding");
            // One user and one group went in, so a third subject would mean that a text had been
            // read as a list item of its own. The key lists of each map are compared for the same
            // reason.
            QCOMPARE(doc["subjects"].size(), 2u);
            QCOMPARE(mapKeys(doc["subjects"][0]), QStringList({"kind", "name", "apiGroup"}));
            QCOMPARE(scalar(doc["subjects"][0]["name"]), text);
            QCOMPARE(scalar(doc["subjects"][1]["name"]), text);
            QCOMPARE(mapKeys(doc["roleRef"]), QStringList({"apiGroup", "kind", "name"}));
            QCOMPARE(scalar(doc["roleRef"]["name"]), text);
        }
    }

    // Names and namespaces are refused rather than written.
    void manifestsRefuseBadNames()
    {
        // The form is rebuilt before each change so that just one field is bad at a time. If an
        // earlier bad value stayed in, a later check would pass even when its own field was no
        // longer tested.
        for (const QString &text : injections()) {
            auto binding = validBinding();
            binding.bindingName = text;
            QVERIFY2(!RBACManifestBuilder::roleBindingYAML(binding), qPrintable(text));
            binding = validBinding();
            binding.namespaceName = text;
            QVERIFY2(!RBACManifestBuilder::roleBindingYAML(binding), qPrintable(text));
            binding = validBinding();
            binding.serviceAccounts = {{text, QStringLiteral("ci")}};
            QVERIFY2(!RBACManifestBuilder::roleBindingYAML(binding), qPrintable(text));
            auto role = validRole();
            role.name = text;
            // A cluster role is built from a name and rules alone, as it has no namespace; the
            // namespace is therefore tried with roleYAML() below.
            QVERIFY2(!RBACManifestBuilder::clusterRoleYAML(role.name, role.rules), qPrintable(text));
            role = validRole();
            role.namespaceName = text;
            QVERIFY2(!RBACManifestBuilder::roleYAML(role), qPrintable(text));
        }
    }

    // Every manifest ends its last line with one line feed and has no blank line.
    void manifestsEndTheirLastLine()
    {
        ServiceAccountCreationFormModel account;
        account.name = QStringLiteral("ci-bot");
        // Turning automount off makes the builder write one more line at the end. With the default
        // nothing is written for it, so this picks the longer ending for the check.
        account.automountServiceAccountToken = false;
        const QList<std::expected<QString, QString>> manifests{
            RBACManifestBuilder::roleBindingYAML(validBinding()), RBACManifestBuilder::clusterRoleBindingYAML(validBinding()),
            RBACManifestBuilder::roleYAML(validRole()), RBACManifestBuilder::clusterRoleYAML(validRole().name, validRole().rules),
            RBACManifestBuilder::serviceAccountYAML(account)};
        for (const auto &manifest : manifests) {
            QVERIFY2(manifest, qPrintable(manifest.error()));
            QVERIFY2(manifest->endsWith(u'\n') && !manifest->endsWith(QStringLiteral("\n\n")), qPrintable(*manifest));
            QVERIFY2(!manifest->contains(QStringLiteral("\n\n")), qPrintable(*manifest));
        }
    }

    // Names YAML would read as numbers, flags or null stay texts; so does every other value.
    void manifestsQuoteEveryText()
    {
        const QStringList typed{"1234", "0x1f", "1e3", "true", "no", "null", "0o17", "y", "off"};
        // Held in a std::function because the lambda calls itself, which it does through the
        // captured reference. The path grows on the way down, for example "1234.subjects[2].name",
        // so a failure names the exact value. Only values are checked; keys just serve for the
        // path.
        const std::function<void(const YAML::Node &, const QString &)> allQuoted = [&](const YAML::Node &node,
                                                                                       const QString &path) {
            // yaml-cpp gives a quoted scalar the tag "!" and a plain one "?". Looking at the tag
            // is necessary because scalar() returns the same text for true and "true", while
            // another reader would take the plain one as a flag.
            if (node.IsMap())
                for (const auto &entry : node)
                    allQuoted(entry.second, path + "." + scalar(entry.first));
            else if (node.IsSequence())
                for (std::size_t i = 0; i < node.size(); ++i)
                    allQuoted(node[i], path + "[" + QString::number(i) + "]");
            else
                QVERIFY2(node.Tag() == "!", qPrintable(path + " is written plain"));
        };
        // These texts are all valid object names, made of lower-case letters and digits only, so
        // validation lets them through and quoting is the one thing that keeps them from changing
        // type.
        for (const QString &text : typed) {
            auto binding = validBinding();
            binding.bindingName = text;
            binding.namespaceName = text;
            binding.users = {text};
            binding.groups = {text};
            binding.serviceAccounts = {{text, text}};
            binding.roleRef->name = text;
            const auto manifest = RBACManifestBuilder::roleBindingYAML(binding);
            QVERIFY2(manifest, qPrintable(text));
            const YAML::Node doc = yamlDocuments(*manifest).front();
            allQuoted(doc, text);
            QCOMPARE(scalar(doc["metadata"]["namespace"]), text);
            // Index 2 is the service account, after the one user and the one group.
            QCOMPARE(scalar(doc["subjects"][2]["name"]), text);

            auto role = validRole();
            role.name = text;
            role.namespaceName = text;
            role.rules.first().resourceNames = {text};
            const auto roleText = RBACManifestBuilder::roleYAML(role);
            QVERIFY2(roleText, qPrintable(text));
            allQuoted(yamlDocuments(*roleText).front(), text);
            // A QVERIFY2 that fails inside allQuoted returns from the lambda only, not from this
            // test. Without this check the loop would carry on with the next text after a failure.
            if (QTest::currentTestFailed())
                return;
        }
    }

    void controlCharactersInNamesAreRefused()
    {
        // Covers carriage return, characters below the blank, delete (0x7f) and the range above
        // it. U+0085 is included because YAML 1.1 treats it as a line break, although it is not
        // ASCII.
        for (const QString &name : {QStringLiteral("alice\r"), QStringLiteral("a\x01b"), QStringLiteral("\x7f"),
                                    QStringLiteral("bob\u0085")}) {
            auto form = validBinding();
            form.users = {name};
            QCOMPARE(form.validate(false).subjectsError,
                     std::optional<QString>("User and group names cannot contain control characters"));
            form = validBinding();
            // The bad name stands second, after a good one, so the check must go through the whole
            // list.
            form.groups = {QStringLiteral("ops"), name};
            QVERIFY(!RBACManifestBuilder::roleBindingYAML(form));
            form = validBinding();
            form.roleRef->name = name;
            // Role names are checked separately from subjects and have their own message.
            QCOMPARE(RBACManifestBuilder::roleBindingYAML(form).error(), "Role names cannot contain control characters");
        }
    }

    // The account with labels, annotations, a pull secret and automount off; blank keys and
    // blank secret names are left out, a repeated key stays, typed texts stay one scalar each.
    void serviceAccountManifest()
    {
        ServiceAccountCreationFormModel form;
        form.name = QStringLiteral("  ci-bot ");
        form.namespaceName = QStringLiteral("build");
        // The leading {} leaves the first member of each entry at its default. Keys are trimmed
        // and values are not: " app " becomes "app", but " web " keeps its blanks. The second
        // entry has a key of blanks only and is dropped along with its value.
        form.labels = {{{}, QStringLiteral(" app "), QStringLiteral(" web ")}, {{}, QStringLiteral("  "), QStringLiteral("x")}};
        // Unlike a user name, an annotation value may contain quotes, a backslash and a line feed.
        // All of them need escaping in the YAML, and the value must come back unchanged instead of
        // adding a "kind" key.
        form.annotations = {{{}, QStringLiteral("team"), QStringLiteral("{\"a\": \"b\\c\"}\nkind: Secret")}};
        // Blanks only decide whether a secret name counts; a name that counts is written as typed.
        // So " regcred" keeps its leading blank, " \t" disappears, and "true" is written in
        // quotes, which leaves two entries.
        form.imagePullSecrets = {QStringLiteral(" regcred"), QStringLiteral(" \t"), QStringLiteral("true")};
        form.automountServiceAccountToken = false;
        const auto manifest = RBACManifestBuilder::serviceAccountYAML(form);
        QVERIFY2(manifest, qPrintable(manifest.error()));
        const auto documents = yamlDocuments(*manifest);
        QCOMPARE(documents.size(), 1u);
        const YAML::Node &doc = documents.front();
        QCOMPARE(mapKeys(doc), QStringList({"apiVersion", "kind", "metadata", "imagePullSecrets",
                                            "automountServiceAccountToken"}));
        QCOMPARE(scalar(doc["kind"]), "ServiceAccount");
        QCOMPARE(mapKeys(doc["metadata"]), QStringList({"name", "namespace", "labels", "annotations"}));
        QCOMPARE(scalar(doc["metadata"]["name"]), "ci-bot");
        QCOMPARE(mapKeys(doc["metadata"]["labels"]), QStringList({"app"}));
        QCOMPARE(scalar(doc["metadata"]["labels"]["app"]), " web ");
        QCOMPARE(scalar(doc["metadata"]["annotations"]["team"]), "{\"a\": \"b\\c\"}\nkind: Secret");
        QCOMPARE(doc["imagePullSecrets"].size(), 2u);
        QCOMPARE(scalar(doc["imagePullSecrets"][0]["name"]), " regcred");
        QCOMPARE(scalar(doc["imagePullSecrets"][1]["name"]), "true");
        QCOMPARE(doc["imagePullSecrets"][1]["name"].Tag(), "!");
        QCOMPARE(doc["automountServiceAccountToken"].as<bool>(), false);

        // Now every optional part is empty or at its default. The keys themselves must vanish as
        // well, not remain with an empty map or list: a label list of blank keys counts as empty,
        // and automount is written only when it is off.
        form.automountServiceAccountToken = true;
        form.labels = {{{}, QStringLiteral(" "), QStringLiteral("x")}};
        form.annotations.clear();
        form.imagePullSecrets = {QStringLiteral("  ")};
        const YAML::Node plain = yamlDocuments(*RBACManifestBuilder::serviceAccountYAML(form)).front();
        QCOMPARE(mapKeys(plain), QStringList({"apiVersion", "kind", "metadata"}));
        QCOMPARE(mapKeys(plain["metadata"]), QStringList({"name", "namespace"}));
    }

    void serviceAccountValidation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("namespaceName");
        QTest::addColumn<std::optional<QString>>("nameError");
        QTest::addColumn<std::optional<QString>>("namespaceError");
        // One message serves every way a name can break the rules. Its wording differs slightly
        // from the one for binding names, so the two cannot be swapped in the expected values.
        const std::optional<QString> badName("Lowercase letters, numbers, and hyphens (max 253 chars)");
        QTest::newRow("valid, trimmed") << " monitoring-agent\t" << "default" << none() << none();
        QTest::newRow("blank name") << " \u00A0 " << "default" << std::optional<QString>("Name is required") << none();
        QTest::newRow("capitals") << "Agent" << "default" << badName << none();
        QTest::newRow("underscore") << "my_agent" << "default" << badName << none();
        QTest::newRow("line break") << "a\nkind: Secret" << "default" << badName << none();
        QTest::newRow("blank namespace") << "agent" << "  " << none()
                                         << std::optional<QString>("Namespace is required");
        QTest::newRow("namespace with a line break") << "agent" << "ci\nkind: Secret" << none()
            << std::optional<QString>("Lowercase letters, numbers, hyphens only (max 63 chars)");
    }

    // An invalid form is refused by the builder with the same message the sheet shows.
    void serviceAccountValidation()
    {
        QFETCH(QString, name);
        QFETCH(QString, namespaceName);
        QFETCH(std::optional<QString>, nameError);
        QFETCH(std::optional<QString>, namespaceError);
        ServiceAccountCreationFormModel form;
        form.name = name;
        form.namespaceName = namespaceName;
        const auto result = form.validate();
        QCOMPARE(result.nameError, nameError);
        QCOMPARE(result.namespaceError, namespaceError);
        const auto manifest = RBACManifestBuilder::serviceAccountYAML(form);
        // The builder must agree with validate() in both directions: it gives a manifest for a
        // valid form and an error for any other.
        QCOMPARE(manifest.has_value(), result.isValid());
        // No row has both errors, so the builder's message is the name error if there is one and
        // otherwise the namespace error. Dereferencing namespaceError is fine here, because the
        // comparisons above have already shown that an invalid form has one of the two.
        if (!manifest)
            QCOMPARE(manifest.error(), nameError ? *nameError : *namespaceError);
    }

    // The picker adds a resource's group once and never takes a group away; "*" replaces the
    // resources and goes again; typed groups are trimmed and not repeated.
    void ruleEdits()
    {
        // Builds a stand-alone catalog entry: pods belong to the core group, written as an empty
        // string, and every other name is put into "apps".
        const auto entry = [](const char *name) {
            const QString resource = QString::fromLatin1(name);
            return K8sResourceCatalog::Entry{resource, resource == u"pods" ? QString() : QStringLiteral("apps"),
                                             resource, QStringLiteral("Workloads")};
        };
        RoleCreationFormModel::PolicyRuleEntry rule;
        // Removes the default core group, so that the empty string seen later must have been added
        // by picking pods.
        rule.apiGroups.clear();
        ruleEdits::toggleCatalogResource(rule, entry("deployments"));
        ruleEdits::toggleCatalogResource(rule, entry("daemonsets"));
        ruleEdits::toggleCatalogResource(rule, entry("pods"));
        QCOMPARE(rule.resources, QStringList({"deployments", "daemonsets", "pods"}));
        // Three picks give two groups: deployments adds "apps", daemonsets finds it already there,
        // and pods adds the core group. The order is that of the first pick.
        QCOMPARE(rule.apiGroups, QStringList({"apps", QString()}));
        // With pods listed twice, a single toggle has to remove both copies, or the list would not
        // end up empty. The groups stay, since a group may have been chosen for its own sake.
        rule.resources.append(QStringLiteral("pods"));
        for (const char *name : {"deployments", "daemonsets", "pods"})
            ruleEdits::toggleCatalogResource(rule, entry(name));
        QVERIFY(rule.resources.isEmpty());
        QCOMPARE(rule.apiGroups, QStringList({"apps", QString()}));

        rule.resources = {QStringLiteral("pods"), QStringLiteral("secrets")};
        // Switching "*" on discards the named resources, and switching it off does not bring them
        // back. Picking pods while "*" is set simply adds it next to the star, so that removing
        // the star afterwards leaves pods alone.
        ruleEdits::toggleAllResources(rule);
        QCOMPARE(rule.resources, QStringList{"*"});
        ruleEdits::toggleCatalogResource(rule, entry("pods"));
        QCOMPARE(rule.resources, QStringList({"*", "pods"}));
        ruleEdits::toggleAllResources(rule);
        QCOMPARE(rule.resources, QStringList{"pods"});

        ruleEdits::addAPIGroup(rule, QStringLiteral("\t example.com  "));
        ruleEdits::addAPIGroup(rule, QStringLiteral("example.com"));
        // Trims to an empty text, which is also how the core group is stored. The core group is
        // already in the list at this point, and no second one may appear.
        ruleEdits::addAPIGroup(rule, QStringLiteral("  "));
        QCOMPARE(rule.apiGroups, QStringList({"apps", QString(), "example.com"}));
        // Only spaces and tabs are trimmed: a no-break space stays part of what was typed.
        ruleEdits::addAPIGroup(rule, QStringLiteral(" \u00A0x.io"));
        QCOMPARE(rule.apiGroups.last(), QStringLiteral("\u00A0x.io"));
        // Takes the extra group out again so that the next comparison starts from the three known
        // groups.
        rule.apiGroups.removeLast();
        ruleEdits::toggle(rule.apiGroups, QString());
        QCOMPARE(rule.apiGroups, QStringList({"apps", "example.com"}));
        // The general toggle also removes every copy of a value: both "get" entries go and the
        // star between them stays.
        rule.verbs = {QStringLiteral("get"), QStringLiteral("*"), QStringLiteral("get")};
        ruleEdits::toggle(rule.verbs, QStringLiteral("get"));
        QCOMPARE(rule.verbs, QStringList{"*"});

        QCOMPARE(ruleEdits::apiGroupDisplayName(QString()), "core");
    }

    void roleManifestShape()
    {
        auto form = validRole();
        // The second rule differs from the first in having resource names and several API groups,
        // so the optional key and a longer list are covered in the same manifest.
        RoleCreationFormModel::PolicyRuleEntry second;
        second.apiGroups = {QStringLiteral("apps"), QStringLiteral("*")};
        second.resources = {QStringLiteral("deployments")};
        second.verbs = {QStringLiteral("*")};
        second.resourceNames = {QStringLiteral("web")};
        form.rules.append(second);
        const auto manifest = RBACManifestBuilder::roleYAML(form);
        QVERIFY2(manifest, qPrintable(manifest.error()));
        const auto documents = yamlDocuments(*manifest);
        QCOMPARE(documents.size(), 1u);
        const YAML::Node &doc = documents.front();
        QCOMPARE(mapKeys(doc), QStringList({"apiVersion", "kind", "metadata", "rules"}));
        QCOMPARE(scalar(doc["kind"]), "Role");
        QCOMPARE(doc["rules"].size(), 2u);
        // The first rule has no resource names, so the key is left out. An empty API group, by
        // contrast, must be written, as the next line checks, because it stands for the core
        // group.
        QCOMPARE(mapKeys(doc["rules"][0]), QStringList({"apiGroups", "resources", "verbs"}));
        QCOMPARE(sequence(doc["rules"][0]["apiGroups"]), QStringList({QString()}));
        QCOMPARE(sequence(doc["rules"][1]["apiGroups"]), QStringList({"apps", "*"}));
        QCOMPARE(sequence(doc["rules"][1]["verbs"]), QStringList({"*"}));
        QCOMPARE(sequence(doc["rules"][1]["resourceNames"]), QStringList({"web"}));
        // Each list of a rule is written on one line.
        const QStringList lines = manifest->split(u'\n');
        // Comparing line ends makes the check independent of the indentation and of a leading "-
        // ". The parsed tree could not show this, since lists on one line and lists in block form
        // read the same.
        for (const char *line : {R"(apiGroups: [""])", R"(apiGroups: ["apps", "*"])", R"(verbs: ["*"])",
                                 R"(resourceNames: ["web"])"})
            QVERIFY2(std::ranges::any_of(lines, [&](const QString &l) { return l.endsWith(QLatin1StringView(line)); }),
                     qPrintable(*manifest));
        QCOMPARE(scalar(yamlDocuments(*RBACManifestBuilder::clusterRoleYAML(form.name, form.rules)).front()["kind"]), "ClusterRole");
    }

    // An empty list is refused, never widened to every resource or a default verb.
    void roleManifestRefusesEmptyLists()
    {
        // The messages are the ones from validation, so a caller that goes straight to the builder
        // gets the same answer as one that validates first.
        auto form = validRole();
        form.rules.first().resources.clear();
        QCOMPARE(RBACManifestBuilder::roleYAML(form).error(), "Add at least one resource");
        form = validRole();
        form.rules.first().verbs.clear();
        QCOMPARE(RBACManifestBuilder::roleYAML(form).error(), "Add at least one verb");
        form = validRole();
        form.rules.clear();
        QCOMPARE(RBACManifestBuilder::roleYAML(form).error(), "At least one rule is required");
    }

    void roleManifestKeepsRuleTextsWhole()
    {
        // No text is skipped here: unlike user names, rule texts may contain line feeds. They must
        // be escaped so that each list still has exactly one item.
        for (const QString &text : injections()) {
            auto form = validRole();
            auto &rule = form.rules.first();
            rule.apiGroups = {text};
            rule.resources = {text};
            rule.verbs = {text};
            rule.resourceNames = {text};
            const auto manifest = RBACManifestBuilder::roleYAML(form);
            QVERIFY2(manifest, qPrintable(text));
            const auto documents = yamlDocuments(*manifest);
            QCOMPARE(documents.size(), 1u);
            const YAML::Node &doc = documents.front();
            QCOMPARE(mapKeys(doc), QStringList({"apiVersion", "kind", "metadata", "rules"}));
            QCOMPARE(doc["rules"].size(), 1u);
            QCOMPARE(mapKeys(doc["rules"][0]), QStringList({"apiGroups", "resources", "verbs", "resourceNames"}));
            for (const char *key : {"apiGroups", "resources", "verbs", "resourceNames"})
                QCOMPARE(sequence(doc["rules"][0][key]), QStringList({text}));
        }
    }

    void samples_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("apiVersion");
        // The rows come from the catalog itself, so a new resource with a sample is tested without
        // a change here. Resources that have no sample get no row.
        for (const K8sResource resource : allK8sResources()) {
            if (const auto text = K8sSampleManifests::yaml(resource)) {
                const QString kind = K8sSampleManifests::kindName(resource);
                // The expected version is cut from the first line: "apiVersion: apps/v1" loses its
                // first 12 characters and leaves "apps/v1". The cut does not check the prefix;
                // samples() does that before it uses the value.
                const auto firstLine = text->section(u'\n', 0, 0);
                QTest::newRow(qPrintable(kind))
                    << toRaw(resource) << kind << firstLine.mid(QStringLiteral("apiVersion: ").size());
            }
        }
    }

    // One document: apiVersion, kind and metadata first, with a name, no final line break.
    void samples()
    {
        QFETCH(QString, resource);
        QFETCH(QString, kind);
        QFETCH(QString, apiVersion);
        // The enum travels through the row as its raw text and is turned back here. The manifest
        // is generated again, and parts such as the secret's password differ per call, so only
        // fixed parts are compared with the row.
        const QString text = *K8sSampleManifests::yaml(*k8sResourceFromRaw(resource));
        QVERIFY(text.startsWith(QStringLiteral("apiVersion: ")));
        QVERIFY(!text.endsWith(u'\n'));
        const auto documents = yamlDocuments(text);
        QCOMPARE(documents.size(), 1u);
        const YAML::Node &doc = documents.front();
        QCOMPARE(mapKeys(doc).mid(0, 3), QStringList({"apiVersion", "kind", "metadata"}));
        QCOMPARE(scalar(doc["apiVersion"]), apiVersion);
        // A version is either the core "v1" or has the form group/version, such as "apps/v1".
        QVERIFY(apiVersion == u"v1" || apiVersion.contains(u'/'));
        QCOMPARE(scalar(doc["kind"]), kind);
        QVERIFY(!scalar(doc["metadata"]["name"]).isEmpty());

        // Plain block style: two blanks a level, and each list item two blanks below its key.
        const QStringList lines = text.split(u'\n');
        // Counts what trimming removes, so blanks at the end of a line count too. For "  - name:
        // x" the result is 11 - 9 = 2, and keyColumn adds 2 for the dash, giving 4.
        const auto indent = [](const QString &line) { return line.size() - QStringView(line).trimmed().size(); };
        // Where a line's key stands: after the "- " of an item that opens with it.
        const auto keyColumn = [&](const QString &line) {
            return indent(line) + (line.trimmed().startsWith(u"- ") ? 2 : 0);
        };
        // Works on lines, not on parsed YAML, as the parser would accept other indentations too. A
        // line inside a block text that starts with "- " is therefore held to the same rule.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines[i];
            QVERIFY2(indent(line) % 2 == 0, qPrintable(line));
            if (!line.trimmed().startsWith(u"- "))
                continue;
            // Back past the earlier items of the same list and what they hold, to the key.
            qsizetype owner = i - 1;
            // Take "  containers:", "    - name: a", "      image: x", "    - name: b". For the
            // last line the indent is 4; going up, "image" and the first "name" both have their
            // key at column 6 and are passed, then "containers:" at column 2 stops the search.
            // Since 2 + 2 = 4 and the line ends with a colon, the item is in place.
            while (owner >= 0
                   && (keyColumn(lines[owner]) > indent(line)
                       || (indent(lines[owner]) == indent(line) && lines[owner].trimmed().startsWith(u"- "))))
                --owner;
            // If the search runs past the first line, owner is -1 and the check fails before
            // lines[owner] is read.
            QVERIFY2(owner >= 0 && lines[owner].endsWith(u':') && keyColumn(lines[owner]) + 2 == indent(line),
                     qPrintable(line));
        }
    }

    void sampleCoverage()
    {
        qsizetype withSample = 0;
        for (const K8sResource resource : allK8sResources())
            withSample += K8sSampleManifests::yaml(resource).has_value();
        // A fixed count, so a sample that is added or lost has to be acknowledged here. The rows
        // of samples() come from the same function and would simply shrink without a failure.
        QCOMPARE(withSample, 35);
        for (const K8sResource resource : {K8sResource::portForwards, K8sResource::nodes, K8sResource::issues,
                                           K8sResource::events, K8sResource::helmCharts})
            QVERIFY(!K8sSampleManifests::yaml(resource));
        // kindName() also answers for resources without a sample: Helm charts have a name of their
        // own, while nodes get the general "Resource".
        QCOMPARE(K8sSampleManifests::kindName(K8sResource::helmCharts), "Helm Values");
        QCOMPARE(K8sSampleManifests::kindName(K8sResource::nodes), "Resource");
        QCOMPARE(K8sSampleManifests::kindName(K8sResource::hpas), "HorizontalPodAutoscaler");
    }

    void secretSampleHasAFreshPassword()
    {
        // Each call generates a new manifest and reads the password from it, so two calls compare
        // two separate results and not one text read twice.
        const auto password = [] {
            return scalar(
                yamlDocuments(*K8sSampleManifests::yaml(K8sResource::secrets)).front()["stringData"]["password"]);
        };
        const YAML::Node doc = yamlDocuments(*K8sSampleManifests::yaml(K8sResource::secrets)).front();
        QCOMPARE(scalar(doc["stringData"]["username"]), "admin");
        // Kubernetes expects base64 under "data" and plain text under "stringData". The sample
        // uses plain text, so only the second key may be present.
        QVERIFY(!doc["data"]);
        const QString first = password();
        const QString second = password();
        QVERIFY(first.size() >= 16);
        QVERIFY(first != second);
        QVERIFY(!K8sSampleManifests::yaml(K8sResource::secrets)->contains(u"dovetail"));
    }
};

// The .moc include that follows holds the meta-object code for a Q_OBJECT class declared in a
// .cpp. It has to come after the class, and without it Qt Test could not find the slots and the
// program would not link.
OBRE_TEST(KubernetesFormsTest)
#include "KubernetesFormsTest.moc"
