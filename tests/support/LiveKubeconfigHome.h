#pragma once

#include "TestHome.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

namespace obre::test {

// HOME points at a fresh folder with an empty ".kube" in it while this lives, so that the user's
// ~/.kube/config is a file the test owns; the previous HOME comes back afterwards.
class LiveKubeconfigHome {
public:
    LiveKubeconfigHome()
        : m_previous(qgetenv("HOME"))
    {
        QDir(m_dir.path()).mkpath(QStringLiteral(".kube"));
        qputenv("HOME", QFile::encodeName(m_dir.path()));
    }
    ~LiveKubeconfigHome() { qputenv("HOME", m_previous); }
    LiveKubeconfigHome(const LiveKubeconfigHome &) = delete;
    LiveKubeconfigHome &operator=(const LiveKubeconfigHome &) = delete;

    QString home() const { return m_dir.path(); }
    QString configPath() const { return m_dir.filePath(QStringLiteral(".kube/config")); }

private:
    QTemporaryDir m_dir{TestHome::current().root() + QStringLiteral("/home-XXXXXX")};
    QByteArray m_previous;
};

// $KUBECONFIG names `path` while this lives (kubectl's own variable, which our live kubeconfig
// never follows); as it was before afterwards, set or not.
class KubeconfigVariable {
public:
    explicit KubeconfigVariable(const QString &path)
        : m_wasSet(qEnvironmentVariableIsSet("KUBECONFIG"))
        , m_previous(qgetenv("KUBECONFIG"))
    {
        qputenv("KUBECONFIG", QFile::encodeName(path));
    }
    ~KubeconfigVariable()
    {
        if (m_wasSet)
            qputenv("KUBECONFIG", m_previous);
        else
            qunsetenv("KUBECONFIG");
    }
    KubeconfigVariable(const KubeconfigVariable &) = delete;
    KubeconfigVariable &operator=(const KubeconfigVariable &) = delete;

private:
    bool m_wasSet;
    QByteArray m_previous;
};

} // namespace obre::test
