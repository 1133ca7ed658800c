/* plovera-convert's start. --help and --version are answered here, before any library is loaded;
 * everything else is the converter proper, a module next to this program (Qt Core, the scene
 * files, VRML and JSON), which is loaded now. Drawing is a module of its own, which the converter
 * loads only for a drawn output. */
#include "convert/usage.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* The module next to the program; where the build put it when there is none. */
static void *loadConverter(void)
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n > 0 && (size_t)n < sizeof path) {
        path[n] = '\0';
        char *slash = strrchr(path, '/');
        if (slash && (size_t)(slash + 1 - path) + sizeof PLOVERA_CONVERTER_MODULE_NAME <= sizeof path) {
            strcpy(slash + 1, PLOVERA_CONVERTER_MODULE_NAME);
            if (access(path, F_OK) == 0)
                return dlopen(path, RTLD_NOW | RTLD_LOCAL);
        }
    }
    return dlopen(PLOVERA_CONVERTER_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
}

static void *converterFunction(const char *name)
{
    void *module = loadConverter();
    void *function = module ? dlsym(module, name) : NULL;
    if (!function)
        fprintf(stderr, "plovera-convert: the converter cannot be loaded: %s\n", dlerror());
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
