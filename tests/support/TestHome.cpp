/*
 * Gives a test process its own home by creating a temporary folder tree and pointing HOME and the
 * XDG variables at it. The constructor publishes itself as the current home, and the destructor
 * withdraws that and removes the tree.
 */
#include "TestHome.h"

#include <QByteArray>
#include <QDir>

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

namespace obre::test {

namespace {
const TestHome *g_current = nullptr;

void setEnv(const char *name, const QString &value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}
} // namespace

TestHome::TestHome()
{
    // mkdtemp replaces the X's in this buffer, so the buffer holds the real folder name
    // afterwards.
    QByteArray templ = QFile::encodeName(QDir::tempPath() + "/obre-test-XXXXXX");
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("cannot create the test home");
    m_root = QFile::decodeName(templ);

    const QString home = m_root + "/home";
    const QString runtime = m_root + "/run";
    for (const QString &dir : {home, home + "/.config", home + "/.local/share", home + "/.cache", runtime})
        QDir().mkpath(dir);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);

    setEnv("HOME", home);
    setEnv("XDG_CONFIG_HOME", home + "/.config");
    setEnv("XDG_DATA_HOME", home + "/.local/share");
    setEnv("XDG_CACHE_HOME", home + "/.cache");
    setEnv("XDG_RUNTIME_DIR", runtime);
    g_current = this;
}

TestHome::~TestHome()
{
    // Another instance may have become current since, and its pointer must stay.
    if (g_current == this)
        g_current = nullptr;
    // Setting the variable keeps the folder for inspection, even with an empty value.
    if (!m_root.isEmpty() && !qEnvironmentVariableIsSet("OBRE_KEEP_TEST_HOME"))
        QDir(m_root).removeRecursively();
}

const TestHome &TestHome::current()
{
    if (!g_current)
        throw std::logic_error("no test home");
    return *g_current;
}

} // namespace obre::test
