#pragma once

#include "WorkspaceFixture.h"
#include "kubernetes/ui/inspector/InspectorContent.h"
#include "kubernetes/ui/inspector/InspectorPanel.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

#include <QWidget>

#include <memory>

// Reading an inspector's content as data: its rows, chips and sections.
namespace obre::test {

inline const QDateTime inspectedAt{QDate(2026, 12, 1), QTime(12, 0), Qt::UTC};

template<class T>
InspectorContent contentOf(K8sResource resource, const T &object, K8sInspectorContext context = {})
{
    context.now = inspectedAt;
    return K8sInspectorRegistry::builtIn().find(resource)->content(&object, context);
}

template<class T>
InspectorContent contentOfJson(K8sResource resource, const QByteArray &json, K8sInspectorContext context = {})
{
    return contentOf(resource, decodedObject<T>(json), std::move(context));
}

inline QList<InspRowData> rowsOf(const InspectorContent &content)
{
    QList<InspRowData> rows;
    for (const InspBlock &block : content.blocks)
        if (const auto *row = std::get_if<InspRowData>(&block))
            rows.append(*row);
    return rows;
}

inline std::optional<InspRowData> propertyRow(const InspectorContent &content, const QString &label)
{
    for (const InspRowData &row : rowsOf(content))
        if (row.label == label)
            return row;
    return std::nullopt;
}

inline QStringList labelsOfRows(const InspectorContent &content)
{
    QStringList labels;
    for (const InspRowData &row : rowsOf(content))
        labels << row.label;
    return labels;
}

inline QStringList chipsOf(const InspectorContent &content)
{
    QStringList texts;
    for (const InspChip &chip : content.header.chips)
        texts << chip.text;
    return texts;
}

inline QStringList sectionTitles(const InspectorContent &content)
{
    QStringList titles;
    for (const InspBlock &block : content.blocks)
        if (const auto *title = std::get_if<InspSectionTitle>(&block))
            titles << title->title;
    return titles;
}

// "label=value" of the rows under a section title, up to the next title.
inline QStringList rowsUnder(const InspectorContent &content, const QString &section)
{
    QStringList rows;
    bool inSection = false;
    for (const InspBlock &block : content.blocks) {
        if (const auto *title = std::get_if<InspSectionTitle>(&block))
            inSection = title->title == section;
        else if (const auto *row = std::get_if<InspRowData>(&block); row && inSection)
            rows << row->label + u'=' + row->value;
    }
    return rows;
}

inline QString figuresText(const InspectorContent &content)
{
    QStringList figures;
    for (const InspFigure &figure : content.figures)
        figures << figure.label + u' ' + QString::number(figure.value);
    return figures.join(QStringLiteral(", "));
}

inline std::optional<InspFigure> figureOf(const InspectorContent &content, const QString &label)
{
    for (const InspFigure &figure : content.figures)
        if (figure.label == label)
            return figure;
    return std::nullopt;
}

inline QString hexOf(const std::optional<QColor> &color)
{
    return color ? color->name().toUpper() : QStringLiteral("none");
}

// The widgets the content draws itself, made under `parent`.
inline QList<QWidget *> drawnBlocks(const InspectorContent &content, QWidget &parent)
{
    QList<QWidget *> widgets;
    InspBuild build;
    build.parent = &parent;
    build.isOpen = [](const QString &) { return false; };
    build.remember = [](InspExpandableRow *, const QString &) {};
    build.firstShown = [](const QString &) { return true; };
    for (const InspBlock &block : content.blocks)
        if (const auto *drawn = std::get_if<InspWidgetBlock>(&block))
            if (QWidget *widget = drawn->make(build))
                widgets.append(widget);
    return widgets;
}

template<class W>
QList<W *> drawnOf(const InspectorContent &content, QWidget &parent)
{
    QList<W *> found;
    for (QWidget *widget : drawnBlocks(content, parent)) {
        if (auto *direct = qobject_cast<W *>(widget))
            found.append(direct);
        found.append(widget->findChildren<W *>());
    }
    return found;
}

// With OBRE_SHOTS_DIR set, a picture of the content drawn in an inspector-sized panel.
inline void saveContentShot(const InspectorContent &content, const QString &name)
{
    if (qEnvironmentVariableIsEmpty("OBRE_SHOTS_DIR"))
        return;
    InspectorPanel panel({});
    panel.resize(360, 720);
    panel.show(content, false, inspectedAt);
    panel.QWidget::show();
    saveShot(panel, name);
}

} // namespace obre::test
