#include "app/AddressBarModel.h"

namespace obre {

namespace {

const QString invalidPath = QStringLiteral("Invalid path");

// The usual path rule: "/usr/lo" → "/usr", "/usr" → "/", "~" → "".
QString withoutLastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString directoryKey(const QString &directory)
{
    if (directory == u"/")
        return directory;
    return directory.endsWith(u'/') ? directory : directory + u'/';
}

QString withTrailingSlash(const std::optional<QString> &path)
{
    if (!path || path->isEmpty())
        return QStringLiteral("/");
    return path->endsWith(u'/') ? *path : *path + u'/';
}

} // namespace

AddressBarModel::AddressBarModel(QObject *parent)
    : QObject(parent)
{
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, [this] { startLookup(m_pendingKey, m_pendingPrefix); });
}

AddressBarModel::~AddressBarModel()
{
    cancelLookup();
}

void AddressBarModel::setTarget(bool canEditPath, const std::optional<QString> &currentPath)
{
    m_canEditPath = canEditPath;
    m_currentPath = currentPath;
    if (!canEditPath && m_isEditing)
        cancelEditing();
}

std::optional<QString> AddressBarModel::pathValidationError(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QChar first = text.front();
    if (first != u'/' && first != u'~' && first != u'.')
        return invalidPath;
    for (QChar c : text) {
        // Control characters of every kind, line feed and carriage return among them.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return invalidPath;
        if (c == u';' || c == u'|' || c == u'>' || c == u'<' || c == u'&' || c == u'`')
            return invalidPath;
    }
    if (text.contains(QStringLiteral("$(")) || text.contains(QStringLiteral("${")))
        return invalidPath;
    return std::nullopt;
}

QString AddressBarModel::dropdownDirectory(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("/");
    if (trimmed.endsWith(u'/'))
        return trimmed;
    return directoryKey(withoutLastComponent(trimmed));
}

void AddressBarModel::beginEditing()
{
    if (!m_canEditPath || m_isEditing)
        return;
    m_dirCache.clear();
    const QString path = withTrailingSlash(m_currentPath);
    m_editText = path;
    setSuggestions({});
    m_showDropdown = true;
    m_isEditing = true;
    requestCompletions(path);
    emit changed();
}

void AddressBarModel::setEditText(const QString &text)
{
    if (text == m_editText)
        return;
    m_editText = text;
    cancelLookup();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        m_invalidFeedback.reset();
        setSuggestions({});
        m_showDropdown = false;
    } else if (const std::optional<QString> problem = pathValidationError(trimmed)) {
        m_invalidFeedback = problem;
        m_isFetching = false;
        setSuggestions({});
        m_showDropdown = true;
    } else {
        m_invalidFeedback.reset();
        m_showDropdown = true;
        fetchCompletions(trimmed, typingDelayMs);
    }
    emit changed();
}

void AddressBarModel::requestCompletions(const QString &text)
{
    cancelLookup();
    const QString trimmed = text.trimmed();
    QString query;
    if (!trimmed.isEmpty()) {
        if (const std::optional<QString> problem = pathValidationError(trimmed)) {
            m_invalidFeedback = problem;
            m_isFetching = false;
            setSuggestions({});
            m_showDropdown = true;
            emit changed();
            return;
        }
        query = trimmed;
    } else {
        query = withTrailingSlash(m_currentPath);
    }
    m_invalidFeedback.reset();
    m_showDropdown = true;
    fetchCompletions(query, 0);
    emit changed();
}

void AddressBarModel::fetchCompletions(const QString &query, int delayMs)
{
    const bool isDirectory = query.endsWith(u'/');
    const QString key = directoryKey(isDirectory ? query : withoutLastComponent(query));
    const QString prefix = isDirectory ? QString() : lastComponent(query);
    if (const auto cached = m_dirCache.constFind(key); cached != m_dirCache.constEnd()) {
        m_isFetching = false;
        setSuggestions(filtered(*cached, prefix));
        return;
    }
    setSuggestions({});
    m_isFetching = true;
    m_pendingKey = key;
    m_pendingPrefix = prefix;
    if (delayMs > 0)
        m_delay.start(delayMs);
    else
        startLookup(key, prefix);
}

