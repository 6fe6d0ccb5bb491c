#pragma once

#include <QDateTime>
#include <QObject>

#include <optional>

namespace obre {

// Whether PROD access is open. It is open for the whole run: nothing changes these values
// after the instance is made; PROD safeguards and dashboards read and observe them.
class ProdAccessState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isProdUnlocked READ isProdUnlocked NOTIFY isProdUnlockedChanged)
    Q_PROPERTY(int authGeneration READ authGeneration NOTIFY authGenerationChanged)
public:
    static ProdAccessState &shared();

    bool isProdUnlocked() const { return m_isProdUnlocked; }
    std::optional<QDateTime> prodUnlockedUntil() const { return m_prodUnlockedUntil; }
    int authGeneration() const { return m_authGeneration; }

signals:
    void isProdUnlockedChanged();
    void prodUnlockedUntilChanged();
    void authGenerationChanged();

private:
    ProdAccessState() = default;

    bool m_isProdUnlocked = true;
    std::optional<QDateTime> m_prodUnlockedUntil;
    int m_authGeneration = 0;
};

} // namespace obre
