#pragma once

#include "files/vrmlwriter.h"
#include "io/atomicfile.h"
#include "preview/shownrecords.h"
#include "scene/geometryrecord.h"

#include <QString>

#include <functional>
#include <optional>

// What the preview needs of a browser: show a local file, read the shown file again, and tell the
// address of what it shows. Each call reports whether it worked.
class BrowserControl
{
public:
    virtual ~BrowserControl() = default;
    virtual bool Navigate(const QString &path) = 0;
    virtual bool Refresh() = 0;
    virtual std::optional<QString> LocationURL() = 0;
};

// What a refresh works with: the browser, the program's folder, the preview window and the way the
// writer's failure reaches the user.
struct PreviewTarget
{
    BrowserControl *browser = nullptr;
    std::function<QString()> programFolder;                   // empty when there is none
    std::function<void()> showOrFocus;                        // shows the preview window, or gives it the focus
    std::function<void(const FileWriteResult &)> writeFailed; // the writer's failure
    // The browser now shows the file at path, written from scene; lines tells where each of its
    // lines comes from (unset: nothing to do).
    std::function<void(const QString &path, const ShownRecords &scene, const VrmlLineMap &lines)> shown = nullptr;
};

// Writes the scene as preview.wrl into folder (the program's folder when folder is empty or cannot
// take a new file) and has the browser show it: Refresh when it shows that file already, Navigate
// otherwise. A failing step is tried again, at most 5 retries in one call; after that the call ends
// silently without showing the window. A failure of the writer is reported and the call goes on.
// Whatever is at the name preview.wrl (a link, a named pipe) is replaced, never followed or opened.
void RefreshPreview(const ShownRecords &scene, const QString &folder, const PreviewTarget &target);

// True when the browser's address names the file at path: case-sensitive for POSIX paths, and
// regardless of case for Windows-style ones.
bool sameAddress(const QString &browserAddress, const QString &path);
