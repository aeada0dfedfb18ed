// The seed corpus of the command-line targets, made by the build from what the system and its tests say:
// - every row's help, as it prints on each family and interface, gives the command lines of its usage and
//   examples (lines that begin "velmar", a line ended by "\" going on in the next; placeholders and optional
//   parts stay words, the remote client's -r, -u and -p before the subcommand are left out);
// - every test source gives the command lines it runs: each brace list of texts (literals, their
//   concatenations and the file's text constants) that begins with a command-table row, with "velmar" before
//   one, or with an option, which then belongs to the row the file is named after (test_raid_set.cpp: raid).
// - every row by name, bare and with -h.
// Each line is written for every family, interface and user (vfuzz::kSelectorCount inputs), and each pair of
// lines that follow one another in one help, one test or one table as a two-line run in one process, once per
// family. Lines of the wsman entry point go to the corpus of fuzz_wsman, without the word "wsman".
//
// Usage: fuzz_seeds <output directory> <test source>...
// Writes <output directory>/fuzz_command/ and <output directory>/fuzz_wsman/ afresh, one file per input.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_output.h"

namespace fs = std::filesystem;

namespace {

using Line = std::vector<std::string>;

constexpr std::string_view kWsman = "wsman"; // the entry point without a row, seeded like one

std::set<std::string, std::less<>> gRows;

bool isRow(std::string_view w) { return gRows.count(w) > 0 || w == kWsman; }

// The command lines of one source (a help or a test file), grouped into runs of lines that follow one another.
struct Source {
    std::vector<std::vector<Line>> groups;
};

// ------------------------------------------------------------------------------------------------ helps

// Splits a usage or example line into words: blanks separate them, except inside quotes and inside <...>;
// quotes are removed, and so are the brackets of optional parts ("[-m <module>]" gives -m and <module>).
Line helpWords(std::string_view text) {
    Line words;
    std::string w;
    bool have = false;
    char quote = 0;
    int angle = 0;
    for (char c : text) {
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                w += c;
            }
            continue;
        }
        if ((c == '"' || c == '\'') && angle == 0) {
            quote = c;
            have = true;
        } else if (c == '<') {
            ++angle;
            w += c;
            have = true;
        } else if (c == '>' && angle > 0) {
            --angle;
            w += c;
        } else if ((c == ' ' || c == '\t') && angle == 0) {
            if (have) words.push_back(w);
            w.clear();
            have = false;
        } else if ((c == '[' || c == ']') && angle == 0) {
            // optional parts are written out
        } else {
            w += c;
            have = true;
        }
    }
    if (have) words.push_back(w);
    return words;
}

// The command line of a help line's words: "velmar", then the remote client's own options, then the row.
bool helpLine(Line words, Line &line) {
    if (words.empty() || words[0] != "velmar") return false;
    size_t i = 1;
    while (i + 1 < words.size() && (words[i] == "-r" || words[i] == "-u" || words[i] == "-p")) i += 2;
    if (i >= words.size() || !isRow(words[i])) return false;
    line.assign(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
    return true;
}

Source helpLines(const std::string &text) {
    Source src;
    src.groups.emplace_back();
    std::istringstream in(text);
    std::string raw, joined;
    while (std::getline(in, raw)) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const size_t start = raw.find_first_not_of(" \t");
        std::string_view t = start == std::string::npos ? std::string_view() : std::string_view(raw).substr(start);
        if (!joined.empty()) {
            joined += ' ';
        } else if (t.substr(0, 7) != "velmar ") {
            continue;
        }
        const bool more = !t.empty() && t.back() == '\\';
        joined += more ? t.substr(0, t.size() - 1) : t;
        if (more) continue;
        Line line;
        if (helpLine(helpWords(joined), line)) src.groups.back().push_back(line);
        joined.clear();
    }
    return src;
}

std::string captureHelp(VelmarHelpFn help, uint32_t interfaceKind) {
    char *text = nullptr;
    size_t size = 0;
    std::FILE *f = open_memstream(&text, &size);
    if (f == nullptr) std::abort();
    VelmarSetOutputContext(interfaceKind);
    VelmarSetOutputCaptureFile(f);
    help();
    VelmarSetOutputCaptureFile(nullptr);
    std::fclose(f);
    std::string out(text, size);
    std::free(text);
    return out;
}

// ------------------------------------------------------------------------------------------------ test sources

