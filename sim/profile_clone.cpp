// Profile cloning service: server profiles on the extended storage (profile facts) or on a mounted share (the
// share's file store), capture and apply of a server's settings, and the state of the last operation.
#include "profile_clone.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "chassis_svc.h"
#include "store.h"
#include "text_kit.h"

namespace {

// The settings of a server that a profile carries.
constexpr const char *kProfileFields[] = {"bladeSlotName", "bladeFirstBootDevice", "bladeBootOnce", "bladeNicEnable",
                                          "bladeIPMIEnable"};
constexpr int64_t kOperationMs = 3000; // simulated time a capture or apply takes

// A null location becomes the empty string, which callers then use as the fact id.
std::string locText(const BladeLoc *loc) {
    const char *t = loc ? mms_blade_clt_to_str(loc) : nullptr;
    return t ? t : "";
}

// Cuts at the first dot, not the last: "web.v2.xml" gives "web". A null name or one such as ".xml"
// gives an empty base, so callers need to handle that result.
std::string baseOf(const char *name) {
    std::string base = name ? name : "";
    if (const size_t dot = base.find('.'); dot != std::string::npos) base.resize(dot);
    return base;
}

// The share mounted at the context's work directory, or empty.
std::string shareOf(const BlclProfileContext *ctx) {
    // A null context reads the same as a context with nothing mounted, so callers need a single
    // empty check for both.
    return ctx ? sim::factOr("mount", ctx->workDir, "location", "") : "";
}

std::string shareFileId(const std::string &share, const std::string &base) { return share + "|" + base + ".xml"; }

// Matching on the share plus "|" keeps apart shares whose names begin alike: files under "S1|" are
// not counted for share "S".
size_t shareCount(const std::string &share) {
    size_t n = 0;
    for (const std::string &id : sim::factIds("sharefile"))
        if (id.rfind(share + "|", 0) == 0) ++n;
    return n;
}

// An unmounted share and an absent profile both come back as nullopt, so the callers report
// BLCL_ERR_INVALID_NAME for either.
std::optional<std::string> readProfile(const std::string &base, bool fromShare, const BlclProfileContext *ctx) {
    if (fromShare) {
        const std::string share = shareOf(ctx);
        if (share.empty()) return std::nullopt;
        return sim::fact("sharefile", shareFileId(share, base), "data");
    }
    return sim::fact("srvprofile", base, "data");
}

// Creates a profile and never overwrites one: a base name already present in the chosen store is
// refused. The caller passes fullStatus because capture and copy report a full share with
// different codes.
uint32_t storeProfile(const std::string &base, const std::string &description, const std::string &data, bool toShare,
                      const BlclProfileContext *ctx, uint32_t fullStatus) {
    if (base.empty()) return BLCL_ERR_INVALID_NAME;
    if (toShare) {
        // This check must precede the use of ctx->maxShareProfiles below, since a null ctx gives
        // an empty share and leaves here.
        const std::string share = shareOf(ctx);
        if (share.empty()) return PLAT_ERR_BLCL_MOUNT_FAILED;
        // Tested before the count, so a duplicate name on a full share is reported as existing
        // rather than as full.
        if (sim::fact("sharefile", shareFileId(share, base), "data")) return BLCL_ERR_FILE_EXISTS;
        // The limit is compared before the new file is added: with a limit of 8, a share holding 7
        // takes one more and a share holding 8 refuses.
        if (shareCount(share) >= ctx->maxShareProfiles) return fullStatus;
        // A share file carries just the profile data; the description is stored for local profiles
        // alone.
        return sim::setFact("sharefile", shareFileId(share, base), "data", data) ? 0 : sim::kStoreFailure;
    }
    // The "data" fact decides whether a profile exists, here as well as in reading and deleting.
    if (sim::fact("srvprofile", base, "data")) return BLCL_ERR_FILE_EXISTS;
    // Description and data belong together, so both are written before the commit and a failed
    // write returns without reaching it.
    sim::Tx tx;
    if (!sim::setFact("srvprofile", base, "description", description) ||
        !sim::setFact("srvprofile", base, "data", data))
        return sim::kStoreFailure;
    return tx.commit() ? 0 : sim::kStoreFailure;
}

// The last operation on a server: state 1 (export) or 3 (import) until it has run its time, then 2 or 4.
struct Operation {
    int64_t state = 0;
    int64_t result = 0;
};

// The stored state stays at 1 or 3; completion is worked out from the clock at each read, so
// nothing has to run when the time is up. A server without any recorded operation reads as state
// 0.
Operation operationOf(const std::string &loc) {
    Operation op;
    op.state = sim::factInt("profileop", loc, "state", 0);
    op.result = sim::factInt("profileop", loc, "result", 0);
    const int64_t started = sim::factInt("profileop", loc, "started", 0);
    // The increment turns 1 into 2 and 3 into 4. With a start at 10000, the operation is still
    // running at 12999 and finished at 13000.
    if ((op.state == 1 || op.state == 3) && sim::clockMs() >= started + kOperationMs) ++op.state;
    return op;
}

// The three facts describe one operation and must change together; both callers hold a transaction
// around this call. Resetting the result keeps the previous operation's value from showing up in
// the new one.
bool startOperation(const std::string &loc, int64_t state) {
    return sim::setFact("profileop", loc, "state", std::to_string(state)) &&
           sim::setFact("profileop", loc, "result", "0") &&
           sim::setFact("profileop", loc, "started", std::to_string(sim::clockMs()));
}

// A setting the server has no fact for is still written, as an empty element. Applying such a
// profile then sets that field to the empty string instead of leaving it alone.
std::string captureData(const std::string &loc) {
    std::string xml = "<ServerProfile Version=\"3\" Server=\"" + loc + "\">\n";
    for (const char *f : kProfileFields)
        xml += " <Attribute Name=\"" + std::string(f) + "\">" + sim::factOr("server", loc, f, "") + "</Attribute>\n";
    return xml + "</ServerProfile>\n";
}

} // namespace

