#pragma once

#include <QString>
#include <QStringList>

namespace obre {

// What an edit of an object's YAML changed, for its audit record.
struct YAMLChangeSummary {
    int linesAdded = 0;
    int linesRemoved = 0;
    QString diff;             // removed lines "- …", then added lines "+ …"; bounded
    QStringList changedPaths; // the topmost changed keys ("spec.replicas"), sorted
};

// The dotted key path enclosing each line, read from indentation alone.
QStringList yamlFieldPaths(const QStringList &lines);

// Lines count by membership only: a moved or repeated line is no change. At most 60 removed
// and 60 added lines enter the diff. No Secret value reaches the diff or the paths (see
// K8sSecretMask); when either text is not YAML, only the counts are given.
YAMLChangeSummary yamlChangeSummary(const QString &oldText, const QString &newText);

// Every line of a new object's text prefixed "+ ", bounded like the update diff, Secret values
// left out; empty when the text is not YAML.
QString yamlCreateDiff(const QString &text);

} // namespace obre
