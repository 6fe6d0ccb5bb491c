#pragma once

#include "activity/HistoryStore.h"

#include <QObject>
#include <QPointer>

class QLineEdit;
class QFrame;
class QVBoxLayout;

namespace obre {

// Offers a form field the values recorded lately in one category of the recent-values store:
// while the field has the focus, up to six values that begin with its text show in a list
// under it; Tab takes the first one (and the focus stays), a click takes any. The arrow
// keys are left alone. The field keeps its own look; the list takes its place in the column
// under the field (or under the row it stands in), so what follows moves down while it shows.
// Lives as long as the field.
class RecentValuesCompletion : public QObject {
    Q_OBJECT
public:
    static constexpr int maxShown = 6;

    static RecentValuesCompletion *attach(QLineEdit *field, HistoryStore::Category category, HistoryStore &store);

    QStringList suggestions() const;
    bool isListShown() const;
    // The list's rows, top to bottom (tests and screenshots).
    QStringList shownValues() const;
    void choose(const QString &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RecentValuesCompletion(QLineEdit *field, HistoryStore::Category category, HistoryStore &store);
    void setListShown(bool shown);
    void setText(const QString &value);

    QPointer<QLineEdit> m_field;
    HistoryStore::Category m_category;
    HistoryStore &m_store;
    bool m_focused = false;
    QPointer<QFrame> m_list;
    QStringList m_shown;
};

} // namespace obre
