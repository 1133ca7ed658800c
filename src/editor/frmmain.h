#pragma once

#include "editor/propertyeditor.h"
#include "scene/geometryrecord.h"

#include <QMainWindow>

#include <functional>

class PreviewPort;
class Prompts;
class QAction;
class QDialog;
class QGroupBox;
class QListWidget;
class QPushButton;

// The main window: the component list, the property list of the selected component, adding and
// deleting components, the file commands, the VRML export and closing.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    frmMain(Prompts &prompts, PreviewPort &preview, QWidget *parent = nullptr);

    const Scene &sceneDocument() const { return SceneDocument; }
    const QString &currentPath() const { return CurrentPath; }
    bool isModified() const { return Modified == kTrue; }

    // Shows a dialog modally. Tests replace this with a hook that answers in place of a user.
    void setDialogHook(std::function<void(QDialog &)> hook) { m_dialogHook = std::move(hook); }

    // The index of the selected component, or -1.
    int selectedComponent() const;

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
};
