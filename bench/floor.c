// The floor for a line interpreter: read each line of a script and print the same
// bytes, nothing else. Whatever kivo spends beyond this is its own.
//   cc -O2 -o floor bench/floor.c && ./floor work-200000.ki > out.txt
// With "fwrite" after the script, each line goes out by one fwrite of the length
// getline measured instead of printf("%s"), the cheaper of the two.
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && strcmp(argv[2], "fwrite") != 0)) {
        fprintf(stderr, "usage: floor SCRIPT [fwrite]\n");
        return 2;
    }
    int by_length = argc == 3;
    FILE* in = fopen(argv[1], "r");
    if (in == NULL) {
        perror(argv[1]);
        return 1;
    }
    char* line = NULL;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, in)) > 0) {
        if (by_length) {
            fwrite(line, 1, (size_t)length, stdout);
        } else {
            printf("%s", line);
        }
    }
    free(line);
    fclose(in);
    return 0;
}
