// Names that are the system's own and must stay: frm*, mnu*, lst*, cmd*, Frame*, PascalCase members (AfterEdit…).
#pragma once

#include "editor/editorsettings.h"
#include "editor/meshexportcommand.h"
#include "editor/modelimportcommand.h"
#include "editor/propertyeditor.h"
#include "editor/sceneautosave.h"
#include "editor/scenedoc.h"
#include "scene/geometryrecord.h"

#include <QMainWindow>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class PreviewPort;
class QLabel;
class ViewTools;
class frmPreview;
class Prompts;
class QAction;
class QDialog;
class QGroupBox;
class QListWidget;
class QMenu;
class QPushButton;
class QSettings;
class SceneDrop;
struct FileDialogSetup;

// The main window: the component list, the property list of the current component, adding and
// deleting components, the file commands, the VRML and mesh exports and closing; the Edit menu's undo
// history, clipboard, duplicate and reorder commands, which act on every selected component; recent
// files, files dropped on the window, and the recovery copy of an unsaved scene. It is one view of the
// open scene, SceneDocument: it edits the scene only through it and follows its signals.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    // settings: where recent files and the last folder are kept between runs; without them, they
    // are kept only while the window lives.
    frmMain(Prompts &prompts, PreviewPort &preview, QSettings *settings = nullptr, QWidget *parent = nullptr);
    ~frmMain() override;

    // The open scene, for the other views of it.
    SceneDoc &document() { return SceneDocument; }
    const Scene &sceneDocument() const { return SceneDocument.records(); }
    const QString &currentPath() const { return SceneDocument.path(); }
    bool isModified() const { return SceneDocument.isModified(); }
    const QUndoStack &undoHistory() const { return SceneDocument.undoStack(); }

    // Shows a dialog modally. Tests replace this with a hook that answers in place of a user.
    void setDialogHook(std::function<void(QDialog &)> hook) { m_dialogHook = std::move(hook); }

    // The current component, the one the property list shows: the current row of the component list
    // when it is selected, otherwise the first selected row, or -1 when nothing is selected.
    int selectedComponent() const { return SceneDocument.selection().current(); }
    // Every selected component, with the current one.
    const ComponentSelection &componentSelection() const { return SceneDocument.selection(); }

    // Inserts the records after the current component (at the end when nothing is selected) as one
    // step of the history named by kind, and selects them. Refused with a message when the scene
    // would hold more than kMaxComponents; false then.
    bool insertAfterCurrent(Scene records, StepKind kind);

    void RefreshGeometryList();
    void ShowProperties();
    void AfterEdit(int row);

    // Opens the scene file as Open does once a file is chosen (the command line, a dropped file, a
    // recent file): a file that cannot be read gets Open's message and the scene stays. Asks nothing
    // about unsaved changes.
    bool openFile(const QString &path);
    QStringList recentFiles() const { return m_settings.recentFiles(); }
    // Asks the discard question when the scene is modified; true when it may go.
    bool mayDiscard();

    // Keeps a recovery copy of the scene in folder while it is modified: every interval, and when the
    // program is ended by SIGTERM or SIGHUP (after which it ends as the signal asks). The copy goes
    // when the scene is saved or discarded, or the window closes.
    void enableRecovery(const QString &folder, std::chrono::milliseconds interval = std::chrono::seconds(60))
    {
        m_autosave.enable(folder, interval);
    }
    // Offers the copies left by runs that did not end cleanly, newest first, until one is taken:
    // Yes opens it modified, with its own path; No deletes it. True when a scene was restored.
    bool offerRecovery() { return m_autosave.offer(); }
    // Writes the recovery copy now when the scene has changed since the last one.
    void writeRecoveryCopy() { m_autosave.writeNow(); }
    // What follows the window's first showing: the recovery copies on offer, then the file named on
    // the command line (empty for none), opened as Open opens it; a file named there by bytes that
    // are not UTF-8 (unusableFile) is named in a message instead, and no other file is opened.
    void startUp(const QString &file, const QByteArray &unusableFile = QByteArray());

    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QListWidget *lstGeometry = nullptr;
    QListWidget *lstProperty = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdDelete = nullptr;

    QAction *mnuFileNew = nullptr;
    QAction *mnuFileOpen = nullptr;
    QAction *mnuFileSave = nullptr;
    QAction *mnuFileSaveas = nullptr;
    QAction *mnuFileMakeVRML = nullptr;
    QAction *mnuFileReadVRML = nullptr;
    QAction *mnuFileExport = nullptr;
    QMenu *mnuFileRecent = nullptr;
    QAction *mnuFileExit = nullptr;
    QAction *mnuEditUndo = nullptr;
    QAction *mnuEditRedo = nullptr;
    QAction *mnuEditCut = nullptr;
    QAction *mnuEditCopy = nullptr;
    QAction *mnuEditPaste = nullptr;
    QAction *mnuEditDuplicate = nullptr;
    QAction *mnuEditMoveUp = nullptr;
    QAction *mnuEditMoveDown = nullptr;
    QAction *mnuEditSelectAll = nullptr;
    QAction *mnuViewPreview = nullptr;
    QAction *mnuGeometryAdd = nullptr;
    QAction *mnuGeometryDel = nullptr;
    QAction *mnuGeometryImport = nullptr;
    QAction *mnuGeometryAdd2 = nullptr;
    QAction *mnuHelpVerinfo = nullptr;

