#include "editor/sceneautosave.h"

#include "editor/scenedoc.h"
#include "editor/scenerecovery.h"
#include "platform/prompts.h"
#include "platform/terminationsignals.h"

SceneAutosave::SceneAutosave(SceneDoc &document, Prompts &prompts, QWidget *window)
    : m_document(document), m_prompts(prompts), m_window(window)
{
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SceneAutosave::writeNow);
}

void SceneAutosave::enable(const QString &folder, std::chrono::milliseconds interval)
{
    auto recovery = std::make_unique<SceneRecovery>(folder);
    const bool active = recovery->isActive();
    const QString problem = recovery->problem();
    m_document.setRecovery(std::move(recovery));
    if (!active) {
        warnOnce(problem);
        return;
    }
    m_timer.start(interval);
    auto *termination = new TerminationSignals(this);
    // Told to end without saving: a signal, or Qt ending the program because the display went.
    const auto keepCopy = [this] {
        writeNow();
        m_document.releaseRecovery(); // the lock goes, the copy stays for the next start
    };
    connect(termination, &TerminationSignals::received, this, [keepCopy](int signalNumber) {
        keepCopy();
        TerminationSignals::endByDefault(signalNumber);
    });
    connect(termination, &TerminationSignals::exiting, this, keepCopy, Qt::DirectConnection);
}

void SceneAutosave::writeNow()
{
    FileWriteResult failure;
    if (!m_document.writeRecoveryCopy(&failure))
        warnOnce(QStringLiteral("%1: %2").arg(m_document.recovery()->copyPath(), failure.detail));
}

void SceneAutosave::warnOnce(const QString &detail)
{
    qWarning("Plovera: no recovery copy can be kept: %s", qPrintable(detail));
    if (m_warned)
        return;
    m_warned = true;
    // Said once the window is up, and not from inside whatever wrote the copy (a timer, a signal).
    QTimer::singleShot(0, this, [this, detail] {
        const QString text = tr("復元用のコピーを残せません。予期せず終了すると、保存していない変更は失われます。");
        m_prompts.detailedMessage(m_window, text, Prompts::Icon::Warning, detail);
    });
}

bool SceneAutosave::offer()
{
    SceneRecovery *recovery = m_document.recovery();
    if (!recovery)
        return false;
    for (SceneRecovery::LeftCopy &copy : recovery->leftCopies()) {
        SceneRecovery::Contents contents;
        // A copy this program cannot read is left where it is.
        if (!SceneRecovery::read(copy.path(), contents))
            continue;
        if (m_prompts.question(m_window, tr("保存されていない変更が見つかりました。復元しますか？"),
                               Prompts::Buttons::YesNo) != Prompts::Answer::Yes) {
            copy.remove();
            continue;
        }
        m_document.reset(std::move(contents.scene), contents.scenePath, true);
        // This run's own copy holds the scene before the one it came from goes.
        writeNow();
        copy.remove();
        return true;
    }
    return false;
}
