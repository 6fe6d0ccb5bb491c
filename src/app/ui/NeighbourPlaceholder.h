#pragma once

#include <QString>
#include <QWidget>

namespace obre {

// Stands in for a view of another area that has not been built yet: it names the view it
// stands for (also as its object name) and offers nothing of it.
class NeighbourPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit NeighbourPlaceholder(const QString &viewName, const QString &detail = {}, QWidget *parent = nullptr);
    QString viewName() const { return objectName(); }
};

} // namespace obre
