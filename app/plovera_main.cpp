#include "editor/frmmain.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "preview/previewcontroller.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plovera"));
    // The program speaks Japanese whatever the system's language: so do Qt's own buttons and dialogs.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    QtPrompts prompts;
    PreviewController preview(prompts, programFolder);
    frmMain window(prompts, preview);
    preview.setEditorWindow(&window);
    window.show();
    return app.exec();
}
