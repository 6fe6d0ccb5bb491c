#pragma once

#include "core/JsonReader.h"
#include "runbooks/model/RunbookVocabulary.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <expected>

namespace obre {

struct RunbookMetadata;

// "library.json": a summary of the loaded projects for readers outside the program,
// rebuilt whole after every change of the list.
struct RunbookLibraryIndex {
    struct Entry {
        QUuid id;
        QString name;
        QString description;
        RunbookCategory category = RunbookCategory::custom;
        RunbookRiskLevel riskLevel = RunbookRiskLevel::safe;
        RunbookLifecycleStage lifecycleStage = RunbookLifecycleStage::draft;
        RunbookSource source = RunbookSource::custom;
        RunbookRuntimes runtimes;
        QDateTime updatedAt;
        QString folderName; // the id as upper-case text, the name of the project's folder

        static Entry of(const QUuid &id, const RunbookMetadata &metadata);

        bool operator==(const Entry &) const = default;

        static Entry read(json::ObjectReader &r);
        QJsonObject toJson() const;
    };

    qint64 version = 1;
    QList<Entry> entries;

    bool operator==(const RunbookLibraryIndex &) const = default;

    static RunbookLibraryIndex read(json::ObjectReader &r);
    QJsonObject toJson() const;
    QByteArray encode() const;
    static std::expected<RunbookLibraryIndex, json::DecodeError> decode(QByteArrayView bytes);
};

size_t qHash(const RunbookLibraryIndex::Entry &entry, size_t seed = 0);
size_t qHash(const RunbookLibraryIndex &index, size_t seed = 0);

} // namespace obre
