#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace obre {

// Named notifications with a user-info map, posted and observed on the UI thread.
// An observer goes away with its owner object.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QVariantMap &userInfo)>;

    static NotificationCenter &shared();

    // Calls handler for every later post of name while owner lives. Returns a token for removeObserver.
    int observe(const QString &name, QObject *owner, Handler handler);
    void removeObserver(int token);
    void removeObservers(QObject *owner);

    void post(const QString &name, const QVariantMap &userInfo = {});

signals:
    void posted(const QString &name, const QVariantMap &userInfo);

private:
    struct Observer {
        int token;
        QString name;
        QPointer<QObject> owner;
        bool owned;
        Handler handler;
    };
    std::vector<Observer> m_observers;
    int m_nextToken = 1;
};

} // namespace obre
