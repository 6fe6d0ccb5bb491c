#pragma once

#include "helm/catalog/HelmCatalogModel.h"

#include <QStringView>

#include <optional>
#include <utility>

namespace obre {

// Reads a chart repository's "index.yaml" by its fixed layout (two spaces a level, list items
// at the indentation of their key): only the top-level "entries:" block, and of each version
// only the keys HelmChartVersion holds. Lines may end in LF or CRLF. It never fails: what it
// cannot place it skips. Pure; safe on any thread.
namespace HelmIndexParser {

// One entry per chart name that received a version, each with `repoId`, sorted by name.
QList<HelmChartEntry> parse(QStringView text, const QString &repoId);

// Blanks trimmed; one pair of matching double or single quotes dropped.
QString unquote(QStringView text);
// At the first ":"; nothing without one or with an empty key.
std::optional<std::pair<QString, QString>> splitKeyValue(QStringView text);
// ISO 8601 internet date-time, with or without fractional seconds; nothing otherwise.
std::optional<QDateTime> parseCreated(const std::optional<QString> &text);
HelmMaintainer makeMaintainer(const QString &key, const QString &value);

} // namespace HelmIndexParser
} // namespace obre
