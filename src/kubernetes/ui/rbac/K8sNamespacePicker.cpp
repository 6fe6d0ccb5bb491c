/*
 * Styles a combo box and swaps its items as one silent step, so a refill by the host does not come
 * back to it as a user's choice.
 */
#include "kubernetes/ui/rbac/K8sNamespacePicker.h"

#include <QSignalBlocker>

namespace obre {

using namespace Qt::StringLiterals;

K8sNamespacePicker::K8sNamespacePicker(QWidget *parent)
    : QComboBox(parent)
{
    setObjectName(u"RBACNamespacePicker"_s);
    // A half-point outline: one pixel at half the strength of white at 0.07.
    setStyleSheet(u"QComboBox { background: rgba(255,255,255,0.06); color: #E8E8E8; font-size: 12px;"
                  " border: 1px solid rgba(255,255,255,0.035); border-radius: 6px; padding: 5px 6px; }"_s);
}

void K8sNamespacePicker::setNamespaces(const QStringList &namespaces, const QString &selection)
{
    const QSignalBlocker quiet(this);
    clear();
    addItems(namespaces);
    // findText gives -1 for a name that is not listed, and index -1 leaves nothing selected.
    setCurrentIndex(findText(selection));
}

} // namespace obre

#include "moc_K8sNamespacePicker.cpp"
