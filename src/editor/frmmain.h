#pragma once

#include "dialogs/livepreview.h"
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
    void editBox(GeometryRecord &record, int row);
    void editVector(Vector3Setting &setting, int row, const QString &name);
    void editColor(Vector3Setting &setting, int row, int index);
    void editShapeParam(GeometryRecord &record, int row);
    // The live preview of one dialog; shown becomes true once it has shown the dialog's values.
    LivePreview livePreview(bool &shown);
    void afterLivePreviewCancel(bool shown);
    void createMenus();
    void createControls();
    void setTitle();
    void showModal(QDialog &dialog);
    bool saveTo(const QString &path);

    Prompts &m_prompts;
    PreviewPort &m_preview;
    std::function<void(QDialog &)> m_dialogHook;

    Scene SceneDocument;
    Scene ScratchScene;
    GeometryRecord DefaultRecord;
    QString CurrentPath;
    Flag Modified = kFalse;
    int m_selectedBeforeClick = -1; // the selected component when the mouse was last pressed on the list
};
