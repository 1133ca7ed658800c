/*
 * Builds the translated message texts the main window shows about opening, saving, exporting and
 * pasting, and about the component limit. Each function formats its arguments into an
 * ErrorText::tr string, so all these texts share one translation context. The component helper
 * gives every text about one record's field a common lead-in naming the component's number, its
 * name and the field's label.
 */
#include "editor/errortext.h"

#include "io/regularfile.h"
#include "platform/systemerror.h"
#include "scene/filenames.h"
#include "scene/recordfields.h"

#include <QCoreApplication>

namespace {

// The context of these texts in the translations.
struct ErrorText
{
    // Q_DECLARE_TR_FUNCTIONS gives the struct a static tr, so ErrorText is the context name
    // translators see.
    Q_DECLARE_TR_FUNCTIONS(ErrorText)
};

QString component(const TextProblem &p)
{
    // TextProblem's index counts from 0 and the message counts from 1, so the first component is
    // shown as 1.
    return ErrorText::tr("部品 %1「%2」の%3").arg(p.index + 1).arg(p.name, recordFieldLabel(p.member));
}

} // namespace

QString openFailedText(const QString &path, const SceneReadResult &result)
{
    // What is wrong, and at which byte.
    const auto at = [&result](const QString &what) {
        // Adds result.offset, the byte position the reader reported, so each format error says
        // where it was found.
        return ErrorText::tr("%1（%2 バイト目）。").arg(what, QString::number(result.offset));
    };
    QString reason;
    switch (result.error) {
    case SceneFileError::CannotOpen:
        reason = ErrorText::tr("ファイルを読み込めません。(%1)").arg(result.detail);
        break;
    case SceneFileError::BadDescriptor:
        reason = at(ErrorText::tr("Plovera のシーンファイルではありません"));
        break;
    case SceneFileError::NoRecords:
        reason = at(ErrorText::tr("部品が1つも含まれていません"));
        break;
    case SceneFileError::TooManyRecords:
        reason = at(ErrorText::tr("部品の数がファイルの大きさに合わないか、多すぎます"));
        break;
    case SceneFileError::Truncated:
        reason = at(ErrorText::tr("ファイルが途中で切れています"));
        break;
    case SceneFileError::BadTag:
        reason = at(ErrorText::tr("値の種類を表す印が正しくありません"));
        break;
    case SceneFileError::BadText:
        reason = at(ErrorText::tr("Shift_JIS として読めない文字があります"));
        break;
    // Errors without a text of their own here show the reader's detail as it was given.
    default:
        reason = result.detail;
        break;
    }
    return ErrorText::tr("ファイル「%1」を開けませんでした。\r\n%2").arg(path, reason);
}

QString unusableFileNameText(const QByteArray &name)
{
    // The name is shown through printableBytes because its bytes are not valid UTF-8.
    return ErrorText::tr("ファイル「%1」を開けませんでした。\r\n%2")
        .arg(printableBytes(name),
             ErrorText::tr("名前が UTF-8 ではありません。名前を UTF-8 に変えてから開いてください。"));
}

QString saveFailedText(const QString &path, const SceneWriteResult &result)
{
    // Only a write failure carries a system error, which systemErrorMessage turns into text; other
    // errors show the writer's own detail.
    const QString reason = result.error == SceneFileError::CannotWrite
                               ? systemErrorMessage(result.systemError, result.detail)
                               : result.detail;
    return ErrorText::tr("ファイル「%1」に保存できませんでした。\r\n%2").arg(path, reason);
}

QString exportFailedText(const FileWriteResult &result)
{
    return systemErrorMessage(result.systemError, result.detail);
}

QString unknownMeshFormatText(const QStringList &suffixes)
{
    return ErrorText::tr("ファイルの種類が分かりません。名前の終わりに %1 のどれかを付けてください。")
        .arg(suffixes.join(QLatin1Char(' ')));
}

QString meshExportFailedText(const QString &detail)
{
    return ErrorText::tr("エクスポートできませんでした。\r\n%1").arg(detail);
}

QString meshExportWarningsText(const QStringList &warnings)
{
    return ErrorText::tr("エクスポートしましたが、次のものは含まれていません。\r\n%1")
        .arg(warnings.join(QStringLiteral("\r\n")));
}

QString replaceCharactersQuestion(const QList<TextProblem> &problems)
{
    // At most five problems are listed: eight problems give five lines and then one line counting
    // the other 3.
    constexpr int kShown = 5;
    QString text = ErrorText::tr("次の文字は Shift_JIS で保存できません。\r\n");
    for (int i = 0; i < problems.size() && i < kShown; ++i)
        text += ErrorText::tr("・%1：「%2」\r\n")
                    .arg(component(problems.at(i)), printableCharacter(problems.at(i).character));
    if (problems.size() > kShown)
        text += ErrorText::tr("ほか %1 か所\r\n").arg(problems.size() - kShown);
    text += ErrorText::tr("これらの文字は「?」として保存されます。よろしいですか？");
    return text;
}

QString textTooLongText(const TextProblem &problem)
{
    return ErrorText::tr("%1が長すぎるため (65535 バイトまで)、保存できません。").arg(component(problem));
}

QString tooManyComponentsText()
{
    return ErrorText::tr("部品は %1 個までです。これ以上追加できません。").arg(kMaxComponents);
}

QString tooManyComponentsText(StepKind kind, int adding, int present)
{
    const QString text =
        kind == StepKind::Duplicate
            ? ErrorText::tr("部品は %1 個までです。%2 個を複製すると %3 個になるため、複製できません。")
            : ErrorText::tr("部品は %1 個までです。%2 個を貼り付けると %3 個になるため、貼り付けられません。");
    // present + adding is summed as qint64, so the total shown cannot overflow int.
    return text.arg(kMaxComponents).arg(adding).arg(qint64(present) + adding);
}

QString pasteFailedText()
{
    return ErrorText::tr("クリップボードの内容は部品として貼り付けられません。");
}

QString pasteTooLargeText(qsizetype limit)
{
    return ErrorText::tr("クリップボードの内容が大きすぎて貼り付けられません（%1 まで）。").arg(byteSizeText(limit));
}

QString settingsUnreadableText()
{
    return ErrorText::tr("設定ファイルを読み込めません。最近使ったファイルと最後に使ったフォルダは記憶されません。");
}
