// psocupdate: shows or updates the firmware of an I/O module's PIC or PSoC microcontroller, from a TFTP server
// or from an image file of the controller.
#include <argtable2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "iom_svc.h"
#include "str_helpers.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"
#include "velmar_service.h"

// Serves two kinds of microcontroller and two sources of firmware with one command.
// VelmarPsocupdate settles the type, the privilege and the password, lets checkOptions test how
// the options fit together, and then calls either showVersion or update. The options given for an
// update are folded into a bit mask, and only two masks are accepted. PIC operations report
// through PrintPicStatus before mapStatus forms the command's status; PSoC operations go to
// mapStatus directly.
#define PSOCUPDATE_OPTIONS(OPT)                                                                                        \
    OPT(arg_str, psocupdate_option_a, arg_str0("a", nullptr, "address", nullptr))                                      \
    OPT(arg_str, psocupdate_option_d, arg_str0("d", nullptr, "path", nullptr))                                         \
    OPT(arg_str, psocupdate_option_p, arg_str0("p", nullptr, "password", nullptr))                                     \
    OPT(arg_lit, psocupdate_option_v, arg_lit0("v", nullptr, "version"))                                               \
    OPT(arg_int, psocupdate_option_i, arg_int0("i", nullptr, "index", nullptr))                                        \
    OPT(arg_str, psocupdate_option_t, arg_str0("t", nullptr, "type", nullptr))
VELMAR_OPTION_TABLE(psocupdate, PSOCUPDATE_OPTIONS, 20)

extern "C" {
void **VelmarPsocupdateInit(void);
void VelmarPsocupdateUninit(void **table);
VELMAR_API void PrintPicStatus(int slot, uint32_t status, const char *operation, const char *path);
}