extern "C" {

uint32_t blcl_get_profiles_info(uint16_t *count, BlclProfileEntry *entries, uint32_t max, BlclProfileContext *) {
    if (count == nullptr || entries == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("blcl_get_profiles_info")) return f;
    uint16_t n = 0;
    for (const std::string &id : sim::factIds("srvprofile")) {
        // Stops at the caller's capacity, so the count reported is the number of entries filled,
        // which can be lower than the number of profiles stored.
        if (n >= max) break;
        std::memset(&entries[n], 0, sizeof entries[n]);
        textkit::copyBounded(entries[n].name, sizeof entries[n].name, id);
        textkit::copyBounded(entries[n].description, sizeof entries[n].description,
                             sim::factOr("srvprofile", id, "description", ""));
        ++n;
    }
    *count = n;
    return 0;
}

uint32_t blcl_delete_profile_location(const char *name, uint32_t, BlclProfileContext *) {
    if (uint32_t f = sim::fault("blcl_delete_profile_location")) return f;
    const std::string base = baseOf(name);
    // The DELETE below would also succeed with no matching rows, so an unknown name has to be
    // caught here.
    if (base.empty() || !sim::fact("srvprofile", base, "data")) return BLCL_ERR_INVALID_NAME;
    // Removing by kind and id takes the description and the data in one statement, so no half
    // profile remains.
    sim::Stmt s("DELETE FROM facts WHERE kind='srvprofile' AND id=?1");
    s.bind(1, base);
    if (!s.run()) return sim::kStoreFailure;
    sim::journal("event", "server profile deleted", base);
    return 0;
}

uint32_t blcl_get_status(const BladeLoc *server, BlclStatusRecord *record, BlclProfileContext *) {
    if (server == nullptr || record == nullptr) return sim::kNotFound;
    // An injected fault returns before the record is touched, so the caller's buffer keeps its old
    // content.
    if (uint32_t f = sim::fault("blcl_get_status")) return f;
    const Operation op = operationOf(locText(server));
    std::memset(record, 0, sizeof *record);
    record->state = static_cast<uint8_t>(op.state);
    record->result = static_cast<uint32_t>(op.result);
    return 0;
}

// A server without a "rvinq" fact counts as enabled; only a stored 0 turns it off.
int blcl_is_rvinq_enabled(const BladeLoc *server) {
    return sim::factInt("server", locText(server), "rvinq", 1) != 0 ? 1 : 0;
}

// The settings are read and the profile is stored at once; the operation started afterwards merely
// makes the server look busy for the simulated time.
uint32_t blcl_add_profile_location(const BladeLoc *server, const char *baseName, const char *description,
                                   uint32_t toShare, BlclProfileContext *ctx) {
    if (uint32_t f = sim::fault("blcl_add_profile_location")) return f;
    const std::string loc = locText(server);
    const Operation op = operationOf(loc);
    // States 2 and 4 are finished operations and do not block. Since operationOf advances the
    // state by the clock, the refusal ends by itself after kOperationMs.
    if (op.state == 1 || op.state == 3) return BLCL_ERR_IN_PROGRESS;
    // Profile, operation state and journal entry are meant to stand or fall together: a capture
    // refused by storeProfile returns before any operation is started.
    sim::Tx tx;
    if (uint32_t s = storeProfile(baseName ? baseName : "", description ? description : "", captureData(loc),
                                  toShare != 0, ctx, BLCL_ERR_SHARE_FULL_CAPTURE);
        s != 0)
        return s;
    if (!startOperation(loc, 1)) return sim::kStoreFailure;
    sim::journal("event", "server profile captured", loc + " " + (baseName ? baseName : ""));
    return tx.commit() ? 0 : sim::kStoreFailure;
}

// The new settings are visible in the server facts as soon as the commit succeeds, while the
// status still reports an import under way.
uint32_t blcl_apply_profile_location(const char *baseName, const BladeLoc *server, uint32_t, uint32_t fromShare,
                                     BlclProfileContext *ctx) {
    if (uint32_t f = sim::fault("blcl_apply_profile_location")) return f;
    const std::string loc = locText(server);
    const Operation op = operationOf(loc);
    if (op.state == 1 || op.state == 3) return BLCL_ERR_IN_PROGRESS;
    auto data = readProfile(baseName ? baseName : "", fromShare != 0, ctx);
    if (!data) return BLCL_ERR_INVALID_NAME;
    // Matches the element form captureData writes, with the name in group 1 and the value in group
    // 2. The value may be empty. It is static so that the expression is compiled once.
    static const std::regex attr(R"re(<Attribute Name="([^"]+)">([^<]*)</Attribute>)re");
    sim::Tx tx;
    // Only names listed in kProfileFields reach the server facts; other attributes are ignored,
    // and a listed field missing from the profile keeps its present value.
    for (auto it = std::sregex_iterator(data->begin(), data->end(), attr); it != std::sregex_iterator(); ++it)
        for (const char *f : kProfileFields)
            if ((*it)[1].str() == f && !sim::setFact("server", loc, f, (*it)[2].str())) return sim::kStoreFailure;
    if (!startOperation(loc, 3)) return sim::kStoreFailure;
    sim::journal("event", "server profile applied", loc + " " + (baseName ? baseName : ""));
    return tx.commit() ? 0 : sim::kStoreFailure;
}

// On success the text is a strdup copy that the caller must free; on failure past the null check
// the pointer is left null.
uint32_t blcl_conf_get_config_data_location(const char *baseName, char **out, uint32_t fromShare,
                                            BlclProfileContext *ctx) {
    if (out == nullptr) return sim::kNotFound;
    *out = nullptr;
    if (uint32_t f = sim::fault("blcl_conf_get_config_data_location")) return f;
    auto data = readProfile(baseName ? baseName : "", fromShare != 0, ctx);
    if (!data) return BLCL_ERR_INVALID_NAME;
    *out = strdup(data->c_str());
    return *out ? 0 : sim::kStoreFailure;
}

int blcl_get_stored_profile_version(const char *data) {
    if (data == nullptr) return 0;
    const char *v = std::strstr(data, "Version=\"");
    // The 9 skips the length of the search text, so Version="3" yields 3. The search is
    // case-sensitive and passes over the lowercase version of an XML declaration. Text without a
    // number there yields 0.
    return v ? std::atoi(v + 9) : 0;
}

// Works on a copy and leaves the input untouched; the caller frees the result. The first Version
// value is replaced by 3, the one captureData writes, and text without that attribute is copied
// unchanged.
uint32_t blcl_export_with_name_desc(char **out, const char *data, const char *, BlclProfileContext *) {
    if (out == nullptr || data == nullptr) return sim::kNotFound;
    std::string text = data;
    const size_t v = text.find("Version=\"");
    if (v != std::string::npos) {
        const size_t end = text.find('"', v + 9);
        text.replace(v + 9, end - (v + 9), "3");
    }
    *out = strdup(text.c_str());
    return *out ? 0 : sim::kStoreFailure;
}

// Stores text supplied by the caller instead of a server's settings, so no operation is started
// and a busy server does not matter.
uint32_t blcl_conf_add_profile_location(const char *baseName, const char *description, const char *data,
                                        uint32_t toShare, BlclProfileContext *ctx) {
    if (data == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("blcl_conf_add_profile_location")) return f;
    return storeProfile(baseName ? baseName : "", description ? description : "", data, toShare != 0, ctx,
                        BLCL_ERR_SHARE_FULL_COPY);
}

uint32_t blcl_free_muxobj(void) { return 0; }

// Translates in place: the caller's status is overwritten with the message number, and a status
// not listed keeps its value. The return value tells only whether the pointer was null.
uint32_t MapStatusToErrorMessage(uint32_t *status) {
    if (status == nullptr) return sim::kNotFound;
    switch (*status) {
    case PLAT_ERR_BLCL_SHARE_UNRESOLVED: *status = 24; break;
    case PLAT_ERR_BLCL_CIFS_CREDENTIALS: *status = 23; break;
    case PLAT_ERR_BLCL_NFS_CREDENTIALS: *status = 22; break;
    case PLAT_ERR_BLCL_NFS_FORMAT: *status = 25; break;
    case PLAT_ERR_BLCL_MOUNT_FAILED: *status = 3; break;
    case PLAT_ERR_BLCL_SHARE_TYPE: *status = 19; break;
    default: break;
    }
    return 0;
}

// Does no counting and reports success with both output strings empty; the limit for a share is
// enforced in storeProfile when the profile is written.
uint32_t IsProfileCountAllowed(uint32_t, const char *, char fileOut[74], const char *, const char *, char *locationOut,
                               uint32_t locationSize, const char *) {
    if (fileOut != nullptr) fileOut[0] = '\0';
    if (locationOut != nullptr && locationSize > 0) locationOut[0] = '\0';
    if (uint32_t f = sim::fault("IsProfileCountAllowed")) return f;
    return 0;
}

// Type 1 is the "//host/..." form, type 2 the "host:/..." form, and type 3 stays when neither
// fits. Success is returned for type 3 too, so the caller has to look at the type.
uint32_t ParseAndGetIpAndCompletePath(const char *name, const char *location, char *path, uint32_t pathSize,
                                      char *address, uint32_t addressSize, uint32_t *shareType, char baseName[74]) {
    if (name == nullptr || location == nullptr || shareType == nullptr) return sim::kNotFound;
    *shareType = 3;
    std::string host;
    const std::string loc = location;
    if (loc.rfind("//", 0) == 0) {
        const size_t slash = loc.find('/', 2);
        // Without a host or a slash after it, as in "//filer" or "///x", the call ends with type 3
        // and the path, address and base name buffers unwritten.
        if (slash == std::string::npos || slash == 2) return 0;
        // For "//filer/profiles" the slash is at index 7, so five characters from index 2 give
        // "filer".
        host = loc.substr(2, slash - 2);
        *shareType = 1;
    } else if (const size_t colon = loc.find(":/");
               colon != std::string::npos && colon > 0 && std::isalnum(static_cast<unsigned char>(loc[0]))) {
        // "filer:/vol" gives "filer". The "//" form is tested first, so a ":/" further along such
        // a location does not change its type.
        host = loc.substr(0, colon);
        *shareType = 2;
    }
    if (address != nullptr && addressSize > 0) textkit::copyBounded(address, addressSize, host);
    // Location "//filer/p" with name "web.xml" becomes "//filer/p/web.xml"; the name keeps its
    // extension here, while the base name below loses it.
    if (path != nullptr && pathSize > 0) std::snprintf(path, pathSize, "%s/%s", location, name);
    if (baseName != nullptr) textkit::copyBounded(baseName, 74, baseOf(name));
    return 0;
}

int is_share_mounted(const BlclProfileContext *ctx) { return shareOf(ctx).empty() ? 0 : 1; }

// Looks just for ":/" somewhere in the text; a null location gets the same format error.
uint32_t ValidateNFSShareFormat(const char *location) {
    return location != nullptr && std::strstr(location, ":/") != nullptr ? 0 : PLAT_ERR_BLCL_NFS_FORMAT;
}

} // extern "C"
