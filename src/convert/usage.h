#pragma once

/* The converter's usage text and version line. Plain C, so that the program's start answers
 * --help and --version before it loads anything. The outputs it names are the rows of
 * formats/outputformats.h, and the converter's tests hold the two together. */

static const char kConvertUsage[] =
    "Usage: plovera-convert INPUT OUTPUT [OPTIONS]\n"
    "       plovera-convert --to FORMAT --out-dir DIR [OPTIONS] INPUT...\n"
    "       plovera-convert --help | --version\n"
    "\n"
    "Converts a Plovera scene, draws it, or writes it as triangle meshes.\n"
    "  INPUT   a scene file (.qln), a JSON scene (.json) or a VRML file (.wrl;\n"
    "          gzip-compressed: .wrz, .wrl.gz), or another program's model read\n"
    "          through assimp (.stl, .obj, .gltf, .glb, .ply, .3mf, .dae, .fbx, .3ds,\n"
    "          …; at most 256 MiB and 2,000,000 triangles), written as VRML of its\n"
    "          meshes (.wrl), drawn or written as meshes\n"
    "  OUTPUT  a VRML 2.0 file (.wrl), a scene file (.qln), a JSON scene (.json),\n"
    "          - to write VRML to standard output, a picture (.png), or meshes:\n"
    "          glTF 2.0 (.glb, .gltf), STL (.stl), 3MF (.3mf), OBJ (.obj and .mtl),\n"
    "          X3D (.x3d), PLY (.ply), VRML 2.0 of IndexedFaceSets alone (.wrl with\n"
    "          --meshes), a web page that shows the scene in 3D (.html);\n"
    "          a VRML INPUT can be drawn or written as meshes\n"
    "\n"
    "Pictures:\n"
    "  --size WxH        the picture's size in pixels (default 800x600)\n"
    "  --view V          where the picture looks from: fit (default: the whole scene,\n"
    "                    through the file's first Viewpoint when it has one), front,\n"
    "                    back, left, right, top, bottom or iso\n"
    "  --background R,G,B  the background colour, each from 0 to 1 (default 0,0,0)\n"
    "  --axes            draw a ground grid and the x, y and z axes\n"
    "  --samples N       samples per pixel for smooth edges, 1 (none) to 16\n"
    "                    (default 4; at most what the OpenGL driver offers)\n"
    "  --turntable N     N pictures going once round the scene about its vertical\n"
    "                    axis, the first as --view gives it: OUT-001.png … OUT-N.png\n"
    "  --thumbnail N     a file manager's thumbnail: a picture of N by N pixels, and\n"
    "                    none for an INPUT larger than 8 MiB\n"
    "Meshes:\n"
    "  --meshes          write a .wrl OUTPUT as meshes instead of primitive shapes\n"
    "  --detail D        how finely meshes follow curved shapes: low, normal (default)\n"
    "                    or high\n"
    "  --unit U          what a scene unit is in a .3mf OUTPUT: micron, millimeter\n"
    "                    (default), centimeter, inch, foot or meter\n"
    "Several inputs:\n"
    "  --to FORMAT       the format of every output (png, wrl, qln, json, glb, gltf,\n"
    "                    stl, 3mf, obj, x3d, ply, html)\n"
    "  --out-dir DIR     write DIR/NAME.FORMAT for each INPUT named NAME.SUFFIX\n"
    "\n"
    "Exit status: 0 done; 1 an input cannot be read or an output cannot be written\n"
    "(with several inputs, the others are still converted); 2 wrong usage.\n";

/* The editor's --version prints the same line. */
static const char kConvertVersion[] = "Plovera " PLOVERA_VERSION_TEXT "\n";
