/*
 * Writes the scene to preview.wrl, in the given folder if it is usable and otherwise in the
 * program's folder. It then has the browser refresh if it already shows that path, or navigate to
 * it if not. One retry count of five is shared by all the steps of a call, and a step that still
 * fails ends the call.
 */
#include "preview/refreshpreview.h"

#include "files/vrmlwriter.h"
#include "scene/paths.h"

#include <QFileInfo>

namespace {

constexpr int kMaxRetries = 5;
const QString kPreviewFileName = QStringLiteral("preview.wrl");

} // namespace

bool sameAddress(const QString &browserAddress, const QString &path)
{
    // Windows-style paths compare without regard to case, so C:\A\preview.wrl and c:\a\preview.wrl
    // count as the same address.
    const Qt::CaseSensitivity cs = IsWindowsStylePath(path) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return browserAddress.compare(ToFileUrl(path), cs) == 0;
}

void RefreshPreview(const ShownRecords &scene, const QString &folder, const PreviewTarget &target)
{
    int retries = 0;
    // Runs one step until it works or the call's retries are used up.
    const auto step = [&retries](const std::function<bool()> &attempt) {
        // The retries are counted across all the steps: if the folder step used two, the later
        // steps share the three that are left.
        while (!attempt()) {
            if (retries >= kMaxRetries)
                return false;
            ++retries;
        }
        return true;
    };

    QString where = folder;
    // A folder that can be written, where no folder has taken the preview file's name.
    const bool folderUsable = [&] {
        const QFileInfo info(folder);
        return info.isDir() && info.isWritable() && !QFileInfo(AddBackslash(folder) + kPreviewFileName).isDir();
    }();
    if (!step([&] {
            // The given folder is kept only if it is usable; otherwise the program's folder is
            // asked for, again on each retry, until it gives a non-empty path.
            if (!where.isEmpty() && folderUsable)
                return true;
            where = target.programFolder();
            return !where.isEmpty();
        }))
        return;

    const QString path = AddBackslash(where) + kPreviewFileName;
    // The name is the program's: a link or a pipe planted there is replaced, not written through.
    VrmlLineMap lines;
    VrmlLineMap *lineMap = target.shown ? &lines : nullptr;
    const FileWriteResult written = writeFileAtomically(
        path,
        [&scene, lineMap](FileSink &sink) {
            if (lineMap)
                *lineMap = VrmlLineMap();
            VrmlWriter writer(kFilePiece, &sink, lineMap);
            for (size_t i = 0; i < scene.size(); ++i)
                writer.append(scene[i]);
            return writer.finish();
        },
        LinkPolicy::Replace, Durability::Transient);
    // A failed write is reported, but the browser still shows the file at that path; only the
    // attribution below requires a successful write.
    if (!written.ok())
        target.writeFailed(written);

    QString address;
    if (!step([&] {
            const std::optional<QString> location = target.browser->LocationURL();
            if (location)
                address = *location;
            return location.has_value();
        }))
        return;
    const bool alreadyShown = sameAddress(address, path);
    if (!step([&] { return alreadyShown ? target.browser->Refresh() : target.browser->Navigate(path); }))
        return;
    if (written.ok() && target.shown)
        target.shown(path, scene, lines);
    target.showOrFocus();
}
