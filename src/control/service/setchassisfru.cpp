// setchassisfru: writes identity data into the FRU records of chassis parts: the chassis service tag and MAC
// addresses (control-panel block), an I/O module's service tag, a storage sled's service tag, asset tag and
// operating mode.
#include <argtable2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "blade_mgr.h"
#include "cmd_runner.h"
#include "iom_svc.h"
#include "periph_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_service.h"

// Writes one field into the FRU data of one module for each call. VelmarSetchassisfru parses the
// words and hands over to run, which settles the field and the module, checks privilege and
// password, and then picks the writer. Chassis data go through changeControlPanel as a read,
// change and write of the whole block; switches and storage sleds have calls of their own. Each
// step returns an Outcome, so success, refusal and failure are reported in one place at the end.
// New MAC addresses also need a configuration refresh after the write.
#define SETCHASSISFRU_OPTIONS(OPT)                                                                                     \
    OPT(arg_str, setchassisfru_m, arg_str0("m", nullptr, "<module>", nullptr))                                         \
    OPT(arg_str, setchassisfru_p, arg_str0("p", nullptr, "<password>", nullptr))                                       \
    OPT(arg_lit, setchassisfru_s, arg_lit0("s", nullptr, "servicetag"))                                                \
    OPT(arg_lit, setchassisfru_e, arg_lit0("e", "mac0", "mac1"))                                                       \
    OPT(arg_lit, setchassisfru_t, arg_lit0("t", nullptr, "assettag"))                                                  \
    OPT(arg_lit, setchassisfru_b, arg_lit0("b", nullptr, "opmode"))                                                    \
    OPT(arg_str, setchassisfru_f, arg_strn(nullptr, nullptr, "test", 1, 2, nullptr))
VELMAR_OPTION_TABLE(setchassisfru, SETCHASSISFRU_OPTIONS, 20)

extern "C" {
void **VelmarSetChassisFruInit(void);
void VelmarSetChassisUninit(void **table);
}

namespace {

constexpr const char *kSource = "setchassisfru";
constexpr int kMaxWords = 10;
constexpr uint32_t kStorageSleds = 0x10; // capabilities bit: storage sleds supported
constexpr size_t kRefreshLine = 80;      // lines of up to 79 characters

enum class Module { Chassis, Switch, Storage };

// Carries two codes: status decides how the command ends, while platform is kept for the system
// log. A default Outcome means success.
struct Outcome {
    VelmarStatus status = VELMAR_OK;
    uint32_t platform = 0; // the last platform status, 0 when none was called
};

// The failure exit: the trace and the system-log line with the command and the last platform status.
VelmarStatus failureExit(const char *cmd, const Outcome &o) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]:  failed, status = %d\n", kSource, __LINE__,
                    static_cast<int>(o.status));
    os_log(1, 4, "velmar %s failed, VELMAR_STATUS = 0x%X, STATUS = 0x%X", cmd, o.status, o.platform);
    return o.status;
}

// Prints the general syntax message and, if given, a second line with the detail. No platform call
// was involved, so that code is 0.
Outcome syntax(const char *second = nullptr) {
    VelmarError(VELMAR_MSG_SYNTAX);
    if (second != nullptr) VelmarPrint("%s", second);
    return {VELMAR_ERR_SYNTAX, 0};
}

// Returns the general failure whatever the platform said; the platform's code survives only in the
// log and, on request, in hexadecimal in the message.
Outcome writeFailed(uint32_t platform, bool withStatus) {
    if (withStatus) VelmarPrint("FRU write failed: %x", platform);
    else VelmarPrint("FRU write failed");
    return {VELMAR_ERR_FAILED, platform};
}

// Reads the control-panel block, lets change alter it and writes it back whole.
template <typename Change>
Outcome changeControlPanel(bool withStatus, Change change) {
    uint8_t block[FRU_BLOCK_SIZE] = {};
    // The block is written back whole, so it must be read first; writing after a failed read would
    // replace the other fields with zeros.
    if (uint32_t s = ZHCReadCPFRU(0, FRU_BLOCK_SIZE, block); s != 0) {
        VelmarPrint("Get FRU information failed");
        return writeFailed(s, withStatus);
    }
    // The callback edits the block in place. A nonzero result stops here, before the write, and
    // leaves the stored data as they were.
    if (uint32_t s = change(block); s != 0) return writeFailed(s, withStatus);
    if (uint32_t s = ZHCWriteCPFRU(0, FRU_BLOCK_SIZE, block); s != 0) return writeFailed(s, withStatus);
    return {};
}

// Runs one tool of the configuration refresh under the caller's session; its output is appended to lines.
void runRefreshTool(uint32_t sid, const char *path, char *const args[], std::string &output, bool &started) {
    std::FILE *stream = popen_rpc(sid, path, args, "r");
    if (stream == nullptr) return;
    // Set once and never cleared, so the caller learns whether at least one of the tools was
    // started.
    started = true;
    // A longer line arrives in pieces of up to 79 characters. They are appended without a break,
    // so the caller's split at newlines sees the whole line again.
    char line[kRefreshLine];
    while (std::fgets(line, sizeof line, stream) != nullptr) output += line;
    std::fclose(stream);
}

