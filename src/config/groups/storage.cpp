// The storage sled group (cfgStorageModule), addressed by the sled's location (-m storage-<n>).
#include <cstdlib>
#include <cstring>
#include <string>

#include "../cfgreader_internal.h"
#include "../config_common.h"
#include "blade_mgr.h"
#include "groups.h"
#include "periph_svc.h"
#include "velmar.h"
#include "velmar_output.h"

namespace velmar::cfggroup {
namespace {

using cfgwrite::Effect;
using cfgwrite::PlainWrite;
using cfgwrite::Tail;
using textkit::equalNoCase;

// storageSettle and the alwaysWritable field of kStorageModule share this name, so both rules
// always speak of the same object.
constexpr const char *kServiceTag = "cfgStorageModuleServiceTag";

// One call fetches the whole sled record, and the key then selects a single field of it. A key
// that matches no branch leaves out untouched and still returns 0.
uint32_t readStorageModule(const ReadArgs &a, std::string &out) {
    StorageSledInfo rec{};
    uint32_t s = bm_get_blade_info_clt(a.loc, BM_INFO_STORAGE_SLED, &rec, sizeof rec);
    if (s != 0) return s;
    // strnlen stops at the size of the field, so a tag that fills its array without a terminator
    // is not read past its end.
    if (equalNoCase(a.key, "bladeSvcTag")) out.assign(rec.serviceTag, strnlen(rec.serviceTag, sizeof rec.serviceTag));
    else if (equalNoCase(a.key, "StorageAssetTag"))
        out.assign(rec.assetTag, strnlen(rec.assetTag, sizeof rec.assetTag));
    else if (equalNoCase(a.key, "StorageMode")) out = std::to_string(rec.operatingMode);
    return 0;
}

uint32_t writeStorageModule(Request &r) {
    // The privilege comes first, so a caller without it is turned away before the key is looked at
    // or the sled is asked for anything.
    if (uint32_t p = VelmarConfigCheckPrivilege(VELMAR_PRIV_CONFIG_ADMIN); p != 0) return Tail(r, p);
    uint32_t s = 0;
    if (equalNoCase(r.key, "bladeSvcTag")) {
        char cur[VELMAR_CFG_VALUE_SIZE] = {0};
        // A tag can be written once: the current one is read first, and a failed read is refused
        // just like a tag that is already there.
        const uint32_t rs =
            VelmarGetConfigGetPropertyValueClt("cfgStorageModule", "bladeSvcTag", 0, 0, cur, sizeof cur, &r.loc);
        if (rs != 0 || cur[0] != 0) {
            VelmarError("The specified object is READ ONLY and cannot be modified.");
            return Tail(r, VELMAR_ERR_REFUSED_STATE);
        }
        s = Effect([&] { return PeriphSetServiceTag(&r.loc, r.value.c_str()); });
    } else if (equalNoCase(r.key, "StorageAssetTag")) {
        s = Effect([&] { return PeriphSetAssetTag(&r.loc, r.value.c_str()); });
    } else if (equalNoCase(r.key, "StorageMode")) {
        s = Effect([&] { return PeriphSetOpMode(&r.loc, static_cast<uint32_t>(std::atoi(r.value.c_str()))); });
    } else {
        return PlainWrite(r);
    }
    // Whichever setter gave them, statuses 9 and 13 are turned into a syntax error before Tail
    // gets the result.
    if (s == 9 || s == 13) s = VELMAR_ERR_SYNTAX;
    return Tail(r, s);
}

// The service tag is settable while the sled has none.
bool storageSettle(const ConfigObjectEntry &row, const char *value, const BladeLoc &, bool &readOnly, DisplayStatus &) {
    // This rule can clear readOnly but never sets it, and a tag with any text in it keeps the flag
    // it came with.
    if (readOnly && equalNoCase(row.objectName, kServiceTag) && value[0] == '\0') readOnly = false;
    return true;
}

} // namespace

constinit const GroupBehaviour kStorageModule{
    .traits = kServerRowsOnChassis | kIndexWithoutKey | kNeedsStorageModule | kSectionSlot,
    .visible = [](bool withStorage) { return !withStorage || cfgcmd::storageSledsSupported(); },
    .read = readStorageModule,
    .write = writeStorageModule,
    .display = {.settle = storageSettle},
    .sectionIndexObject = "cfgStorageModuleStorageIndex",
    .alwaysWritable = kServiceTag};

} // namespace velmar::cfggroup
