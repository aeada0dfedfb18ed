// Fixture of the fwupdate tests: a chassis whose management network and TFTP settings allow updates, and
// readers of what the firmware update service recorded.
#ifndef TESTS_MAINT_FWUPDATE_FIXTURE_H
#define TESTS_MAINT_FWUPDATE_FIXTURE_H

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "sim.h"
#include "store.h"

namespace vtest {

// A 4 KiB image file of a simulated TFTP and FTP server that carries its version in its first line.
inline void serveImage(const std::string &host, const std::string &path, const std::string &version) {
    const std::string head = "VFW " + version + "\n";
    sim::setFact("tftp", host + "|" + path, "content", head + std::string(4096 - head.size(), 'x'));
}

// The image server 192.168.0.10 holds the images the suites update from.
inline void enableUpdates() {
    sim::propSet("NIC", "NicCfgInfo", "", "NETWORK_NIC_ipv4_enable", "1");
    sim::propSet("NIC", "NicCfgIPV6Info", "", "NETWORK_NIC_IPV6_enable", "1");
    sim::cfgSet("NETWORK_TFTP_enable", "1");
    sim::cfgSet("NETWORK_TFTP_ipaddr", "0.0.0.0");
    sim::cfgSet("NETWORK_TFTP_path", "");
    serveImage("192.168.0.10", "firmimg.zhc", "4.30.A00.201501020304");
    serveImage("192.168.0.10", "pkg.hxp", "23.15.00.0001");
    serveImage("192.168.0.10", "sarx.hxp", "23.15.00.0001");
}

// The firmware update service's records, oldest first, as "text|detail".
inline std::vector<std::string> fwJournal() {
    std::vector<std::string> out;
    for (const auto &e : sim::journalEntries("fwupdate"))
        if (e.text != "vq cleanup") out.push_back(e.detail.empty() ? e.text : e.text + "|" + e.detail);
    return out;
}

inline void writeUpload(const std::string &content = "image-bytes") {
    std::ofstream(sim::hostPath("/fwupd/fwimg.tmp"), std::ios::binary) << content;
}

// The status line of a named target: the name in a column of 68 characters, one blank, the text.
inline std::string line(const std::string &name, const std::string &text) {
    return name + std::string(name.size() < 68 ? 68 - name.size() : 0, ' ') + " " + text + "\n";
}

// A step of an update's timeline: the simulated clock moved on by advance milliseconds, the status text then.
struct StatusStep {
    int64_t advance;
    const char *text;
};

// Powers every server off, as the power manager keeps it (update packages need the servers off).
inline void serversOff() {
    for (const std::string &id : sim::factIds("server"))
        if (sim::factInt("server", id, "present", 0) != 0) sim::setFact("power", id, "state", "off");
}

// Puts the chassis in the middle of a power-up on the simulated clock.
inline void chassisPowerPending() {
    sim::setFact("power", "chassis", "state", "off");
    sim::setFact("power", "chassis", "op", "powerup");
    for (const char *f : {"opStart", "opOffAt", "opOnAt"}) sim::setFact("power", "chassis", f, "0");
    sim::setFact("power", "chassis", "opEnd", "1000000000");
    sim::setFact("power", "chassis", "opFinal", "on");
}

// A chassis of one family, ready for updates (off the blade enclosure with the servers off).
template <const char *Family>
class FwOf : public Chassis {
protected:
    void SetUp() override {
        open(Family);
        enableUpdates();
        if (std::string(Family) != "blade") serversOff();
    }
};
inline constexpr char kBlade[] = "blade";
inline constexpr char kStorage[] = "storage";
inline constexpr char kSled[] = "sled";
using Fw = FwOf<kBlade>;
using FwStorage = FwOf<kStorage>;
using FwSled = FwOf<kSled>;

class FwEachFamily : public EachFamily {
protected:
    void SetUp() override {
        EachFamily::SetUp();
        enableUpdates();
    }
};

inline const std::string kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
inline const std::string kInitiated =
    "Firmware update has been initiated.  This update process may take\nseveral minutes to complete.\n";

} // namespace vtest

#endif
