#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace obre::test {

// A stand-in for helm, put first on PATH by install(). Each run appends one JSON line to
// $OBRE_STUB_HELM_LOG: its arguments, PATH, HELM_REPOSITORY_CONFIG, HELM_REPOSITORY_CACHE, the
// kubeconfig it was given, and for "--values" the file's text, its mode and its folder's mode.
// "repo add" records the repository in helm's repository list and downloads its index into
// helm's cache; "show values" finds the chart there, downloads its archive and prints its
// values.yaml. A canned answer for a command ("get values", "history", "upgrade", …) in the
// JSON file $OBRE_STUB_HELM_CANNED ({"stdout", "stderr", "exit"}) replaces what it would do.
class StubHelm {
public:
    // Writes the stub into `folder`/bin and points PATH and the two variables at it.
    bool install(const QString &folder);
    void restore();
    // Canned answers by command; an empty object clears them.
    void setCanned(const QJsonObject &canned);
    // Every recorded run, oldest first.
    QList<QJsonObject> runs() const;
    QStringList lastArguments() const;
    void clearRuns();
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    QByteArray m_path;
};

} // namespace obre::test
