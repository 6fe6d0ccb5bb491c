#include "kubernetes/ui/crd/CRDFilterField.h"

#include "kubernetes/ui/crd/CRDSymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace obre {

using namespace Qt::StringLiterals;

CRDFilterField::CRDFilterField(const QString &placeholder, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"CRDFilterField"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#CRDFilterField { background: #191A1B; border: 1px solid #34373F; border-radius: 5px; }"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(7, 4, 7, 4);
    row->setSpacing(5);
    row->addWidget(crdSymbolLabel(u"magnifyingglass"_s, QColor(0x6E, 0x6E, 0x6E), 9, this));
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(placeholder);
    m_field->setFrame(false);
    m_field->setStyleSheet(u"QLineEdit { background: transparent; border: none; color: #E8E8E8; font-size: 11px; }"_s);
    m_field->setFixedHeight(16);
    row->addWidget(m_field, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

} // namespace obre

#include "moc_CRDFilterField.cpp"
