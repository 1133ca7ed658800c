#pragma once

/* The converter's usage text and version line. Plain C, so that the program's start answers
 * --help and --version before it loads anything. */

static const char kConvertUsage[] =
    "Usage: plovera-convert INPUT OUTPUT [--size WxH]\n"
    "       plovera-convert --help | --version\n"
    "\n"
    "Converts a Plovera scene, or draws it.\n"
    "  INPUT   a scene file (.qln), a JSON scene (.json) or a VRML file (.wrl)\n"
    "  OUTPUT  a VRML 2.0 file (.wrl), a scene file (.qln), a JSON scene (.json),\n"
    "          - to write VRML to standard output, or a picture (.png);\n"
    "          a VRML INPUT can only be drawn\n"
    "  --size WxH  the picture's size in pixels (default 800x600)\n"
    "\n"
    "Exit status: 0 done; 1 the input cannot be read or the output cannot be written;\n"
    "2 wrong usage.\n";

static const char kConvertVersion[] = "plovera-convert " PLOVERA_VERSION "\n";
