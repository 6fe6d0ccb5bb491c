#pragma once

#include "helm/docs/HelmDocContent.h"

#include <utility>

namespace obre {

// A condensed reading of a chart README: headings of levels 2 to 6 with paragraphs, fenced
// code, lists, quotes and notices; the title, HTML tags, rules, reference sections (licence,
// changelog, parameter tables…) and sections of more than 40 blocks are dropped. Pure.
namespace HelmReadmeParser {

QList<HelmDocContent::Section> parseSections(const QStringList &lines);
QList<HelmDocBlock> parseBlocks(const QStringList &lines);
std::optional<std::pair<int, QString>> parseHeading(const QString &line);
std::optional<QString> orderedItemText(const QString &line);
std::optional<HelmDocBlock> parseAdmonition(const QStringList &quoteLines);
HelmNoticeKind noticeKind(const QString &name);

} // namespace HelmReadmeParser
} // namespace obre
