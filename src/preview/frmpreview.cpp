#include "preview/frmpreview.h"

#include "platform/programicon.h"
#include "platform/units.h"
#include "preview/vrmlbrowser.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

frmPreview::frmPreview(const Flag &appClosing, std::function<void()> activateEditor, QWidget *parent)
    : QMainWindow(parent), m_appClosing(appClosing)
{
    setWindowTitle(QStringLiteral("プレビュー"));
    setWindowIcon(programIcon());

    WebBrowser1 = new VrmlBrowser(this);
    setCentralWidget(WebBrowser1);
    lblStatus = new QLabel(this);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(lblStatus, 1);
    connect(WebBrowser1, &VrmlBrowser::statusChanged, lblStatus, &QLabel::setText);

    QMenu *mnuFile = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    mnuFileClose = mnuFile->addAction(QStringLiteral("閉じる(&C)"), this, &QWidget::hide);
    QMenu *mnuView = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    mnuViewEditor = mnuView->addAction(QStringLiteral("エディタをアクティブ(&E)"), this, std::move(activateEditor));
    mnuViewEditor->setShortcut(QKeySequence(Qt::Key_F4));
    mnuViewReflesh =
        mnuView->addAction(QStringLiteral("最新の情報に更新(&R)"), this, [this] { WebBrowser1->Refresh(); });
    mnuViewReflesh->setShortcut(QKeySequence(Qt::Key_F5));
    mnuViewAll = mnuView->addAction(QStringLiteral("全体を表示(&A)"), this, [this] { WebBrowser1->fitAll(); });
    mnuViewAll->setShortcut(QKeySequence(Qt::Key_Home));

    WebBrowser1->setMinimumSize(twips(this, 1500), twips(this, 1500));
    resize(twips(this, 7230), twips(this, 5550) + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
}

void frmPreview::closeEvent(QCloseEvent *event)
{
    if (m_appClosing == kTrue) {
        event->accept();
        return;
    }
    hide();
    event->ignore();
}
