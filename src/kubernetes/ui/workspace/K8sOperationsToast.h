#pragma once

#include "platform/ui/Motion.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

class QVBoxLayout;

namespace obre {

class K8sOperations;
struct K8sOperation;

// One operation's card in the toast. It comes in from the trailing edge as it fades in and
// goes back out the same way.
class K8sOperationCard : public QWidget {
    Q_OBJECT
public:
    explicit K8sOperationCard(QWidget *parent);

    void show(const K8sOperation &operation);
    void enter(bool animate);
    // Deletes itself once it is out.
    void leave();
    bool isLeaving() const { return m_leaving; }
    // What it shows, as "status title — target".
    QString line() const { return m_line; }
    // 0 … 1: how far it has come in.
    double appearance() const { return m_shown.number(); }
    QSize sizeHint() const override;

signals:
    void gone();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *m_card;
    QString m_shownKey;
    QString m_line;
    MotionValue m_shown;
    bool m_leaving = false;
    bool m_gone = false;
};

// The recent cluster operations in the workspace's bottom-right corner: one card each, newest
// on top, with its status, title and target. Hidden while there are none; a failed card shows
// no reason (the console line of the operation carries it) and there is nothing to press.
class K8sOperationsToast : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxShown = 5;

    explicit K8sOperationsToast(K8sOperations &operations, QWidget *parent = nullptr);

    // The cards on show (not those on their way out), top to bottom, as their lines.
    QStringList shownLines() const;
    K8sOperationCard *card(const QUuid &id) const { return m_cards.value(id); }

protected:
    bool event(QEvent *event) override;

private:
    void rebuild();
    void settle();

    K8sOperations &m_operations;
    QVBoxLayout *m_rows;
    QHash<QUuid, K8sOperationCard *> m_cards;
};

} // namespace obre
