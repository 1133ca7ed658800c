#pragma once

#include "editor/propertyeditor.h"
#include "editor/scenecommands.h"
#include "scene/geometryrecord.h"

#include <QMainWindow>
#include <QUndoStack>

#include <functional>

class PreviewPort;
class Prompts;
class QAction;
class QDialog;
class QGroupBox;
class QListWidget;
class QPushButton;

// The main window: the component list, the property list of the current component, adding and
// deleting components, the file commands, the VRML export and closing; the Edit menu's undo history,
// clipboard, duplicate and reorder commands, which act on every selected component.
class frmMain : public QMainWindow, private SceneCommandTarget
{
    Q_OBJECT
public:
    frmMain(Prompts &prompts, PreviewPort &preview, QWidget *parent = nullptr);
    ~frmMain() override;

    const Scene &sceneDocument() const { return SceneDocument; }
    const QString &currentPath() const { return CurrentPath; }
    bool isModified() const { return Modified == kTrue; }
    const QUndoStack &undoHistory() const { return m_undoStack; }

    // Shows a dialog modally. Tests replace this with a hook that answers in place of a user.
    void setDialogHook(std::function<void(QDialog &)> hook) { m_dialogHook = std::move(hook); }

    // The current component, the one the property list shows: the current row of the component list
    // when it is selected, otherwise the first selected row, or -1 when nothing is selected.
    int selectedComponent() const;
    // Every selected component, with the current one.
    ComponentSelection componentSelection() const;

    // Inserts the records after the current component (at the end when nothing is selected) as one
    // step of the history named by kind, and selects them. Refused with a message when the scene
    // would hold more than kMaxComponents; false then.
    bool insertAfterCurrent(Scene records, StepKind kind);

    void RefreshGeometryList();
    void ShowProperties();
    void AfterEdit(int row);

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
    QAction *mnuGeometryAdd2 = nullptr;
    QAction *mnuHelpVerinfo = nullptr;

public slots:
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    bool mnuFileSave_Click();   // true when the scene was written
    bool mnuFileSaveas_Click(); // true when the scene was written
    void mnuFileMakeVRML_Click();
    void mnuFileReadVRML_Click();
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
    void mnuHelpVerinfo_Click();
    // Double-click or Enter on a property row: edits that property of the selected component.
    void lstProperty_DblClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Scene &commandScene() override { return SceneDocument; }
    void commandApplied(const SceneChange &change) override;
    // Selects exactly these components, without running ShowProperties.
    void selectComponents(const ComponentSelection &selection);
    // The preview outlines the selected components.
    void showSelectionInPreview();
    // A click on a shape of the preview: selects its component as a click in the list does (with
    // extend, Ctrl+click: adds it to the selection or takes it out).
    void selectPicked(int component, bool extend);
    Scene selectedRecords(const ComponentSelection &selection) const;
    void moveSelected(int step);
    // The Edit menu's items act only when they can.
    void updateEditActions();
    void updatePasteAction();
    // The live preview of the rotation and colour dialogs.
    PropertyPreview propertyPreview();
    void createMenus();
    void createControls();
    // The scene's file (empty while untitled) and whether it has changed since, with the title.
    void setCurrentFile(const QString &path, Flag modified);
    void showModal(QDialog &dialog);
    // Writes the scene to path, asking about characters the file cannot hold; on success the scene
    // takes that name, unmodified. False (and a message) when nothing was written.
    bool saveFile(const QString &path);

    Prompts &m_prompts;
    PreviewPort &m_preview;
    std::function<void(QDialog &)> m_dialogHook;
    PropertyEditor m_propertyEditor;

    Scene SceneDocument;
    Scene ScratchScene;
    GeometryRecord DefaultRecord;
    QString CurrentPath;
    Flag Modified = kFalse;
    int m_selectedBeforeClick = -1;  // the selected component when the mouse was last pressed on the list
    bool m_livePreviewShown = false; // the open dialog's live preview has shown its values
    // Every change of the scene since it was created, opened or saved; its clean state is the
    // scene as last saved.
    QUndoStack m_undoStack;
};
