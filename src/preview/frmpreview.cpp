/*
 * Builds the preview window around a VrmlBrowser: a status line that opens the warnings list when
 * clicked, a cancel button shown only during a read, and File and View menus wired to browser
 * actions. The status text and its tooltip follow statusChanged, and the warnings list follows
 * warningsChanged once it exists. The close box only hides the window until the shared closing
 * flag is true.
 */
#include "preview/frmpreview.h"

#include "platform/programicon.h"
#include "platform/units.h"
#include "preview/frmwarnings.h"
#include "preview/savepicture.h"
#include "preview/vrmlbrowser.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>

namespace {

// A line of text that ends in "…" where it is too long for its width.
class StatusLine : public QLabel
{
public:
    using QLabel::QLabel;

    // Elides against the contents rect, so paintEvent draws, and shownStatus reports, the same
    // text for the same width.
    QString shownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()); }

protected:
    // Replaces QLabel's own painting so that the line is drawn elided at its current width.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                              foregroundRole());
    }
};

} // namespace

frmPreview::frmPreview(const Flag &appClosing, Prompts &prompts, std::function<void()> activateEditor, QWidget *parent)
    : QMainWindow(parent), m_appClosing(appClosing), m_prompts(prompts)
{
    setWindowTitle(tr("プレビュー"));
    setWindowIcon(programIcon());

    WebBrowser1 = new VrmlBrowser(this);
    setCentralWidget(WebBrowser1);
    lblStatus = new StatusLine(this);
    lblStatus->setTextFormat(Qt::PlainText);
    // The filter is what lets a click on the label open the warnings list; see eventFilter.
    lblStatus->installEventFilter(this);
    // A long problem ends in "…" at the window's edge rather than widening the window; it is whole
    // in the tooltip and in the list.
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(lblStatus, 1);
    // A long read can be stopped (the button or Esc): the picture before it stays.
    cmdCancelRead = new QPushButton(tr("中止"), this);
    cmdCancelRead->setFocusPolicy(Qt::NoFocus);
    cmdCancelRead->hide();
    statusBar()->addPermanentWidget(cmdCancelRead);
    connect(cmdCancelRead, &QPushButton::clicked, WebBrowser1, &VrmlBrowser::cancelRead);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, WebBrowser1, &VrmlBrowser::cancelRead);
    // Saving a picture is disabled for as long as a read runs, in step with the cancel button's
    // visibility.
    connect(WebBrowser1, &VrmlBrowser::readingChanged, this, [this](bool reading) {
        cmdCancelRead->setVisible(reading);
        mnuFileSavePicture->setEnabled(!reading);
    });
    connect(WebBrowser1, &VrmlBrowser::statusChanged, this, [this](const QString &text) {
        lblStatus->setText(text);
        // The pointing cursor appears only while there is a problem text to click through to.
        lblStatus->setCursor(text.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        // The whole first problem as the reader tells it, when the line says it in other words.
        QString tip = text;
        if (!WebBrowser1->warnings().isEmpty()) {
            const QString first = WebBrowser1->warnings().constFirst().toString();
            // Skipped when the status already begins with the reader's text, so the tooltip does
            // not say it twice.
            if (!text.startsWith(first))
                tip += QLatin1Char('\n') + first;
        }
        lblStatus->setToolTip(text.isEmpty() ? QString() : tip + tr("\nクリックすると警告の一覧を開きます"));
    });
    connect(WebBrowser1, &VrmlBrowser::warningsChanged, this, [this] {
        // The list window is created only by showWarnings; until then there is nothing to update.
        if (m_warnings)
            m_warnings->setWarnings(WebBrowser1->warnings());
    });

    QMenu *mnuFile = menuBar()->addMenu(tr("ファイル(&F)"));
    mnuFileClose = mnuFile->addAction(tr("閉じる(&C)"), this, &QWidget::hide);
    mnuFile->addSeparator();
    mnuFileSavePicture =
        mnuFile->addAction(tr("画像として保存(&S)..."), this, [this] { savePicture(*WebBrowser1, m_prompts, this); });
    QMenu *mnuView = menuBar()->addMenu(tr("表示(&V)"));
    mnuViewEditor = mnuView->addAction(tr("エディタをアクティブ(&E)"), this, std::move(activateEditor));
    mnuViewEditor->setShortcut(QKeySequence(Qt::Key_F4));
    mnuViewReflesh = mnuView->addAction(tr("最新の情報に更新(&R)"), this, [this] { WebBrowser1->Refresh(); });
    mnuViewReflesh->setShortcut(QKeySequence(Qt::Key_F5));
    mnuViewAll = mnuView->addAction(tr("全体を表示(&A)"), this, [this] { WebBrowser1->fitAll(); });
    mnuViewAll->setShortcut(QKeySequence(Qt::Key_Home));
    mnuViewWarnings = mnuView->addAction(tr("警告の一覧(&W)"), this, &frmPreview::showWarnings);
    mnuView->addSeparator();
    mnuViewAxes = mnuView->addAction(tr("軸とグリッド(&G)"));
    mnuViewAxes->setCheckable(true);
    connect(mnuViewAxes, &QAction::toggled, WebBrowser1, &VrmlBrowser::setAxesShown);

    // Sizes are given in twips so the layout scales with the screen's dpi: 7230 twips are 482
    // pixels at 96 dpi. The height adds the menu bar and the status bar so that the browser gets
    // the whole 5550.
    WebBrowser1->setMinimumSize(twips(this, 1500), twips(this, 1500));
    resize(twips(this, 7230), twips(this, 5550) + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
}

QString frmPreview::shownStatus() const
{
    return static_cast<const StatusLine *>(lblStatus)->shownText();
}

void frmPreview::showWarnings()
{
    // Created on first use as a child of the preview, then reused and loaded with the current
    // warnings each time it is shown.
    if (!m_warnings)
        m_warnings = new frmWarnings(this);
    m_warnings->setWarnings(WebBrowser1->warnings());
    m_warnings->show();
    m_warnings->raise();
    m_warnings->activateWindow();
}

bool frmPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Only a button release on a non-empty status opens the list, and the event is consumed so the
    // label does nothing more with it.
    if (watched == lblStatus && event->type() == QEvent::MouseButtonRelease && !lblStatus->text().isEmpty()) {
        showWarnings();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmPreview::closeEvent(QCloseEvent *event)
{
    // While the program is closing, the event is accepted so the window really closes; otherwise
    // the window is hidden and the close is refused.
    if (m_appClosing == kTrue) {
        event->accept();
        return;
    }
    hide();
    event->ignore();
}
