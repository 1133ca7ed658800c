#include "platform/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// "ja_JP.UTF-8@euro" → "ja_JP".
QString localeName(const QString &locale)
{
    return locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
}

bool isPlain(const QString &name)
{
    return name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX");
}

bool isOf(const QString &name, QLatin1StringView language)
{
    return name == language || name.startsWith(language + QLatin1Char('_'));
}

} // namespace

Language languageOfLocale(const QString &locale)
{
    const QString name = localeName(locale);
    return isPlain(name) || isOf(name, QLatin1StringView("ja")) ? Language::Japanese : Language::English;
}

QString messagesLocale()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

Language systemLanguage()
{
    return languageOfLocale(messagesLocale());
}

bool desktopDialogsSpeak(const QString &locale, Language language)
{
    const QString name = localeName(locale);
    if (language == Language::Japanese)
        return isOf(name, QLatin1StringView("ja"));
    return isPlain(name) || isOf(name, QLatin1StringView("en"));
}

std::optional<Language> languageNamed(const QString &name)
{
    if (name == QLatin1String("ja"))
        return Language::Japanese;
    if (name == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

namespace {
Language g_language = Language::Japanese;
} // namespace

Language currentLanguage()
{
    return g_language;
}

void useLanguage(Language language)
{
    g_language = language;
    // A German desktop's file dialog would speak German to an English program, and in the C locale
    // English to a Japanese one: Qt's own dialogs, translated below, speak the program's language.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, !desktopDialogsSpeak(messagesLocale(), language));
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
