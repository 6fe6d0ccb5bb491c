#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace obre {

enum class HelmNoticeKind { note, warning, important, tip };

// One block of a README section; inline Markdown stays in the texts.
struct HelmDocBlock {
    enum class Kind { paragraph, code, bullets, orderedItems, notice };
    Kind kind = Kind::paragraph;
    QString text;                // paragraph, code (its source), notice
    std::optional<QString> lang; // code: the text after the opening fence, absent when empty
    QStringList items;           // bullets, orderedItems
    HelmNoticeKind notice = HelmNoticeKind::note;

    static HelmDocBlock paragraph(QString text) { return {Kind::paragraph, std::move(text), {}, {}, {}}; }
    static HelmDocBlock code(QString source, std::optional<QString> lang)
    {
        return {Kind::code, std::move(source), std::move(lang), {}, {}};
    }
    static HelmDocBlock bullets(QStringList items) { return {Kind::bullets, {}, {}, std::move(items), {}}; }
    static HelmDocBlock orderedItems(QStringList items) { return {Kind::orderedItems, {}, {}, std::move(items), {}}; }
    static HelmDocBlock makeNotice(HelmNoticeKind kind, QString text)
    {
        return {Kind::notice, std::move(text), {}, {}, kind};
    }
    bool operator==(const HelmDocBlock &) const = default;
};

// One parsed chart README.
struct HelmDocContent {
    struct Section {
        QUuid id; // new on every parse; the identity in the view's list
        QString heading; // empty for the text before the first kept heading
        int level = 2;
        QList<HelmDocBlock> blocks; // 1 to 40
    };

    QString chartId; // repoId + "/" + name
    QString rawReadme;
    QList<Section> sections;
};

// What the chart inspector holds for the README of the chart it shows.
struct HelmDocLoadState {
    enum class Phase { idle, loading, loaded, failed, empty };
    Phase phase = Phase::idle;
    std::optional<HelmDocContent> content; // loaded

    // failed for nothing, empty for a document without sections, loaded otherwise.
    static HelmDocLoadState from(const std::optional<HelmDocContent> &document);
};

} // namespace obre
