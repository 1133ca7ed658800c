#pragma once

#include <dlfcn.h>
#include <link.h>

#include <cstring>

// Keeps the OpenGL drivers that are loaded now in memory until the process ends, so that the leak
// checker can still name them (and apply its suppressions) after the program has exited.
inline void pinLoadedGlDrivers()
{
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *) {
            if (info->dlpi_name &&
                (std::strstr(info->dlpi_name, "_dri.so") || std::strstr(info->dlpi_name, "libGLX_mesa")))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
