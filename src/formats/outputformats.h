#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Every file format the program writes, one row each: the converter reads its OUTPUT's suffix here,
// the drawing module and the mesh export their mesh format, the editor its export dialog's
// filters. A new format is one row here plus its writer.

// What an output holds, and so who writes it.
enum class OutputKind {
    Vrml,      // VRML 2.0 of primitive shapes, the scene as the preview shows it
    Scene,     // a scene file
    JsonScene, // a JSON scene
    Picture,   // a PNG picture drawn as the preview draws the scene
    Meshes,    // triangle meshes for other programs (see export/meshexport.h)
};

enum class MeshFormat { Glb, Gltf, Stl, Obj, X3d, Ply, VrmlMeshes, ThreeMf, WebPage };

// How finely meshes follow curved shapes: Normal is Coin's default complexity.
enum class MeshDetail { Low, Normal, High };
// The names of the converter's --detail option, in MeshDetail's order.
inline constexpr const char *kMeshDetailNames[] = {"low", "normal", "high"};

// What one scene unit is in a 3MF file (its model's unit): 1 mm unless asked otherwise.
enum class MeshUnit { Micron, Millimetre, Centimetre, Inch, Foot, Metre };
// The names of the converter's --unit option, in MeshUnit's order: 3MF's own names, then short ones.
inline constexpr const char *kMeshUnitNames[] = {"micron", "millimeter", "centimeter", "inch", "foot", "meter"};
inline constexpr const char *kMeshUnitShortNames[] = {"um", "mm", "cm", "in", "ft", "m"};

// Where a picture looks at the scene from: fitted as the viewer first shows it (through the file's
// first Viewpoint when it has one), or from one side of the scene's bounds, or from above the
// right front corner (iso). Front looks along -z, as VRML's default view does.
enum class ViewDirection { Fit, Front, Back, Left, Right, Top, Bottom, Iso };
// The names of the converter's --view option, in ViewDirection's order.
inline constexpr const char *kViewDirectionNames[] = {"fit", "front", "back", "left", "right", "top", "bottom", "iso"};

struct OutputFormat
{
    const char *suffix; // without the dot, lower case: "glb"
    OutputKind kind;
    std::optional<MeshFormat> mesh; // for OutputKind::Meshes
    const char *filter;             // the export dialog's filter, UTF-8 before translation ("MeshExport"
                                    // context); nullptr when the dialog does not offer the format
    const char *drawingFunction;    // the converter's drawing module's function that writes it (extern "C",
                                    // see convert/drawing.h); nullptr when the converter writes it itself
    const char *second = nullptr;   // the suffix of a second file written beside it, named after it
                                    // ("bin" beside a .gltf); nullptr for a format of one file

    // Made by the drawing module: the converter needs Coin and OpenGL for it.
    constexpr bool drawn() const { return drawingFunction != nullptr; }
};

// The table, in the order the converter lists its outputs; the mesh formats in the order the
// export dialog lists them. A suffix that two rows share names the first row's format; the second
// is asked for by its kind (the converter's --meshes, the export dialog's meshes).
inline constexpr OutputFormat kOutputFormats[] = {
    // clang-format off
    {"wrl",  OutputKind::Vrml,      std::nullopt,           nullptr,                                                      nullptr},
    {"qln",  OutputKind::Scene,     std::nullopt,           nullptr,                                                      nullptr},
    {"json", OutputKind::JsonScene, std::nullopt,           nullptr,                                                      nullptr},
    {"png",  OutputKind::Picture,   std::nullopt,           nullptr,                                                      "plovera_draw_picture"},
    {"glb",  OutputKind::Meshes,    MeshFormat::Glb,        QT_TRANSLATE_NOOP("MeshExport", "glTFバイナリ(*.glb)"),            "plovera_write_meshes"},
    {"gltf", OutputKind::Meshes,    MeshFormat::Gltf,       QT_TRANSLATE_NOOP("MeshExport", "glTFファイル(*.gltf)"),           "plovera_write_meshes", "bin"},
    {"stl",  OutputKind::Meshes,    MeshFormat::Stl,        QT_TRANSLATE_NOOP("MeshExport", "STLファイル(*.stl)"),             "plovera_write_meshes"},
    {"3mf",  OutputKind::Meshes,    MeshFormat::ThreeMf,    QT_TRANSLATE_NOOP("MeshExport", "3MFファイル(*.3mf)"),             "plovera_write_meshes"},
    {"obj",  OutputKind::Meshes,    MeshFormat::Obj,        QT_TRANSLATE_NOOP("MeshExport", "OBJファイル(*.obj)"),             "plovera_write_meshes", "mtl"},
    {"x3d",  OutputKind::Meshes,    MeshFormat::X3d,        QT_TRANSLATE_NOOP("MeshExport", "X3Dファイル(*.x3d)"),             "plovera_write_meshes"},
    {"ply",  OutputKind::Meshes,    MeshFormat::Ply,        QT_TRANSLATE_NOOP("MeshExport", "PLYファイル(*.ply)"),             "plovera_write_meshes"},
    {"wrl",  OutputKind::Meshes,    MeshFormat::VrmlMeshes, QT_TRANSLATE_NOOP("MeshExport", "メッシュのVRMLファイル(*.wrl)"), "plovera_write_meshes"},
    {"html", OutputKind::Meshes,    MeshFormat::WebPage,    QT_TRANSLATE_NOOP("MeshExport", "Web ページ (*.html)"),           "plovera_write_meshes"},
    // clang-format on
};

// The format path's suffix names (any letter case): the first row with that suffix; nullptr for
// another suffix.
const OutputFormat *outputFormatOfPath(const QString &path);

// The row of a mesh format.
const OutputFormat &outputFormatOf(MeshFormat format);

// Every file an output of the format at path is made of: path, and for a format of two files the
// second one beside it, named after it ("a.gltf" → "a.bin").
QStringList outputFiles(const QString &path, const OutputFormat &format);

// Every suffix of the table once, in its order.
QStringList outputSuffixes();

struct MeshFormatInfo
{
    MeshFormat format;
    QString suffix; // without the dot: "glb"
    QString filter; // one file-dialog filter: "glTFバイナリ(*.glb)"
};

// Every mesh format, in the order a file dialog lists them; the filters in the program's language.
QList<MeshFormatInfo> meshFormats();

// The filters of every mesh format for one file dialog, separated by ";;", all files last.
QString meshFormatFilters();

// The mesh format of a file-dialog filter from meshFormatFilters(); nothing for another filter.
std::optional<MeshFormat> meshFormatOfFilter(const QString &filter);

// The mesh format that path's suffix names (any letter case); ".wrl" is VrmlMeshes.
std::optional<MeshFormat> meshFormatOfPath(const QString &path);
