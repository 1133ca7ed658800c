#include "dialogs/numbers.h"

#include <QLocale>

#include <cfenv>
#include <cmath>

std::optional<double> readNumber(const QString &text)
{
    // "." is always a decimal point; the user's locale is asked second, for its own decimal
    // separator. Group separators are refused by both, so "1,500" never reads as 1500.
    const QString plain = text.trimmed();
    bool ok = false;
    double value = 0;
    for (QLocale locale : {QLocale::c(), QLocale()}) {
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        value = locale.toDouble(plain, &ok);
        if (ok)
            break;
    }
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString numberText(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // never "-0"
    QString text = QString::number(value, 'g', 15);
    if (text.contains(QLatin1Char('e'))) {
        // Plain notation with 15 significant digits, trailing zeros cut.
        const int decimals = std::max(0, 14 - int(std::floor(std::log10(std::fabs(value)))));
        text = QString::number(value, 'f', decimals);
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    return text;
}

double roundHalfEven(double value)
{
    // nearbyint rounds by the current mode, which is to-nearest-even unless someone changed it.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(mode);
    return rounded;
}

namespace {
constexpr double kStep = 0.005;
}

std::optional<int> stepPosition(const QString &text)
{
    const std::optional<double> number = readNumber(text);
    if (!number || *number > 1 || *number < 0)
        return std::nullopt;
    return int(roundHalfEven(*number / kStep));
}

QString stepText(int position)
{
    return numberText(position * kStep);
}

std::optional<int> toInt16(const QString &text)
{
    const std::optional<double> value = readNumber(text);
    if (!value)
        return std::nullopt;
    const double rounded = roundHalfEven(*value);
    if (rounded < -32768 || rounded > 32767)
        return std::nullopt;
    return int(rounded);
}