struct Token {
    enum Kind { kText, kName, kNumber, kPunct } kind;
    std::string value;
};

// Reads the escapes of a C++ string literal's body (the forms the tests use: \n, \t, \r, octal, \x and a
// character standing for itself).
std::string unescape(std::string_view body) {
    auto digit = [](char c, int base) {
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : std::isxdigit(static_cast<unsigned char>(c))
                          ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                          : 99;
        return v < base ? v : -1;
    };
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const char c = body[++i];
        const int base = c == 'x' ? 16 : digit(c, 8) >= 0 ? 8 : 0;
        if (base == 0) {
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
            continue;
        }
        size_t j = base == 16 ? i + 1 : i;
        int v = 0;
        for (int n = 0; j < body.size() && digit(body[j], base) >= 0 && (base == 16 || n < 3); ++j, ++n)
            v = v * base + digit(body[j], base);
        out += static_cast<char>(v);
        i = j - 1;
    }
    return out;
}

std::vector<Token> tokenize(const std::string &s) {
    std::vector<Token> out;
    size_t i = 0;
    auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (i < s.size()) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (s.compare(i, 2, "//") == 0 || c == '#') { // comments and preprocessor lines
            while (i < s.size() && s[i] != '\n') i += (s[i] == '\\' && i + 1 < s.size()) ? 2 : 1;
        } else if (s.compare(i, 2, "/*") == 0) {
            const size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
        } else if (s.compare(i, 2, "R\"") == 0) { // raw literal
            const size_t open = s.find('(', i + 2);
            if (open == std::string::npos) break;
            const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
            const size_t end = s.find(close, open + 1);
            if (end == std::string::npos) break;
            out.push_back({Token::kText, s.substr(open + 1, end - open - 1)});
            i = end + close.size();
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < s.size() && s[j] != c) j += s[j] == '\\' ? 2 : 1;
            if (c == '"') out.push_back({Token::kText, unescape(std::string_view(s).substr(i + 1, j - i - 1))});
            else out.push_back({Token::kNumber, s.substr(i, j + 1 - i)});
            i = j + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < s.size() && (isName(s[j]) || s[j] == '.' || s[j] == '\'')) ++j;
            out.push_back({Token::kNumber, s.substr(i, j - i)});
            i = j;
        } else if (isName(c)) {
            size_t j = i;
            for (;;) { // a qualified name is one token
                while (j < s.size() && isName(s[j])) ++j;
                if (s.compare(j, 2, "::") != 0 || j + 2 >= s.size() || !isName(s[j + 2])) break;
                j += 2;
            }
            out.push_back({Token::kName, s.substr(i, j - i)});
            i = j;
        } else {
            out.push_back({Token::kPunct, std::string(1, c)});
            ++i;
        }
    }
    return out;
}

class TestFile {
public:
    TestFile(const std::string &text, std::string row) : t_(tokenize(text)), row_(std::move(row)) { findConstants(); }

    Source lines() {
        Source src;
        int depth = 0;
        std::vector<int> counted; // whether each open brace counts (a namespace's does not)
        for (size_t i = 0; i < t_.size(); ++i) {
            if (isPunct(i, "{")) {
                const bool ns = (i >= 1 && isName(i - 1, "namespace")) || (i >= 2 && isName(i - 2, "namespace")) ||
                                (i >= 1 && t_[i - 1].kind == Token::kText && i >= 2 && isName(i - 2, "extern"));
                counted.push_back(ns ? 0 : 1);
                if (!ns && depth++ == 0) src.groups.emplace_back();
                Line words;
                if (!src.groups.empty() && list(i, words)) {
                    Line line;
                    if (commandLine(words, line)) src.groups.back().push_back(line);
                }
            } else if (isPunct(i, "}") && !counted.empty()) {
                depth -= counted.back();
                counted.pop_back();
            }
        }
        return src;
    }

private:
    bool isPunct(size_t i, const char *p) const {
        return i < t_.size() && t_[i].kind == Token::kPunct && t_[i].value == p;
    }
    bool isName(size_t i, const char *n) const {
        return i < t_.size() && t_[i].kind == Token::kName && t_[i].value == n;
    }

