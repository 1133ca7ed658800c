#pragma once

#include <QString>

// Why a file could not be written, in the program's Japanese, for a system error code (errno);
// fallback (the English words) for a code without its own text.
QString systemErrorMessage(int error, const QString &fallback);
