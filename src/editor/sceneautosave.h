#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class Prompts;
class QWidget;
class SceneDoc;

// Keeps the recovery copy of the document's scene while it is modified: every interval, and when
// the program is ended by SIGTERM or SIGHUP (after which it ends as the signal asks); and offers the
// copies that earlier runs left.
class SceneAutosave : public QObject
{
    Q_OBJECT
public:
    // window: the parent of the question.
    SceneAutosave(SceneDoc &document, Prompts &prompts, QWidget *window);

    // Starts keeping copies in folder (made when needed); a folder that cannot be used keeps none.
    void enable(const QString &folder, std::chrono::milliseconds interval);
    // Offers the copies left by runs that did not end cleanly, newest first, until one is taken:
    // Yes opens it modified, with its own path; No deletes it. True when a scene was restored.
    bool offer();
    // Writes the copy now when the scene has changed since the last one.
    void writeNow();

private:
    // Tells the user, the first time only, that no copy can be kept, and why.
    void warnOnce(const QString &detail);

    SceneDoc &m_document;
    Prompts &m_prompts;
    QWidget *m_window;
    QTimer m_timer;
    bool m_warned = false;
};
