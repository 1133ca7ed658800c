/*
 * Two test doubles for what the main window talks to. ScriptedPrompts stands in for Prompts: each
 * override first appends a Shown record through add(), then, unless it is a message, takes the
 * front entry of answers through next(). When that queue is empty the prompt's kind goes to
 * unexpected and an empty string is the answer, so a test can check both what was asked and that
 * nothing was asked beyond its script. RecordingPreview stands in for PreviewPort and only counts
 * calls and keeps their last or every argument, including the pick handler it is given.
 */
#pragma once

#include "platform/prompts.h"
#include "preview/previewport.h"

#include <QList>
#include <QStringList>

// Answers prompts from a queue in place of a user and records every prompt it was shown.
class ScriptedPrompts : public Prompts
{
public:
    // One prompt as it was shown; each override fills only the fields its kind has, and the rest
    // stay empty or at their defaults.
    struct Shown
    {
        QString kind; // "input", "question", "message", "open", "save"
        QString title;
        QString text; // prompt, question or message text
        QString defaultText;
        QString details; // of a message
        QString filter;
        QString suffix;
        QString folder;
        Buttons buttons = Buttons::YesNo;
        Icon icon = Icon::None;
    };

    QList<Shown> shown;
    QStringList answers; // "yes", "no", "cancel", or the text/path to give; "" cancels an input or dialog
    // The kind of each prompt that found answers empty, in order; such a prompt was given an empty
    // string.
    QStringList unexpected;
    QString chosenFilter; // the filter a save dialog reports; empty: its first one

    QStringList kinds() const
    {
        QStringList k;
        for (const Shown &s : shown)
            k << s.kind;
        return k;
    }

    QString inputBox(QWidget *, const QString &prompt, const QString &title, const QString &defaultText) override
    {
        Shown &s = add(QStringLiteral("input"), title, prompt);
        s.defaultText = defaultText;
        return next(QStringLiteral("input"));
    }

    // "yes" gives Yes and "no" gives No; any other answer, the empty one of an exhausted queue
    // included, gives No when the buttons are YesNo and Cancel otherwise.
    Answer question(QWidget *, const QString &text, Buttons buttons) override
    {
        add(QStringLiteral("question"), {}, text).buttons = buttons;
        const QString a = next(QStringLiteral("question"));
        if (a == QLatin1String("yes"))
            return Answer::Yes;
        if (a == QLatin1String("no") || buttons == Buttons::YesNo)
            return Answer::No;
        return Answer::Cancel;
    }

    // Messages are recorded but take no entry from answers.
    void message(QWidget *, const QString &text, Icon icon) override
    {
        add(QStringLiteral("message"), {}, text).icon = icon;
    }

    void detailedMessage(QWidget *, const QString &text, Icon icon, const QString &details) override
    {
        Shown &s = add(QStringLiteral("message"), {}, text);
        s.icon = icon;
        s.details = details;
    }

    QString openFileName(QWidget *, const FileDialogSetup &dialog) override
    {
        Shown &s = add(QStringLiteral("open"), dialog.title, {});
        s.filter = dialog.filter;
        s.folder = dialog.folder;
        return next(QStringLiteral("open"));
    }

    QString saveFileName(QWidget *, const FileDialogSetup &dialog, QString *selectedFilter) override
    {
        Shown &s = add(QStringLiteral("save"), dialog.title, {});
        s.filter = dialog.filter;
        s.suffix = dialog.defaultSuffix;
        s.folder = dialog.folder;
        // Without a chosenFilter the first of the ";;"-separated filters is reported: "Scenes
        // (*.qln);;VRML (*.wrl)" gives "Scenes (*.qln)".
        if (selectedFilter)
            *selectedFilter = chosenFilter.isEmpty() ? dialog.filter.section(QStringLiteral(";;"), 0, 0) : chosenFilter;
        return next(QStringLiteral("save"));
    }

private:
    // Returns a reference into shown so the caller can fill its kind's own fields; the reference
    // holds only until shown is appended to again.
    Shown &add(const QString &kind, const QString &title, const QString &text)
    {
        Shown s;
        s.kind = kind;
        s.title = title;
        s.text = text;
        shown.append(s);
        return shown.last();
    }

    // Answers are taken in order from the front, one for each input, question, open or save
    // prompt.
    QString next(const QString &kind)
    {
        if (answers.isEmpty()) {
            unexpected << kind;
            return QString();
        }
        return answers.takeFirst();
    }
};

// A preview that records what the main window asked of it.
class RecordingPreview : public PreviewPort
{
public:
    bool visible = false;
    int created = 0;
    int commands = 0;
    int closedForGood = 0;
    QString lastPath;
    Scene lastScene;

    int forgotten = 0;
    void forgetShownScene() override { ++forgotten; }
    void createHidden() override { ++created; }
    bool isVisible() override { return visible; }
    void previewCommand(const Scene &scene, const QString &currentPath) override
    {
        ++commands;
        lastPath = currentPath;
        lastScene = scene;
    }
    void closeForGood() override { ++closedForGood; }
    struct Shown
    {
        Scene scene;
        int index;
        GeometryRecord record;
    };
    QList<Shown> live;
    void showRecordInPlace(const Scene &scene, int index, const GeometryRecord &record) override
    {
        live.append({scene, index, record});
    }
    int liveDialogs = 0;
    void liveDialogOpened() override { ++liveDialogs; }
    QList<QList<int>> selections; // every selection shown
    void showSelection(const QList<int> &components) override { selections.append(components); }
    // Kept so a test can call the handler the window installed.
    std::function<void(int, bool)> pick;
    void setPickHandler(std::function<void(int, bool)> handler) override { pick = std::move(handler); }
};
