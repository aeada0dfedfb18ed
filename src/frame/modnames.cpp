// Module-name validators, server locations and server status.
#include <cstdio>
#include <cstring>

#include "blade_mgr.h"
#include "chassis_family.h"
#include "chassis_svc.h"
#include "iom_svc.h"
#include "plat_info.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"

namespace {

// Decides whether a module name typed by a user is valid on this chassis, and answers where a
// server sits and whether it is there. Numbered names are checked by building every allowed
// "<prefix>-<n>" up to the platform's count and comparing without regard to case, so no number is
// ever parsed from them. Server and storage names instead have their prefix skipped and the rest
// handed to the blade location parser. The status functions take such a location and combine the
// blade manager's presence answer with the slot information, to tell an empty slot from one
// covered by a server in another slot.
bool equalsNumbered(const char *name, const char *prefix, uint32_t n) {
    char want[64];
    std::snprintf(want, sizeof want, "%s-%u", prefix, n);
    return textkit::equalNoCase(name, want);
}

// 1-based n when the name is "<prefix>-<n>" for some n from 1 to count, else 0.
uint32_t matchNumbered(const char *name, const char *prefix, uint32_t count) {
    if (name == nullptr) return 0;
    // The whole text must agree, so with a count of 6 "switch-6" gives 6, while "switch-7" and
    // "switch-06" give 0. A count of 0 matches nothing.
    for (uint32_t n = 1; n <= count; ++n)
        if (equalsNumbered(name, prefix, n)) return n;
    return 0;
}

ChassisFamily family() { return ChassisFamilyOf(_gPlatInfo()->platformType); }

} // namespace

