/* Preloaded under the test binary: a fixed clock, and pauses that are recorded
 * instead of slept, so paced commands run at once and their total is checked.
 *   KIVO_TEST_TIME       seconds returned by time() (default 1700000000)
 *   KIVO_TEST_PAUSE_LOG  file receiving one line per pause, in microseconds
 *   KIVO_TEST_CLOCK_FOLLOWS_PAUSES  when set, the clock moves on by the pauses
 *                        recorded so far (whole seconds), as a real clock would
 *   KIVO_TEST_PAUSE_MARKS  when set, each pause also writes "\001PAUSE <us>\002" into
 *                        standard output, where it falls among the text (the docs
 *                        generator shows pauses this way)
 *   KIVO_TEST_DRAWS      "60" or "60,3,17" (or blanks between): what rand() returns, in that order and then
 *                        again from the first, whatever srand() was given; unset, the C
 *                        library's own generator draws
 */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static unsigned long long paused_total;

static void record_pause(unsigned long long microseconds) {
    paused_total += microseconds;
    if (getenv("KIVO_TEST_PAUSE_MARKS") != NULL) printf("\001PAUSE %llu\002", microseconds);
    const char *log = getenv("KIVO_TEST_PAUSE_LOG");
    if (log == NULL) return;
    FILE *file = fopen(log, "a");
    if (file == NULL) return;
    fprintf(file, "%llu\n", microseconds);
    fclose(file);
}

time_t time(time_t *out) {
    const char *fixed = getenv("KIVO_TEST_TIME");
    time_t now = fixed != NULL ? (time_t)strtoll(fixed, NULL, 10) : (time_t)1700000000;
    if (getenv("KIVO_TEST_CLOCK_FOLLOWS_PAUSES") != NULL) now += (time_t)(paused_total / 1000000ULL);
    if (out != NULL) *out = now;
    return now;
}

int usleep(useconds_t microseconds) {
    record_pause(microseconds);
    return 0;
}

int nanosleep(const struct timespec *request, struct timespec *remaining) {
    if (request != NULL)
        record_pause((unsigned long long)request->tv_sec * 1000000ULL +
                     (unsigned long long)request->tv_nsec / 1000ULL);
    if (remaining != NULL) {
        remaining->tv_sec = 0;
        remaining->tv_nsec = 0;
    }
    return 0;
}

unsigned int sleep(unsigned int seconds) {
    record_pause((unsigned long long)seconds * 1000000ULL);
    return 0;
}

/* The dictated draws, read once: a case states its draws instead of a clock second
 * hunted for the C library's generator. */
static const char *draws_cursor;

int rand(void) {
    const char *draws = getenv("KIVO_TEST_DRAWS");
    /* glibc's rand() is random(), on the same state (rand(3)). */
    if (draws == NULL || *draws == '\0') return (int)random();
    const char *separators = ", \t\n";
    if (draws_cursor != NULL) draws_cursor += strspn(draws_cursor, separators);
    if (draws_cursor == NULL || *draws_cursor == '\0') draws_cursor = draws + strspn(draws, separators);
    char *end = NULL;
    long value = strtol(draws_cursor, &end, 10);
    if (end == draws_cursor) { /* not a number: the rest is ignored */
        draws_cursor = NULL;
        return 0;
    }
    draws_cursor = end;
    if (value < 0) value = 0;
    if (value > RAND_MAX) value = RAND_MAX;
    return (int)value;
}

void srand(unsigned int seed) {
    const char *draws = getenv("KIVO_TEST_DRAWS");
    if (draws != NULL && *draws != '\0') return;
    srandom(seed);
}
