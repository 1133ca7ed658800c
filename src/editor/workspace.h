#pragma once

#include "scene/geometryrecord.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class ComponentListModel;
class ComponentSelection;
class Prompts;
class PropertyPanel;
class QAction;
class QComboBox;
class QLabel;
class QListView;
class QMenu;
class QSettings;
class QToolBar;
class SceneDoc;
class VrmlBrowser;
class ViewTools;
class frmMain;
enum class ViewDirection;

// The workspace: one resizable window around the 3D view. The component list and the property panel
// are docks on either side, the view of the scene in the centre, a tool bar above and hints below.
// It is a second view of the classic window's document: the same scene, selection and history,
// the same file commands (the classic window's own actions), so either window can take over at any
// moment. Closing it closes the program as the classic window does.
class Workspace : public QMainWindow
{
    Q_OBJECT
public:
    // settings: where the window's size and the docks' layout are kept (none: not kept).
    // programFolder: where the view's file goes while the scene is untitled.
    Workspace(frmMain &classic, Prompts &prompts, QSettings *settings, std::function<QString()> programFolder,
              QWidget *parent = nullptr);
    ~Workspace() override;

    SceneDoc &document() const;

    // Adds a component of kind at once (an external file after a file dialog): the kind's default
    // size, named after the kind and the first number no component has taken, placed where the view
    // turns around, after the current component, selected; one step. False when nothing was added.
    bool addComponent(std::int16_t kind);
    // "球 3": name and the smallest number from 1 that no record's name has after it.
    static QString nextFreeName(const Scene &records, const QString &name);
    // The name of a kind as a new component takes it.
    static QString kindName(std::int16_t kind);
    // The point the view turns around, in the scene's coordinates.
    std::array<float, 3> pivot() const;

    // The view looks at the selected components, or at the whole scene when none draws anything.
    void frameSelection();
    void showWholeScene();
    void lookFrom(ViewDirection direction);
    // Shows the scene in the view now rather than once the window is idle.
    void refreshViewNow();

    // The grid steps a move can snap to, and the one a new user starts with.
    static constexpr std::array<double, 5> kGridSteps{0.1, 0.25, 0.5, 1, 5};
    static constexpr double kDefaultGridStep = 0.5;
    double gridStep() const;

    // Keeps the window's size and the docks' layout in the settings.
    void saveLayout();
    // The switch hides the window to show the classic one: closing then asks nothing.
    void setSwitching(bool switching) { m_switching = switching; }

    QListView *componentList = nullptr;
    ComponentListModel *components = nullptr;
    VrmlBrowser *view = nullptr;
    PropertyPanel *panel = nullptr;
    QToolBar *tools = nullptr;
    QLabel *viewStatus = nullptr;
    QLabel *selectionSize = nullptr; // the selection's bounding box, x × y × z
    QComboBox *gridSteps = nullptr;
    QLabel *toolStatus = nullptr; // what a drag changes, what a measure found
    ViewTools *viewTools = nullptr;

    QAction *actWorkspace = nullptr; // View → Workspace, checked here
    QAction *actAddSphere = nullptr;
    QAction *actAddBox = nullptr;
    QAction *actAddCylinder = nullptr;
    QAction *actAddCone = nullptr;
    QAction *actAddFile = nullptr;
    QAction *actRename = nullptr;
    QAction *actDelete = nullptr;
    QAction *actFrameSelected = nullptr;
    QAction *actShowAll = nullptr;
    QAction *actAxes = nullptr;
    QAction *actWarnings = nullptr;
    QAction *actSavePicture = nullptr;
    QAction *actRefresh = nullptr;
    QAction *actSnap = nullptr;      // moves snap to the grid, turns to 15°, sizes to 0.1
    QAction *actLocalAxes = nullptr; // move and turn along the current component's own axes
    // Select, Move, Turn, Size, Measure: the view's tools (Q, W, E, R, M in the view).
    std::array<QAction *, 5> actTools{};
    // Left, right, down, up, away, toward: the arrow keys and Page Down/Up in the view.
    std::array<QAction *, 6> actNudges{};
    // Front, back, left, right, top, bottom, three-quarter.
    std::array<QAction *, 7> actViews{};

signals:
    // View → Workspace was unticked: the classic window is wanted.
    void classicWanted();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createDocks();
    void connectDocument();
    void showTitle();
    void showSelection();
    void takeListSelection();
    void selectPicked(int component, bool extend);
    void scheduleRefresh();
    void refreshView();
    void showSelectionSize();
    void showContextMenu(QWidget *where, const QPoint &at);
    QMenu *addMenu(QWidget *parent);

    frmMain &m_classic;
    Prompts &m_prompts;
    QSettings *m_settings;
    std::function<QString()> m_programFolder;
    QTimer m_refresh;
    bool m_syncing = false;   // the list is being set from the document
    bool m_switching = false; // hidden by the switch, not closed
    bool m_freshScene = true; // the next scene shown opens at a three-quarter view
    QList<int> m_liveRows;    // the rows a drag in the panel shows changed
    std::function<void(GeometryRecord &)> m_liveChange;
};

// The two ways of working, the classic window and the workspace, over one document. The choice is
// kept in the settings; the workspace is made when first wanted.
class WorkspaceSwitch : public QObject
{
    Q_OBJECT
public:
    // windowChanged: the window now in use (for the preview window's "activate the editor").
    WorkspaceSwitch(frmMain &classic, Prompts &prompts, QSettings *settings, std::function<QString()> programFolder,
                    std::function<void(QWidget *)> windowChanged = nullptr);
    ~WorkspaceSwitch() override;

    // The way chosen last (the classic window when nothing was chosen yet).
    static bool remembered(QSettings *settings);

    // Switches to the workspace or back: the window shown until now hides and the other shows when
    // one was visible. remember: kept for the next run.
    void setWorkspace(bool on, bool remember = true);
    bool isWorkspace() const { return m_on; }
    // Shows the window of the way in use.
    void show();
    QWidget *window() const;
    Workspace *workspace() const { return m_workspace.get(); }

    QAction *classicAction = nullptr; // View → Workspace in the classic window

private:
    frmMain &m_classic;
    Prompts &m_prompts;
    QSettings *m_settings;
    std::function<QString()> m_programFolder;
    std::function<void(QWidget *)> m_windowChanged;
    std::unique_ptr<Workspace> m_workspace;
    bool m_on = false;
};