    // A text expression from token i: literals (adjacent ones joined), text constants of the file, std::string(
    // or std::string_view( of a text expression, std::to_string( of a number, and "+" between them.
    bool text(size_t &i, std::string &out) const {
        out.clear();
        for (;;) {
            std::string part;
            if (!term(i, part)) return false;
            out += part;
            if (!isPunct(i, "+")) return true;
            ++i;
        }
    }
    bool term(size_t &i, std::string &out) const {
        if (i >= t_.size()) return false;
        const Token &tok = t_[i];
        if (tok.kind == Token::kText) {
            while (i < t_.size() && t_[i].kind == Token::kText) out += t_[i++].value;
            if (i < t_.size() && t_[i].kind == Token::kName && t_[i].value == "s") ++i; // "..."s
            return true;
        }
        if (tok.kind != Token::kName) return false;
        if ((tok.value == "std::string" || tok.value == "std::string_view" || tok.value == "std::to_string") &&
            isPunct(i + 1, "(")) {
            size_t j = i + 2;
            if (tok.value == "std::to_string" && j < t_.size() && t_[j].kind == Token::kNumber) {
                out = t_[j].value;
                ++j;
            } else if (!text(j, out)) {
                return false;
            }
            if (!isPunct(j, ")")) return false;
            i = j + 1;
            return true;
        }
        auto c = constants_.find(tok.value);
        if (c == constants_.end() || c->second.size() != 1) return false;
        out = *c->second.begin();
        ++i;
        return true;
    }

    // A brace list of text expressions at token i (the open brace), ended by its close brace.
    bool list(size_t i, Line &words) const {
        words.clear();
        size_t j = i + 1;
        if (isPunct(j, "}")) return false;
        for (;;) {
            std::string w;
            if (!text(j, w)) return false;
            words.push_back(w);
            if (isPunct(j, "}")) break;
            if (!isPunct(j, ",")) return false;
            ++j;
            if (isPunct(j, "}")) break;
        }
        return true;
    }

    // Text constants: NAME = text; NAME[] = text; and NAME{text} (a name given two values is left out).
    void findConstants() {
        for (size_t i = 0; i + 2 < t_.size(); ++i) {
            if (t_[i].kind != Token::kName) continue;
            size_t j = i + 1;
            if (isPunct(j, "[") && isPunct(j + 1, "]")) j += 2;
            const char *close = isPunct(j, "=") ? ";" : isPunct(j, "{") ? "}" : nullptr;
            size_t k = j + 1;
            std::string value;
            // A value that begins with a literal; the constants it uses must stand before it.
            if (close != nullptr && k < t_.size() && t_[k].kind == Token::kText && text(k, value) && isPunct(k, close))
                constants_[t_[i].value].insert(value);
        }
    }

    // The command line of a list's words, or false when they are not one.
    bool commandLine(Line words, Line &line) const {
        if (!words.empty() && words[0] == "velmar") words.erase(words.begin());
        if (words.empty()) return false;
        if (isRow(words[0])) {
            line = words;
            return true;
        }
        if (words[0].size() < 2 || words[0][0] != '-') return false;
        // A host program's own options (pairs) before a row: the line is what follows them.
        for (size_t k = 0; k + 2 < words.size() && words[k].size() > 1 && words[k][0] == '-'; k += 2) {
            if (isRow(words[k + 2])) {
                line.assign(words.begin() + static_cast<std::ptrdiff_t>(k + 2), words.end());
                return true;
            }
        }
        if (row_.empty()) return false;
        line = words;
        line.insert(line.begin(), row_);
        return true;
    }

    std::vector<Token> t_;
    std::string row_;
    std::map<std::string, std::set<std::string>> constants_;
};

// The row a test file is named after: the longest row name that its stem (without "test_") is or begins
// with, followed by "_".
std::string rowOfFile(const fs::path &path) {
    std::string stem = path.stem().string();
    if (stem.rfind("test_", 0) == 0) stem = stem.substr(5);
    std::string best;
    for (const std::string &r : gRows) {
        if (stem == r || (stem.rfind(r + "_", 0) == 0))
            if (r.size() > best.size()) best = r;
    }
    if (stem == kWsman) best = kWsman;
    return best;
}

// ------------------------------------------------------------------------------------------------ output

// The inputs of one target, each under a name "<group>-<hash of its bytes>": the group is the row of its
// first line, so that the build's merge can take inputs of one row together (tests/fuzz/merge_seeds.sh).
struct Corpus {
    fs::path dir;
    std::map<std::string, std::string> inputs; // name -> bytes

