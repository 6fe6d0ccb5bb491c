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

} // namespace obre::test
