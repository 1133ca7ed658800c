#pragma once

#include "scene/geometryrecord.h"

#include <QString>
#include <QStringList>

// Outputs that need Coin or OpenGL (pictures, meshes) are made by a module of their own, which the
// converter loads only when such an output is asked for: conversions between scene files, JSON
// scenes and VRML start without any GUI or GL library. The module is installed with the converter
// (or sits next to it in the build); a program that runs the converter in-process names it.

enum class DrawnKind { Picture, Meshes };

// How finely meshes follow curved shapes.
enum class DrawingDetail { Low, Normal, High };

// What a drawn output is made of.
struct DrawingRequest
{
    const Scene *scene = nullptr; // the scene, or nullptr to read the VRML file at input
    QString input;                // the input file: it names the scene in messages and outputs, and
                                  // relative addresses resolve against its folder
    QString output;               // the file to write (with its second file, for formats of two)
    int width = 800;              // a picture's size
    int height = 600;
    DrawingDetail detail = DrawingDetail::Normal;
};

struct DrawingResult
{
    QString detail;       // why the output was not written: a message that names its file
    QStringList warnings; // what was left out of an output that was written
    bool ok() const { return detail.isEmpty(); }
};

using DrawingFunction = void (*)(const DrawingRequest &, DrawingResult &);

// Every output the module makes: the suffix that asks for it, its kind and the module's function
// that makes it (extern "C", of type DrawingFunction). A new drawn output is one row here and what
// its function does for it in the module.
struct DrawnOutput
{
    const char *suffix;
    DrawnKind kind;
    const char *function;
};
inline constexpr DrawnOutput kDrawnOutputs[] = {
    {"png", DrawnKind::Picture, "plovera_draw_picture"}, {"glb", DrawnKind::Meshes, "plovera_write_meshes"},
    {"gltf", DrawnKind::Meshes, "plovera_write_meshes"}, {"stl", DrawnKind::Meshes, "plovera_write_meshes"},
    {"obj", DrawnKind::Meshes, "plovera_write_meshes"},  {"x3d", DrawnKind::Meshes, "plovera_write_meshes"},
    {"ply", DrawnKind::Meshes, "plovera_write_meshes"},
};
// A .wrl output asked for as meshes (--meshes).
inline constexpr DrawnOutput kVrmlMeshes = {"wrl", DrawnKind::Meshes, "plovera_write_meshes"};

// The module a program that runs the converter in-process loads (the converter's own program finds
// its module itself).
void setDrawingModulePath(const QString &path);

// The module's function for an output, loading the module the first time. On failure returns
// nullptr with *detail saying why.
DrawingFunction drawingFunction(const DrawnOutput &output, QString *detail);
