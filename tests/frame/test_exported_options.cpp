// The option globals of every command-table row are exported by the shared library: the end entry, the entry
// count and every option entry, read from the dynamic symbol table of build/lib/libvelmar.so.
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "velmar.h"

namespace {

const std::string kLibrary = std::string(VELMAR_BIN_DIR) + "/../lib/libvelmar.so";

// The defined data objects of a shared library's dynamic symbol table, with their initial int value (0 for
// an object without initial contents or smaller than an int).
std::map<std::string, int> exportedObjects(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::map<std::string, int> out;
    if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0 ||
        image[EI_CLASS] != ELFCLASS64)
        return out;
    auto at = [&](size_t offset, size_t size) {
        return offset + size <= image.size() ? image.data() + offset : nullptr;
    };
    const auto *eh = reinterpret_cast<const Elf64_Ehdr *>(image.data());
    const auto *sections = reinterpret_cast<const Elf64_Shdr *>(at(eh->e_shoff, eh->e_shnum * sizeof(Elf64_Shdr)));
    if (sections == nullptr) return out;
    for (size_t s = 0; s < eh->e_shnum; ++s) {
        if (sections[s].sh_type != SHT_DYNSYM || sections[s].sh_link >= eh->e_shnum) continue;
        const Elf64_Shdr &strtab = sections[sections[s].sh_link];
        const auto *syms = reinterpret_cast<const Elf64_Sym *>(at(sections[s].sh_offset, sections[s].sh_size));
        if (syms == nullptr || at(strtab.sh_offset, strtab.sh_size) == nullptr) return out;
        for (size_t k = 0; k < sections[s].sh_size / sizeof(Elf64_Sym); ++k) {
            const Elf64_Sym &sym = syms[k];
            if (ELF64_ST_TYPE(sym.st_info) != STT_OBJECT || sym.st_shndx == SHN_UNDEF || sym.st_shndx >= eh->e_shnum ||
                sym.st_name >= strtab.sh_size)
                continue;
            int value = 0;
            const Elf64_Shdr &home = sections[sym.st_shndx];
            if (home.sh_type == SHT_PROGBITS && sym.st_size >= sizeof(int))
                if (const char *p = at(home.sh_offset + (sym.st_value - home.sh_addr), sizeof(int)))
                    std::memcpy(&value, p, sizeof value);
            out[image.data() + strtab.sh_offset + sym.st_name] = value;
        }
    }
    return out;
}

// The rows whose command owns an option table, with the prefix of its globals where that is not the row's
// name. A row that is not listed is still checked when the library exports "<row name>_end".
struct RowTable {
    const char *row;
    const char *prefix;
    int othersNamed = 0; // option globals the command names under another prefix
};
constexpr RowTable kTables[] = {
    {"chassisaction", "chassisaction"},
    {"closessn", "closessn"},
    {"config", "config"},
    {"deploy", "deploy", 1}, // deplo_qd
    {"eventfilters", "alerts"},
    {"fcp", "fcp"},
    {"feature", "fl"},
    {"fwupdate", "fwupdate"},
    {"get", "getxml"},
    {"getarraycfg", "getarrayconfig"},
    {"getconfig", "getconfig"},
    {"getled", "getled"},
    {"getssninfo", "getssninfo"},
    {"jobqueue", "jobqueue"},
    {"serveraction", "serveraction"},
    {"set", "setnew"},
    {"set", "setxml"},
    {"setarraycfg", "setarrayconfig"},
    {"setassettag", "setassettag"},
    {"setled", "setled"},
    {"setslotname", "setslotname"},
    {"setsysinfo", "setsysinfo"},
    {"setzultime", "setzultime"},
    {"sshpkauth", "sshpkauth"},
    {"sslcertdownload", "certdownload"},
    {"sslcertupload", "certupload"},
    {"sslcertview", "certview"},
    {"sslcsrgen", "sslcsrgen"},
    {"testcifsshare", "test_cifs"},
    {"zhcchangeover", "changeover"},
    {"zulreset", "zulreset"},
    {"zulresetcfg", "zulresetcfg"},
};

// The end entry, the count and the option entries of one table. A count declared with VELMAR_OPTION_TABLE is a
// constant of the library image: every entry but the end has its exported global, so there are at least count
// - 1 of them (more where two tables of one command share globals). A count that a command sets at run time
// has no value in the image; only its presence is checked.
void expectExported(const std::map<std::string, int> &objects, const std::string &row, const std::string &prefix,
                    int othersNamed = 0) {
    const std::string stem = prefix + "_";
    EXPECT_EQ(objects.count(stem + "end"), 1u) << row << ": " << stem << "end";
    const auto numopt = objects.find(stem + "numopt");
    ASSERT_NE(numopt, objects.end()) << row << ": " << stem << "numopt";
    int options = othersNamed;
    for (auto it = objects.lower_bound(stem); it != objects.end() && it->first.rfind(stem, 0) == 0; ++it)
        if (it->first != stem + "end" && it->first != stem + "numopt") ++options;
    EXPECT_GT(options, 0) << row;
    if (numopt->second != 0) {
        EXPECT_GE(options + 1, numopt->second) << row << ": " << stem << "numopt against the exported options";
    }
}

} // namespace

TEST(ExportedOptions, EveryRowThatOwnsAnOptionTableExportsAllItsGlobals) {
    const auto objects = exportedObjects(kLibrary);
    ASSERT_FALSE(objects.empty()) << kLibrary;
    for (const RowTable &t : kTables) {
        const VelmarCommandEntry *row = VelmarCommandRow(t.row);
        ASSERT_NE(row, nullptr) << t.row;
        EXPECT_NE(row->handler, nullptr) << t.row;
    }
    size_t checked = 0;
    for (const VelmarCommandEntry *e = velmarCommandTable; e->name != nullptr; ++e) {
        bool listed = false;
        for (const RowTable &t : kTables) {
            if (std::string_view(t.row) != e->name) continue;
            listed = true;
            expectExported(objects, e->name, t.prefix, t.othersNamed);
            ++checked;
        }
        if (!listed && objects.count(std::string(e->name) + "_end") != 0) {
            expectExported(objects, e->name, e->name);
            ++checked;
        }
    }
    EXPECT_GE(checked, std::size(kTables));
}