public slots:
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    bool mnuFileSave_Click();   // true when the scene was written
    bool mnuFileSaveas_Click(); // true when the scene was written
    void mnuFileMakeVRML_Click();
    void mnuFileReadVRML_Click();
    void mnuFileExport_Click();
    // A file of the recent-files menu: opened as Open does; a file no longer there is named and
    // leaves the list.
    void openRecentFile(const QString &path);
    void mnuFileExit_Click();
    void mnuEditUndo_Click();
    void mnuEditRedo_Click();
    void mnuEditCut_Click();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();
    void mnuEditDuplicate_Click();
    void mnuEditMoveUp_Click();
    void mnuEditMoveDown_Click();
    void mnuEditSelectAll_Click();
    void mnuViewPreview_Click();
    void mnuGeometryAdd_Click();
    void mnuGeometryDel_Click();
    // Other programs' models as external-file components, in one step.
    void mnuGeometryImport_Click();
    void importModels(const QStringList &paths);
    void mnuHelpVerinfo_Click();
    // Double-click or Enter on a property row: edits that property of the selected component.
    void lstProperty_DblClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A scene file dropped anywhere on the window opens as Open does; VRML files dropped on the
    // component list become external-file components.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The workspace shares the recent-files menu.
    friend class Workspace;

    // The component list follows the document: records renamed or moved in place, a step done.
    void showChangedRecords(int first, int last);
    void showMovedRecords(const QList<SceneDoc::Run> &runs, int step);
    void showSelection(const ComponentSelection &selection);
    void showStep(int propertyRow);
    // The view's tools (Select, Move, Turn, Size, Measure by their keys) in a preview window.
    void attachViewTools(frmPreview &window);
    // The selection of the component list as the user left it, and handed to the document.
    ComponentSelection listSelection() const;
    void takeListSelection();
    // Selects exactly these components in the list, without running ShowProperties.
    void selectComponents(const ComponentSelection &selection);
    // The preview outlines the selected components.
    void showSelectionInPreview();
    // After New and Open: a visible preview shows the scene now open.
    void showNewSceneInPreview();
    // A click on a shape of the preview: selects its component as a click in the list does (with
    // extend, Ctrl+click: adds it to the selection or takes it out).
    void selectPicked(int component, bool extend);
    void moveSelected(int step);
    // The Edit menu's items act only when they can.
    void updateEditActions();
    void updatePasteAction();
    // The live preview of the rotation and colour dialogs.
    PropertyPreview propertyPreview();
    void createMenus();
    void createControls();
    void connectDocument();
    // The title names the scene's file.
    void showTitle();
    void showModal(QDialog &dialog);
    // Writes the scene to path, asking about characters the file cannot hold; on success the scene
    // takes that name, unmodified. False (and a message) when nothing was written.
    bool saveFile(const QString &path);
    // A file dialog that starts in the folder used last.
    FileDialogSetup fileDialog(const QString &title, const QString &filter, const QString &suffix = {}) const;
    void updateRecentFilesMenu();
    void addExternalFiles(const QStringList &paths);

    Prompts &m_prompts;
    PreviewPort &m_preview;
    EditorSettings m_settings;
    QSettings *m_store; // what m_settings keeps its values in; null without settings
    MeshExportCommand m_meshExport;
    ModelImportCommand m_modelImport;
    std::function<void(QDialog &)> m_dialogHook;
    PropertyEditor m_propertyEditor;

    // The records, the file, Modified, the history of edits and the selection.
    SceneDoc SceneDocument;
    Scene ScratchScene;
    GeometryRecord DefaultRecord;
    int m_selectedBeforeClick = -1;  // the selected component when the mouse was last pressed on the list
    bool m_livePreviewShown = false; // the open dialog's live preview has shown its values
    SceneAutosave m_autosave;
    std::unique_ptr<SceneDrop> m_drop;
    QPointer<ViewTools> m_previewTools;   // in the preview window there now
    QPointer<QLabel> m_previewToolStatus; // on its status bar
};
