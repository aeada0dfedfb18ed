// getioinfo: the I/O module table, the stacking table (-s) and the optional plug-in modules (-o).
#include <argtable2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chassis_svc.h"
#include "iom_svc.h"
#include "plat_info.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using namespace velmar::reports;

extern "C" {

struct arg_str *getioinfo_m = nullptr;
struct arg_lit *getioinfo_s = nullptr;
struct arg_lit *getioinfo_o = nullptr;
struct arg_end *getioinfo_end = nullptr;
int getioinfo_numopt = 4;

typedef struct PropertyColumnRow {
    const char *header;
    const char *key;
} PropertyColumnRow;

const PropertyColumnRow ioinfoZHCTable[] = {
    {"<IO>", "Switch"},          {"<Name>", "iomName"},
    {"<Type>", "iomFabricType"}, {"<Presence>", "iomPresent"},
    {"<POST>", "iomBootStatus"}, {"<Power>", "iomPoweredOn"},
    {"<Role>", "iomStackRole"},  {"<SecureMode>", "iomBypassModeIsEnabled"},
    {"<Mode>", "iomMode"},       {nullptr, nullptr},
};

const PropertyColumnRow iostackinfoZHCTable[] = {
    {"<Chassis>", "iomChassis"}, {"<IO>", "iomLocation"}, {"<Slot>", "iomLocation"},    {"<Presence>", "iomPresent"},
    {"<Role>", "iomStackRole"},  {"<Unit>", "iomUnit"},   {"<Stack ID>", "iomStackID"}, {nullptr, nullptr},
};

const char *const qorfModuleTypeNames[6] = {
    "4x10G Base-T QorfIO Module", "4x10G SFP+ QorfIO Module", "2x40G QSFP+ QorfIO Module",
    "4xFC QorfIO Module",         "QorfIO Module Absent",     "N/A",
};

} // extern "C"

namespace {

constexpr const char *kSource = "getioinfo";
constexpr const char *kCmd = "getioinfo";
constexpr uint32_t kListSize = 16384;
constexpr uint32_t kStackListSize = 4096;
constexpr uint32_t kValueSize = 256;
constexpr size_t kCellMax = 286;
constexpr size_t kLineMax = 511;

constexpr uint32_t kFlagModule = 1;
constexpr uint32_t kFlagStack = 2;
constexpr uint32_t kFlagOptional = 4;

int ioWidth(std::string_view h) {
    if (h == "<IO>") return 10;
    if (h == "<Name>") return 31;
    if (h == "<Type>") return 19;
    if (h == "<Presence>" || h == "<POST>") return 13;
    if (h == "<Power>") return 12;
    return 15;
}

int stackWidth(std::string_view h) {
    if (h == "<Chassis>") return 11;
    if (h == "<IO>") return 10;
    if (h == "<Slot>" || h == "<Unit>") return 8;
    if (h == "<Presence>") return 13;
    if (h == "<Role>") return 12;
    return 19;
}

std::string val(const char *list, const std::string &key, bool *found = nullptr) {
    std::string v;
    const bool f = lookup(list, key.c_str(), v, kValueSize);
    if (found) *found = f;
    return v;
}

void cell(std::string &line, int width, const std::string &text) { appendCell(line, width, text, kCellMax, kLineMax); }

const char *roleName(const std::string &v) {
    if (v == "0") return "Master";
    if (v == "1") return "Member";
    if (v == "2") return "Standalone";
    if (v == "3") return "Standby";
    return nullptr;
}

bool noStackId(const char *id) { return id[0] == '\0' || std::strcmp(id, "00:00:00:00:00:00") == 0; }

void printSyntax() { VelmarError(VELMAR_MSG_SYNTAX); }

} // namespace

