/*
 * Shows a popup with a search field above a list of namespaces and reports the pick through
 * chosen(). The choices are fixed at construction, and each edit of the search text makes refill()
 * build the list again from them. Each item carries the real namespace name beside its display
 * text, and that name is what chosen() and shown() hand out.
 */
#include "kubernetes/ui/K8sNamespacePicker.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace obre {

namespace {
// Holds the raw name, since the visible text of "all" differs from it and could not be passed on
// as a namespace.
constexpr int namespaceRole = Qt::UserRole + 1;

QString displayed(const QString &name)
{
    return name == u"all" ? QStringLiteral("All Namespaces") : name;
}
} // namespace

K8sNamespacePicker::K8sNamespacePicker(const QStringList &choices, const QString &selected, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_choices(choices)
    , m_selected(selected)
    , m_search(new QLineEdit(this))
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("K8sNamespacePicker"));
    setFixedWidth(240);
    setStyleSheet(QStringLiteral(
        "#K8sNamespacePicker { background: #191A1B; border: 1px solid #34373F; border-radius: 6px; }"
        "QLineEdit { background: #141516; color: #E8E8E8; border: 1px solid #34373F; border-radius: 4px;"
        " padding: 3px 6px; font-size: 11px; }"
        "QListWidget { background: transparent; color: #E8E8E8; border: none; font-size: 11px; outline: none; }"
        "QListWidget::item { padding: 4px 6px; }"
        "QListWidget::item:selected { background: rgba(59,130,246,0.2); }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    m_search->setPlaceholderText(QStringLiteral("Search namespaces…"));
    column->addWidget(m_search);
    m_list->setMaximumHeight(260);
    column->addWidget(m_list);
    connect(m_search, &QLineEdit::textChanged, this, &K8sNamespacePicker::refill);
    // Return takes the current item, which after a refill is the selected namespace if it still
    // matches, else the first match. An empty list has no item 0, so nothing is emitted.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (QListWidgetItem *item = m_list->currentItem() ? m_list->currentItem() : m_list->item(0))
            emit chosen(item->data(namespaceRole).toString());
    });
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { emit chosen(item->data(namespaceRole).toString()); });
    // The search text has not changed yet, so the first fill needs a direct call.
    refill();
    m_search->setFocus();
}

QStringList K8sNamespacePicker::shown() const
{
    QStringList names;
    for (int row = 0; row < m_list->count(); ++row)
        names << m_list->item(row)->data(namespaceRole).toString();
    return names;
}

void K8sNamespacePicker::refill()
{
    m_list->clear();
    const QString search = m_search->text();
    for (const QString &name : m_choices) {
        // The search looks at the display text, ignoring case. Typing "space" therefore keeps the
        // entry whose raw name is "all", because it reads "All Namespaces".
        if (!search.isEmpty() && !displayed(name).contains(search, Qt::CaseInsensitive))
            continue;
        auto *item = new QListWidgetItem(displayed(name), m_list);
        item->setData(namespaceRole, name);
        // The selection is marked again on each refill, as clear() has dropped the old items along
        // with their bold font and the current row.
        if (name == m_selected) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            m_list->setCurrentItem(item);
        }
    }
}

} // namespace obre

#include "moc_K8sNamespacePicker.cpp"
