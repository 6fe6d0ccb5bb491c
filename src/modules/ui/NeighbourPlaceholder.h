#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace obre {

// Stands in for a view that has not been built yet: one short sentence for the user ("Monitoring
// is not available yet."), the view's name only as its object name. Laid out among other
// views it asks for no room beyond its text.
class NeighbourPlaceholder : public QWidget {
    Q_OBJECT
public:
    NeighbourPlaceholder(const QString &viewName, const QString &sentence, const QString &detail = {},
                         QWidget *parent = nullptr);
    QString viewName() const { return objectName(); }
    QString sentence() const;
    // A placeholder shown as a window's modal gets a Close button that runs `close`.
    void setCloseAction(std::function<void()> close);

private:
    QLabel *m_label = nullptr;
};

} // namespace obre
