/* Un package C pour Kivo: chaque fonction "kiv_package_..." devient kiv.package.... */
#include <math.h>
#include <stdio.h>

void kiv_package_bonjour(void) {
    printf("Bonjour depuis le C natif!\n");
}

void kiv_package_table_de_sept(void) {
    for (int i = 1; i <= 10; ++i) printf("7 x %2d = %2d\n", i, 7 * i);
}

void kiv_package_racines(void) {
    for (int n = 1; n <= 5; ++n) printf("racine de %d = %.3f\n", n, sqrt((double)n));
}
