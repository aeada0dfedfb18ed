// The vocabulary of the raid command: one row per operation word with its operation number, the kind of object
// it acts on, whether it may be left pending, its help and its property map. Words are matched by prefix in
// table order, so ccheckall and cancelcheckall stand before ccheck and cancelcheck.
#include <string_view>

#include "raid_set.h"
#include "text_kit.h"

extern "C" {

// Turns an operation word of the raid command into the row that describes it. The two finders walk
// the table from the top and stop at the row whose name is null, so that closing row has to stay
// last. The operation number does not identify a row: 16, 18 and 20 stand in more than one, with
// another object kind or another property map, and 0 belongs both to get and to the closing row.
// The row pointer therefore carries more than its number, and it stays valid for the whole run
// because the table is static.
const RaidOperationRow RaidOperationTable[] = {
    {0, RAID_OBJ_NONE, 1, "get", printRAIDGetHelp, nullptr},
    {1, RAID_OBJ_CONTROLLERS, 1, "resetconfig", printRAIDResetConfigHelp, nullptr},
    {3, RAID_OBJ_PDISKS, 1, "forceonline", printRAIDForceOnline, nullptr},
    {4, RAID_OBJ_VDISKS, 1, "deletevd", printRAIDDeleteVD, nullptr},
    {5, RAID_OBJ_NONE, 0, "blink", printRAIDBlinkHelp, nullptr},
    {6, RAID_OBJ_NONE, 0, "unblink", printRAIDUnblinkHelp, nullptr},
    {9, RAID_OBJ_CONTROLLERS, 1, "clearconfig", printRAIDClearForeign, nullptr},
    {10, RAID_OBJ_CONTROLLERS, 1, "importconfig", printRAIDImportForeign, nullptr},
    {41, RAID_OBJ_CONTROLLERS, 1, "ccheckall", printRAIDCCAllHelp, nullptr},
    {42, RAID_OBJ_CONTROLLERS, 1, "cancelcheckall", printRAIDCancelCCAllHelp, nullptr},
    {7, RAID_OBJ_VDISKS, 1, "ccheck", printRAIDCCHelp, nullptr},
    {8, RAID_OBJ_VDISKS, 1, "cancelcheck", printRAIDCancelCCHelp, nullptr},
    {13, RAID_OBJ_VDISKS, 1, "init", printRAIDInitHelp, nullptr},
    {2, RAID_OBJ_CONTROLLERS, 1, "patrolread", nullptr, nullptr},
    {11, RAID_OBJ_PDISKS, 1, "hotspare", printRAIDHSPHelp, nullptr},
    {14, RAID_OBJ_VIRTUAL_ADAPTERS, 1, "assignva", printRAIDVAHelp, nullptr},
    {15, RAID_OBJ_CONTROLLERS, 1, "createvd", printRAIDCreateVD, nullptr},
    {16, RAID_OBJ_CONTROLLERS, 0, "exportTTYlog", nullptr, nullptr},
    {17, RAID_OBJ_CONTROLLERS, 1, "discardcache", printRAIDDiscardCache, nullptr},
    {18, RAID_OBJ_VDISKS, 1, "changepolicy", nullptr, nullptr},
    {19, RAID_OBJ_VDISKS, 1, "rename", nullptr, nullptr},
    {16, RAID_OBJ_NONE, 0, "exportlog", printRAIDExportLog, nullptr},
    {20, RAID_OBJ_CONTROLLERS, 1, "rates", nullptr, nullptr},
    {20, RAID_OBJ_CONTROLLERS, 1, "ctrlprop", nullptr, nullptr},
    {20, RAID_OBJ_CONTROLLERS, 1, "controllers", printRAIDSetCtlrHelp, RaidControllerPropertyMap},
    {21, RAID_OBJ_VDISKS, 1, "cancelinit", printRAIDCancelInitHelp, nullptr},
    {22, RAID_OBJ_PDISKS, 1, "rebuild", printRAIDRebuildHelp, nullptr},
    {23, RAID_OBJ_PDISKS, 1, "cancelrebuild", printRAIDCancelRebuild, nullptr},
    {18, RAID_OBJ_VDISKS, 1, "vdisks", nullptr, RaidVdiskPropertyMap},
    {24, RAID_OBJ_CONTROLLERS, 0, "causefailover", nullptr, nullptr},
    {25, RAID_OBJ_CONTROLLERS, 1, "revertononfaulttolerant", nullptr, nullptr},
    {26, RAID_OBJ_CONTROLLERS, 0, "disablesarx", printRAIDDisableSARXHelp, nullptr},
    {27, RAID_OBJ_DISABLED_CONTROLLERS, 0, "enablesarx", printRAIDEnableSARXHelp, nullptr},
    {28, RAID_OBJ_ENCLOSURES, 1, "enclosures", nullptr, RaidEnclosurePropertyMap},
    {29, RAID_OBJ_TEMPPROBES, 1, "tempprobes", nullptr, RaidTempprobePropertyMap},
    {30, RAID_OBJ_CONTROLLERS, 1, "disableslotwarning", nullptr, nullptr},
    {31, RAID_OBJ_CONTROLLERS, 1, "enableslotwarning", nullptr, nullptr},
    {32, RAID_OBJ_CONTROLLERS, 1, "createsecuritykey", printRAIDCreateSecKey, nullptr},
    {33, RAID_OBJ_CONTROLLERS, 1, "modifysecuritykey", printRAIDModifySecKey, nullptr},
    {34, RAID_OBJ_CONTROLLERS, 1, "deletesecuritykey", printRAIDDeleteSecKey, nullptr},
    {35, RAID_OBJ_VDISKS, 1, "encryptvd", printRAIDLockVd, nullptr},
    {36, RAID_OBJ_PDISKS, 1, "cryptographicerase", printRAIDInstantErase, nullptr},
    {37, RAID_OBJ_CONTROLLERS, 0, "eventlog", printRAIDEventLog, nullptr},
    {38, RAID_OBJ_CONTROLLERS, 0, "eventclear", printRAIDEventClear, nullptr},
    {39, RAID_OBJ_CONTROLLERS, 0, "resetfactory", printRAIDResetFactory, nullptr},
    {40, RAID_OBJ_CONTROLLERS, 1, "unlock", printRAIDUnlock, nullptr},
    {0, 0, 0, nullptr, nullptr, nullptr},
};

// Takes a word that begins with a row's name, so further text may follow the name: ccheckall would
// also satisfy the ccheck row and gets operation 41 instead of 7 because its own row comes first.
// A new name that begins with an existing one has to be placed above it for the same reason. Null
// and unmatched words give nullptr, which the caller has to test before it reads the row.
const RaidOperationRow *RaidFindOperation(const char *word) {
    if (word == nullptr) return nullptr;
    // The end test is on the name and not on the number, since get is a real row with number 0.
    for (const RaidOperationRow *row = RaidOperationTable; row->name != nullptr; ++row)
        if (textkit::startsWithNoCase(word, row->name)) return row;
    return nullptr;
}

// Accepts the whole word without regard to case, so ccheckall can never land on ccheck here and
// the order of the rows has no influence. A word with anything after the name gives nullptr, where
// RaidFindOperation would still find the row.
const RaidOperationRow *RaidFindOperationExact(const char *word) {
    if (word == nullptr) return nullptr;
    for (const RaidOperationRow *row = RaidOperationTable; row->name != nullptr; ++row)
        if (textkit::equalNoCase(word, row->name)) return row;
    return nullptr;
}

} // extern "C"