// The configuration refresh after new MAC addresses: the configuration service restarts without acting, then
// the chassis data are read again. It holds when no line reports a failure and two lines report OK.
Outcome refreshConfiguration() {
    const uint32_t sid = VelmarGetSidValue();
    char cfgmgrd[] = "cfgmgrd", restart[] = "restart", noact[] = "noact", cli[] = "zhczhcli", full[] = "-f";
    char *restartArgs[] = {cfgmgrd, restart, noact, nullptr};
    char *cliArgs[] = {cli, full, nullptr};
    std::string output;
    bool started = false;
    runRefreshTool(sid, "/etc/init.d/cfgmgrd", restartArgs, output, started);
    runRefreshTool(sid, "/usr/bin/zhczhcli", cliArgs, output, started);
    int ok = 0;
    // If neither tool could be started there is no output to judge, so the refresh has already
    // failed.
    bool failed = !started;
    // Judges the output line by line and stops at the first failure. A line counts once however
    // often it says OK, and a line with both a failure word and OK is a failure.
    for (size_t pos = 0; !failed && pos < output.size();) {
        size_t end = output.find('\n', pos);
        if (end == std::string::npos) end = output.size();
        const std::string_view line(output.data() + pos, end - pos);
        if (line.find("FAIL") != std::string_view::npos || line.find("fail") != std::string_view::npos) failed = true;
        else if (line.find("OK") != std::string_view::npos) ++ok;
        // Steps over the newline. For a last line without one, end is the output's size and the
        // step ends the loop.
        pos = end + 1;
    }
    if (failed || ok < 2) {
        VelmarPrint("Config refresh failed.");
        return {VELMAR_ERR_FAILED, 0};
    }
    return {};
}

Outcome setMacAddresses(const char *mac0, const char *mac1) {
    FruMacRecord record{};
    // A text as long as its field is refused too, because the terminating null needs the last
    // byte. Both lengths are tested before the block is read, so an oversized address changes
    // nothing.
    if (std::strlen(mac0) >= sizeof record.mac0 || std::strlen(mac1) >= sizeof record.mac1)
        return writeFailed(PLAT_ERR_INVALID_VALUE, false);
    textkit::copyBounded(record.mac0, sizeof record.mac0, mac0);
    textkit::copyBounded(record.mac1, sizeof record.mac1, mac1);
    Outcome o = changeControlPanel(false, [&](uint8_t *block) { return fru_update_mac_addr(0, block, &record); });
    // The refresh runs only after a successful write. If the refresh then fails, the command
    // reports failure although the new addresses are already stored.
    if (o.status != VELMAR_OK) return o;
    return refreshConfiguration();
}

// Turns the module name into a location, makes sure that its slot holds a storage sled, and only
// then writes the field chosen by the option.
Outcome actOnStorage(const char *name, const char *value) {
    BladeLoc loc{};
    if (VelmarGetStorage(name, &loc) != 0) return {VELMAR_ERR_SYNTAX, 0};
    BladeSlotInfo info{};
    if (uint32_t s = bm_get_blade_slot_info(loc.slot, &info); s != 0) {
        VelmarError(VELMAR_MSG_FAILED);
        os_log(1, 4, "velmar setchassisfru for %s failed, STATUS = 0x%X", name, s);
        // The platform's code is returned as the status itself, unlike in writeFailed, so a
        // privilege refusal here reaches the privilege message in VelmarSetchassisfru.
        return {s, s};
    }
    if (info.slotStatus != SLOT_STATUS_STORAGE_SLED) {
        VelmarError("%s module(s) not present in the chassis.", name);
        return {VELMAR_ERR_SYNTAX, 0};
    }
    uint32_t s = 0;
    if (setchassisfru_s->count > 0) {
        s = PeriphSetServiceTagByForce(&loc, value);
    } else if (setchassisfru_t->count > 0) {
        s = PeriphSetAssetTag(&loc, value);
    } else {
        // The mode is a single digit from 0 to 2, so "2" is passed on as the number 2 while "02"
        // and "3" are refused. This branch means -b: run lets exactly one field option through and
        // turns -e away from storage sleds.
        if (std::strlen(value) != 1 || value[0] < '0' || value[0] > '2') {
            VelmarPrint("Invalid storage operation mode");
            return {VELMAR_ERR_FAILED, 0};
        }
        s = PeriphSetOpMode(&loc, static_cast<uint32_t>(value[0] - '0'));
    }
    return s == 0 ? Outcome{} : writeFailed(s, true);
}

