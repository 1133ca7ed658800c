#pragma once

#include "scene/geometryrecord.h"

#include <QMainWindow>

#include <functional>

class Prompts;
class QAction;
class QLabel;
class QPushButton;
class VrmlBrowser;
class frmWarnings;

// "プレビュー": the preview window. Its close box hides it while the program runs; once the
// program is closing (appClosing true) it lets the window close for good.
class frmPreview : public QMainWindow
{
    Q_OBJECT
public:
    frmPreview(const Flag &appClosing, Prompts &prompts, std::function<void()> activateEditor,
               QWidget *parent = nullptr);

    VrmlBrowser *WebBrowser1 = nullptr;
    QLabel *lblStatus = nullptr;
    QPushButton *cmdCancelRead = nullptr; // while a read runs
    QAction *mnuFileClose = nullptr;
    QAction *mnuFileSavePicture = nullptr;
    QAction *mnuViewEditor = nullptr;
    QAction *mnuViewReflesh = nullptr;
    QAction *mnuViewAll = nullptr;
    QAction *mnuViewWarnings = nullptr;
    QAction *mnuViewAxes = nullptr;

    // "警告の一覧": the list of every problem of the file shown, opened from the menu or by a click
    // on the status line.
    void showWarnings();
    // What the status line shows of its text at its present width.
    QString shownStatus() const;
    frmWarnings *warningsWindow() const { return m_warnings; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const Flag &m_appClosing;
    Prompts &m_prompts;
    frmWarnings *m_warnings = nullptr;
};
