// The floor for a line interpreter: read each line of a script and print the same
// bytes, nothing else. Whatever kivo spends beyond this is its own.
//   cc -O2 -o floor bench/floor.c && ./floor work-200000.ki > out.txt
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: floor SCRIPT\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "r");
    if (in == NULL) {
        perror(argv[1]);
        return 1;
    }
    char* line = NULL;
    size_t capacity = 0;
    while (getline(&line, &capacity, in) > 0) printf("%s", line);
    free(line);
    fclose(in);
    return 0;
}
