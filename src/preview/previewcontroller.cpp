#include "preview/previewcontroller.h"

#include "platform/prompts.h"
#include "platform/systemerror.h"
#include "preview/componentnodes.h"
#include "preview/frmpreview.h"
#include "preview/previewproblem.h"
#include "preview/refreshpreview.h"
#include "preview/vrmlbrowser.h"
#include "scene/paths.h"

#include <utility>

PreviewController::PreviewController(Prompts &prompts, std::function<QString()> programFolder)
    : m_prompts(prompts), m_programFolder(std::move(programFolder))
{
}

PreviewController::~PreviewController()
{
    delete m_window;
}

frmPreview *PreviewController::window()
{
    if (!m_window) {
        m_pendingShown = nullptr; // of a window gone
        m_window = new frmPreview(AppClosing, m_prompts, [this] {
            if (!m_editor)
                return;
            m_editor->hide();
            m_editor->show();
            m_editor->activateWindow();
            m_editor->raise();
        });
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        // The axes stay as the user left them in an earlier window; the outlines follow the
        // selection; a click on a shape selects its component.
        m_window->mnuViewAxes->setChecked(m_axesShown);
        QObject::connect(m_window->mnuViewAxes, &QAction::toggled, m_window, [this](bool on) { m_axesShown = on; });
        m_window->WebBrowser1->setOutlined(m_selection);
        if (m_windowHook)
            m_windowHook(*m_window);
        QObject::connect(m_window->WebBrowser1, &VrmlBrowser::picked, m_window, [this](int component, bool extend) {
            if (m_pick)
                m_pick(component, extend);
        });
        // The window opens as a read begins, its status line telling how far it has come; what
        // the read shows is matched to its components once it ends.
        QObject::connect(m_window->WebBrowser1, &VrmlBrowser::readingChanged, m_window, [this](bool reading) {
            if (reading && !m_window->isVisible())
                m_window->show();
            if (!reading && m_pendingShown)
                std::exchange(m_pendingShown, nullptr)();
        });
    }
    return m_window;
}

void PreviewController::createHidden()
{
    window();
}

bool PreviewController::isVisible()
{
    return window()->isVisible();
}

void PreviewController::previewCommand(const Scene &scene, const QString &currentPath)
{
    m_lastLiveFailure.clear();
    refresh(scene, currentPath.isEmpty() ? QString() : FolderOf(currentPath), false);
}

void PreviewController::closeForGood()
{
    AppClosing = kTrue;
    if (m_window)
        m_window->close();
}

void PreviewController::showRecordInPlace(const Scene &document, int index, const GeometryRecord &record)
{
    refresh(ShownRecords(document, index, record), QString(), true);
}

void PreviewController::showSelection(const QList<int> &components)
{
    m_selection = components;
    if (m_window)
        m_window->WebBrowser1->setOutlined(m_selection);
}

void PreviewController::setPickHandler(std::function<void(int, bool)> handler)
{
    m_pick = std::move(handler);
}

void PreviewController::refresh(const ShownRecords &scene, const QString &folder, bool live)
{
    frmPreview *preview = window();
    PreviewTarget target;
    target.browser = preview->WebBrowser1;
    target.programFolder = m_programFolder;
    // The window may have closed for good while its file was read.
    target.showOrFocus = [preview = QPointer<frmPreview>(preview)] {
        if (!preview)
            return;
        if (preview->isVisible()) {
            preview->activateWindow();
        } else {
            preview->show();
        }
    };
    target.writeFailed = [this, live](const FileWriteResult &written) {
        const QString error = systemErrorMessage(written.systemError, written.detail);
        if (live && error == m_lastLiveFailure)
            return;
        if (live)
            m_lastLiveFailure = error;
        m_prompts.message(nullptr, error, Prompts::Icon::None);
    };
    // A problem of the file written is told as the component and property the user can change.
    // Only the last refresh's file is on view: an earlier one that a later one overtook (a
    // refresh asked for while a read ran) tells nothing.
    const quint64 refresh = ++m_refreshes;
    target.shown = [this, refresh, browser = QPointer<VrmlBrowser>(preview->WebBrowser1)](
                       const QString &path, const ShownRecords &written, const VrmlLineMap &lines) {
        if (refresh != m_refreshes || !browser)
            return;
        if (!browser->reading()) {
            attributeShownFile(*browser, path, written, lines);
            return;
        }
        // The read of this file is still going on: what was written is kept for its end.
        m_pendingShown = [browser, path, records = written.copy(), lines] {
            if (browser)
                attributeShownFile(*browser, path, records, lines);
        };
    };
    RefreshPreview(scene, folder, target);
}

void PreviewController::setWindowHook(std::function<void(frmPreview &window)> hook)
{
    m_windowHook = std::move(hook);
    if (m_window && m_windowHook)
        m_windowHook(*m_window);
}

void PreviewController::forgetShownScene()
{
    if (m_window)
        m_window->WebBrowser1->forgetScene();
}
