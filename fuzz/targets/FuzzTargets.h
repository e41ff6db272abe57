#pragma once
// The bodies of the fuzz targets. Each takes one input of any bytes and either returns 0 or
// throws StormFuzzFinding when the code under test broke one of its promises (a round trip
// that does not come back, a written file that cannot be read again, a path that leaves its
// folder). Everything else the code may throw is StormError, which every body expects and
// swallows, so that a crash, a sanitizer report or a StormFuzzFinding is always a real fault.
//
// The same functions run in two builds: under libFuzzer (fuzz/fuzz_*.cpp, clang with
// AddressSanitizer and UndefinedBehaviorSanitizer) and in the ordinary test program
// tst_fuzz_regressions, which replays every saved corpus and regression input.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A broken promise found by a fuzz target. Deliberately not a StormError.
class StormFuzzFinding : public std::logic_error {
public:
    explicit StormFuzzFinding(const std::string &what)
        : std::logic_error(what) {}
};

// Throws StormFuzzFinding with `what` when `condition` is false.
void stormFuzzCheck(bool condition, const char *what);

int stormFuzzFormula(const uint8_t *data, size_t size);       // TFormula::Calc
int stormFuzzUserFormulas(const uint8_t *data, size_t size);  // user formulas file: read, add, modify, delete
int stormFuzzIniFile(const uint8_t *data, size_t size);       // IniFile: read, write, save, read again
int stormFuzzDetailData(const uint8_t *data, size_t size);    // data file, versions 1.00 to 1.30
int stormFuzzUpdateAnswer(const uint8_t *data, size_t size);  // the server's version answer
int stormFuzzUpdatePath(const uint8_t *data, size_t size);    // entry-name check, file list, install plan
int stormFuzzUpdateUnpack(const uint8_t *data, size_t size);  // unpacking an update package
int stormFuzzExcelBook(const uint8_t *data, size_t size);     // filling the workbook template

struct StormFuzzTarget {
    const char *name; // the folder name under fuzz/corpus and fuzz/regressions
    int (*run)(const uint8_t *data, size_t size);
};

// Every target, for the replaying test.
const std::vector<StormFuzzTarget> &stormFuzzTargets();
