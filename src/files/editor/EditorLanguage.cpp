#include "files/editor/EditorLanguage.h"

#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace obre {

using namespace Qt::StringLiterals;

QString monacoLanguageId(EditorLanguage language)
{
    switch (language) {
    case EditorLanguage::plainText:
        return u"plaintext"_s;
    case EditorLanguage::terraform:
        return u"hcl"_s;
    case EditorLanguage::helm:
        return u"yaml"_s;
    case EditorLanguage::toml:
        return u"ini"_s;
    case EditorLanguage::makefile:
        return u"shell"_s;
    default:
        return editorLanguages.toRaw(language);
    }
}

EditorLanguage languageForFileExtension(const QString &extension)
{
    using L = EditorLanguage;
    static const QHash<QString, EditorLanguage> byExtension{
        {u"yaml"_s, L::yaml},      {u"yml"_s, L::yaml},        {u"json"_s, L::json},       {u"md"_s, L::markdown},
        {u"markdown"_s, L::markdown}, {u"sh"_s, L::shell},     {u"bash"_s, L::shell},      {u"zsh"_s, L::shell},
        {u"fish"_s, L::shell},     {u"txt"_s, L::plainText},   {u"log"_s, L::plainText},   {u"tf"_s, L::terraform},
        {u"tfvars"_s, L::terraform}, {u"tpl"_s, L::helm},      {u"gotmpl"_s, L::helm},     {u"diff"_s, L::diff},
        {u"patch"_s, L::diff},     {u"py"_s, L::python},       {u"ts"_s, L::typescript},   {u"tsx"_s, L::typescript},
        {u"js"_s, L::javascript},  {u"jsx"_s, L::javascript},  {u"mjs"_s, L::javascript},  {u"cjs"_s, L::javascript},
        {u"html"_s, L::html},      {u"htm"_s, L::html},        {u"css"_s, L::css},         {u"scss"_s, L::scss},
        {u"sass"_s, L::scss},      {u"xml"_s, L::xml},         {u"sql"_s, L::sql},         {u"go"_s, L::go},
        {u"rs"_s, L::rust},        {u"java"_s, L::java},       {u"kt"_s, L::kotlin},       {u"kts"_s, L::kotlin},
        {u"swift"_s, L::swift},    {u"c"_s, L::c},             {u"h"_s, L::c},             {u"cpp"_s, L::cpp},
        {u"cc"_s, L::cpp},         {u"cxx"_s, L::cpp},         {u"hpp"_s, L::cpp},         {u"hh"_s, L::cpp},
        {u"hxx"_s, L::cpp},        {u"toml"_s, L::toml},       {u"ini"_s, L::ini},         {u"conf"_s, L::ini},
        {u"cfg"_s, L::ini},        {u"env"_s, L::ini},
    };
    return byExtension.value(extension.toLower(), L::plainText);
}

EditorLanguage languageForFilePath(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // The extension of ".env" is "env" for QFileInfo, but a leading dot starts a name, not an extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    if (!extension.isEmpty()) {
        const EditorLanguage byExtension = languageForFileExtension(extension);
        if (byExtension != EditorLanguage::plainText)
            return byExtension;
    }
    const QString lower = name.toLower();
    if (lower == u"dockerfile" || lower == u"containerfile")
        return EditorLanguage::dockerfile;
    if (lower == u"makefile" || lower == u"gnumakefile")
        return EditorLanguage::makefile;
    if (lower == u".env" || lower == u".gitconfig" || lower == u".npmrc")
        return EditorLanguage::ini;
    return EditorLanguage::plainText;
}

bool looksLikeText(const QByteArray &bytes)
{
    const QByteArray head = bytes.left(4096);
    if (head.contains('\0'))
        return false;
    // Stateless, so a sequence cut off at the end counts as an error; a byte-order mark or a
    // U+FFFD written in the file is valid text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = decoder.decode(head);
    return !decoder.hasError();
}

} // namespace obre
