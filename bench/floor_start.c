/* The floor of a start: a C program that prints one line and exits, as --version does. */
#include <stdio.h>

int main(void)
{
    fputs("floor_start 0\n", stdout);
    return 0;
}
