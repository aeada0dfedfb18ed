// Every command-table row on every family: its help prints, an unknown option is refused, nothing crashes.
#include <cstring>

#include "fixture.h"
#include "velmar.h"

using vtest::EachFamily;

TEST_P(EachFamily, EveryRowHelpsAndRefusesAnUnknownOption) {
    for (uint16_t row = 0; velmarCommandTable[row].name != nullptr; ++row) {
        const VelmarCommandEntry &e = velmarCommandTable[row];
        if (e.handler == nullptr || !IsCmdSupported(row) || std::strcmp(e.name, "help") == 0 ||
            std::strcmp(e.name, "?") == 0)
            continue;
        if (e.help != nullptr && !IsCmdHidden(row) && !VelmarIsaHiddenSubcommand(e.name)) {
            auto help = run({"help", e.name});
            EXPECT_EQ(help.status, VELMAR_OK) << e.name;
            EXPECT_NE(help.out.find(e.name), std::string::npos) << e.name << ": " << help.out;
            EXPECT_EQ(help.out.find("Invalid subcommand specified."), std::string::npos) << e.name;
        }
        // sslresetcfg ignores its arguments.
        if (std::strcmp(e.name, "sslresetcfg") == 0) continue;
        const uint32_t iface = (e.interfaceMask & VELMAR_IF_FIRMWARE) ? VELMAR_IF_FIRMWARE : VELMAR_IF_REMOTE;
        auto bad = run({e.name, "--no-such-option-xyz"}, iface);
        // A command this chassis does not serve answers its notice and 0 before it looks at its arguments.
        if (bad.status == VELMAR_OK && bad.out.rfind("This command is not supported in ", 0) == 0) continue;
        EXPECT_NE(bad.status, VELMAR_OK) << e.name << ": " << bad.out;
        EXPECT_FALSE(bad.out.empty()) << e.name;
    }
}

// Every help begins with the head line the kit prints from the row: an empty line, then
// "<name> -- <description>". The rows whose help a Part opens with another line are listed with it.
TEST_P(EachFamily, EveryHelpHeadComesFromItsRow) {
    struct Exception {
        const char *name;
        const char *head;
    };
    static constexpr Exception kOtherHeads[] = {
        {"help", "help -- list velmar subcommand description\n"},
        {"?", "help -- list velmar subcommand description\n"},
        {"chassislog", "\nChassislog -- Chassis Log management operations.\n"},
        {"eventfilters", "\nEventfilters . Eventfilter management command\n"},
        {"feature", "\nfeature -- feature card status and list the available features\n"},
        {"getzullog", "getzullog -- display the ZUL log\n"},
        {"jobqueue", "jobqueue -- To View & Modify the current JobQueue\n"},
        {"getsleduplinkstatus", "\n  getsleduplinkstatus -- Display sled network switch uplink status\n"},
        {"raid", "Raid monitoring, inventory and configuration of hardware RAID connected to the server.\n\n"},
        {"getpciecfg", "\ngetpciecfg -- Display the assignment of PCIe slots"},
        {"setpciecfg", "\nsetpciecfg -- Configuration of PCIe slots and Virtual Adapters\n"},
    };
    for (uint16_t row = 0; velmarCommandTable[row].name != nullptr; ++row) {
        const VelmarCommandEntry &e = velmarCommandTable[row];
        if (e.help == nullptr || !IsCmdSupported(row) || IsCmdHidden(row) || VelmarIsaHiddenSubcommand(e.name))
            continue;
        auto help = run({"help", e.name});
        if (help.out == "ERROR: Invalid subcommand specified.\n") continue; // not helped on this family
        std::string head = std::string("\n") + e.name + " -- " + VelmarRowDescription(&e) + "\n";
        for (const Exception &x : kOtherHeads)
            if (std::strcmp(x.name, e.name) == 0) head = x.head;
        EXPECT_EQ(help.out.substr(0, head.size()), head) << e.name;
    }
}
