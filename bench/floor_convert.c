/* The floor of a scene file to VRML conversion: a bare C program that reads the input file whole and
 * writes as many bytes as the VRML output holds (copied from the input, over and over) to a new
 * file in the output's folder, syncs it with fdatasync and renames it over the output. It builds
 * nothing.
 *     floor_convert INPUT OUTPUT BYTES */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int fail(const char *what)
{
    perror(what);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fputs("usage: floor_convert INPUT OUTPUT BYTES\n", stderr);
        return 2;
    }
    const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0 || st.st_size <= 0)
        return fail(argv[1]);
    char *input = malloc((size_t)st.st_size);
    size_t got = 0;
    while (input && got < (size_t)st.st_size) {
        const ssize_t n = read(in, input + got, (size_t)st.st_size - got);
        if (n <= 0)
            return fail(argv[1]);
        got += (size_t)n;
    }
    close(in);

    const size_t size = strtoull(argv[3], NULL, 10);
    char *output = malloc(size);
    if (!input || !output)
        return fail("malloc");
    for (size_t done = 0; done < size;) {
        const size_t n = size - done < got ? size - done : got;
        memcpy(output + done, input, n);
        done += n;
    }

    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.XXXXXX", argv[2]);
    const int out = mkostemp(temporary, O_CLOEXEC);
    if (out < 0)
        return fail(temporary);
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(out, output + done, size - done);
        if (n <= 0)
            return fail(temporary);
        done += (size_t)n;
    }
    if (fdatasync(out) != 0 || close(out) != 0 || rename(temporary, argv[2]) != 0)
        return fail(argv[2]);
    free(input);
    free(output);
    return 0;
}
