// I/O module service: presence and records of the I/O modules from their facts, power from the power manager.
#include "iom_svc.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cfg_sets.h"
#include "net_validate.h"
#include "fru_images.h"
#include "periph_svc.h"
#include "plat_info.h"
#include "plat_status.h"
#include "power_state.h"
#include "prop_tables.h"
#include "session_rights.h"
#include "store.h"
#include "text_kit.h"
#include "tftp_sim.h"

namespace {

// Module numbers start at 1. Callers check this before they use n as an array index or in a fact
// key.
bool validModule(uint32_t n) { return n >= 1 && n <= _gPlatInfo()->numIoms; }
// Only the value 1 counts as present; a missing fact or another value means absent.
bool present(uint32_t n) { return sim::factInt("iom", std::to_string(n), "iomPresent", 0) == 1; }

} // namespace

extern "C" {

// An absent module is not an error here: the call succeeds with present 0 and whatever facts are
// stored. Only a number out of range is refused.
uint32_t iom_get_info(uint32_t n, IomInfoRecord *info) {
    if (info == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_info")) return f;
    if (!validModule(n)) return sim::kNotFound;
    // Clearing first gives the fields not set below a defined value of zero.
    std::memset(info, 0, sizeof *info);
    const std::string id = std::to_string(n);
    info->present = present(n) ? 1u : 0u;
    // The raw fact goes out beside the yes/no answer: an iomPresent of 2 gives present 0 and
    // presence 2.
    info->presence = static_cast<uint32_t>(sim::factInt("iom", id, "iomPresent", 0));
    textkit::copyBounded(info->slotLabel, sizeof info->slotLabel, sim::factOr("iom", id, "iomSlot", ""));
    // The model is the module's name; its versions are firmware facts of the module (sim/fw_versions.h).
    textkit::copyBounded(info->modelName, sizeof info->modelName, sim::factOr("iom", id, "iomName", ""));
    textkit::copyBounded(info->hwVersion, sizeof info->hwVersion, sim::factOr("iom", id, "iomHwVersion", ""));
    textkit::copyBounded(info->fwVersion, sizeof info->fwVersion, sim::factOr("iom", id, "iomFwVersion", ""));
    info->stackingRevision = static_cast<uint8_t>(sim::factInt("iom", id, "iomCmdRevision", 0));
    // The default role 2 is the one IsIomUserPwdSettable accepts without force, so a module with
    // no role fact is handled the same way in both places.
    info->stackRole = static_cast<uint32_t>(sim::factInt("iom", id, "iomStackRole", 2));
    info->unit = static_cast<uint8_t>(sim::factInt("iom", id, "iomUnit", 0));
    textkit::copyBounded(info->stackId, sizeof info->stackId, sim::factOr("iom", id, "iomStackID", ""));
    return 0;
}

// Takes the present and presence values as iom_get_info reports them and wants both to agree: (1,
// 1) gives 1, while (1, 2) and (0, 1) give 0.
int commIomPresent(uint32_t present, uint32_t presence) { return present != 0 && presence == 1 ? 1 : 0; }

uint32_t iom_get_status(uint32_t n, IomStatusRecord *status) {
    if (status == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_status")) return f;
    if (!validModule(n)) return sim::kNotFound;
    std::memset(status, 0, sizeof *status);
    // The power manager is asked only about a present module; an absent one reports the status
    // word 0.
    status->status = present(n) ? sim::iomStatusWord(n) : 0u;
    status->slaveStatus = static_cast<uint32_t>(sim::factInt("iom", std::to_string(n), "iomSlaveStatus", 0));
    return 0;
}

// Hands out the stored number as it is, without checking presence. IsIomUserPwdSettable treats
// exactly 1 as bypass mode.
uint32_t iom_get_bypass_mode(uint32_t n, int *mode) {
    if (mode == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_bypass_mode")) return f;
    if (!validModule(n)) return sim::kNotFound;
    *mode = static_cast<int>(sim::factInt("iom", std::to_string(n), "iomBypassModeIsEnabled", 0));
    return 0;
}

// Writes all "iom" facts of one module as a comma-separated list, with the module number appended
// to each name: iomSlot "b1" of module 3 becomes "iomSlot3=b1". iomInfoSet expects its keys in the
// same form.
uint32_t IOMGetInfoByIndex(char *list, uint32_t size, uint32_t n) {
    if (list == nullptr || size == 0) return sim::kNotFound;
    // Done before the remaining checks so that a failing call leaves an empty string in the
    // caller's buffer.
    list[0] = '\0';
    if (uint32_t f = sim::fault("IOMGetInfoByIndex")) return f;
    if (!validModule(n)) return sim::kNotFound;
    const std::string id = std::to_string(n);
    std::string text;
    for (const auto &[name, value] : sim::factFields("iom", id)) {
        if (!text.empty()) text += ',';
        text += name + id + "=" + value;
    }
    return sim::copyOut(text, list, size);
}

// Fills one entry per module slot, present or not, so the position in the array tells the module
// number.
uint32_t iom_get_fabric_status(IomFabricStatus *status) {
    if (status == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_fabric_status")) return f;
    std::memset(status, 0, sizeof *status);
    // The bound keeps entry[n - 1] inside the record when the platform has more modules than it
    // can hold.
    const uint32_t count = std::min<uint32_t>(_gPlatInfo()->numIoms, IOM_FABRIC_MAX);
    status->count = count;
    for (uint32_t n = 1; n <= count; ++n) status->entry[n - 1].state = present(n) ? sim::iomFabricState(n) : 0u;
    return 0;
}

// Power cycling is the one state change accepted. The session id is passed on with the request to
// iomPowerCycle, whose result is returned.
uint32_t iom_set_power_state(uint32_t n, uint32_t state, uint32_t sid) {
    if (state != IOM_POWER_CYCLE) return PLAT_ERR_INVALID_VALUE;
    return sim::iomPowerCycle(n, sid);
}

// Switches the identify LED by storing iomIdentify. The session's rights are checked before the
// module, so a session lacking them gets that error whichever module it names.
uint32_t iom_identify(uint32_t n, uint32_t state, uint32_t sid) {
    if (uint32_t f = sim::fault("iom_identify")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (!validModule(n) || !present(n)) return PLAT_ERR_SERVER_NOT_PRESENT;
    if (state > 1) return PLAT_ERR_INVALID_VALUE;
    const std::string id = std::to_string(n);
    if (!sim::setFact("iom", id, "iomIdentify", state ? "1" : "0")) return sim::kStoreFailure;
    // Journaled only after the fact is stored; for module 2 switched on the entry reads "switch-2
    // 1".
    sim::journal("event", "led", "switch-" + id + (state ? " 1" : " 0"));
    return 0;
}

// Resolves a name to a module and reports its presence. An absent module is still a success with 0
// in presentOut; kNotFound means that the name matches no module.
uint32_t IOMPresence(uint32_t, const char *name, uint8_t *presentOut) {
    if (name == nullptr || presentOut == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("IOMPresence")) return f;
    // "switch-<n>" or "switch<n>", or "switch-<slot label>" (a1, b2, ...), any case.
    if (!textkit::startsWithNoCase(name, "switch")) return sim::kNotFound;
    // Steps over the 6 characters of "switch", which the check above has confirmed.
    const char *p = name + 6;
    // A bare "switch" is unambiguous only when the chassis has a single module.
    if (*p == '\0' && _gPlatInfo()->numIoms == 1) {
        *presentOut = present(1) ? 1 : 0;
        return 0;
    }
    if (*p == '-') ++p;
    // Slot labels are tried before numbers, so a label that looks like a number would win. The
    // test for an empty rest matters because a module without a label yields "", which would
    // otherwise match "switch-".
    for (uint32_t n = 1; *p != '\0' && n <= _gPlatInfo()->numIoms; ++n)
        if (textkit::equalNoCase(p, sim::factOr("iom", std::to_string(n), "iomSlot", "").c_str())) {
            *presentOut = present(n) ? 1 : 0;
            return 0;
        }
    // strtoul would also accept leading blanks and a sign, so the first character must be a digit.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return sim::kNotFound;
    char *end = nullptr;
    const unsigned long n = std::strtoul(p, &end, 10);
    // The number has to reach the end of the name: "switch-2" passes and "switch-2x" does not.
    if (*end != '\0' || !validModule(static_cast<uint32_t>(n))) return sim::kNotFound;
    *presentOut = present(static_cast<uint32_t>(n)) ? 1 : 0;
    return 0;
}

// Console redirection: the iomconsole facts (a module without one offers it).
int iom_is_cr_supported(uint32_t n) {
    // Zero here means an invalid module number; presence plays no part in the answer.
    if (!validModule(n)) return 0;
    return sim::factInt("iomconsole", std::to_string(n), "supported", 1) != 0 ? 1 : 0;
}

// The type of each module slot is the iomFabricType of the module there (0 for an absent module).
uint32_t iom_get_fabric_info(IomFabricInfoRecord *record) {
    if (record == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_fabric_info")) return f;
    std::memset(record, 0, sizeof *record);
    // At most 6 slots are filled, fewer when the platform has fewer modules; the others keep the
    // type 0 from the memset.
    const uint32_t count = std::min<uint32_t>(_gPlatInfo()->numIoms, 6);
    for (uint32_t n = 1; n <= count; ++n)
        if (present(n))
            record->slot[n - 1].type =
                static_cast<uint32_t>(sim::factInt("iom", std::to_string(n), "iomFabricType", 0));
    return 0;
}

} // extern "C"

namespace sim {

// Configuration resets of an I/O module ("iomNumber=<n>,IOMReset") and of the KVM module ("KVMReset").
uint32_t iomConfigReset(uint32_t sid, const char *text) {
    // Two actions share this entry point. The KVM reset restores stored configuration, while the
    // module reset needs a present module and is recorded as a journal event.
    if (text == nullptr) return kNotFound;
    if (uint32_t f = fault("IOM.ConfigReset")) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    const std::string action = text;
    if (action == "KVMReset") {
        // The name prefixes of the settings to restore come from the fact "cfgreset kvm", with
        // "KVM_" as the default.
        if (!restoreProfileConfig(factOr("cfgreset", "kvm", "prefixes", "KVM_"))) return kStoreFailure;
        journal("event", "kvm configuration reset to defaults", "sid " + std::to_string(sid));
        return 0;
    }
    const std::string key = "iomNumber=";
    if (action.compare(0, key.size(), key) != 0) return PLAT_ERR_INVALID_VALUE;
    // Parsing stops at the first non-digit, so "iomNumber=3,IOMReset" gives 3. Text without digits
    // gives 0, which validModule refuses.
    const auto n = static_cast<uint32_t>(std::strtoul(action.c_str() + key.size(), nullptr, 10));
    if (!validModule(n) || !present(n)) return PLAT_ERR_SERVER_NOT_PRESENT;
    journal("event", "switch-" + std::to_string(n) + " configuration reset to defaults", "sid " + std::to_string(sid));
    return 0;
}

} // namespace sim

// ------------------------------------------------------------------ management of the I/O modules
// The management port of a module: its MAC address (iomMgmtMacAddress; none for a module without Ethernet
// management), its network settings (iomDhcpEnabled, iomIpAddress, iomSubnetMask, iomGateway), the user name
// (iomMgmtUser) and, as salted hashes only, the password and the SNMP community string (iomsecret facts, which
// no property list shows).
namespace {

// Reads six colon-separated hex pairs. The output is written only after all six have been read, so
// a caller's buffer stays untouched on failure.
bool macOf(const std::string &text, uint8_t mac[6]) {
    unsigned b[6] = {};
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6)
        return false;
    // The pairs are read into unsigned because %x needs that type; each has at most two hex digits
    // and so fits a byte.
    for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(b[i]);
    return true;
}

// A module counts as having Ethernet management when its MAC address can be parsed and has a byte
// other than zero.
bool hasEthernetManagement(uint32_t n) {
    uint8_t mac[6] = {};
    if (!macOf(sim::factOr("iom", std::to_string(n), "iomMgmtMacAddress", ""), mac)) return false;
    for (uint8_t b : mac)
        if (b != 0) return true;
    return false;
}

// Both length limits are inclusive, and control characters are refused.
bool printable(std::string_view text, size_t minLen, size_t maxLen) {
    return text.size() >= minLen && text.size() <= maxLen && !textkit::hasControl(text);
}

} // namespace

extern "C" {

// Answers for absent modules as well, since only the range of the number is checked.
uint32_t iom_get_nic_info(uint32_t n, IomNicRecord *record) {
    if (record == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_nic_info")) return f;
    if (!validModule(n)) return sim::kNotFound;
    std::memset(record, 0, sizeof *record);
    // The result of macOf can be ignored: without a readable address the record keeps the zeros
    // from the memset.
    macOf(sim::factOr("iom", std::to_string(n), "iomMgmtMacAddress", ""), record->mac);
    return 0;
}

// Tells whether credentials can be set, or the reason why not. The first obstacle decides: an
// absent module is reported as not present even if its other facts would also rule it out.
uint32_t IsIomUserPwdSettable(uint32_t n, int force) {
    if (uint32_t f = sim::fault("IsIomUserPwdSettable")) return f;
    if (!validModule(n) || !present(n)) return IOM_SETTABLE_NOT_PRESENT;
    const std::string id = std::to_string(n);
    if (sim::factInt("iom", id, "iomBypassModeIsEnabled", 0) == 1) return IOM_SETTABLE_SECURE_MODE;
    // Any status other than ready is reported as powered off.
    if (sim::iomStatusWord(n) != IOM_STATUS_READY) return IOM_SETTABLE_POWERED_OFF;
    if (!hasEthernetManagement(n)) return IOM_SETTABLE_NOT_SUPPORTED;
    const int64_t role = sim::factInt("iom", id, "iomStackRole", 2);
    // Role 2 is always accepted and role 0 only with force equal to 1. Role 1 with force 1 is
    // therefore still reported as stacked.
    if (role != 2 && !(role == 0 && force == 1)) return IOM_SETTABLE_STACKED;
    return IOM_SETTABLE;
}

// Returns the user name only. The password and community fields stay zero, as the store holds just
// their hashes.
uint32_t iom_get_mgmt_info(uint32_t n, IomMgmtInfo *info) {
    if (info == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_get_mgmt_info")) return f;
    if (!validModule(n) || !present(n)) return PLAT_ERR_SERVER_NOT_PRESENT;
    std::memset(info, 0, sizeof *info);
    textkit::copyBounded(info->userName, sizeof info->userName,
                         sim::factOr("iom", std::to_string(n), "iomMgmtUser", "root"));
    return 0;
}

// Sets the user name and, when given, the password and the community. Everything is validated
// before the first write, so an invalid field changes nothing.
uint32_t iom_set_mgmt_info(uint32_t n, const IomMgmtInfo *info, uint32_t sid) {
    if (info == nullptr) return sim::kNotFound;
    if (uint32_t f = sim::fault("iom_set_mgmt_info")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (!validModule(n) || !present(n)) return PLAT_ERR_SERVER_NOT_PRESENT;
    const std::string id = std::to_string(n);
    // A nonzero iomMgmtBusy refuses the change before the input is looked at.
    if (sim::factInt("iom", id, "iomMgmtBusy", 0) != 0) return PLAT_ERR_BUSY;
    // The fields are fixed-size arrays that may be filled to the last byte without a terminator;
    // strnlen keeps the copy inside them.
    const std::string user(info->userName, strnlen(info->userName, sizeof info->userName));
    const std::string password(info->password, strnlen(info->password, sizeof info->password));
    const std::string community(info->community, strnlen(info->community, sizeof info->community));
    // The user name is required, with 1 to 32 characters. A password needs 6 to 32 and a community
    // 1 to 20, but both may be left empty.
    if (!printable(user, 1, 32) || (!password.empty() && !printable(password, 6, 32)) ||
        (!community.empty() && !printable(community, 1, 20)))
        return PLAT_ERR_INVALID_VALUE;
    // The facts and the journal entry share one transaction, and success is reported only if its
    // commit succeeds.
    sim::Tx tx;
    bool ok = sim::setFact("iom", id, "iomMgmtUser", user);
    // An empty password or community leaves the stored one as it is.
    if (ok && !password.empty()) ok = sim::storeSecretFact("iomsecret", id, "password", password);
    if (ok && !community.empty()) ok = sim::storeSecretFact("iomsecret", id, "community", community);
    if (!ok) return sim::kStoreFailure;
    // The entry names which secrets were given, never their values: setting both logs "password
    // community".
    sim::journal("event", "switch-" + id + " management settings",
                 std::string(password.empty() ? "" : "password ") + (community.empty() ? "" : "community"));
    return tx.commit() ? 0 : sim::kStoreFailure;
}

// Maps module numbers to slot numbers that follow on from 32: module 1 is slot 32, module 2 is
// slot 33. The number is not range-checked.
uint32_t iom2slot(uint32_t n) { return 31 + n; }

} // extern "C"

namespace sim {

// Takes the module number as the first item and at least one setting after it, such as
// "iomNumber=2" followed by "iomDhcpEnabled2=1". The items are checked and stored one after
// another within a single transaction.
uint32_t iomInfoSet(uint32_t sid, const char *list) {
    if (list == nullptr) return kNotFound;
    if (uint32_t f = fault("IOM.IOInfo.set")) return f;
    if (uint32_t r = requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    std::vector<std::pair<std::string, std::string>> items;
    uint32_t n = 0;
    if (!splitList(list, items) || items.size() < 2 || items[0].first != "iomNumber" ||
        !textkit::parseDecimal<uint32_t>(items[0].second, 1, _gPlatInfo()->numIoms, n))
        return PLAT_ERR_INVALID_VALUE;
    if (!present(n)) return PLAT_ERR_SERVER_NOT_PRESENT;
    const std::string id = std::to_string(n);
    Tx tx;
    // Has to exist before the first setFact, since it is asked after the loop whether the writes
    // changed anything.
    const ChangeWatch watch;
    for (size_t i = 1; i < items.size(); ++i) {
        const auto &[key, value] = items[i];
        // Each key must end in the number of the module chosen by the first item and have a name
        // before it. For module 2, "iomGateway2" passes, while "iomGateway3" and a bare "2" are
        // refused.
        if (key.size() <= id.size() || key.compare(key.size() - id.size(), id.size(), id) != 0)
            return PLAT_ERR_INVALID_VALUE;
        const std::string field = key.substr(0, key.size() - id.size());
        // Starts as false so that a field outside the four below is refused, which keeps other iom
        // facts from being set through this list.
        bool valid = false;
        if (field == "iomDhcpEnabled") valid = value == "0" || value == "1";
        else if (field == "iomIpAddress") valid = validate_ip(VALIDATE_IPV4_ADDRESS, value.c_str()) == 0;
        else if (field == "iomSubnetMask") valid = validate_ip(VALIDATE_IPV4_NETMASK, value.c_str()) == 0;
        else if (field == "iomGateway") valid = validate_ip(VALIDATE_IPV4_GATEWAY, value.c_str()) == 0;
        // One bad item ends the call before the commit, even if earlier items have already been
        // written in the transaction.
        if (!valid) return PLAT_ERR_INVALID_VALUE;
        if (!setFact("iom", id, field, value)) return kStoreFailure;
    }
    // Setting values equal to the stored ones succeeds without a journal entry.
    if (watch.changed()) journal("propchange", "IOM.IOInfo", list);
    return tx.commit() ? 0 : kStoreFailure;
}

} // namespace sim

// ------------------------------------------------------------------ FRU, service tag and microcontrollers
// The FRU block of a module is "iom<n>" (sim/fru_images.h). Its microcontroller versions are iom facts: the
// PSoC's iomPsocVer (the IOInfo key), the PIC's iomPicSupported and iomPicVersion ("major.minor"). An image
// is checked, stored under the controller root (/var/lib/iom/iom<n>-<pic|psoc>.img, private) and listed as the
// fact "mcuimage iom<n>-<pic|psoc>" (version, size, sha256, source, file); it is never run. The module then
// reports the version the image's first line names ("VMCU-PIC <major>.<minor>", "VMCU-PSOC <version>").

namespace {

// A path as the controller sees it; hostPath turns it into the real location where the directory
// is created.
constexpr const char *kImageDir = "/var/lib/iom";

// Accepts only visible ASCII, so blanks are refused too. The length must stay below kFruTagField,
// and an empty tag is invalid.
bool validTagText(const char *tag) {
    if (tag == nullptr || *tag == '\0' || std::strlen(tag) >= sim::kFruTagField) return false;
    for (const char *p = tag; *p; ++p)
        if (*p <= ' ' || *p > '~') return false;
    return true;
}

// EVP_Digest fills 32 of the buffer's EVP_MAX_MD_SIZE bytes for SHA-256 and returns the count in
// n. The text is empty if the digest fails.
std::string sha256Hex(const std::string &bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr) != 1) return {};
    return textkit::hex(md, n);
}

// The version an image names for its microcontroller; empty when it is not an image for it.
std::string imageVersion(const std::string &bytes, bool pic) {
    // The prefix ties an image to one kind of microcontroller, so a PSoC image offered for the PIC
    // yields no version.
    const std::string head = pic ? "VMCU-PIC " : "VMCU-PSOC ";
    if (bytes.compare(0, head.size(), head) != 0) return {};
    // The version runs from the prefix to the end of the first line. In "VMCU-PIC 2.5" the prefix
    // takes 9 characters and the newline is at 12, which leaves the 3 characters "2.5"; without a
    // newline the rest of the image is taken.
    std::string version = bytes.substr(
        head.size(), bytes.find('\n') == std::string::npos ? std::string::npos : bytes.find('\n') - head.size());
    // Only digits and dots are allowed, up to 16 characters. A CR before the newline therefore
    // makes the image invalid.
    if (version.empty() || version.size() > 16 || version.find_first_not_of("0123456789.") != std::string::npos)
        return {};
    // A PIC version needs exactly one dot because iom_get_fw_info splits it into major and minor.
    // "2.5.1" is refused here but accepted for the PSoC.
    if (pic && (version.find('.') == std::string::npos || version.find('.') != version.rfind('.'))) return {};
    return version;
}

// Common path of the four update calls; op is the name under which a fault can be set for each. A
// non-null address selects TFTP, a null one a file of the controller.
uint32_t update(const char *op, uint32_t n, bool pic, const char *address, const char *path, uint32_t sid) {
    if (uint32_t f = sim::fault(op)) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CHASSIS_CONTROL); r != 0) return r;
    if (!validModule(n) || !present(n)) return PLAT_ERR_IOM_ABSENT;
    const std::string id = std::to_string(n);
    // A module without an iomPoweredOn fact counts as powered on.
    if (sim::factInt("iom", id, "iomPoweredOn", 1) == 0) return PLAT_ERR_IOM_OFF;
    // Only PIC updates depend on this fact; a module without it is taken to support them.
    if (pic && sim::factInt("iom", id, "iomPicSupported", 1) == 0) return PLAT_ERR_IMAGE_INVALID;
    std::string bytes;
    std::string source;
    if (address != nullptr) {
        if (path == nullptr || *path == '\0') return PLAT_ERR_IMAGE_EMPTY;
        // A transfer error goes back to the caller unchanged, while a transfer that succeeds with
        // no data is reported as an empty image.
        if (uint32_t s = sim::tftpFetch(address, path, bytes); s != 0) return s;
        if (bytes.empty()) return PLAT_ERR_IMAGE_EMPTY;
        source = std::string("tftp://") + address + "/" + path;
    } else {
        // A plain file inside the controller root, not a symbolic link.
        if (path == nullptr || !sim::readControllerFile(path, bytes) || bytes.empty()) return PLAT_ERR_IMAGE_EMPTY;
        source = path;
    }
    // The image is judged before the directory, file or facts are touched, so an invalid one
    // leaves the previous image in place.
    const std::string version = imageVersion(bytes, pic);
    if (version.empty()) return PLAT_ERR_IMAGE_INVALID;
    // The same name serves as the fact's id and the file's base name, so a new image for the same
    // module and controller replaces the previous one.
    const std::string name = "iom" + id + (pic ? "-pic" : "-psoc");
    const std::string file = std::string(kImageDir) + "/" + name + ".img";
    std::error_code ec;
    // Passing an error_code keeps this call from throwing across the C interface. Its result is
    // not examined; the file write below decides whether the update goes on.
    std::filesystem::create_directories(sim::hostPath(kImageDir), ec);
    sim::Tx tx;
    if (!tx.ok() || !sim::writeControllerFile(file, bytes)) return sim::kStoreFailure;
    // The chain stops at the first fact that fails. The last one is the version the module reports
    // from then on; for the PIC, iom_get_fw_info reads it back.
    bool ok = sim::setFact("mcuimage", name, "version", version) &&
              sim::setFact("mcuimage", name, "size", std::to_string(bytes.size())) &&
              sim::setFact("mcuimage", name, "sha256", sha256Hex(bytes)) &&
              sim::setFact("mcuimage", name, "source", source) && sim::setFact("mcuimage", name, "file", file) &&
              sim::setFact("iom", id, pic ? "iomPicVersion" : "iomPsocVer", version);
    if (!ok) return sim::kStoreFailure;
    sim::journal("event", std::string("switch-") + id + (pic ? " PIC" : " PSoC") + " firmware updated", version);
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // namespace

extern "C" {

// Copies the first size bytes of the module's block; the caller may ask for less than
// FRU_BLOCK_SIZE but not more.
uint32_t iom_get_fru(uint32_t n, uint8_t *block, uint32_t size) {
    if (block == nullptr || size > FRU_BLOCK_SIZE) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("iom_get_fru")) return f;
    if (!validModule(n) || !present(n)) return PLAT_ERR_IOM_ABSENT;
    return sim::fruRead("iom" + std::to_string(n), FRU_BLOCK_SIZE, 0, size, block);
}

// The text is checked first, which also covers a null tag before it is used in the fact and the
// journal.
uint32_t iom_set_service_tag(uint32_t n, const char *tag) {
    if (!validTagText(tag)) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("iom_set_service_tag")) return f;
    if (!validModule(n) || !present(n)) return PLAT_ERR_IOM_ABSENT;
    sim::Tx tx;
    if (!tx.ok() || !sim::setFact("iom", std::to_string(n), "iomSvcTag", tag)) return sim::kStoreFailure;
    sim::journal("event", "switch-" + std::to_string(n) + " service tag set", tag);
    return tx.commit() ? 0 : sim::kStoreFailure;
}

// Needs a present, powered module. One without PIC support still gets a successful answer, with
// supported 0 and the version fields filled.
uint32_t iom_get_fw_info(uint32_t n, IomPicFwInfo *info) {
    if (info == nullptr) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("iom_get_fw_info")) return f;
    if (!validModule(n) || !present(n)) return PLAT_ERR_IOM_ABSENT;
    const std::string id = std::to_string(n);
    if (sim::factInt("iom", id, "iomPoweredOn", 1) == 0) return PLAT_ERR_IOM_OFF;
    std::memset(info, 0, sizeof *info);
    info->supported = sim::factInt("iom", id, "iomPicSupported", 1) != 0 ? 1u : 0u;
    // Without a stored version the module reports 1.0, until an update writes another.
    const std::string version = sim::factOr("iom", id, "iomPicVersion", "1.0");
    info->major = static_cast<uint32_t>(std::strtoul(version.c_str(), nullptr, 10));
    // Both parts are read as whole numbers, so "2.15" gives major 2 and minor 15. A version
    // without a dot has minor 0.
    const size_t dot = version.find('.');
    info->minor =
        dot == std::string::npos ? 0u : static_cast<uint32_t>(std::strtoul(version.c_str() + dot + 1, nullptr, 10));
    return 0;
}

// A null address has to be refused here, because update would take it as a request for a
// controller file and read the path locally.
uint32_t iom_update_pic_tftp(uint32_t n, const char *address, const char *path, uint32_t sid) {
    if (address == nullptr) return PLAT_ERR_INVALID_VALUE;
    return update("iom_update_pic_tftp", n, true, address, path, sid);
}
// Passing false for pic skips the PIC support check and selects the PSoC prefix and the iomPsocVer
// fact.
uint32_t iom_update_psoc_tftp(uint32_t n, const char *address, const char *path, uint32_t sid) {
    if (address == nullptr) return PLAT_ERR_INVALID_VALUE;
    return update("iom_update_psoc_tftp", n, false, address, path, sid);
}
// The null address makes update read the path as a file inside the controller root; a null path is
// refused there as an empty image.
uint32_t iom_update_pic_fw(uint32_t n, const char *path, uint32_t sid) {
    return update("iom_update_pic_fw", n, true, nullptr, path, sid);
}
// Differs from the PIC call in the image kind only; power, presence and rights are checked the
// same way.
uint32_t iom_update_psoc_fw(uint32_t n, const char *path, uint32_t sid) {
    return update("iom_update_psoc_fw", n, false, nullptr, path, sid);
}

} // extern "C"