    void add(const std::string &group, const std::string &bytes) {
        if (bytes.size() > 4096) return;     // the targets' limit
        uint64_t h = 1469598103934665603ull; // FNV-1a
        for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
        char name[64];
        std::snprintf(name, sizeof name, "%s-%016llx", group.c_str(), static_cast<unsigned long long>(h));
        inputs[name] = bytes;
    }
    void write() const {
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir);
        for (const auto &[name, bytes] : inputs) std::ofstream(dir / name, std::ios::binary) << bytes;
        std::printf("%s: %zu inputs\n", dir.string().c_str(), inputs.size());
    }
};

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <output directory> <test source>...\n");
        return 2;
    }
    std::fflush(stdout);
    const int savedStdout = dup(1); // initialize() points standard output at /dev/null
    vfuzz::initialize();
    std::map<std::string, int> rowIndex;
    for (const VelmarCommandEntry *e = velmarCommandTable; e->name != nullptr; ++e) {
        gRows.insert(e->name);
        rowIndex.emplace(e->name, static_cast<int>(rowIndex.size()));
    }
    rowIndex.emplace(kWsman, static_cast<int>(rowIndex.size()));
    auto group = [&](const Line &line) {
        char g[16];
        std::snprintf(g, sizeof g, "r%03d", rowIndex.at(line[0]));
        return std::string(g);
    };

    std::vector<Source> sources;
    // Every row's help on every family and interface (the same text twice gives the same lines once).
    std::set<std::string> helpTexts;
    for (const char *family : vfuzz::kFamilies) {
        vfuzz::restore(family, vfuzz::User::kRoot);
        for (uint32_t iface : {VELMAR_IF_FIRMWARE, VELMAR_IF_REMOTE}) {
            for (const VelmarCommandEntry *e = velmarCommandTable; e->name != nullptr; ++e)
                if (e->help != nullptr) helpTexts.insert(captureHelp(e->help, iface));
            helpTexts.insert(captureHelp(VelmarWsmanHelp, iface));
        }
    }
    for (const std::string &text : helpTexts) sources.push_back(helpLines(text));
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        sources.push_back(TestFile(text.str(), rowOfFile(argv[i])).lines());
    }
    // Every row by name too, bare and with -h, so that a row no help or test names is reached.
    Source rows;
    for (const VelmarCommandEntry *e = velmarCommandTable; e->name != nullptr; ++e)
        rows.groups.push_back({{e->name}, {e->name, "-h"}});
    sources.push_back(rows);

    Corpus command{fs::path(argv[1]) / "fuzz_command", {}};
    Corpus wsman{fs::path(argv[1]) / "fuzz_wsman", {}};
    std::set<Line> lines;
    std::set<std::pair<Line, Line>> pairs;
    for (const Source &src : sources) {
        for (const std::vector<Line> &lineGroup : src.groups) {
            for (size_t i = 0; i < lineGroup.size(); ++i) {
                lines.insert(lineGroup[i]);
                if (i + 1 < lineGroup.size() && lineGroup[i][0] != kWsman && lineGroup[i + 1][0] != kWsman)
                    pairs.emplace(lineGroup[i], lineGroup[i + 1]);
            }
        }
    }
    for (const Line &line : lines) {
        const bool entry = line[0] == kWsman;
        const Line words = entry ? Line(line.begin() + 1, line.end()) : line;
        for (int selector = 0; selector < vfuzz::kSelectorCount; ++selector)
            (entry ? wsman : command).add(group(line), vfuzz::encodeCommandInput(selector, {words}));
    }
    // A two-line run on each family; the interface and the user go round from one pair to the next.
    size_t n = 0;
    for (const auto &[first, second] : pairs) {
        const int turn = static_cast<int>(n++ % (vfuzz::kInterfaceCount * vfuzz::kUserCount));
        for (int family = 0; family < vfuzz::kFamilyCount; ++family)
            command.add(group(first), vfuzz::encodeCommandInput(family + vfuzz::kFamilyCount * turn, {first, second}));
    }

    dup2(savedStdout, 1);
    std::printf("%zu command lines, %zu two-line runs, %zu help texts, %d test sources\n", lines.size(), pairs.size(),
                helpTexts.size(), argc - 2);
    command.write();
    wsman.write();
    return 0;
}
