/*
 * Gives the errno values a failed write commonly carries their own words in the program's
 * Japanese, translated through the SystemError context. Any other code returns the caller's
 * fallback unchanged, so the caller supplies the English words for codes without a text here.
 */
#include "platform/systemerror.h"

#include <QCoreApplication>

#include <cerrno>

namespace {

// The context of these texts in the translations.
struct SystemError
{
    Q_DECLARE_TR_FUNCTIONS(SystemError)
};

} // namespace

QString systemErrorMessage(int error, const QString &fallback)
{
    switch (error) {
    case ENOSPC:
        return SystemError::tr("ディスクの空き容量が足りません。");
    case EDQUOT:
        return SystemError::tr("ディスクの使用量が上限に達しています。");
    // Both refusals by the system share one text.
    case EACCES:
    case EPERM:
        return SystemError::tr("アクセスが拒否されました。");
    case EROFS:
        return SystemError::tr("読み取り専用のファイルシステムです。");
    case ENOENT:
        return SystemError::tr("フォルダが見つかりません。");
    case ENOTDIR:
        return SystemError::tr("パスの途中にフォルダでないものがあります。");
    case EISDIR:
        return SystemError::tr("同じ名前のフォルダがあります。");
    case ENAMETOOLONG:
        return SystemError::tr("ファイル名が長すぎます。");
    case EIO:
        return SystemError::tr("ディスクの読み書きに失敗しました。");
    default:
        // Returned as given, even when empty.
        return fallback;
    }
}
