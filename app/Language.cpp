#include "app/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Tovrel {

namespace {

// The first language a locale variable names: "en" for "en_GB.UTF-8", the
// first of a LANGUAGE list such as "en:zh_CN".
QString FirstLanguage(const QString &value)
{
    return value.section(QLatin1Char(':'), 0, 0).section(QLatin1Char('_'), 0, 0).section(QLatin1Char('.'), 0, 0);
}

void Install(QCoreApplication &application, const QString &name, const QString &folder)
{
    auto *translator = new QTranslator(&application);
    if (translator->load(name, folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

Language LanguageOf(const QProcessEnvironment &environment)
{
    for (const char *variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = environment.value(QString::fromLatin1(variable));
        if (value.isEmpty())
            continue;
        return FirstLanguage(value) == QLatin1String("en") ? Language::English : Language::Chinese;
    }
    return Language::Chinese;
}

void InstallTranslations(QCoreApplication &application, Language language)
{
    if (language == Language::English) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        return;
    }
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    Install(application, QStringLiteral("tovrel_zh_CN"), QStringLiteral(":/i18n"));
    const QString qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalogue : {"qtbase_zh_CN", "qtwebengine_zh_CN"})
        Install(application, QString::fromLatin1(catalogue), qtTranslations);
}

} // namespace Tovrel
