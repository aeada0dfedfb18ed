// setslotname: names one server slot (SERVER/BladeInfo bladeName) or chooses what the slot listings display
// (configuration key BLADESLOT_NAME_usehostname).
#include <cstdio>
#include <cstring>
#include <string>

#include "cfg_mgr.h"
#include "plat_info.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_namewrite.h"
#include "velmar_prop.h"

extern "C" {

void **VelmarSetslotnameInit(void);
void VelmarSetslotnameUninit(void **table);

} // extern "C"

// The name may arrive as one or two words, so an unquoted blank works. -h takes a number here and
// does not ask for help.
#define SETSLOTNAME_OPTIONS(OPT)                                                                                       \
    OPT(arg_int, setslotname_i, arg_int0("i", nullptr, "index", nullptr))                                              \
    OPT(arg_str, setslotname_value, arg_strn(nullptr, nullptr, nullptr, 0, 2, "Slot Name with blank"))                 \
    OPT(arg_int, setslotname_h, arg_int0("h", nullptr, "set hostname", nullptr))
VELMAR_OPTION_TABLE(setslotname, SETSLOTNAME_OPTIONS, 20)

namespace {

constexpr const char *kSource = "setslotname.cpp";
// The cut must stay above the limit: a name shortened to 24 or fewer would pass the length test
// instead of being refused.
constexpr size_t kNameCut = 26, kMaxName = 24;

VelmarStatus syntax() {
    VelmarError(VELMAR_MSG_SYNTAX);
    return VELMAR_ERR_SYNTAX;
}

// Used for names refused by the tests here and by the platform; rc is handed back so that each
// case keeps its own code.
VelmarStatus invalidName(const char *subcommand, VelmarStatus rc) {
    VelmarError("The slot name is invalid.");
    velmar::logFailed(subcommand, rc);
    return rc;
}

// The mode is passed on as text and must already be within 0 to 2. Both privilege codes become one
// status; other errors are reported and returned as they came.
VelmarStatus setDisplayMode(const char *subcommand, int mode) {
    const std::string value = std::to_string(mode);
    const uint32_t rc = cfgSetByNameWithPrivCheck(VelmarGetSidValue(), CFG_WAIT_FEATURE, velmar::cfgq::specialWrite(),
                                                  "BLADESLOT_NAME_usehostname", value.c_str());
    if (rc == PLAT_ERR_PRIVILEGE || rc == PLAT_ERR_PRIVILEGE_SSN) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (rc != 0) {
        velmar::reportWriteFailure(kSource, __LINE__, subcommand, "", rc);
        return rc;
    }
    VelmarPrint("The slot name was set successfully");
    return VELMAR_OK;
}

} // namespace

extern "C" {

void **VelmarSetslotnameInit(void) { return setslotname_options.build(); }

void VelmarSetslotnameUninit(void **table) { setslotname_options.release(table); }

VelmarStatus VelmarSetslotname(int argc, char **argv) {
    const velmar::OptionTable table(VelmarSetslotnameInit, VelmarSetslotnameUninit);
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_FAILED;
    }
    if (!table) return syntax();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    if (setslotname_h->count > 0) {
        const int mode = setslotname_h->ival[0];
        // "setslotname -h 1" has an argc of 3, so the count rules out a name word beside it.
        if (argc != 3 || setslotname_i->count > 0 || mode < 0 || mode > 2) return syntax();
        return setDisplayMode(argv[0], mode);
    }
    if (setslotname_i->count == 0 || setslotname_value->count == 0) return syntax();
    const int slot = setslotname_i->ival[0];
    const int slots = static_cast<int>(_gPlatInfo()->numServerSlots);
    if (slot < 1 || slot > slots) {
        VelmarError("Invalid index value. Only index values %d - %d are permitted.", 1, slots);
        return VELMAR_ERR_SYNTAX;
    }
    std::string name = setslotname_value->sval[0];
    // Joins two words with one blank: server 3 becomes "server 3", whatever spacing stood between
    // them on the command line.
    if (setslotname_value->count == 2) name += std::string(" ") + setslotname_value->sval[1];
    // A 40-character name drops to 26, still over 24, and is refused below. Characters past the
    // 26th are no longer seen by the character test.
    if (name.size() > kNameCut) name.resize(kNameCut);
    if (checkValidValueSet(name.c_str(), "\"'&\\") != 0) {
        VelmarError("The specified value is invalid.");
        return VELMAR_ERR_FAILED;
    }
    // 24 characters pass and 25 are refused; the message prints 25 because it says "less than".
    if (name.size() > kMaxName) {
        VelmarPrint("The length of the value is invalid. Permitted length is less than %d.",
                    static_cast<int>(kMaxName + 1));
        return VELMAR_ERR_REFUSED_STATE;
    }
    // An empty quoted word counts as a value, so the count test above does not catch it.
    if (name.empty()) {
        VelmarError("The slot name is empty.");
        return VELMAR_ERR_FAILED;
    }
    // Both characters are separators in the list built next; a name such as "a,b=c" would read as
    // a further pair.
    if (name.find_first_of("=,") != std::string::npos) return invalidName(argv[0], VELMAR_ERR_FAILED);
    // With slot 16 and a 24-character name the text takes 46 characters, so 128 bytes leave room.
    char list[128];
    std::snprintf(list, sizeof list, "%s=%d,%s=%s", "bladeNum", slot, "bladeName", name.c_str());
    const VelmarStatus rc = SetProperty("SERVER", "BladeInfo", list);
    switch (rc) {
    case 0: VelmarPrint("The slot name was set successfully"); return VELMAR_OK;
    case PLAT_ERR_PRIVILEGE:
    case PLAT_ERR_PRIVILEGE_SSN: VelmarError(VELMAR_MSG_PRIVILEGE); return VELMAR_ERR_PRIVILEGE;
    // The platform can still turn down a name that passed the tests above; it gets the same text,
    // with the platform's code.
    case PLAT_ERR_BM_INVALID_VALUE:
    case PLAT_ERR_INVALID_VALUE: return invalidName(argv[0], rc);
    case PLAT_ERR_BM_SLOT_NAME_IN_USE:
        VelmarError("The specified slot name is already in use.");
        velmar::logFailed(argv[0], rc);
        return rc;
    default: velmar::reportWriteFailure(kSource, __LINE__, argv[0], "BladeInfo", rc); return rc;
    }
}

VelmarStatus VelmarSetslotnameHelp(void) {
    velmar::printHelpHead("setslotname");
    VelmarPrint("velmar setslotname -i <slotNum> <slotname>");
    VelmarPrint("velmar setslotname -h <value>");
    velmar::printHelpSection("Valid Options:");
    // The upper limit comes from the platform and is the same number VelmarSetslotname checks
    // against.
    VelmarPrint("-i : <slotNum> : where slotNum = 1 to %d", static_cast<int>(_gPlatInfo()->numServerSlots));
    VelmarPrint("<slotname> : name for slot that is up to 15 characters.");
    VelmarPrint("-h : <value> : where value = 0 to 2");
    for (const char *mode : {"-h 0 displays Slotname", "-h 1 displays Hostname", "-h 2 displays Kyvra DNS Name"}) {
        velmar::printHelpRule();
        VelmarPrint("%s", mode);
    }
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- Set the name of slot 3 to server3");
    VelmarPrint("  velmar setslotname -i 3 server3\n");
    VelmarPrint("- Display the host names in the slot listings");
    VelmarPrint("  velmar setslotname -h 1\n");
    return VELMAR_OK;
}

} // extern "C"
