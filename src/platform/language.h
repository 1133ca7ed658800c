#pragma once

#include <QString>

#include <optional>

// The program speaks Japanese, its own language, or English.
enum class Language { Japanese, English };

// The language for a locale as LC_ALL, LC_MESSAGES or LANG name it: Japanese for a Japanese locale
// ("ja_JP.UTF-8", "ja") and for the C and POSIX locales or none ("C", "C.UTF-8", "POSIX", ""),
// English for every other.
Language languageOfLocale(const QString &locale);

// The user's locale for messages: the first of LC_ALL, LC_MESSAGES and LANG that is set, or "".
QString messagesLocale();

// The language of the user's locale (messagesLocale()).
Language systemLanguage();

// Whether the desktop's own dialogs (the file dialogs of GTK or KDE), which speak the locale's
// language and English in the C and POSIX locales, speak the language.
bool desktopDialogsSpeak(const QString &locale, Language language);

// The language a --lang value names: "ja" or "en"; nothing for another.
std::optional<Language> languageNamed(const QString &name);

// Makes the program's texts and Qt's own (buttons, file dialogs, the command line's help) speak the
// language, in place of the one used before. Where the desktop's dialogs would speak another
// language, Qt's own file dialogs are shown in their place. Needs the application object.
void useLanguage(Language language);

// The language useLanguage chose last: Japanese until it is called.
Language currentLanguage();
