// The fabric ID table and the address-kind tests that the MAC address reports share.
#include <cstdlib>
#include <cstring>

#include "plat_info.h"
#include "velmar.h"
#include "velmar_prop.h"

extern "C" {

// The row order matters: getFabricSuffixLengthConverter uses row 0 as its fallback, and the
// decoder help prints the rows as they stand.
const FabricSuffixRow fabricSuffixLengthConverter[4] = {
    {"Unsupported", "0"},
    {"ISCSI", "1"},
    {"FCoE-FIP", "2"},
    {"iSCSI/FCoE-FIP", "3"},
};

// Only the exact value "1" counts as yes. A null argument or a failed lookup of the key gives 0,
// the same answer as no.
int isConsoleAssignedPort(const char *list, const char *key) {
    if (list == nullptr || key == nullptr) return 0;
    char value[64] = {};
    if (parseValueFromList(list, key, value, sizeof value) != 0) return 0;
    return std::strcmp(value, "1") == 0 ? 1 : 0;
}

int isQorfType(uint32_t code) {
    return (code >= 1 && code <= 6) || (code >= 0x0F && code <= 0x11) || (code >= 0x80 && code <= 0x82) ||
                   (code >= 0xE0 && code <= 0xE3)
               ? 1
               : 0;
}

int isQorfEligible(const BladeLoc *loc, uint32_t code) { return is_brumbold(loc) != 0 ? 0 : isQorfType(code); }

// The search starts at row 1 because row 0 is the answer for everything else. Case matters:
// "FCoE-FIP" gives "2", but "iscsi" or null gives "0".
const char *getFabricSuffixLengthConverter(const char *name) {
    if (name != nullptr)
        for (int row = 1; row <= 3; ++row)
            if (std::strcmp(fabricSuffixLengthConverter[row].name, name) == 0)
                return fabricSuffixLengthConverter[row].code;
    return fabricSuffixLengthConverter[0].code;
}

void printMacTypeDecoderHelp(void) {
    VelmarPrint("%s", "");
    VelmarPrint("Fabric ID Decoder:\n");
    for (const FabricSuffixRow &row : fabricSuffixLengthConverter)
        VelmarPrint("%d: %s\n", std::atoi(row.code), row.name);
    VelmarPrint("%s", "");
}

} // extern "C"