extern "C" {

VelmarStatus VelmarPrintIOInfo(uint32_t flags, uint32_t module) {
    const bool secure = ZHC_Cap_IsSecureMode() != 0;
    std::string buf(kListSize, '\0');
    const VelmarStatus rs = GetProperty("IOM", "IOInfo", kListSize, buf.data());
    if (VelmarIsPrivilegeStatus(rs)) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (rs != VELMAR_OK) return failureTail(kCmd, kSource, __LINE__, rs);
    const char *list = buf.c_str();
    if (list[0] == '\0') {
        VelmarPrint("Failed to get information from IO modules.");
        return failureTail(kCmd, kSource, __LINE__, VELMAR_ERR_FAILED);
    }
    std::string header;
    for (const PropertyColumnRow *c = ioinfoZHCTable; c->header != nullptr; ++c) {
        if (std::string_view(c->header) == "<SecureMode>" && !secure) continue;
        cell(header, ioWidth(c->header), c->header);
    }
    VelmarPrint("%s", header.c_str());

    VelmarStatus status = VELMAR_OK;
    bool extension = false, shown = false;
    int mode = 0;
    const uint32_t numIoms = _gPlatInfo()->numIoms;
    for (uint32_t n = 1; n <= numIoms; ++n) {
        const std::string idx = std::to_string(n);
        std::string line, master;
        const auto revision = static_cast<uint16_t>(codeValue(val(list, "iomCmdRevision" + idx).c_str()));
        const auto slave = static_cast<uint16_t>(codeValue(val(list, "iomSlaveStatus" + idx).c_str()));
        bool stopped = false;
        for (const PropertyColumnRow *c = ioinfoZHCTable; c->header != nullptr && !stopped; ++c) {
            const std::string_view h = c->header;
            const std::string presence = val(list, "iomPresent" + idx);
            if (presence == "3") {
                extension = shown = true;
                master = val(list, "iomMasterSlot" + idx);
            } else if (presence == "1") {
                shown = true;
                extension = false;
            } else if (presence == "0") {
                shown = extension = false;
            }
            const bool live = shown && !extension;
            const std::string v = h == "<IO>" ? std::string() : val(list, c->key + idx);
            std::string text;
            if (h == "<IO>") {
                text = std::string(c->key) + "-" + idx;
                text.resize(std::min<size_t>(text.size(), 8));
            } else if (h == "<Name>") {
                text = !shown ? "N/A" : (extension && master != "0") ? "Extension(" + master + ")" : v;
            } else if (h == "<Type>") {
                if (extension) {
                    text = "N/A";
                } else {
                    char code[kValueSize];
                    std::snprintf(code, sizeof code, "%s", v.c_str());
                    decodeIOMString(code);
                    text = code;
                }
            } else if (h == "<Presence>") {
                if (v == "3") text = "N/A";
                else if (v == "1") text = "Present";
                else if (v == "0") text = "Not Present";
                else stopped = true;
            } else if (h == "<Power>") {
                text = !live ? "N/A" : v == "1" ? "ON" : v == "0" ? "OFF" : "Unknown";
            } else if (h == "<POST>") {
                if (!live) text = "N/A";
                else if (v == "1") text = "OK";
                else if (v == "0") text = "Unknown";
                else if (v == "2") text = "In Progress";
                else if (v == "3") text = "Failed";
                else stopped = true;
            } else if (h == "<Role>") {
                if (!live) {
                    text = "N/A";
                } else if (revision < 2) {
                    if (slave == 0) text = "Master";
                    else if (slave == 1) text = "Member";
                    else stopped = true;
                } else if (const char *r = roleName(v)) {
                    text = r;
                } else {
                    stopped = true;
                }
            } else if (h == "<SecureMode>") {
                if (!secure) continue;
                if (!live) {
                    text = "N/A";
                } else {
                    (void)iom_get_bypass_mode(n, &mode);
                    text = mode == 1 ? "Yes" : "No";
                }
            } else if (h == "<Mode>") {
                if (!live) text = "N/A";
                else if (v == "1") text = "Full Switch";
                else if (v == "2") text = "Standalone";
                else if (v == "3") text = "PMUX";
                else if (v == "4") text = "Stacking";
                else text = "N/A";
            }
            if (!stopped) cell(line, ioWidth(h), text);
        }
        if (stopped) {
            status = VELMAR_ERR_FAILED;
            extension = false;
            shown = true;
        }
        if ((flags & kFlagModule) == 0 || n == module) VelmarPrint("%s", line.c_str());
    }
    return failureTail(kCmd, kSource, __LINE__, status);
}

VelmarStatus VelmarPrintStackInfo(uint32_t flags, uint32_t module) {
    std::string header;
    for (const PropertyColumnRow *c = iostackinfoZHCTable; c->header != nullptr; ++c) {
        std::string h;
        cell(h, stackWidth(c->header), c->header);
        if (std::string_view(c->header) == "<Stack ID>") h.resize(18);
        header += h;
    }
    if ((flags & kFlagModule) == 0) {
        VelmarPrint("%s", header.c_str());
        char chassis[64] = "";
        if (GetCfgmgrProperty("RO_chassis_service_tag", chassis, sizeof chassis) != VELMAR_OK) chassis[0] = '\0';
        for (uint32_t n = 1; n <= _gPlatInfo()->numIoms; ++n) {
            IomInfoRecord info{};
            IomStatusRecord st{};
            if (iom_get_info(n, &info) != 0 || iom_get_status(n, &st) != 0) {
                VelmarError(VELMAR_MSG_FAILED);
                return VELMAR_ERR_FAILED;
            }
            std::string line;
            char label[sizeof info.slotLabel + 1] = "";
            std::memcpy(label, info.slotLabel, sizeof info.slotLabel);
            info.stackId[sizeof info.stackId - 1] = '\0';
            const bool present = info.present != 0;
            const bool stacked = present && info.stackingRevision >= 2;
            cell(line, 11, chassis);
            cell(line, 10, "Switch-" + std::to_string(n));
            cell(line, 8, label);
            cell(line, 13, present ? "Present" : "Not Present");
            const char *role = "N/A";
            if (present) {
                if (info.stackingRevision < 2)
                    role = st.slaveStatus == 0 ? "Master" : st.slaveStatus == 1 ? "Member" : nullptr;
                else role = roleName(std::to_string(info.stackRole));
            }
            if (role != nullptr) {
                cell(line, 12, role);
                cell(line, 8, stacked ? std::to_string(info.unit) : "N/A");
                cell(line, 19, !stacked || noStackId(info.stackId) ? "N/A" : info.stackId);
            }
            VelmarPrint("%s", line.c_str());
        }
        return VELMAR_OK;
    }

    IomInfoRecord own{};
    if (iom_get_info(module, &own) != 0) {
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    if (own.stackingRevision <= 2) {
        VelmarError("The specified operation is not supported.");
        return VELMAR_ERR_NOT_SUPPORTED;
    }
    own.stackId[sizeof own.stackId - 1] = '\0';
    std::string buf(kStackListSize, '\0');
    (void)GetProperty("IOM", "IOStackInfo", kStackListSize, buf.data());
    const char *list = buf.c_str();
    const long busy = codeValue(val(list, "iom_status_" + std::to_string(module)).c_str());
    if (busy == 21526) {
        VelmarError("A previous operation is in progress, please try again later.");
        return VELMAR_ERR_FAILED;
    }
    if (busy != 0) {
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    if (list[0] == '\0') {
        VelmarPrint("Failed to get information from IO modules.");
        return VELMAR_OK;
    }
    VelmarPrint("%s", header.c_str());
    static constexpr const char *kSlots[] = {"A1", "A2", "B1", "B2", "C1", "C2"};
    for (int k = 1; k <= 6; ++k) {
        std::string line;
        bool stopped = false;
        for (const PropertyColumnRow *c = iostackinfoZHCTable; c->header != nullptr && !stopped; ++c) {
            const std::string_view h = c->header;
            bool found = false;
            const std::string v =
                val(list, std::string(c->key) + std::to_string(module) + "-" + std::to_string(k), &found);
            if (!found) return VELMAR_OK;
            std::string text = v;
            if (h == "<IO>") {
                text = "Switch-" + std::to_string(codeValue(v.c_str()));
            } else if (h == "<Slot>") {
                const long s = v.size() == 1 ? codeValue(v.c_str()) : 0;
                if (s >= 1 && s <= 6) text = kSlots[s - 1];
                else stopped = true;
            } else if (h == "<Presence>") {
                text = "Present";
            } else if (h == "<Role>") {
                if (const char *r = roleName(v)) text = r;
                else stopped = true;
            } else if (h == "<Stack ID>") {
                text = noStackId(own.stackId) ? "N/A" : v;
            }
            if (!stopped) cell(line, stackWidth(h), text);
        }
        VelmarPrint("%s", line.c_str());
    }
    return VELMAR_OK;
}

VelmarStatus VelmarPrintQorfFixedInformation(uint32_t flags, uint32_t module) {
    const uint32_t numIoms = _gPlatInfo()->numIoms;
    if (module > numIoms) {
        VelmarError("ZUL917 : The syntax of the specified command is not correct.\n"
                    "       See the command help text. To see the help text, run\n"
                    "       \"velmar help <subcommand>\"");
        return VELMAR_ERR_FAILED;
    }
    VelmarPrint("%-*s  %-*s  %-*s", 15, "<IO>", 20, "<Module>", 25, "<Module Type>");
    const bool blade = IsBladeEnclosure() != 0;
    std::string buf(kListSize, '\0');
    for (uint32_t n = (flags & kFlagModule) ? module : 1; n <= ((flags & kFlagModule) ? module : numIoms); ++n) {
        buf[0] = '\0';
        (void)IOMGetInfoByIndex(buf.data(), kListSize, n);
        const std::string idx = std::to_string(n);
        bool found = false;
        const std::string st = val(buf.c_str(), "iomQorfIOModStatus" + idx, &found);
        const long status = found ? codeValue(st.c_str()) : 1;
        if (!blade) continue;
        for (int m = 1; m <= 2; ++m) {
            const auto type = static_cast<uint16_t>(
                codeValue(val(buf.c_str(), "iomQorfIOMod" + std::to_string(m) + "Type" + idx).c_str()));
            const char *name = status == 0 ? qorfModuleTypeNames[type > 5 ? 5 : type] : "N/A";
            char label[32];
            std::snprintf(label, sizeof label, "%s %d", "Optional Module", m);
            VelmarPrint("%-*s  %-*s  %-*s", 15, m == 1 ? ("Switch-" + idx).c_str() : "", 20, label, 25, name);
        }
    }
    return VELMAR_OK;
}

void **VelmarGetioinfoInit(void) {
    getioinfo_m = arg_str0("m", nullptr, "module", "");
    getioinfo_s = arg_lit0("s", nullptr, "");
    getioinfo_o = arg_lit0("o", nullptr, "get Qorf / Fixed Module Info");
    getioinfo_end = arg_end(20);
    void **table = optionTable({getioinfo_m, getioinfo_s, getioinfo_o, getioinfo_end});
    if (table == nullptr) {
        getioinfo_m = nullptr;
        getioinfo_s = nullptr;
        getioinfo_o = nullptr;
        getioinfo_end = nullptr;
    }
    return table;
}

void VelmarGetioinfoUninit(void **table) {
    if (table == nullptr) return;
    arg_freetable(table, static_cast<size_t>(getioinfo_numopt));
    std::free(table);
    getioinfo_m = nullptr;
    getioinfo_s = nullptr;
    getioinfo_o = nullptr;
    getioinfo_end = nullptr;
}

VelmarStatus VelmarGetioinfo(int argc, char **argv) {
    void **table = VelmarGetioinfoInit();
    if (argv == nullptr) {
        traceAssert(kSource, __LINE__);
        printSyntax();
        VelmarGetioinfoUninit(table);
        return VELMAR_ERR_SYNTAX;
    }
    if (argc > 4) {
        printSyntax();
        VelmarGetioinfoUninit(table);
        return VELMAR_ERR_SYNTAX;
    }
    if (table == nullptr || arg_nullcheck(table) != 0) {
        traceAssert(kSource, __LINE__);
        VelmarGetioinfoUninit(table);
        return VELMAR_ERR_SYNTAX;
    }
    VelmarStatus status = VELMAR_OK;
    if (arg_parse(argc, argv, table) > 0) {
        printSyntax();
        status = VELMAR_ERR_SYNTAX;
    } else {
        uint32_t flags = 0;
        if (getioinfo_m->count > 0) flags |= kFlagModule;
        if (getioinfo_s->count > 0) flags |= kFlagStack;
        if (getioinfo_o->count > 0) flags |= kFlagOptional;
        const char *text = (flags & kFlagModule) ? getioinfo_m->sval[0] : nullptr;
        int module = 0;
        status = VELMAR_OK;
        if ((flags & kFlagStack) && (flags & kFlagOptional)) {
            printSyntax();
            status = VELMAR_ERR_SYNTAX;
        } else if ((flags & kFlagOptional) && !IsBladeEnclosure()) {
            char model[256] = "";
            const uint32_t s = GetChassisModelName(model, sizeof model);
            if (s != 0) {
                VelmarError("velmar command failed");
                status = s;
            } else {
                VelmarError("The specified option (-o) is not supported for %s.", model);
                status = VELMAR_ERR_FAILED;
            }
        } else if (text != nullptr) {
            uint8_t present = 0;
            if (VelmarGetValidSwitchIndex(text, &module) != VELMAR_OK ||
                IOMPresence(VelmarGetSidValue(), text, &present) != 0) {
                printSyntax();
                status = VELMAR_ERR_SYNTAX;
            } else if (present == 0) {
                VelmarError("Switch %u is not present.", static_cast<unsigned>(module));
                status = VELMAR_ERR_SYNTAX;
            }
        }
        if (status == VELMAR_OK) {
            const auto n = static_cast<uint32_t>(module);
            if (flags & kFlagStack) status = VelmarPrintStackInfo(flags, n);
            else if (flags & kFlagOptional) status = VelmarPrintQorfFixedInformation(flags, n);
            else status = VelmarPrintIOInfo(flags, n);
        }
    }
    VelmarGetioinfoUninit(table);
    return status;
}

VelmarStatus VelmarGetioinfoHelp(void) {
    const bool blade = IsBladeEnclosure() != 0;
    VelmarPrint("%s", "");
    VelmarPrint("getioinfo -- %s\n", "display general IO information and stack information");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar getioinfo [-m <module>] [-s]");
    if (blade) VelmarPrint("velmar getioinfo -o");
    VelmarPrint("%s", "");
    VelmarPrint("%s", std::string(79, '-').c_str());
    VelmarPrint("%s", "");
    VelmarPrint("Valid Options:\n");
    VelmarPrint("-m : <module> : must be one of the following values:");
    VelmarDisplayModuleHelp(MODULE_HELP_SWITCH);
    VelmarPrint("-s : displays stack information.\n");
    if (blade) VelmarPrint("-o : displays QGM Qorf modules information.\n");
    return VELMAR_OK;
}

} // extern "C"
