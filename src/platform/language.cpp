#include "platform/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

Language languageOfLocale(const QString &locale)
{
    const QString name = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX") || name == QLatin1String("ja") ||
        name.startsWith(QLatin1String("ja_")))
        return Language::Japanese;
    return Language::English;
}

Language systemLanguage()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return languageOfLocale(value);
    }
    return languageOfLocale(QString());
}

std::optional<Language> languageNamed(const QString &name)
{
    if (name == QLatin1String("ja"))
        return Language::Japanese;
    if (name == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

void useLanguage(Language language)
{
    // The program's texts are written in Japanese: English is their translation. Qt's own texts are
    // written in English: Japanese is theirs.
    static QTranslator program;
    static QTranslator qt;
    QCoreApplication::removeTranslator(&program);
    QCoreApplication::removeTranslator(&qt);
    if (language == Language::English) {
        if (program.load(QStringLiteral(":/i18n/plovera_en.qm")))
            QCoreApplication::installTranslator(&program);
    } else if (qt.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qt);
    }
}
