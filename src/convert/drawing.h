#pragma once

#include "formats/outputformats.h"
#include "scene/geometryrecord.h"

#include <QString>
#include <QStringList>

#include <algorithm>

// Outputs that need Coin or OpenGL (pictures, meshes) are made by a module of their own, which the
// converter loads only when such an output is asked for: conversions between scene files, JSON
// scenes and VRML start without any GUI or GL library. The module is installed with the converter
// (or sits next to it in the build); a program that runs the converter in-process names it. The
// module's functions are named by the drawn rows of formats/outputformats.h: a new drawn output is
// one row there and what its function does for it in the module.

// What a drawn output is made of.
struct DrawingRequest
{
    const Scene *scene = nullptr;         // the scene, or nullptr to read the VRML file at input
    QString input;                        // the input file: it names the scene in messages and outputs, and
                                          // relative addresses resolve against its folder
    bool model = false;                   // the input is another program's model, read through assimp
    QString output;                       // the file to write (with its second file, for formats of two)
    const OutputFormat *format = nullptr; // its row of the table: what is written there
    int width = 800;                      // a picture's size
    int height = 600;
    ViewDirection view = ViewDirection::Fit;
    float background[3] = {0, 0, 0};        // a picture's background: red, green, blue from 0 to 1
    bool backgroundGiven = false;           // the colour was asked for: it wins over the file's Background
    bool axes = false;                      // a picture shows a ground grid and the axes
    int samples = 4;                        // a picture's samples per pixel (1: no smoothing of edges)
    int turntable = 0;                      // more than 0: that many pictures going round the scene, each in
                                            // its own file (turntablePicturePath)
    MeshDetail detail = MeshDetail::Normal; // how finely meshes follow curved shapes
    MeshUnit unit = MeshUnit::Millimetre;   // what a scene unit is in a 3MF file
};

struct DrawingResult
{
    QString detail;       // why the output was not written: a message that names its file
    QStringList warnings; // what was left out of an output that was written
    bool ok() const { return detail.isEmpty(); }
};

// The file of picture index (from 0) of a turntable of count pictures for the output OUT.png:
// OUT-001.png, OUT-002.png and so on, numbered with at least three digits.
inline QString turntablePicturePath(const QString &output, int index, int count)
{
    const qsizetype dot = output.lastIndexOf(QLatin1Char('.'));
    const qsizetype cut = dot > output.lastIndexOf(QLatin1Char('/')) ? dot : output.size();
    const int digits = std::max(3, int(QString::number(count).size()));
    return output.left(cut) + QStringLiteral("-%1").arg(index + 1, digits, 10, QLatin1Char('0')) + output.mid(cut);
}

// Pictures drawn one after another share one OpenGL context, made for the first.
using DrawingFunction = void (*)(const DrawingRequest &, DrawingResult &);

// The module a program that runs the converter in-process loads (the converter's own program finds
// its module itself).
void setDrawingModulePath(const QString &path);

struct DrawingFunctionResult
{
    DrawingFunction function = nullptr;
    QString detail; // why there is no function: the module cannot be loaded, or lacks it
    bool ok() const { return detail.isEmpty(); }
};

// The module's function that writes a drawn format (its row's drawingFunction), loading the module
// the first time.
DrawingFunctionResult drawingFunction(const OutputFormat &format);
