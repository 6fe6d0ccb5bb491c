#pragma once

#include <QDateTime>
#include <QObject>

#include <optional>

namespace obre {

// Whether PROD access is open. The program's instance starts open and stays so for the whole
// run (no end time, generation 0): nothing in the program changes it. PROD safeguards and
// dashboards read and observe it.
class ProdAccessState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isProdUnlocked READ isProdUnlocked NOTIFY isProdUnlockedChanged)
    Q_PROPERTY(int authGeneration READ authGeneration NOTIFY authGenerationChanged)
public:
    bool isProdUnlocked() const { return m_isProdUnlocked; }
    std::optional<QDateTime> prodUnlockedUntil() const { return m_prodUnlockedUntil; }
    int authGeneration() const { return m_authGeneration; }

    // The program's is made by AppServices; a window model may be given its own (tests start one locked).
    explicit ProdAccessState(bool unlocked, QObject *parent = nullptr)
        : QObject(parent)
        , m_isProdUnlocked(unlocked)
    {
    }

signals:
    void isProdUnlockedChanged();
    void prodUnlockedUntilChanged();
    void authGenerationChanged();

private:
    bool m_isProdUnlocked = true;
    std::optional<QDateTime> m_prodUnlockedUntil;
    int m_authGeneration = 0;
};

} // namespace obre