Outcome run() {
    // Exactly one field option is allowed: -s with -t adds up to 2, none gives 0, and both are
    // syntax errors.
    const int fields =
        setchassisfru_s->count + setchassisfru_e->count + setchassisfru_t->count + setchassisfru_b->count;
    if (fields != 1 || setchassisfru_m->count == 0 || setchassisfru_p->count == 0) return syntax();
    const char *name = setchassisfru_m->sval[0];
    Module module = Module::Chassis;
    uint32_t switchNumber = 0;
    if (std::strncmp(name, "chassis", 7) == 0) {
        module = Module::Chassis;
    } else if (std::strncmp(name, "switch", 6) == 0) {
        if (VelmarGetValidSwitch(name) != 0) return syntax("Not a Valid switch");
        module = Module::Switch;
        // Finds the number by comparing the whole name with "switch-1" to "switch-6", so
        // "switch-4" gives 4.
        for (uint32_t n = 1; n <= 6; ++n)
            if (std::string_view(name) == "switch-" + std::to_string(n)) switchNumber = n;
    } else if (textkit::startsWithNoCase(name, "storage-") && (_gPlatInfo()->capabilities & kStorageSleds) != 0) {
        // Without the capability bit the same name falls through to the invalid-module error, as
        // if storage sleds were unknown.
        module = Module::Storage;
    } else {
        return syntax("invalid module for command setchassisfru");
    }
    // The asset tag and the operating mode exist on storage sleds only.
    if ((setchassisfru_t->count > 0 || setchassisfru_b->count > 0) && module != Module::Storage)
        return syntax("invalid module for command setchassisfru");
    // The tests above only look at the words given; privilege and password come next, ahead of
    // every write.
    if (VelmarStatus s = velmar::service::requireFullPrivilege(); s != VELMAR_OK) return {s, 0};
    if (!velmar::service::codeMatches(setchassisfru_p->sval[0])) return syntax("Invalid Password");
    if (setchassisfru_e->count > 0) {
        // The parser accepts one or two values for all forms, so the need for two is tested here.
        // The other fields use the first value only.
        if (setchassisfru_f->count != 2) {
            VelmarPrint("too few arguments for option -e\n");
            return syntax();
        }
        if (module != Module::Chassis) {
            VelmarPrint("-e option supported for chassis only\n");
            return syntax();
        }
        return setMacAddresses(setchassisfru_f->sval[0], setchassisfru_f->sval[1]);
    }
    const char *value = setchassisfru_f->sval[0];
    switch (module) {
    case Module::Chassis:
        // The callback puts the new tag into the block that was just read; true adds the
        // platform's code to the failure message.
        return changeControlPanel(
            true, [&](uint8_t *block) { return fru_update_srvc_tags(0, block, value, 0, FRU_BLOCK_SIZE); });
    case Module::Switch:
        if (uint32_t s = iom_set_service_tag(switchNumber, value); s != 0) {
            VelmarPrint("FRU write failed.");
            return {VELMAR_ERR_FAILED, s};
        }
        return {};
    case Module::Storage: return actOnStorage(name, value);
    }
    return {};
}

} // namespace

extern "C" {

void **VelmarSetChassisFruInit(void) { return setchassisfru_options.build(); }
void VelmarSetChassisUninit(void **table) { setchassisfru_options.release(table); }

VelmarStatus VelmarSetchassisfru(int argc, char **argv) {
    // Chosen before the null test below, because the failure log needs a command name even when
    // argv or its first word is null.
    const char *cmd = argv != nullptr && argv[0] != nullptr ? argv[0] : kSource;
    velmar::OptionTable table(VelmarSetChassisFruInit, VelmarSetChassisUninit);
    Outcome o;
    if (argv == nullptr || argc > kMaxWords) {
        o = syntax();
    } else if (!table) {
        VelmarError("Error while allocating the argtable\n");
        o = {VELMAR_ERR_SYNTAX, 0};
    } else if (table.parse(argc, argv) != VELMAR_OK) {
        o = {VELMAR_ERR_SYNTAX, 0};
    } else {
        o = run();
    }
    if (o.status == VELMAR_OK) {
        VelmarPrint("The fru was set successfully");
        return VELMAR_OK;
    }
    // A platform privilege refusal is translated into the command's own code and leaves before
    // failureExit, so it is not written to the system log there.
    if (o.status == PLAT_ERR_PRIVILEGE) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    return failureExit(cmd, o);
}

VelmarStatus VelmarSetchassisfruHelp(void) {
    velmar::printHelpHead("setchassisfru");
    VelmarPrint("velmar setchassisfru -m <module> -p <password> -s <servicetag>");
    VelmarPrint("velmar setchassisfru -m <module> -p <password> -b <opmode>");
    VelmarPrint("velmar setchassisfru -m <module> -p <password> -t <assettag>");
    VelmarPrint("velmar setchassisfru -m <module> -p <password> -e <mac0> <mac1>\n");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarPrint("     chassis");
    VelmarPrint("     switch-n : where n = 1 to 6, NOT available with -e");
    VelmarDisplayModuleHelp(0x8000);
    VelmarPrint("-s : ???");
    VelmarPrint("-e : ???\n");
    return VELMAR_OK;
}

} // extern "C"
