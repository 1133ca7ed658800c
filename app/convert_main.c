/* plovera-convert's start. --help and --version are answered here, before any library is loaded;
 * everything else is the converter proper, a module of its own (Qt Core, the scene files, VRML and
 * JSON), which is loaded now. Drawing is a module of its own, which the converter
 * loads only for a drawn output. */
#include "convert/usage.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* The converter module: in the folder the package installs it to (PLOVERA_MODULE_DIR, relative to
 * this program's folder), or next to this program where the build puts it. Nowhere else: an
 * installed program never loads a module from a build or any other folder. */
static void *loadConverter(const char **why)
{
    static const char *const places[] = {PLOVERA_MODULE_DIR "/", ""};
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        *why = "its own folder is unknown";
        return NULL;
    }
    exe[n] = '\0';
    char *slash = strrchr(exe, '/');
    if (!slash) {
        *why = "its own folder is unknown";
        return NULL;
    }
    slash[1] = '\0';
    for (size_t i = 0; i < sizeof places / sizeof places[0]; ++i) {
        char path[PATH_MAX];
        const int length = snprintf(path, sizeof path, "%s%s%s", exe, places[i], PLOVERA_CONVERTER_MODULE_NAME);
        if (length < 0 || (size_t)length >= sizeof path || access(path, F_OK) != 0)
            continue;
        void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!module)
            *why = dlerror();
        return module;
    }
    *why = "no " PLOVERA_CONVERTER_MODULE_NAME " in " PLOVERA_MODULE_DIR " or next to the program";
    return NULL;
}

static void *converterFunction(const char *name)
{
    const char *why = "";
    void *module = loadConverter(&why);
    void *function = module ? dlsym(module, name) : NULL;
    if (module && !function)
        why = dlerror();
    if (!function)
        fprintf(stderr, "plovera-convert: the converter cannot be loaded: %s\n", why);
    return function;
}

/* Every byte must arrive; a failure is reported in the converter's words. */
static int print(const char *text)
{
    size_t left = strlen(text);
    while (left > 0) {
        const ssize_t n = write(STDOUT_FILENO, text, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            int (*failed)(int);
            *(void **)&failed = converterFunction("plovera_convert_output_failed");
            return failed ? failed(error) : 1;
        }
        text += n;
        left -= (size_t)n;
    }
    return 0;
}

int main(int argc, char *argv[])
{
    /* A reader that goes away makes writes fail with EPIPE instead of ending the process. */
    signal(SIGPIPE, SIG_IGN);
    if (argc == 2 && strcmp(argv[1], "--help") == 0)
        return print(kConvertUsage);
    if (argc == 2 && strcmp(argv[1], "--version") == 0)
        return print(kConvertVersion);
    int (*run)(int, char **);
    *(void **)&run = converterFunction("plovera_convert_main");
    return run ? run(argc, argv) : 1;
}
