#pragma once

#include "scene/geometryrecord.h"

#include <QList>
#include <QString>

#include <functional>

class frmPreview;

// What the main window needs of the preview window: start-up creates it hidden, every edit refreshes
// it while it is visible, the View menu's command writes and shows the scene, and closing the main
// window ends it for good. The preview outlines the components selected in the main window, and a
// click on a shape in it selects that shape's component there.
class PreviewPort
{
public:
    virtual ~PreviewPort() = default;

    virtual void createHidden() = 0;
    virtual bool isVisible() = 0;
    // The preview command: writes the scene next to its file (or into the program's folder while it
    // is untitled) and shows it.
    virtual void previewCommand(const Scene &scene, const QString &currentPath) = 0;
    // The live preview of a dialog: the scene with record index replaced, shown from the program's
    // folder. The scene itself is not changed.
    virtual void showRecordInPlace(const Scene &scene, int index, const GeometryRecord &record) = 0;
    // A dialog with a live preview opens: a failure of the live preview is reported again, also one
    // that an earlier dialog already reported.
    virtual void liveDialogOpened() = 0;
    // The main window is closing (also when the close is then refused): from now on the preview
    // window is destroyed, not hidden, when it closes; it is closed now.
    virtual void closeForGood() = 0;
    // The components selected in the main window (their indexes in the scene, any order): the
    // preview outlines them now and after every refresh, without writing or reading the file.
    virtual void showSelection(const QList<int> &components) = 0;
    // What a click on a shape does: handler gets the shape's component and whether Ctrl was held.
    virtual void setPickHandler(std::function<void(int component, bool extend)> handler) = 0;
    // The scene shown is no longer the one open (New, Open): until a read of the next one
    // succeeds, the view shows nothing rather than the scene that was replaced.
    virtual void forgetShownScene() {}
    // Hands each preview window over as it is made (and the one there now), for the main window to
    // add to it what it edits the scene with.
    virtual void setWindowHook(std::function<void(frmPreview &window)> hook) { (void)hook; }
};

// A main window without a preview window.
class NoPreview : public PreviewPort
{
public:
    void createHidden() override {}
    bool isVisible() override { return false; }
    void previewCommand(const Scene &, const QString &) override {}
    void showRecordInPlace(const Scene &, int, const GeometryRecord &) override {}
    void liveDialogOpened() override {}
    void closeForGood() override {}
    void showSelection(const QList<int> &) override {}
    void setPickHandler(std::function<void(int, bool)>) override {}
};
