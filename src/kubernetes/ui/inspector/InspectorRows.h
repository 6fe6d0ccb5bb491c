#pragma once

#include "kubernetes/ui/inspector/InspectorContent.h"

// Pieces that several inspectors build alike.
namespace obre::insp {

InspRowData row(const QString &label, const QString &value);
// A value in the fixed-width font (names, quantities, selectors).
InspRowData monoRow(const QString &label, const QString &value, int valueLines = 1);
InspRowData colouredRow(const QString &label, const QString &value, const QColor &color);
// "Created": the relative time, with the full time as its help tag.
InspRowData createdRow(const std::optional<kube::ObjectMeta> &metadata, const QDateTime &now);
// "PROPERTIES" with "Created", "Name" and "Namespace" ("default" when absent).
void appendIdentityRows(QList<InspBlock> &blocks, const std::optional<kube::ObjectMeta> &metadata,
                        const QDateTime &now);
InspectorAction yamlAction(std::function<void()> openYaml);
// The labels and annotations sections of an object.
void appendMetadataMaps(QList<InspBlock> &blocks, const std::optional<kube::ObjectMeta> &metadata);
InspEventsQuery eventsOf(const char *kind, const std::optional<kube::ObjectMeta> &metadata);

} // namespace obre::insp
