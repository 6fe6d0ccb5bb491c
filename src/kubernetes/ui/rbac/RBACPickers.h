#pragma once

#include "kubernetes/models/RBACCreationForm.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace obre {

class FlowLayout;

// What a picker's popover lists: the options the search keeps, or why there are none.
namespace rbacPick {
using Role = kube::RBACCreationFormModel::RoleRefEntry;
using Account = kube::RBACCreationFormModel::SARef;
QList<Role> shownRoles(const QList<Role> &options, const QString &search);
QList<Account> shownAccounts(const QList<Account> &options, const QString &search);
// "No matches", or the picker's "not loaded" text; empty while there is something to list.
QString emptyText(bool anyOptions, bool anyShown, const QString &search, const QString &notLoaded);
} // namespace rbacPick

// The popover of a picker: a search row over the list of rows or one text.
class RBACPickerPopover : public QFrame {
    Q_OBJECT
public:
    RBACPickerPopover(int width, const QString &placeholder, QWidget *parent = nullptr);

    QLineEdit *search() const { return m_search; }
    QVBoxLayout *rows() const { return m_rows; }
    QLabel *emptyLabel() const { return m_empty; }
    QScrollArea *list() const { return m_scroll; }
    void clearRows();
    // Lists `count` rows of one height, made by `make` as they come near sight: a batch at
    // once, the rest stood in for by one blank of their height, so the scroll range is whole.
    void setLazyRows(qsizetype count, std::function<QWidget *(qsizetype)> make);
    static constexpr qsizetype rowBatch = 50;
    // Shows `text` in place of the list; an empty text shows the list.
    void showEmptyText(const QString &text);
    // Section headers among the rows: the one whose section is under the list's top edge stays
    // drawn there while its rows scroll by, until the next header pushes it out.
    void setSectionHeaders(const QList<QLabel *> &headers);
    // The header drawn over the list's top edge; hidden while none has scrolled up to it.
    QLabel *pinnedHeader() const { return m_pinned; }

signals:
    void searchChanged();

private:
    void placePinnedHeader();
    void makeRowsNearSight();

    QLineEdit *m_search;
    QToolButton *m_clear;
    QScrollArea *m_scroll;
    QVBoxLayout *m_rows;
    QLabel *m_empty;
    QLabel *m_pinned;
    QList<QPointer<QLabel>> m_headers;
    std::function<QWidget *(qsizetype)> m_makeRow;
    qsizetype m_rowCount = 0;
    qsizetype m_rowsMade = 0;
    int m_rowHeight = 0;
    QPointer<QWidget> m_unmade;
};

// The one Role or ClusterRole a new binding refers to.
class RBACRolePicker : public QPushButton {
    Q_OBJECT
public:
    RBACRolePicker(bool clusterScoped, QWidget *parent = nullptr);

    void setOptions(const QList<rbacPick::Role> &options);
    void setSelection(const std::optional<rbacPick::Role> &selection);
    RBACPickerPopover *popover() const { return m_popover; }
    void openPopover();
    // Text of the closed control: the chosen role's name, or the placeholder.
    QString shownText() const;

signals:
    void chosen(const rbacPick::Role &role);

private:
    void refill();
    void refreshLabel();

    bool m_clusterScoped;
    QList<rbacPick::Role> m_options;
    std::optional<rbacPick::Role> m_selection;
    QLabel *m_badge = nullptr;
    QLabel *m_text;
    RBACPickerPopover *m_popover;
};

// Any number of service accounts as subjects, shown as chips above the control.
class RBACServiceAccountPicker : public QWidget {
    Q_OBJECT
public:
    explicit RBACServiceAccountPicker(QWidget *parent = nullptr);

    void setOptions(const QList<rbacPick::Account> &options);
    void setSelection(const QList<rbacPick::Account> &selection);
    const QList<rbacPick::Account> &selection() const { return m_selection; }
    RBACPickerPopover *popover() const { return m_popover; }
    QPushButton *control() const { return m_control; }
    void openPopover();
    void toggle(const rbacPick::Account &account);
    void remove(const rbacPick::Account &account);

signals:
    void selectionChanged(const QList<rbacPick::Account> &selection);

private:
    void refill();
    void rebuildChips();
    void resizeEvent(QResizeEvent *event) override;

    QList<rbacPick::Account> m_options;
    QList<rbacPick::Account> m_selection;
    QWidget *m_chips;
    FlowLayout *m_flow;
    QPushButton *m_control;
    RBACPickerPopover *m_popover;
};

// Adds resources of the catalog to a rule, with their API groups; a popover of the catalog
// grouped by category, searchable, that stays open while rows are chosen.
class RBACResourcePicker : public QPushButton {
    Q_OBJECT
public:
    explicit RBACResourcePicker(QWidget *parent = nullptr);

    void setRule(const kube::RoleCreationFormModel::PolicyRuleEntry &rule);
    RBACPickerPopover *popover() const { return m_popover; }
    void openPopover();

signals:
    void ruleChanged(const kube::RoleCreationFormModel::PolicyRuleEntry &rule);

private:
    void refill();

    kube::RoleCreationFormModel::PolicyRuleEntry m_rule;
    RBACPickerPopover *m_popover;
};

// The kind badge of a role: violet for ClusterRole, blue for any other kind.
QLabel *rbacKindBadge(const QString &kind);
void styleKindBadge(QLabel *badge, const QString &kind);

} // namespace obre
