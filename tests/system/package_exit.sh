#!/usr/bin/env bash
# A C package that calls exit(), while it loads (a constructor) or when one of its
# functions runs, ends the run with its status; the private build directory and, at
# the prompt, the package libraries are deleted all the same.
source "$(dirname "$0")/lib.sh" "$@"
printf '#include <stdlib.h>\n__attribute__((constructor)) static void at_load(void) { exit(4); }\nvoid kiv_package_x(void) {}\n' > load.c
printf '#include <stdlib.h>\nvoid kiv_package_sortie(void) { exit(3); }\n' > call.c
printf "ki.package.charge('load.c')\n" > load.ki
printf "ki.package.charge('call.c')\nkiv.package.sortie()\nki.console('jamais')\n" > call.ki

leftovers() {
    ls -A | grep -E '^(\.kivo_build_|kivo_pkg_)'
}
check() {  # what, status, expected status
    [ "$2" -eq "$3" ] || fail "$1: exit status $2, expected $3"
    left=$(leftovers)
    [ -z "$left" ] || fail "$1: left behind: $left"
    rm -rf .kivo_build_* kivo_pkg_*
}
"$KIVO" load.ki > out1
check "exit() while loading, file mode" $? 4
"$KIVO" < load.ki > out2
check "exit() while loading, prompt" $? 4
"$KIVO" < call.ki > out3
check "exit() in a package function, prompt" $? 3
grep -q jamais out3 && fail "the session went on after exit()"
# A child forked by a package that calls exit() cleans up nothing of its parent's.
cat > fork.c <<'C'
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
void kiv_package_enfant(void) {
    pid_t child = fork();
    if (child == 0) exit(0);
    waitpid(child, NULL, 0);
    DIR* here = opendir(".");
    int found = 0;
    for (struct dirent* entry; here != NULL && (entry = readdir(here)) != NULL;)
        if (strncmp(entry->d_name, "kivo_pkg_", 9) == 0) found = 1;
    if (here != NULL) closedir(here);
    printf(found ? "bibliothèque encore là\n" : "bibliothèque disparue\n");
}
C
printf "ki.package.charge('fork.c')\nkiv.package.enfant()\nexit\n" > fork.txt
"$KIVO" < fork.txt > out5
check "a forked child's exit()" $? 0
grep -q "encore là" out5 || fail "a forked child's exit() deleted its parent's library: $(grep bibliothèque out5)"

# In file mode the library stays, as it always does; only the build directory goes.
"$KIVO" call.ki > out4
status=$?
[ "$status" -eq 3 ] || fail "exit() in a package function, file mode: exit status $status"
ls -A | grep -q '^\.kivo_build_' && fail "exit() in a package function, file mode: build directory left"
finish