extern "C" {

// At most one of these three tests is true for a platform type; a family outside the three makes
// them all 0, so callers need to handle that case too.
int IsBladeEnclosure(void) { return family() == CHASSIS_FAMILY_BLADE_ENCLOSURE ? 1 : 0; }
int IsSharedStorageChassis(void) { return family() == CHASSIS_FAMILY_SHARED_STORAGE ? 1 : 0; }
int IsSledChassis(void) { return family() == CHASSIS_FAMILY_SLED ? 1 : 0; }

VelmarStatus VelmarGetServer(const char *name, BladeLoc *loc) {
    // The location is cleared before any check, so a failed call leaves slot and sub-slot zero
    // rather than old values.
    if (loc != nullptr) *loc = BladeLoc{0, 0};
    if (name == nullptr || loc == nullptr) return VELMAR_ERR_SYNTAX;
    // The prefix is optional: "server-3", "sled-3" and plain "3" all hand "3" to the parser.
    const char *rest = name;
    if (textkit::startsWithNoCase(name, "server-")) rest = name + 7;
    else if (textkit::startsWithNoCase(name, "sled-")) rest = name + 5;
    const BladeLoc *parsed = mms_blade_str_to_clt(rest);
    if (parsed == nullptr) return VELMAR_ERR_SYNTAX;
    *loc = *parsed;
    return VELMAR_OK;
}

VelmarStatus VelmarGetValidServer(const char *name) {
    // VelmarGetServer refuses a null location, so a throwaway one is passed when just the verdict
    // matters.
    BladeLoc scratch;
    return VelmarGetServer(name, &scratch);
}

VelmarStatus VelmarGetStorage(const char *name, BladeLoc *loc) {
    if (loc != nullptr) *loc = BladeLoc{0, 0};
    // The length test must come before name + 8, the length of "storage-", because a shorter name
    // would put that pointer past its terminator.
    if (name == nullptr || loc == nullptr || std::strlen(name) < 8) return VELMAR_ERR_SYNTAX;
    const BladeLoc *parsed = mms_blade_str_to_clt(name + 8);
    if (parsed == nullptr) return VELMAR_ERR_SYNTAX;
    *loc = *parsed;
    return VELMAR_OK;
}

VelmarStatus VelmarGetValidSwitch(const char *name) {
    return matchNumbered(name, "switch", _gPlatInfo()->numIoms) ? VELMAR_OK : VELMAR_ERR_SYNTAX;
}

// The index is 1-based and optional, and it is left untouched when the name is refused.
VelmarStatus VelmarGetValidSwitchIndex(const char *name, int *index) {
    const uint32_t n = matchNumbered(name, "switch", _gPlatInfo()->numIoms);
    if (n == 0) return VELMAR_ERR_SYNTAX;
    if (index != nullptr) *index = static_cast<int>(n);
    return VELMAR_OK;
}

VelmarStatus VelmarGetValidIomInf(const char *name) {
    return matchNumbered(name, "iominf", _gPlatInfo()->numIoms) ? VELMAR_OK : VELMAR_ERR_SYNTAX;
}

VelmarStatus VelmarGetValidPS(const char *name) {
    return matchNumbered(name, "ps", _gPlatInfo()->numPsus) ? VELMAR_OK : VELMAR_ERR_SYNTAX;
}

VelmarStatus VelmarGetValidZHC(const char *name) {
    if (name == nullptr) return VELMAR_ERR_SYNTAX;
    const uint32_t count = _gPlatInfo()->numControllers;
    // With a single controller the bare name is the valid one and "zhc-1" is refused; otherwise
    // the number is required.
    if (ZHC_Cap_IsSingleZHC() != 0)
        return (count >= 1 && textkit::equalNoCase(name, "zhc")) ? VELMAR_OK : VELMAR_ERR_SYNTAX;
    return matchNumbered(name, "zhc", count) ? VELMAR_OK : VELMAR_ERR_SYNTAX;
}

VelmarStatus VelmarGetValidFan(const char *name) {
    if (name == nullptr) return VELMAR_ERR_SYNTAX;
    const PlatInfo *p = _gPlatInfo();
    const uint32_t total = p->numFans + p->numBlowers;
    const bool sharedStorage = IsSharedStorageChassis() != 0;
    // On shared storage the blowers follow the fans in one count: with 4 fans and 2 blowers, n = 5
    // is compared with "Blower-1". On other chassis the same six are "fan-1" to "fan-6".
    for (uint32_t n = 1; n <= total; ++n) {
        const bool match = !sharedStorage    ? equalsNumbered(name, "fan", n)
                           : n <= p->numFans ? equalsNumbered(name, "Fan", n)
                                             : equalsNumbered(name, "Blower", n - p->numFans);
        if (match) return VELMAR_OK;
    }
    return VELMAR_ERR_SYNTAX;
}

VelmarStatus VelmarGetValidFabric(const char *name) {
    if (name == nullptr) return VELMAR_ERR_SYNTAX;
    // Fabric A, also called kyvra, is accepted on every chassis, while B and C need a blade
    // enclosure.
    if (textkit::equalNoCase(name, "kyvra") || textkit::equalNoCase(name, "A")) return VELMAR_OK;
    if (IsBladeEnclosure() && (textkit::equalNoCase(name, "B") || textkit::equalNoCase(name, "C"))) return VELMAR_OK;
    return VELMAR_ERR_SYNTAX;
}

// Fills the collection with the named servers that are present. Names are checked as the loop
// goes, so a failure partway can leave earlier servers in the collection, and it should be used
// only after VELMAR_OK.
VelmarStatus VelmarVerifyMultipleServers(int count, char **names, BladeLocCollection *coll) {
    if (count <= 0 || names == nullptr || coll == nullptr || blade_loc_coll_init(coll) != 0) return VELMAR_ERR_SYNTAX;
    int absent = 0;
    for (int i = 0; i < count; ++i) {
        BladeLoc loc;
        if (VelmarGetServer(names[i], &loc) != VELMAR_OK) {
            VelmarError(VELMAR_MSG_SYNTAX);
            return VELMAR_ERR_SYNTAX;
        }
        // The whole list is searched, not just the later names, so a repeated name is refused
        // before its first copy is added. names[i] cannot be null here because VelmarGetServer
        // accepted it.
        for (int j = 0; j < count; ++j) {
            if (j != i && names[j] != nullptr && textkit::equalNoCase(names[i], names[j])) {
                VelmarError(VELMAR_MSG_SYNTAX);
                return VELMAR_ERR_SYNTAX;
            }
        }
        uint8_t present = 0;
        // A server whose presence cannot be read is neither added nor counted as absent.
        if (bm_is_blade_present(&loc, &present) != 0) continue;
        if (present) {
            if (uint32_t rc = blade_loc_coll_add(coll, &loc); rc != 0) {
                os_log(1, 2, "%s: Failed add to blade location collection, rc = %d\n", "VelmarVerifyMultipleServers",
                       static_cast<int>(rc));
                return VELMAR_ERR_SYNTAX;
            }
        } else {
            ++absent;
        }
    }
    // Absent servers are an error only when every name is absent: with three names and one server
    // present, the call succeeds and the collection holds that one.
    if (absent == count) {
        VelmarError("%s module(s) not present in the chassis.", "Specified");
        return VELMAR_ERR_SYNTAX;
    }
    return VELMAR_OK;
}

VelmarStatus VelmarIsSwitchPresent(const char *name, int *present) {
    // The list is static, which keeps 16 KB off the stack but makes it shared by all calls, so
    // they must not overlap. Clearing it keeps an earlier answer from being parsed again.
    static char list[16384];
    std::memset(list, 0, sizeof list);
    const VelmarStatus status = GetProperty("IOM", "IOInfo", sizeof list, list);
    const uint32_t n = matchNumbered(name, "switch", _gPlatInfo()->numIoms);
    // For an unmatched name *present stays as it was, and the returned status speaks of the
    // property read alone, so the caller should set a starting value.
    if (n != 0 && present != nullptr) {
        char key[32], value[64] = {};
        // Switch 2 is looked up under the key "iomPresent2"; a missing key or a value other than
        // "1" counts as not present.
        std::snprintf(key, sizeof key, "%s%u", "iomPresent", n);
        *present = (parseValueFromList(list, key, value, sizeof value) == 0 && std::strcmp(value, "1") == 0) ? 1 : 0;
    }
    return status;
}

// Prints for two status codes and stays silent for the rest.
void VelmarDisplayBasicServerErrors(uint32_t status, const BladeLoc *loc) {
    const char *text = loc ? mms_blade_clt_to_str(loc) : nullptr;
    if (text == nullptr) text = "";
    if (status == PLAT_ERR_SERVER_NOT_PRESENT) {
        VelmarError("Server %s is not present.", text);
    } else if (status == PLAT_ERR_EXTENSION_SLOT) {
        int master = 0;
        const uint32_t slot = loc ? loc->slot : 0;
        if (uint32_t rc = BladeGetMasterSlot(slot, &master); rc == 0) {
            VelmarError("Server in slot %d is an extension of the server in slot %d.", static_cast<int>(slot), master);
        } else {
            VelmarError(VELMAR_MSG_FAILED);
            os_log(1, 4, "Server slot status failed, STATUS = 0x%X", rc);
        }
    }
}

// With a name, loc receives the parsed location; with a null name, loc is the input. The
// explanation goes to msg instead of being printed, cut to size, and it stays empty when the
// server is present.
int VelmarGetServerStatus(const char *name, BladeLoc *loc, char *msg, uint32_t size) {
    auto write = [&](const char *fmt, auto... values) {
        if (msg != nullptr && size > 0) std::snprintf(msg, size, fmt, values...);
    };
    if (msg != nullptr && size > 0) msg[0] = '\0';
    if (name != nullptr) {
        if (loc == nullptr || VelmarGetServer(name, loc) != VELMAR_OK) {
            write("%s", VELMAR_MSG_SYNTAX);
            return VELMAR_SERVER_STATUS_BAD_NAME;
        }
    }
    BladeSlotInfo info;
    std::memset(&info, 0, sizeof info);
    uint8_t present = 0;
    // A null loc can arrive here when name is null, so it is tested before loc->slot is read. A
    // presence value above 1 is treated as unknown.
    if (loc == nullptr || bm_get_blade_slot_info(loc->slot, &info) != 0 || bm_is_blade_present(loc, &present) != 0 ||
        present > 1) {
        write("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_SERVER_STATUS_UNDETERMINED;
    }
    if (present == 1) return VELMAR_SERVER_STATUS_PRESENT;
    const char *text = mms_blade_clt_to_str(loc);
    if (text == nullptr) text = "";
    // This is asked only after the server was found absent, so a covered slot is reported with its
    // master instead of as empty.
    if (const int master = VelmarExtensionMasterSlot(loc->slot, &info); master != 0) {
        write("Server in slot %s is an extension of the server in slot %d.", text, master);
        return VELMAR_SERVER_STATUS_EXTENSION;
    }
    write("Server %s is not present.", text);
    return VELMAR_SERVER_STATUS_NOT_PRESENT;
}

int VelmarExtensionMasterSlot(uint32_t slot, const BladeSlotInfo *info) {
    if (info == nullptr ||
        (info->slotStatus != SLOT_STATUS_EXTENSION && info->slotStatus != SLOT_STATUS_EXTENSION_SUBSLOTS))
        return 0;
    return VelmarListedExtensionMaster(slot, info->masterSlot);
}

int VelmarListedExtensionMaster(uint32_t slot, long named) {
    // Without a master named, the server's upper half is half the slots up (one slot on a sled chassis).
    const ChassisFamily f = family();
    const uint32_t slots = _gPlatInfo()->numServerSlots;
    const int64_t half = f == CHASSIS_FAMILY_BLADE_ENCLOSURE || f == CHASSIS_FAMILY_SHARED_STORAGE ? slots / 2 : 1;
    // Without a named master, slot 11 of a 16-slot blade enclosure gives 11 - 8 = 3, and slot 3
    // gives -5, which the range check turns into 0. The signed 64-bit type keeps that subtraction
    // from wrapping.
    const int64_t master = named != 0 ? named : static_cast<int64_t>(slot) - half;
    if (master < 1 || master > static_cast<int64_t>(slots) || master == static_cast<int64_t>(slot)) return 0;
    return static_cast<int>(master);
}

int VelmarIsBladePresent(int slot) {
    BladeSlotInfo info;
    std::memset(&info, 0, sizeof info);
    // Zero and negative slots are refused before the cast, which would turn a negative one into a
    // huge slot number.
    if (slot <= 0 || bm_get_blade_slot_info(static_cast<uint32_t>(slot), &info) != 0) return 0;
    return info.slotStatus == SLOT_STATUS_PRESENT ? 1 : 0;
}

VelmarStatus VelmarCheckIomSecureMode(uint32_t n, int *mode) {
    int m = 0;
    if (const uint32_t rc = iom_get_bypass_mode(n, &m); rc != 0) return rc;
    // The mode is stored before the secure test, so the caller gets it with the error as well. A
    // failed read returns its own code without a message.
    if (mode != nullptr) *mode = m;
    if (m != 1) return VELMAR_OK;
    VelmarError("The specified operation is not supported when IO Module is functioning in Secure mode.");
    return VELMAR_ERR_IOM_SECURE_MODE;
}

} // extern "C"
