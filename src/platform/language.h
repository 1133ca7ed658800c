#pragma once

#include <QString>

#include <optional>

// The program speaks Japanese, its own language, or English.
enum class Language { Japanese, English };

// The language for a locale as LC_ALL, LC_MESSAGES or LANG name it: Japanese for a Japanese locale
// ("ja_JP.UTF-8", "ja") and for the C and POSIX locales or none ("C", "C.UTF-8", "POSIX", ""),
// English for every other.
Language languageOfLocale(const QString &locale);

// The language of the user's locale: the first of LC_ALL, LC_MESSAGES and LANG that is set.
Language systemLanguage();

// The language a --lang value names: "ja" or "en"; nothing for another.
std::optional<Language> languageNamed(const QString &name);

// Makes the program's texts and Qt's own (buttons, file dialogs, the command line's help) speak the
// language, in place of the one used before. Needs the application object.
void useLanguage(Language language);
