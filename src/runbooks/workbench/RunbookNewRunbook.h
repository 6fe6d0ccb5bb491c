#pragma once

#include "runbooks/store/RunbookProjectStore.h"

namespace obre {

// What the new-runbook page creates: a custom project with one starter step in the chosen
// language. An attempt whose pipeline did not save leaves its project (with the store's empty
// pipeline) in the list; each attempt makes a project of its own.
class RunbookNewRunbook {
public:
    static constexpr QStringView defaultFirstStep = u"step1";
    static QString starterScript(RunbookRuntime runtime);
    static bool canCreate(const QString &name);

    explicit RunbookNewRunbook(RunbookProjectStore &store) : m_store(store) {}

    // The new project, or the store's error description; nothing happens for a blank name
    // (an empty error).
    std::expected<RunbookProject, QString> create(const QString &name, const QString &firstStepName,
                                                  RunbookRuntime runtime);

private:
    RunbookProjectStore &m_store;
};

} // namespace obre
