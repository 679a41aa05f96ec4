#pragma once
// What the teacher reads after kivo --corriger: per pupil each test's verdict, and for
// a failure the first differing line and the run's explanations; per test the class's
// pass rate; the most frequent first failure; the copies to look at (identical to
// another, not UTF-8, handed in for another exercise, links, *.ki.txt) and the files
// left aside. Written for the terminal, as CSV (two forms) and as one HTML file. These
// are functions of the verdicts alone, so the page's grading writes the same bytes.
#include <cstddef>
#include <string>
#include <vector>

#include "exercise/difference.h"
#include "exercise/handin.h"
#include "exercise/intake.h"
#include "exercise/kex.h"
#include "exercise/sandbox.h"

// What became of one test of one script.
struct Verdict {
    bool passed = false;
    RunEnd end = RunEnd::exited;
    int signal = 0;
    std::string detail;
    Difference difference;
    std::string explanations;
};

Verdict judge(const RunResult& run, const ExerciseTest& test);

// Why a test failed when it is not its output: empty when the output was compared.
std::string run_reason(const Verdict& verdict, const RunLimits& limits);

// One copy of the class: the file taken in, what its hand-in header says, its verdicts.
struct GradedCopy {
    ClassFile file;
    bool handin = false;
    HandIn header;                 // when `handin`
    bool other_exercise = false;   // a hand-in whose digest is not this exercise's
    bool not_utf8 = false;
    std::string program;           // what runs: the file without its hand-in header
    std::vector<Verdict> verdicts;
};

// Reads the hand-in header of a copy taken in (the pupil's name, the modules) and
// marks what the teacher should look at. `digest` is the exercise's public_digest.
GradedCopy prepare_copy(ClassFile file, const std::string& digest);

// The copies taken in, read (a file named on the command line that is not a script
// is a row saying so) and prepared: what kivo --corriger and the page grade.
std::vector<GradedCopy> prepare_class(const Intake& intake, const std::string& digest);

// The files that lie beside a copy's script in each test: the exercise's, then the
// hand-in's own modules (an exercise's file of the same name keeps its text).
std::vector<ExerciseFile> files_beside(const Exercise& exercise, const GradedCopy& copy);

std::size_t passed_count(const GradedCopy& copy);

// The first failing test of a copy, with its reason when it is not the output.
std::string first_failure(const GradedCopy& copy, const Exercise& exercise, const RunLimits& limits);

struct ClassReport {
    const Exercise& exercise;
    const std::vector<GradedCopy>& copies;
    const std::vector<SkippedFile>& skipped;
    const RunLimits& limits;
};

// The table kivo --corriger prints: the title, one row per copy (file, passed/total,
// first failure), then how many passed everything and the average.
std::string class_table(const ClassReport& report);
bool class_complete(const ClassReport& report);

// The CSV: fichier,reussis,total,premier_echec (as ever), then eleve, one column per
// test (1 passed, 0 failed, empty when not run) and remarques. The spreadsheet form
// (`spreadsheet`) is what French spreadsheet software opens directly: a byte-order
// mark, ';' between fields, CRLF line ends. In both, a field that starts like a
// formula is opened with an apostrophe and one holding the separator is quoted.
std::string class_csv(const ClassReport& report, bool spreadsheet);
std::string csv_field(const std::string& text, char separator);

// The class view after the rows at a terminal (or with --details): per test, the most
// frequent first failure, per pupil what failed and why, the copies to look at.
std::string class_details(const ClassReport& report);

// The report as one HTML file: no script, no link out, printable.
std::string class_html(const ClassReport& report);

// A name from the class, shown: control and bidirectional characters (U+202E turns the
// rest of a line around) written as \xNN or \u{202E}, so that a name shows as it is.
std::string shown_name(const std::string& name);