namespace {

constexpr const char *kSource = "psocupdate";
constexpr int kMinWords = 5;
constexpr size_t kMaxPath = 64;
constexpr int kFirstSlot = 1, kLastSlot = 6;
constexpr uint32_t kPathBit = 0x04, kAddressBit = 0x10, kIndexBit = 0x40; // -v (0x20) is handled first
// An update from a server needs path, address and index, 0x04 + 0x10 + 0x40 = 0x54; an update from
// a local file needs path and index, 0x44.
constexpr uint32_t kTftpUpdate = kPathBit | kAddressBit | kIndexBit, kFileUpdate = kPathBit | kIndexBit;
constexpr uint32_t kIomListSize = 16384;

bool given(const struct arg_str *o) { return o->count > 0; }

// The status step: 0 stays 0, the privilege statuses give 0x6209, 0x6202 ends quietly, others the tail.
VelmarStatus mapStatus(uint32_t status) {
    if (status == VELMAR_ERR_SYNTAX) return VELMAR_ERR_SYNTAX;
    if (status == PLAT_ERR_PRIVILEGE || status == PLAT_ERR_PRIVILEGE_SSN) {
        VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    if (status == 0) return VELMAR_OK;
    velmar::traceFailure(kSource, kSource, __LINE__, status);
    VelmarError(VELMAR_MSG_FAILED);
    return status;
}

// The option rules: 0 when they hold; a rule that ends the command at once, or those that let the others be
// tested first, give 0x6202.
VelmarStatus checkOptions() {
    // The status is remembered so that several complaints can appear in one run: a path that is
    // too long and a bad address are both reported. The index test returns at once, so with index
    // 7 the later rules are not tested.
    VelmarStatus status = VELMAR_OK;
    const bool path = given(psocupdate_option_d), address = given(psocupdate_option_a);
    const bool index = psocupdate_option_i->count > 0, version = psocupdate_option_v->count > 0;
    // A path of exactly 64 characters passes; 65 are refused.
    if (path && std::strlen(psocupdate_option_d->sval[0]) > kMaxPath) {
        VelmarError("Specified path is too long.");
        status = VELMAR_ERR_SYNTAX;
    }
    if (address && StrIsIpAddress(psocupdate_option_a->sval[0]) == 0) {
        VelmarError("The specified IP address is not valid.");
        status = VELMAR_ERR_SYNTAX;
    }
    if (index && (psocupdate_option_i->ival[0] < kFirstSlot || psocupdate_option_i->ival[0] > kLastSlot)) {
        VelmarError("Invalid index value. Only index values %d - %d are permitted.", kFirstSlot, kLastSlot);
        return VELMAR_ERR_SYNTAX;
    }
    if (version && !index) {
        VelmarError("-v requires -i to be specified");
        status = VELMAR_ERR_SYNTAX;
    }
    // An address without a path names a server but no file, so nothing could be fetched.
    if (address && !path) {
        VelmarError("-a requires -d to be specified");
        return VELMAR_ERR_SYNTAX;
    }
    // Here the general syntax error is given, not a message naming the missing option.
    if (path && !index) return velmar::service::syntaxError();
    return status;
}

// The two types have different sources: the PIC version comes from a direct query of the module,
// the PSoC version from the property list of all modules. The slot is valid here because
// checkOptions refuses -v without an index in range.
VelmarStatus showVersion(int slot, bool pic) {
    if (pic) {
        IomPicFwInfo info{};
        if (uint32_t s = iom_get_fw_info(static_cast<uint32_t>(slot), &info); s != 0) {
            PrintPicStatus(slot, s, "version check", nullptr);
            VelmarPrint("%s", "");
            return mapStatus(s);
        }
        // A module without PIC update support is an answer and not a failure, so the command still
        // ends with success.
        if (info.supported == 0) VelmarPrint("This IOM does not support PIC update.");
        else
            VelmarPrint("Major version: %d, Minor version: %d", static_cast<int>(info.major),
                        static_cast<int>(info.minor));
        return VELMAR_OK;
    }
    std::string list(kIomListSize, '\0');
    if (VelmarStatus s = GetProperty("IOM", "IOInfo", kIomListSize, list.data()); s != VELMAR_OK) {
        VelmarPrint("%s", "");
        return mapStatus(s);
    }
    char value[128] = "";
    // The key carries the slot number: slot 2 reads "iomPsocVer2".
    parseValueFromList(list.c_str(), ("iomPsocVer" + std::to_string(slot)).c_str(), value, sizeof value);
    VelmarPrint("%s", value);
    return VELMAR_OK;
}

// Starts the update that the mask selects. The PSoC calls return straight through mapStatus, while
// the PIC calls fall through to the end, where the result is printed for the slot. A failed PIC
// update can therefore print two messages, the detailed one and the one from mapStatus.
VelmarStatus update(int slot, bool pic, uint32_t combination) {
    const uint32_t n = static_cast<uint32_t>(slot), sid = VelmarGetSidValue();
    const char *path = psocupdate_option_d->sval[0];
    uint32_t status = 0;
    if (combination == kTftpUpdate) {
        const char *address = psocupdate_option_a->sval[0];
        if (!pic) return mapStatus(iom_update_psoc_tftp(n, address, path, sid));
        std::fputs("ZHC will now download the file and then update the IOM PIC.\n", stdout);
        std::fputs("This may take several minutes.\n", stdout);
        // The download call that follows can block for minutes, so the notice is flushed now;
        // otherwise it could stay in the buffer until the update is over.
        std::fflush(stdout);
        status = iom_update_pic_tftp(n, address, path, sid);
    } else if (combination == kFileUpdate) {
        if (!pic) return mapStatus(iom_update_psoc_fw(n, path, sid));
        status = iom_update_pic_fw(n, path, sid);
    } else {
        // Reached when the mask fits neither update, for example when only -i was given and the
        // mask is 0x40.
        return velmar::service::syntaxError();
    }
    PrintPicStatus(slot, status, "update", path);
    return mapStatus(status);
}

} // namespace

extern "C" {

// Builds one sentence for a slot from the status and the word for the operation. Text beyond 255
// characters is cut by snprintf. The path may be null, as it is for the version check.
void PrintPicStatus(int slot, uint32_t status, const char *operation, const char *path) {
    char line[256];
    switch (status) {
    case 0: std::snprintf(line, sizeof line, "IOM-%d PIC %s completed successfully.", slot, operation); break;
    case PLAT_ERR_IOM_ABSENT:
        std::snprintf(line, sizeof line, "IOM-%d PIC %s failed because no IOM is present in the slot.", slot,
                      operation);
        break;
    case PLAT_ERR_IOM_OFF:
        std::snprintf(line, sizeof line, "IOM-%d PIC %s failed because the IOM is off.", slot, operation);
        break;
    default:
        // The sentence about an empty image needs a file name, so without a path this status is
        // reported by number like the other codes; a status of 31 would read 0x1F.
        if (status == PLAT_ERR_IMAGE_EMPTY && path != nullptr)
            std::snprintf(line, sizeof line, "IOM-%d PIC %s failed because the file %s is empty or not present.", slot,
                          operation, path);
        else std::snprintf(line, sizeof line, "IOM-%d PIC %s failed with error code 0x%X.", slot, operation, status);
        break;
    }
    VelmarPrint("%s", line);
}

void **VelmarPsocupdateInit(void) { return psocupdate_options.build(); }
void VelmarPsocupdateUninit(void **table) { psocupdate_options.release(table); }

VelmarStatus VelmarPsocupdate(int argc, char **argv) {
    if (argv == nullptr) {
        velmar::traceAssert(kSource, __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    velmar::OptionTable table(VelmarPsocupdateInit, VelmarPsocupdateUninit);
    if (!table) return VELMAR_ERR_SYNTAX;
    // The count includes the command name: "-p <password> -i 2" just reaches 5 words.
    if (argc < kMinWords) return velmar::service::syntaxError();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;

    // The type defaults to "psoc" and is compared with case, so "PIC" is invalid. This is settled
    // before the privilege and the password are looked at.
    const char *type = given(psocupdate_option_t) ? psocupdate_option_t->sval[0] : "psoc";
    const bool pic = std::strcmp(type, "pic") == 0;
    if (!pic && std::strcmp(type, "psoc") != 0) {
        VelmarPrint("Invalid type");
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = velmar::service::requireFullPrivilege(); s != VELMAR_OK) return s;
    if (!given(psocupdate_option_p)) {
        VelmarPrint("Password is required");
        return VELMAR_ERR_SYNTAX;
    }
    if (!velmar::service::codeMatches(psocupdate_option_p->sval[0])) {
        VelmarPrint("Invalid Password");
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = checkOptions(); s != VELMAR_OK) return s;

    // Slot 0 only stands for "no index". It never reaches the module calls, because -v needs an
    // index and both accepted update masks contain the index bit.
    const int slot = psocupdate_option_i->count > 0 ? psocupdate_option_i->ival[0] : 0;
    // The version request wins: with -v and -i, a path given as well is checked but no update is
    // started.
    if (psocupdate_option_v->count > 0) return showVersion(slot, pic);
    const uint32_t combination = (given(psocupdate_option_d) ? kPathBit : 0) |
                                 (given(psocupdate_option_a) ? kAddressBit : 0) |
                                 (psocupdate_option_i->count > 0 ? kIndexBit : 0);
    return update(slot, pic, combination);
}

} // extern "C"
