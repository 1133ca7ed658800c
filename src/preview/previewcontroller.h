#pragma once

#include "preview/previewport.h"
#include "preview/shownrecords.h"

#include <QPointer>
#include <QString>

#include <functional>

class Prompts;
class QWidget;
class frmPreview;

// The preview window of the running program: created hidden at start-up, shown by the preview
// command, refreshed after edits while visible, ended when the main window closes. After that, any
// use creates it again, and closing it destroys it.
class PreviewController : public PreviewPort
{
public:
    PreviewController(Prompts &prompts, std::function<QString()> programFolder);
    ~PreviewController() override;

    // The main window that F4 brings to the front.
    void setEditorWindow(QWidget *editor) { m_editor = editor; }

    void createHidden() override;
    bool isVisible() override;
    void previewCommand(const Scene &scene, const QString &currentPath) override;
    void closeForGood() override;

    // For the dialogs' live preview: the scene with one record replaced, written into the program's
    // folder. While it keeps failing the same way, the writer's message is shown once until the next
    // dialog opens or the preview command runs.
    void showRecordInPlace(const Scene &document, int index, const GeometryRecord &record) override;
    void liveDialogOpened() override { m_lastLiveFailure.clear(); }
    void showSelection(const QList<int> &components) override;
    void setPickHandler(std::function<void(int component, bool extend)> handler) override;
    void forgetShownScene() override;
    void setWindowHook(std::function<void(frmPreview &window)> hook) override;

    frmPreview *window();
    // Set once the main window has begun to close: the preview window then closes for good.
    Flag appClosing() const { return AppClosing; }

private:
    void refresh(const ShownRecords &scene, const QString &folder, bool live);

    Prompts &m_prompts;
    std::function<QString()> m_programFolder;
    QPointer<frmPreview> m_window;
    QPointer<QWidget> m_editor;
    QString m_lastLiveFailure;
    Flag AppClosing = kFalse;
    QList<int> m_selection;
    std::function<void(int, bool)> m_pick;
    bool m_axesShown = false; // kept for a window made again
    quint64 m_refreshes = 0;
    std::function<void()> m_pendingShown; // for the read going on
    std::function<void(frmPreview &)> m_windowHook;
};
