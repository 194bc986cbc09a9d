#pragma once

#include <QProcessEnvironment>

class QCoreApplication;

namespace Tovrel {

// The language of the texts the program adds (messages, the progress
// window) and of Qt's own (buttons, the browser views' menus). The window's
// own texts are Chinese and stay so whatever the language.
enum class Language { Chinese, English };

// Chinese, the window's language, unless the user's locale explicitly asks
// for English: the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is
// set names a language starting with "en". An unset, "C" or "POSIX" locale
// gets Chinese.
Language LanguageOf(const QProcessEnvironment &environment);

// Installs the translations of the language into the application: the
// program's own, built in, and Qt's from the system's Qt translations.
void InstallTranslations(QCoreApplication &application, Language language);

} // namespace Tovrel
