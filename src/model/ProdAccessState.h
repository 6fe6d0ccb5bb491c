#pragma once

#include <QDateTime>
#include <QObject>

#include <optional>

namespace obre {

// Whether PROD access is open. The program's instance starts open; PROD safeguards and
// dashboards read and observe it. A successful "Authenticate PROD" opens it again.
class ProdAccessState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isProdUnlocked READ isProdUnlocked NOTIFY isProdUnlockedChanged)
    Q_PROPERTY(int authGeneration READ authGeneration NOTIFY authGenerationChanged)
public:
    bool isProdUnlocked() const { return m_isProdUnlocked; }
    std::optional<QDateTime> prodUnlockedUntil() const { return m_prodUnlockedUntil; }
    int authGeneration() const { return m_authGeneration; }

    // Records a successful PROD authentication: access is open, without an end time, and
    // the generation moves on so that views depending on it probe again.
    void grant();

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
