#pragma once

#include "core/EnumTable.h"

#include <QByteArray>
#include <QString>

namespace obre {

// The languages the code editor knows.
enum class EditorLanguage {
    yaml, json, markdown, shell, plainText, terraform, helm, diff, python, typescript, javascript, html, css,
    scss, xml, sql, go, rust, java, kotlin, swift, c, cpp, toml, ini, dockerfile, makefile,
};

inline constexpr EnumTable editorLanguages{std::array{
    EnumEntry{EditorLanguage::yaml, "yaml"},         EnumEntry{EditorLanguage::json, "json"},
    EnumEntry{EditorLanguage::markdown, "markdown"}, EnumEntry{EditorLanguage::shell, "shell"},
    EnumEntry{EditorLanguage::plainText, "plainText"}, EnumEntry{EditorLanguage::terraform, "terraform"},
    EnumEntry{EditorLanguage::helm, "helm"},         EnumEntry{EditorLanguage::diff, "diff"},
    EnumEntry{EditorLanguage::python, "python"},     EnumEntry{EditorLanguage::typescript, "typescript"},
    EnumEntry{EditorLanguage::javascript, "javascript"}, EnumEntry{EditorLanguage::html, "html"},
    EnumEntry{EditorLanguage::css, "css"},           EnumEntry{EditorLanguage::scss, "scss"},
    EnumEntry{EditorLanguage::xml, "xml"},           EnumEntry{EditorLanguage::sql, "sql"},
    EnumEntry{EditorLanguage::go, "go"},             EnumEntry{EditorLanguage::rust, "rust"},
    EnumEntry{EditorLanguage::java, "java"},         EnumEntry{EditorLanguage::kotlin, "kotlin"},
    EnumEntry{EditorLanguage::swift, "swift"},       EnumEntry{EditorLanguage::c, "c"},
    EnumEntry{EditorLanguage::cpp, "cpp"},           EnumEntry{EditorLanguage::toml, "toml"},
    EnumEntry{EditorLanguage::ini, "ini"},           EnumEntry{EditorLanguage::dockerfile, "dockerfile"},
    EnumEntry{EditorLanguage::makefile, "makefile"},
}};

// The identifier the editor page knows the language by; several languages share one.
QString monacoLanguageId(EditorLanguage language);
// By extension without the dot, compared lower-cased; plainText for any other.
EditorLanguage languageForFileExtension(const QString &extension);
// By the file's extension, else by its whole name (Dockerfile, Makefile, .env…).
EditorLanguage languageForFilePath(const QString &path);
// Whether the first 4096 bytes hold no zero byte and are valid UTF-8 as a whole.
bool looksLikeText(const QByteArray &bytes);

// The page's editing modes, carried by the mode command.
enum class EditorMode { readonly, editable, diff };

inline constexpr EnumTable editorModes{std::array{
    EnumEntry{EditorMode::readonly, "readonly"},
    EnumEntry{EditorMode::editable, "editable"},
    EnumEntry{EditorMode::diff, "diff"},
}};

} // namespace obre