void AddressBarModel::startLookup(const QString &directoryKey, const QString &prefix)
{
    m_pendingKey = directoryKey;
    m_pendingPrefix = prefix;
    if (!m_completer) {
        m_isFetching = false;
        m_dirCache.insert(directoryKey, {});
        emit changed();
        return;
    }
    m_lookup = m_completer(directoryKey);
    const quint64 generation = ++m_generation;
    auto *watcher = new QFutureWatcher<QList<RemotePathSuggestion>>(this);
    connect(watcher, &QFutureWatcher<QList<RemotePathSuggestion>>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        const QFuture<QList<RemotePathSuggestion>> done = watcher->future();
        // A newer lookup, an edit that ended or a cancel drops the answer.
        if (generation != m_generation || done.isCanceled())
            return;
        m_lookup = {};
        m_isFetching = false;
        const QList<RemotePathSuggestion> listing =
            done.resultCount() > 0 ? done.result() : QList<RemotePathSuggestion>{};
        m_dirCache.insert(m_pendingKey, listing);
        setSuggestions(filtered(listing, m_pendingPrefix));
        emit changed();
    });
    watcher->setFuture(m_lookup);
}

void AddressBarModel::cancelLookup()
{
    m_delay.stop();
    ++m_generation;
    m_lookup.cancel();
    m_lookup = {};
    m_isFetching = false;
}

void AddressBarModel::setSuggestions(QList<RemotePathSuggestion> list)
{
    m_suggestions = std::move(list);
    m_selected.reset();
}

QList<RemotePathSuggestion> AddressBarModel::filtered(const QList<RemotePathSuggestion> &list, const QString &prefix)
{
    if (prefix.isEmpty())
        return list;
    const QString lower = prefix.toLower();
    QList<RemotePathSuggestion> kept;
    for (const RemotePathSuggestion &s : list)
        if (s.name.toLower().startsWith(lower))
            kept.append(s);
    return kept;
}

void AddressBarModel::acceptSelectedSuggestion()
{
    const qsizetype index = m_selected.value_or(0);
    if (index >= m_suggestions.size())
        return;
    const QString path = m_suggestions.at(index).path;
    m_editText = path;
    m_selected = index;
    requestCompletions(path);
}

void AddressBarModel::selectSuggestion(const QString &path)
{
    m_editText = path;
    m_selected.reset();
    requestCompletions(path);
}

void AddressBarModel::commitEditing()
{
    const QString target =
        m_selected && *m_selected < m_suggestions.size() ? m_suggestions.at(*m_selected).path : m_editText.trimmed();
    m_selected.reset();
    cancelLookup();
    if (target.isEmpty()) {
        cancelEditing();
        return;
    }
    if (const std::optional<QString> problem = pathValidationError(target)) {
        m_invalidFeedback = problem;
        setSuggestions({});
        m_showDropdown = true;
        emit changed();
        return;
    }
    m_invalidFeedback.reset();
    setSuggestions({});
    m_showDropdown = false;
    m_isEditing = false;
    emit changed();
    if (onNavigate)
        onNavigate(target);
}

void AddressBarModel::cancelEditing()
{
    cancelLookup();
    m_isFetching = false;
    m_invalidFeedback.reset();
    setSuggestions({});
    m_showDropdown = false;
    m_isEditing = false;
    emit changed();
}

void AddressBarModel::tab()
{
    if (!m_suggestions.isEmpty())
        acceptSelectedSuggestion();
    else
        requestCompletions(m_editText);
}

bool AddressBarModel::moveDown()
{
    if (m_suggestions.isEmpty())
        return false;
    m_selected = !m_selected ? 0 : std::min(*m_selected + 1, m_suggestions.size() - 1);
    emit changed();
    return true;
}

bool AddressBarModel::moveUp()
{
    if (!m_selected)
        return false;
    if (*m_selected == 0)
        m_selected.reset();
    else
        m_selected = *m_selected - 1;
    emit changed();
    return true;
}

} // namespace obre

#include "moc_AddressBarModel.cpp"
