// INI file parser of the controller: sections and keys in file order (the rules are in inifile.h).
#include "inifile.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "store.h"

// One key line of a section. The name has its outer blanks removed, while the value is everything
// after the first "=", leading blanks included: "a = b" gives the name "a" and the value " b".
struct IniKey {
    std::string name, value;
    int line = 0;
    bool commented = false;
};

struct IniSection {
    std::string name;
    int line = 0;
    std::vector<IniKey> keys;
};

// Sections sit behind unique_ptr so that a section's address stays the same while the vector
// grows; the parser keeps a raw pointer to the current one. Keys lie directly in their vector, so
// pointers to them are handed out only after parsing has finished.
struct IniFile {
    std::vector<std::unique_ptr<IniSection>> sections;
};

namespace {

// Strips spaces and tabs only; text of nothing else comes back empty.
std::string trim(const std::string &s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// "name=value" into a key; false when the line has no "=" or no name.
bool splitKey(const std::string &text, IniKey &key) {
    // The first "=" divides the line, so "a=b=c" has the value "b=c".
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return false;
    key.name = trim(text.substr(0, eq));
    key.value = text.substr(eq + 1);
    return !key.name.empty();
}

} // namespace

extern "C" {

// Parses the whole file in one pass. On success the caller owns the handle and ends it with
// inifileClose; once the arguments are accepted, a failure leaves the handle null.
int inifileOpen(const char *path, IniFile **handle) {
    if (path == nullptr || handle == nullptr) return PLAT_ERR_INVALID_VALUE;
    *handle = nullptr;
    if (uint32_t f = sim::fault("inifileOpen")) return static_cast<int>(f);
    FILE *fp = std::fopen(path, "rb");
    if (fp == nullptr) return static_cast<int>(sim::kNotFound);
    auto ini = std::make_unique<IniFile>();
    IniSection *cur = nullptr;
    std::string line;
    int number = 0;
    int c;
    bool more = true;
    while (more) {
        line.clear();
        while ((c = std::fgetc(fp)) != EOF && c != '\n') line += static_cast<char>(c);
        more = c != EOF;
        // A last line without a newline is still parsed, but the empty rest after a final newline
        // is not counted as a line.
        if (!more && line.empty()) break;
        ++number;
        // Lines ending in CR LF lose the CR here, or it would become part of the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            const size_t close = t.find(']');
            auto sec = std::make_unique<IniSection>();
            // For "[abc]" the bracket is at 4, so 3 characters are taken from position 1. Without
            // a "]" the rest of the line is the name.
            sec->name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            sec->line = number;
            cur = sec.get();
            ini->sections.push_back(std::move(sec));
            continue;
        }
        // Keys ahead of the first section header belong nowhere and are dropped.
        if (cur == nullptr) continue;
        IniKey key;
        key.line = number;
        // A plain key is split from the line with its end untouched, so trailing blanks stay in
        // the value; a commented key is trimmed first and loses them.
        if (t[0] == '#') {
            // "# name=value": a commented key, found by name only
            if (!splitKey(trim(line.substr(line.find('#') + 1)), key)) continue;
            key.commented = true;
        } else if (!splitKey(line.substr(line.find_first_not_of(" \t")), key)) {
            continue;
        }
        cur->keys.push_back(std::move(key));
    }
    std::fclose(fp);
    *handle = ini.release();
    return 0;
}

// Frees the sections and keys too, so pointers obtained from this handle end with it.
void inifileClose(IniFile *handle) { delete handle; }

IniSection *inifileGetSection(IniFile *handle, int n) {
    if (handle == nullptr || n < 0 || static_cast<size_t>(n) >= handle->sections.size()) return nullptr;
    return handle->sections[static_cast<size_t>(n)].get();
}

const char *inifileGetSectionName(IniSection *section) { return section ? section->name.c_str() : nullptr; }
int inifileGetSectionLineNumber(IniSection *section) { return section ? section->line : 0; }

// The index counts uncommented keys only: with a commented key between two plain ones, n = 1 gives
// the second plain one.
IniKey *inifileGetKey(IniSection *section, int n) {
    if (section == nullptr || n < 0) return nullptr;
    for (IniKey &k : section->keys) {
        if (k.commented) continue;
        if (n-- == 0) return &k;
    }
    return nullptr;
}

// Two passes let an uncommented key win even when a commented one of the same name comes earlier.
// Within a pass the first match in file order is returned, and case matters.
IniKey *inifileGetKeyByName(IniSection *section, const char *name) {
    if (section == nullptr || name == nullptr) return nullptr;
    for (IniKey &k : section->keys)
        if (!k.commented && k.name == name) return &k;
    for (IniKey &k : section->keys)
        if (k.commented && k.name == name) return &k;
    return nullptr;
}

const char *inifileGetKeyName(IniKey *key) { return key ? key->name.c_str() : nullptr; }
const char *inifileGetKeyValue(IniKey *key) { return key ? key->value.c_str() : nullptr; }
int inifileGetKeyLineNumber(IniKey *key) { return key ? key->line : 0; }

} // extern "C"
