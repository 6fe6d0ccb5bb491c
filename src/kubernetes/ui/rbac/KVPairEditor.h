#pragma once

#include "kubernetes/models/RBACCreationForm.h"

#include <QColor>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace obre {

// Rows of key and value fields the caller owns, written as typed: no trimming, no checks.
class KVPairEditor : public QWidget {
    Q_OBJECT
public:
    using Entry = kube::ServiceAccountCreationFormModel::KVEntry;

    // `border` outlines the key and value fields and the add button.
    KVPairEditor(const QString &label, const QString &keyPlaceholder, const QString &valuePlaceholder,
                 const QColor &border, QWidget *parent = nullptr);

    const QList<Entry> &pairs() const { return m_pairs; }
    QPushButton *addButton() const { return m_add; }
    // The key and value fields of the row at `row`, for the keyboard and for tests.
    QLineEdit *keyField(qsizetype row) const;
    QLineEdit *valueField(qsizetype row) const;
    QPushButton *removeButton(qsizetype row) const;

signals:
    void pairsChanged(const QList<Entry> &pairs);

private:
    void addRow(const Entry &entry);
    void removeEntry(const QUuid &id);
    qsizetype indexOf(const QUuid &id) const;

    QString m_keyPlaceholder;
    QString m_valuePlaceholder;
    QString m_fieldStyle;
    QList<Entry> m_pairs;
    QList<QWidget *> m_rowWidgets;
    QVBoxLayout *m_rows;
    QPushButton *m_add;
};

} // namespace obre
