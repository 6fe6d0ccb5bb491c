#pragma once

#include "runbooks/store/RunbookProjectStore.h"

#include <optional>

namespace obre {

// What the new-runbook page creates: a custom project with one starter step in the chosen
// language. A project made by an attempt whose pipeline did not save is taken up again by the
// next attempt under the same name instead of a second project being made.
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
    std::optional<RunbookProject> m_unsaved;
};

} // namespace obre
