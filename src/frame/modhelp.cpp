// Module-name lines of the command helps, built from the present chassis.
#include <cstdio>
#include <cstring>
#include <string>

#include "plat_info.h"
#include "velmar.h"
#include "velmar_modnames.h"

extern "C" {

// Builds the help lines that name a command's modules, printing those the caller's mask asks for,
// many of them only if the chassis reports the part. A module count passes through two helpers: it
// becomes a mask of its low bits, and the mask becomes text, so a count of 6 turns into 0x3F and
// then into "1 to 6". A second printer takes no mask and picks fixed ranges by chassis family.
uint32_t GetVelmarRangeMask(uint32_t n) {
    // Shifting a 32-bit value by 32 or more is undefined, so large counts get the full mask before
    // the shift.
    if (n >= 32) return 0xFFFFFFFFu;
    return (1u << n) - 1u;
}

// Joins each run of set bits into one 1-based range: 0x17 has bits 0 to 2 and bit 4 set and gives
// "1 to 3,5". A zero mask gives an empty string. No size is passed for out, so the caller must
// provide enough room.
void GetVelmarNumberingString(uint32_t mask, char *out) {
    std::string text;
    for (uint32_t bit = 0; bit < 32;) {
        if ((mask & (1u << bit)) == 0) {
            ++bit;
            continue;
        }
        uint32_t end = bit;
        while (end + 1 < 32 && (mask & (1u << (end + 1))) != 0) ++end;
        if (!text.empty()) text += ",";
        text += end > bit ? std::to_string(bit + 1) + " to " + std::to_string(end + 1) : std::to_string(bit + 1);
        bit = end + 1;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
}

VelmarStatus VelmarDisplayModuleHelp(uint32_t mask) {
    const PlatInfo *p = _gPlatInfo();
    // At most 16 separate runs fit in 32 bits, each at most 8 characters plus a comma, so 144
    // bytes bound the text.
    char numbering[160];
    // Returns the shared buffer, so each result must be printed before the next call overwrites
    // it.
    auto numbered = [&](uint32_t count) {
        GetVelmarNumberingString(GetVelmarRangeMask(count), numbering);
        return numbering;
    };
    const int maxSlots = ZHC_Cap_MaxBladeSlots();
    const bool blade = IsBladeEnclosure() != 0;

    if ((mask & MODULE_HELP_SERVER) && maxSlots > 0)
        VelmarPrint("     server-<n> : where n = %s", numbered(static_cast<uint32_t>(maxSlots)));
    if ((mask & MODULE_HELP_SUBSLOT_SERVER) &&
        (static_cast<int32_t>(p->multinodeSledSupport) > 0 || static_cast<int32_t>(p->subSlotServerSupport) > 0)) {
        // Chassis that are neither blade enclosures nor sled chassis get no sub-slot line, even
        // with the support flags set.
        if (blade) VelmarPrint("     server-<nx>: where n = 1 to 8; x = a to d (lower case)");
        else if (IsSledChassis())
            VelmarPrint("     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n"
                        "                  NOTE: n = 2 and 4 are valid for multi node sleds only");
    }
    if ((mask & MODULE_HELP_STORAGE_SLED) && ZHC_Cap_IsPellowSupported() != 0)
        VelmarPrint("     storage-<n> : where n = 1 to %d", maxSlots);
    if ((mask & MODULE_HELP_INTERNAL_STORAGE) && ZHC_Cap_IsInternalSharedStorage() != 0) VelmarPrint("     storage");
    // The signed cast reads a count with its top bit set as negative, which drops the line instead
    // of listing 32 numbers.
    if ((mask & MODULE_HELP_SWITCH) && static_cast<int32_t>(p->numIoms) > 0)
        VelmarPrint("     switch-<n> : where n = %s", numbered(p->numIoms));
    if ((mask & MODULE_HELP_ZHC) && static_cast<int32_t>(p->numControllers) > 0) {
        if (ZHC_Cap_IsSingleZHC() != 0) VelmarPrint("     zhc");
        else VelmarPrint("     zhc-<n>    : where n = 1, 2");
    }
    if (mask & MODULE_HELP_FAN) {
        if (static_cast<int32_t>(p->numFans) > 0) VelmarPrint("     fan-<n>    : where n = %s", numbered(p->numFans));
        if (static_cast<int32_t>(p->numBlowers) > 0) {
            // A blade enclosure's blowers are listed under the fan name, which is the form
            // VelmarGetValidFan accepts there.
            if (blade) VelmarPrint("     fan-<n>    : where n = %s", numbered(p->numBlowers));
            else VelmarPrint("     blower-<n> : where n = %s", numbered(p->numBlowers));
        }
    }
    if ((mask & MODULE_HELP_PS) && static_cast<int32_t>(p->numPsus) > 0)
        VelmarPrint("     ps-<n>     : where n = %s", numbered(p->numPsus));
    if (mask & MODULE_HELP_CHASSIS) VelmarPrint("     chassis");
    if (mask & MODULE_HELP_KVM) VelmarPrint("     kvm");
    if ((mask & MODULE_HELP_DVD) && static_cast<int32_t>(p->numDvds) > 0) VelmarPrint("     dvd");
    if (mask & MODULE_HELP_SARX) VelmarPrint("     sarx-<n>   : where n = 1, 2");
    if (mask & MODULE_HELP_HDD) VelmarPrint("     hdd-<n>    : where n = 0 to 24");
    if (mask & MODULE_HELP_LCD) VelmarPrint("     lcd");
    if ((mask & MODULE_HELP_MAIN_BOARD) && !blade) VelmarPrint("     main-board");
    if (mask & MODULE_HELP_CABLES) {
        if (IsSledChassis()) {
            VelmarPrint("     cable-io");
            // VelmarPrint ends the line itself, so the extra newline leaves a blank line after the
            // cable names.
            VelmarPrint("     cable-cp\n");
        } else {
            VelmarPrint("     io-cable");
            VelmarPrint("     fpc-cable\n");
        }
    }
    return VELMAR_OK;
}

void VelmarPrintServerAndSwitchNames(void) {
    VelmarPrint("     server-<n> : where n = 1 to %d", static_cast<int>(_gPlatInfo()->numServerSlots));
    if (IsBladeEnclosure()) {
        VelmarPrint("     server-<nx>: where n = 1 to 8; x = a to d (lower case)");
        VelmarPrint("     switch-<n> : where n = 1 to 6");
    } else if (IsSharedStorageChassis()) {
        VelmarPrint("     switch-<n> : where n = 1");
    } else if (IsSledChassis()) {
        VelmarPrint("     server-<nx>: where n = 1 to 4; x = a to d (lower case)\n"
                    "                  NOTE: n = 2 and 4 are valid for multi node sleds only");
        VelmarPrint("     switch-<n> : where n = 1, 2");
    }
}

} // extern "C"
