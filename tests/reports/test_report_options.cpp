// The option tables of the reports: Init builds the entries in their order with the end entry last (that every
// global is exported is checked over every row in tests/frame/test_exported_options.cpp).
#include <argtable2.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

// Init and Uninit of each report with options (the library declares them in the command's file alone).
#define REPORT_TABLE_FUNCTIONS(Cmd)                                                                                    \
    void **Velmar##Cmd##Init(void);                                                                                    \
    void Velmar##Cmd##Uninit(void **);
extern "C" {
REPORT_TABLE_FUNCTIONS(Getassettag)
REPORT_TABLE_FUNCTIONS(Getdcinfo)
REPORT_TABLE_FUNCTIONS(Getioinfo)
REPORT_TABLE_FUNCTIONS(Getled)
REPORT_TABLE_FUNCTIONS(Getmodinfo)
REPORT_TABLE_FUNCTIONS(Getniccfg)
REPORT_TABLE_FUNCTIONS(Getslotname)
REPORT_TABLE_FUNCTIONS(GetStorageSledInfo)
REPORT_TABLE_FUNCTIONS(Getsvctag)
REPORT_TABLE_FUNCTIONS(Getsysinfo)
REPORT_TABLE_FUNCTIONS(Getzultime)
}
#undef REPORT_TABLE_FUNCTIONS

namespace {

struct ReportTable {
    const char *cmd;                   // the prefix of the globals
    std::vector<const char *> globals; // the option globals in table order, the end entry after them
    void **(*init)();
    void (*uninit)(void **);
};

const ReportTable kTables[] = {
    {"getassettag", {"getassettag_m"}, VelmarGetassettagInit, VelmarGetassettagUninit},
    {"getdcinfo", {"getdcinfo_n"}, VelmarGetdcinfoInit, VelmarGetdcinfoUninit},
    {"getioinfo", {"getioinfo_m", "getioinfo_s", "getioinfo_o"}, VelmarGetioinfoInit, VelmarGetioinfoUninit},
    {"getled", {"getled_m"}, VelmarGetledInit, VelmarGetledUninit},
    {"getmodinfo", {"getmodinfo_m", "getmodinfo_A"}, VelmarGetmodinfoInit, VelmarGetmodinfoUninit},
    {"getniccfg", {"getniccfg_m"}, VelmarGetniccfgInit, VelmarGetniccfgUninit},
    {"getslotname",
     {"getslotname_i", "getslotname_h", "getslotname_d"},
     VelmarGetslotnameInit,
     VelmarGetslotnameUninit},
    {"getsledinfo", {"getsledinfo_c"}, VelmarGetStorageSledInfoInit, VelmarGetStorageSledInfoUninit},
    {"getsvctag", {"getsvctag_m"}, VelmarGetsvctagInit, VelmarGetsvctagUninit},
    {"getsysinfo",
     {"getsysinfo_d", "getsysinfo_c", "getsysinfo_A", "getsysinfo_4", "getsysinfo_6"},
     VelmarGetsysinfoInit,
     VelmarGetsysinfoUninit},
    {"getzultime",
     {"getzultime_u", "getzultime_d", "getzultime_z", "getzultime_n"},
     VelmarGetzultimeInit,
     VelmarGetzultimeUninit},
};

} // namespace

TEST(ReportOptionTables, InitBuildsTheEntriesInOrderWithTheEndLast) {
    for (const ReportTable &t : kTables) {
        SCOPED_TRACE(t.cmd);
        void **table = t.init();
        ASSERT_NE(table, nullptr);
        const size_t n = t.globals.size();
        for (size_t i = 0; i < n; ++i) {
            const auto *hdr = static_cast<const struct arg_hdr *>(table[i]);
            ASSERT_NE(hdr, nullptr);
            EXPECT_EQ(hdr->flag & ARG_TERMINATOR, 0) << i;
            // The entry of global <cmd>_<letter> answers that short option.
            const std::string letter = std::string(t.globals[i]).substr(std::string(t.cmd).size() + 1);
            ASSERT_NE(hdr->shortopts, nullptr);
            EXPECT_EQ(std::string(hdr->shortopts), letter) << i;
        }
        const auto *end = static_cast<const struct arg_hdr *>(table[n]);
        ASSERT_NE(end, nullptr);
        EXPECT_NE(end->flag & ARG_TERMINATOR, 0);
        t.uninit(table);
    }
}
