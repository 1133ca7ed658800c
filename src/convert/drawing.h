#pragma once

#include <QByteArray>
#include <QString>

// Outputs that need Coin or OpenGL are made by a module of their own, which the converter loads only
// when such an output is asked for: conversions between scene files, JSON scenes and VRML start
// without any GUI or GL library. The module sits next to the converter (or, for a program that runs
// the converter in-process, where the build put it).

// What a drawn output is made of.
struct DrawingRequest
{
    QByteArray vrml; // the VRML text, or empty to read the file at path
    QString path;    // the VRML file, or the name the text goes by in messages
    QString folder;  // where the text's relative addresses resolve
    QString output;  // the output's name, for messages
    int width = 800;
    int height = 600;
};

struct DrawingResult
{
    QByteArray bytes; // the output file's bytes
    QString detail;   // why there are none: a message that names its file ("x.wrl (line 3): …")
    bool ok() const { return detail.isEmpty(); }
};

using DrawingFunction = void (*)(const DrawingRequest &, DrawingResult &);

// Every output the module makes: the suffix that asks for it and the module's function that makes
// it (extern "C", of type DrawingFunction). A new drawn output is one row here and its function in
// the module.
struct DrawnOutput
{
    const char *suffix;
    const char *function;
};
inline constexpr DrawnOutput kDrawnOutputs[] = {
    {"png", "plovera_draw_png"},
};

// The module's function for an output, loading the module the first time. On failure returns
// nullptr with *detail saying why.
DrawingFunction drawingFunction(const DrawnOutput &output, QString *detail);
