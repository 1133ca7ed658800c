#pragma once

/* The converter's usage text and version line. Plain C, so that the program's start answers
 * --help and --version before it loads anything. */

static const char kConvertUsage[] =
    "Usage: plovera-convert INPUT OUTPUT [--size WxH] [--meshes] [--detail low|normal|high]\n"
    "       plovera-convert --help | --version\n"
    "\n"
    "Converts a Plovera scene, draws it, or writes it as triangle meshes.\n"
    "  INPUT   a scene file (.qln), a JSON scene (.json) or a VRML file (.wrl)\n"
    "  OUTPUT  a VRML 2.0 file (.wrl), a scene file (.qln), a JSON scene (.json),\n"
    "          - to write VRML to standard output, a picture (.png), or meshes:\n"
    "          glTF 2.0 (.glb, .gltf), STL (.stl), OBJ (.obj and .mtl), X3D (.x3d),\n"
    "          PLY (.ply), VRML 2.0 of IndexedFaceSets alone (.wrl with --meshes);\n"
    "          a VRML INPUT can be drawn or written as meshes\n"
    "  --size WxH  the picture's size in pixels (default 800x600)\n"
    "  --meshes    write a .wrl OUTPUT as meshes instead of primitive shapes\n"
    "  --detail D  how finely meshes follow curved shapes: low, normal (default) or high\n"
    "\n"
    "Exit status: 0 done; 1 the input cannot be read or the output cannot be written;\n"
    "2 wrong usage.\n";

/* The editor's --version prints the same line. */
static const char kConvertVersion[] = "Plovera " PLOVERA_VERSION_TEXT "\n";
