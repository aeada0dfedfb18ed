// Helpers of the report tests: golden files and the clock line of getsysinfo.
#ifndef TESTS_REPORTS_REPORT_HELPERS_H
#define TESTS_REPORTS_REPORT_HELPERS_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "store.h"
#include "sim.h"

namespace vtest {

// A fresh chassis of one family for tests of that family alone.
class StorageChassis : public Chassis {
protected:
    void SetUp() override { open("storage"); }
};
class SledChassis : public Chassis {
protected:
    void SetUp() override { open("sled"); }
};

// A golden case: its file name, the command line and the families it runs on ("bso": blade, storage, sled).
struct GoldenCase {
    const char *name;
    std::vector<std::string> words;
    const char *families;
};

inline char familyLetter(const std::string &f) { return f == "blade" ? 'b' : f == "storage" ? 's' : 'o'; }

inline std::string golden(const std::string &name, const std::string &actual);

// Runs the golden cases of a family with run and compares each output (and a 0 status) with its golden text.
template <typename Run, size_t N>
void expectGoldenCases(const std::string &family, const GoldenCase (&cases)[N], Run run) {
    for (const GoldenCase &c : cases) {
        if (std::string(c.families).find(familyLetter(family)) == std::string::npos) continue;
        SCOPED_TRACE(c.name);
        const Result r = run(c.words);
        EXPECT_EQ(r.status, VELMAR_OK);
        EXPECT_EQ(r.out, golden(family + "_" + c.name, r.out));
    }
}

inline std::filesystem::path goldenDir() { return std::filesystem::path(__FILE__).parent_path() / "golden"; }

// The golden text of a name; with VELMAR_UPDATE_GOLDEN set the actual text is written instead.
inline std::string golden(const std::string &name, const std::string &actual) {
    const auto path = goldenDir() / (name + ".txt");
    if (std::getenv("VELMAR_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << actual;
        return actual;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The controller clock changes from run to run: its value is replaced by a fixed text.
inline std::string maskClock(const std::string &out) {
    static const std::regex clock(
        "(ZHC Date/Time             = )[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{4} [0-9]{2}:[0-9]{2}");
    static const std::regex bareClock(
        "(\"ZHC Information:\" \n)\"[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{4} [0-9]{2}:[0-9]{2}\" ");
    std::string s = std::regex_replace(out, clock, "$1<clock>");
    return std::regex_replace(s, bareClock, "$1\"<clock>\" ");
}

// The bytes of a file ("" when it cannot be read).
inline std::string fileText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void fact(const char *kind, const char *id, const char *field, const std::string &value) {
    ASSERT_TRUE(sim::setFact(kind, id, field, value));
}

inline void platinfo(const char *field, uint32_t value) {
    fact("platinfo", "chassis", field, std::to_string(value));
    sim_reload_platinfo();
}

inline void fail(const std::string &op, uint32_t status, int64_t count = -1) {
    ASSERT_TRUE(sim::setFault(op, status, count));
}

// Whether the journal of a kind holds a line with the text.
inline bool journalHas(const char *kind, const std::string &text) {
    for (const auto &e : sim::journalEntries(kind))
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

// Puts a power target ("chassis", "kvm", a server location) in the middle of a power-up on the
// simulated clock, as the power manager keeps it.
inline void poweringOn(const char *target) {
    fact("power", target, "state", "off");
    fact("power", target, "op", "powerup");
    fact("power", target, "opStart", "0");
    fact("power", target, "opOffAt", "0");
    fact("power", target, "opOnAt", "0");
    fact("power", target, "opEnd", "1000000000");
    fact("power", target, "opFinal", "on");
}

} // namespace vtest

#endif
