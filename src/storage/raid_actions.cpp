// The set side of the storage engine: one pass-through request per object acted on, the controller's answer
// as a STOR or CTL message and a status, the commit of the owning controller's pending configuration as a job
// and the wait for that job, and the controller fail-over after its typed confirmation.
#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "os_svc.h"
#include "raid_set.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar_command.h"

using namespace velmar::storage;

namespace {

constexpr const char *kSource = "util_raid";
constexpr uint32_t kSyslogChannel = 1, kSyslogNotice = 2;
constexpr char kInvalidFqdd[] = "STOR0110 : Invalid Fully Qualified Device Descriptor (FQDD).: %s";
constexpr char kInvalidRefKey[] = "STOR0111 : Invalid reference key.: %s";
constexpr char kIntegratedController[] = "RAID.ChassisIntegrated.1-1";
// Eleven polls with three seconds before each: a job is watched for about 33 seconds before
// commitAndWait reports a time-out.
constexpr uint32_t kCommitPolls = 11, kCommitPollMs = 3000;

void trace(int line, const std::string &text) { velmar::traceDebug(kSource, line, text + "\n"); }

// The longest result is "0xFFFFFFFF", 10 characters and a terminator, which fits the buffer.
std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// ------------------------------------------------------------------------------------------ commands
// The request of an operation: its command, the total size sent and the payload length of its header.
struct Command {
    // size must cover the header and the payload, because the put functions copy without a bounds
    // check. A row with size 21 and a payload of 2 works only if the payload starts at byte 19 or
    // earlier.
    uint32_t op, command, size, payloadLength;
};

// Several operations share one command and differ in object type or payload: RAID_OP_RESET_CONFIG
// and RAID_OP_DELETE_VD both send SMIL_RAID_RESET_CONFIG. An operation missing here is not sent at
// all, and RaidSetAction then reports success.
constexpr Command kCommands[] = {
    {RAID_OP_RESET_CONFIG, SMIL_RAID_RESET_CONFIG, 20, 0},
    {RAID_OP_PATROL_READ, SMIL_RAID_SET_PROPERTIES, 43, sizeof(SmilCtrlPropsPayload)},
    {RAID_OP_FORCE_ONLINE, SMIL_RAID_SET_PROPERTIES, 35, sizeof(SmilDiskPropsPayload)},
    {RAID_OP_DELETE_VD, SMIL_RAID_RESET_CONFIG, 20, 0},
    {RAID_OP_BLINK, SMIL_RAID_BLINK, 20, 0},
    {RAID_OP_UNBLINK, SMIL_RAID_UNBLINK, 20, 0},
    {RAID_OP_CCHECK, SMIL_RAID_CHECK_CONSISTENCY, 20, 0},
    {RAID_OP_CANCEL_CHECK, SMIL_RAID_CANCEL_CHECK, 20, 0},
    {RAID_OP_CLEAR_CONFIG, SMIL_RAID_CLEAR_FOREIGN, 20, 0},
    {RAID_OP_IMPORT_CONFIG, SMIL_RAID_IMPORT_FOREIGN, 20, 0},
    {RAID_OP_GLOBAL_HOTSPARE, SMIL_RAID_SET_PROPERTIES, 35, sizeof(SmilDiskPropsPayload)},
    {RAID_OP_DEDICATED_HOTSPARE, SMIL_RAID_SET_PROPERTIES, 35, sizeof(SmilDiskPropsPayload)},
    {RAID_OP_INIT, SMIL_RAID_INITIALIZE, 21, 2},
    {RAID_OP_ASSIGN_VA, SMIL_RAID_ASSIGN_VA, 27, sizeof(SmilAssignVaPayload)},
    {RAID_OP_DISCARD_CACHE, SMIL_RAID_DISCARD_CACHE, 20, 0},
    {RAID_OP_CHANGE_POLICY, SMIL_RAID_SET_PROPERTIES, 51, sizeof(SmilVdPropsPayload)},
    {RAID_OP_RENAME, SMIL_RAID_SET_PROPERTIES, 51, sizeof(SmilVdPropsPayload)},
    {RAID_OP_CTRL_PROPERTIES, SMIL_RAID_SET_PROPERTIES, 43, sizeof(SmilCtrlPropsPayload)},
    {RAID_OP_CANCEL_INIT, SMIL_RAID_INITIALIZE, 21, 2},
    {RAID_OP_REBUILD, SMIL_RAID_REBUILD, 20, 0},
    {RAID_OP_CANCEL_REBUILD, SMIL_RAID_CANCEL_REBUILD, 20, 0},
    {RAID_OP_REVERT_NON_FT, SMIL_RAID_REVERT_NON_FT, 20, 0},
    {RAID_OP_DISABLE_SARX, SMIL_RAID_CARD_POWER, 23, 4},
    {RAID_OP_ENABLE_SARX, SMIL_RAID_CARD_POWER, 23, 4},
    {RAID_OP_ENCLOSURE, SMIL_RAID_SET_PROPERTIES, 83, sizeof(SmilEnclosurePayload)},
    {RAID_OP_TEMPPROBE, SMIL_RAID_SET_PROPERTIES, 21, sizeof(SmilProbePayload)},
    {RAID_OP_CREATE_KEY, SMIL_RAID_SECURE, 313, sizeof(SmilKeyPayload)},
    {RAID_OP_MODIFY_KEY, SMIL_RAID_MODIFY_KEY, 343, sizeof(SmilKeyChangePayload)},
    {RAID_OP_DELETE_KEY, SMIL_RAID_UNSECURE, 20, 0},
    {RAID_OP_ENCRYPT_VD, SMIL_RAID_SECURE, 20, 0},
    {RAID_OP_CRYPTO_ERASE, SMIL_RAID_UNSECURE, 20, 0},
    {RAID_OP_EVENT_CLEAR, SMIL_RAID_CLEAR_EVENTS, 20, 0},
    {RAID_OP_RESET_FACTORY, SMIL_RAID_RESET_DEFAULTS, 20, 0},
    {RAID_OP_UNLOCK, SMIL_RAID_UNLOCK, 313, sizeof(SmilKeyPayload)},
    {RAID_OP_CCHECK_ALL, SMIL_RAID_CHECK_ALL, 20, 0},
    {RAID_OP_CANCEL_CHECK_ALL, SMIL_RAID_CANCEL_CHECK_ALL, 20, 0},
};

// Returns null for an operation without a row, which the caller treats as nothing to send and not
// as an error.
const Command *commandOf(uint32_t op) {
    for (const Command &c : kCommands)
        if (c.op == op) return &c;
    return nullptr;
}

// Operations that act at once: nothing is committed after them.
bool actsAtOnce(uint32_t op) {
    // RaidSet asks this after the objects are done. A new operation falls into the default and
    // gets a commit job, so one that takes effect directly has to be listed here.
    switch (op) {
    case RAID_OP_BLINK:
    case RAID_OP_UNBLINK:
    case RAID_OP_REVERT_NON_FT:
    case RAID_OP_DISABLE_SARX:
    case RAID_OP_ENABLE_SARX:
    case RAID_OP_EVENT_CLEAR:
    case RAID_OP_RESET_FACTORY: return true;
    default: return false;
    }
}

// A payload record written at the start of the payload.
template <typename T>
void putPayload(std::vector<uint8_t> &request, const T &payload) {
    // Copied with memcpy since the payload may start at an address that is not aligned for its
    // type. The table row must leave enough room in the buffer.
    std::memcpy(request.data() + SMIL_PASSTHRU_HEADER_SIZE, &payload, sizeof payload);
}

void putU32(std::vector<uint8_t> &request, uint32_t value) {
    std::memcpy(request.data() + SMIL_PASSTHRU_HEADER_SIZE, &value, sizeof value);
}

void putU16(std::vector<uint8_t> &request, uint16_t value) {
    std::memcpy(request.data() + SMIL_PASSTHRU_HEADER_SIZE, &value, sizeof value);
}

uint8_t givenRate(uint8_t rate) {
    // The mark separates a given rate of 0 from one not given: the first is sent as
    // SMIL_PROP_GIVEN alone, the second as 0.
    return rate == RAID_RATE_NOT_GIVEN ? 0 : static_cast<uint8_t>(SMIL_PROP_GIVEN | rate);
}

SmilCtrlPropsPayload controllerProperties(const RaidSetRequest &r) {
    SmilCtrlPropsPayload p{};
    p.loadBalance = r.LoadBalanceSetting;
    p.ccMode = r.CheckConsistencyMode;
    p.copybackMode = r.CopybackMode;
    // Mode and state share the one patrolRead byte, so each is ORed in and neither may clear the
    // other. A value of 0 means not given and adds nothing.
    if (r.PatrolReadMode != 0) p.patrolRead |= static_cast<uint8_t>(SMIL_PROP_GIVEN | r.PatrolReadMode);
    if (r.PatrolReadState != 0) p.patrolRead |= static_cast<uint8_t>(SMIL_PROP_GIVEN | r.PatrolReadState);
    p.rebuildRate = givenRate(r.RebuildRate);
    p.ccRate = givenRate(r.CheckConsistencyRate);
    p.reconstructRate = givenRate(r.ReconstructRate);
    p.bgiRate = givenRate(r.BgiRate);
    p.patrolReadRate = r.service_pr_rate == RAID_RATE_NOT_GIVEN ? 0 : r.service_pr_rate;
    p.prUnconfigured = r.prUnconfigured;
    p.eccBucket = static_cast<uint8_t>(r.eccValue & 0xFF);
    p.haMode = r.HighAvailabilityMode;
    return p;
}

// Copies at most n characters of a text into a field of a payload (zero-padded; not terminated when full).
template <size_t N>
void putText(char (&field)[N], const char *text, size_t n) {
    // The field is cleared first, so no old bytes follow a short text. Callers that need a
    // terminator pass the field size less one; then the last byte stays zero even if the text is
    // cut.
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, n < N ? n : N));
}

// The payload of an operation; false when the request is refused before anything is sent (status set).
bool fillPayload(uint32_t sid, RaidSetRequest &r, std::vector<uint8_t> &request, const char *fqdd,
                 VelmarStatus &status);

// ------------------------------------------------------------------------------------------ assignva
// The controller of a virtual adapter is the adapter's FQDD without its last two characters ("-<number>").
VelmarStatus checkAssignVa(const RaidSetRequest &r, const char *fqdd, uint32_t &vdOid) {
    // For the adapter "RAID.Slot.1-1-3" the controller is "RAID.Slot.1-1". The length test comes
    // first, because the subtraction below would wrap around for a shorter text.
    const std::string_view va(fqdd);
    if (va.size() < 2) return VELMAR_ERR_RESOURCES;
    const std::string controller(va.substr(0, va.size() - 2));
    // RaidSetRequestInit sets the policy to -1, so a negative value means that the user did not
    // give it.
    if (r.accessPolicy < 0) {
        VelmarPrint("STOR037 : Missing required parameter %s.", "accesspolicy");
        return VELMAR_ERR_STORAGE;
    }
    // The virtual disk belongs to the adapter's controller: its own controller part, compared exactly.
    char owner[RAID_FQDD_SIZE] = "";
    // The order matters: noref is tested before refKey[0] is read, and the owner is compared after
    // it has been filled. A disk whose controller can't be found is refused in the same way as one
    // on another controller.
    if (r.noref == 0 || GetAdapterFQDDFromPDVDFQDD(r.refKey[0], owner) != 0 || controller != owner) {
        os_log(kSyslogChannel, kSyslogNotice, "%s() VD and VA not on same adapter", "RaidSetAction");
        return VELMAR_ERR_NOT_FOUND;
    }
    // vdOid is the result the caller puts into the payload, so it is resolved before the sharing
    // check below, which many requests skip.
    if (const uint32_t s = GetObjIDByFQDD(r.refKey[0], 1, RAID_OBJ_VDISKS, &vdOid); s != 0) {
        os_log(kSyslogChannel, kSyslogNotice, "%s() Unable to locate VD for VA mapping", "RaidSetAction");
        return s;
    }
    // The search through the other adapters is needed for access policy 6 with assign policy 0. An
    // assign policy that was not given is -1 and skips it too.
    if (r.accessPolicy != 6 || r.assignPolicy != 0) return VELMAR_OK;
    // Single assignment: no adapter, this one included, may already grant the disk read-write access.
    uint32_t vdiskOid = 0;
    getVirtualDiskOID(&vdiskOid, r.refKey[0]);
    OidListPtr adapters(RaidListVirtualAdapters(controller.c_str()));
    if (!adapters) {
        os_log(kSyslogChannel, kSyslogNotice, "%s() - No Virtual Function List Found", "RaidSetAction");
        return VELMAR_ERR_NOT_FOUND;
    }
    void *objects[RAID_VA_MAX] = {};
    uint32_t count = 0;
    vFunctionArrayFiller(&count, adapters.get(), objects);
    bool shared = false;
    // getAccessPolicy is asked with numbers starting at 1, while the objects are released by array
    // index from 0: with three adapters 1 to 3 are asked and 0 to 2 released. The loop sets a flag
    // instead of returning, so that the release below is reached.
    for (uint32_t n = 1; n <= count; ++n) {
        const uint32_t policy = getAccessPolicy(n, vdiskOid, objects);
        // An adapter counts as sharing the disk if its full-access bit is set and its no-access
        // bit is clear.
        if ((policy & SMIL_VA_FULL_ACCESS) != 0 && (policy & SMIL_VA_NO_ACCESS) == 0) shared = true;
    }
    for (uint32_t n = 0; n < count; ++n) SMILFreeGeneric(objects[n]);
    if (!shared) return VELMAR_OK;
    VelmarPrint("STOR063 : Virtual Disk cannot be assigned to multiple virtual adapters in single assignment mode.");
    return VELMAR_ERR_STORAGE;
}

// Runs after RaidSetAction has put the header into the buffer, which lets one case below change
// the command there. A false return means nothing is sent and status is the final result of the
// action.
bool fillPayload(uint32_t, RaidSetRequest &r, std::vector<uint8_t> &request, const char *fqdd, VelmarStatus &status) {
    switch (r.raid_set_op) {
    case RAID_OP_PATROL_READ:
    case RAID_OP_CTRL_PROPERTIES:
        if (r.HighAvailabilityMode == 1 && std::strstr(fqdd, "Integrated") != nullptr) {
            VelmarError("Raid set operation failed because the High Availability mode cannot be none for "
                        "Integrated SARX controller.");
            status = VELMAR_ERR_STORAGE;
            return false;
        }
        putPayload(request, controllerProperties(r));
        return true;
    // The row is as long as a disk properties payload, but just its first four bytes are written.
    // The rest keeps the zeros the buffer was created with.
    case RAID_OP_FORCE_ONLINE: putU32(request, 2); return true;
    case RAID_OP_GLOBAL_HOTSPARE: {
        SmilDiskPropsPayload p{};
        // The hot spare field is 2 for a global spare, 1 for a dedicated one and 0 when the
        // assignment is taken back. With 0 the dedicated case below also leaves the virtual disk
        // fields at zero.
        p.hotspare = r.hotSpareAssign ? 2 : 0;
        putPayload(request, p);
        return true;
    }
    case RAID_OP_DEDICATED_HOTSPARE: {
        SmilDiskPropsPayload p{};
        if (r.hotSpareAssign) {
            p.hotspare = 1;
            p.vdCount = r.noref;
            uint32_t oid = 0;
            if (GetOIDfromFQDD(SMIL_TYPE_VDISK, r.refKey[0], &oid) != 0) oid = 0;
            p.vdOid = oid;
        }
        putPayload(request, p);
        return true;
    }
    // Speed 1 asks for the full initialization; any other value, the 0 of an untouched request
    // included, gives the fast one.
    case RAID_OP_INIT: putU16(request, r.initSpeed == 1 ? SMIL_INIT_FULL : SMIL_INIT_FAST); return true;
    case RAID_OP_CANCEL_INIT: putU16(request, SMIL_INIT_CANCEL); return true;
    case RAID_OP_ASSIGN_VA: {
        SmilAssignVaPayload p{};
        uint32_t vdOid = 0;
        // The check both validates the request and finds the disk's object ID. Its status becomes
        // the result of the action when it is not VELMAR_OK.
        if ((status = checkAssignVa(r, fqdd, vdOid)) != VELMAR_OK) return false;
        p.vdOid = vdOid;
        p.policy = static_cast<uint32_t>(r.accessPolicy);
        putPayload(request, p);
        return true;
    }
    // Both operations send the whole virtual disk record, with whatever policies and name the
    // request holds. The name may use the full field, in which case no terminator is sent.
    case RAID_OP_CHANGE_POLICY:
    case RAID_OP_RENAME: {
        SmilVdPropsPayload p{};
        p.cachePolicy = r.ReadPolicy | r.WritePolicy;
        p.diskCachePolicy = r.DiskCachePolicy;
        putText(p.name, r.Name, sizeof p.name);
        putPayload(request, p);
        return true;
    }
    case RAID_OP_DISABLE_SARX:
    case RAID_OP_ENABLE_SARX:
        // The integrated controller can't be switched by these operations. It is refused before
        // sending, and no message is printed here.
        if (std::strcmp(fqdd, kIntegratedController) == 0) {
            status = VELMAR_ERR_NOT_FOUND;
            return false;
        }
        putU32(request, r.raid_set_op == RAID_OP_DISABLE_SARX ? 1 : 0);
        return true;
    case RAID_OP_ENCLOSURE: {
        SmilEnclosurePayload p{};
        // The mask tells which of the three texts was given. The texts are copied regardless, and
        // one that was not given goes out as zeros without its mask bit.
        if (r.service_service_tag[0] != '\0') p.mask |= SMIL_ENCL_SERVICE_TAG;
        if (r.AssetTag[0] != '\0') p.mask |= SMIL_ENCL_ASSET_TAG;
        if (r.AssetName[0] != '\0') p.mask |= SMIL_ENCL_ASSET_NAME;
        putText(p.serviceTag, r.service_service_tag, sizeof p.serviceTag - 1);
        putText(p.assetTag, r.AssetTag, sizeof p.assetTag - 1);
        putText(p.assetName, r.AssetName, sizeof p.assetName - 1);
        putPayload(request, p);
        return true;
    }
    case RAID_OP_TEMPPROBE: {
        SmilProbePayload p{};
        // The low byte is reinterpreted as signed, so negative temperatures survive: -5 becomes
        // 251 after the mask and -5 again in the field.
        p.minWarning = static_cast<int8_t>(r.MinimumWarningThreshold & 0xFF);
        p.maxWarning = static_cast<int8_t>(r.MaximumWarningThreshold & 0xFF);
        putPayload(request, p);
        return true;
    }
    case RAID_OP_CREATE_KEY:
    case RAID_OP_UNLOCK: {
        SmilKeyPayload p{};
        putText(p.keyId, r.keyId, sizeof p.keyId - 1);
        putText(p.passphrase, r.passphrase, sizeof p.passphrase - 1);
        p.one = 1;
        putPayload(request, p);
        // The local record holds the passphrase on the stack. OPENSSL_cleanse is used because a
        // plain memset before the end of the scope may be optimized away. The copy in the request
        // buffer is wiped by RaidSetAction after the send.
        OPENSSL_cleanse(&p, sizeof p);
        return true;
    }
    case RAID_OP_MODIFY_KEY: {
        SmilKeyChangePayload p{};
        // This operation reads the new key identifier from modifyKeyId, not from keyId as the case
        // above does.
        putText(p.keyId, r.modifyKeyId, sizeof p.keyId - 1);
        putText(p.newPassphrase, r.newPassphrase, sizeof p.newPassphrase - 1);
        putText(p.oldPassphrase, r.oldPassphrase, sizeof p.oldPassphrase - 1);
        p.one = 1;
        putPayload(request, p);
        OPENSSL_cleanse(&p, sizeof p);
        return true;
    }
    case RAID_OP_RESET_FACTORY:
        if ((r.flags & (RAID_FLAG_RESET_DEFAULTS | RAID_FLAG_RESET_NVRAM)) == 0) {
            status = VELMAR_ERR_SYNTAX;
            return false;
        }
        // The table row already carries the command for the defaults. It is overwritten in the
        // buffer when just the NVRAM flag is given; with both flags the defaults command is sent.
        if ((r.flags & RAID_FLAG_RESET_DEFAULTS) == 0) {
            const uint32_t nvram = SMIL_RAID_RESET_NVRAM;
            std::memcpy(request.data() + offsetof(SmilPassThruHeader, command), &nvram, sizeof nvram);
        }
        return true;
    // The remaining operations need no more than the header already in the buffer.
    default: return true;
    }
}

// The answer of disablesarx and enablesarx by its primary error.
void printCardPowerRefusal(uint32_t primary) {
    // The caller comes here when either error code is non-zero, so the primary one may be 0. That
    // case gets the general text of the default branch.
    switch (primary) {
    case 0x80000006u:
        VelmarPrint("The storage adapter being disabled is active. Power cycle the chassis to correct this issue if "
                    "the issue persists contact your service provider.");
        break;
    case 0x80000003u:
        VelmarPrint("The passive ZHC is not operating at the correct version. Update the passive ZHC.");
        break;
    case 0x80000014u:
        VelmarPrint("The opposite storage adapter is already disabled. Enable the opposite storage adater before "
                    "disabling this adapter.");
        break;
    case 0x80000015u:
        VelmarPrint("One or more servers are currently powered on. Power off the servers to perform this operation.");
        break;
    default:
        VelmarPrint("Unable to modify the SARX settings. Power cycle the chassis to correct this issue if the issue "
                    "persists contact your service provider.");
        break;
    }
}

// ------------------------------------------------------------------------------------------ controller answers
constexpr velmar::CodeText kMessages[] = {
    {0x03, "Unsupported SARX Controller command."},
    {0x07, "STOR010 : RAID level not supported on controller."},
    {0x08, "STOR011 : Stripe size not supported on controller."},
    {0x09, "STOR012 : Provided Physical disk not valid for this operation."},
    {0x0B, "STOR015 : Maximum virtual disks allowed for this controller has been reached."},
    {0x0C, "STOR013 : One or more Storage device(s) are not in a state where the operation can be completed."},
    {0x0D, "STOR018 : No foreign drives detected."},
    {0x0F, "STOR009 : Physical disk FQDD did not identify a valid physical disk for the operation."},
    {0x10, "STOR017 : The specified Virtual Disk is not valid for the operation."},
    {0x11, "STOR016 : The physical disk specified is not large enough to be a hot spare for this virtual disk."},
    {0x13, "STOR019 : Provided passphrase is not valid."},
    {0x14, "STOR020 : Controller Key is already present."},
    {0x15, "STOR021 : Controller Key is not present."},
    {0x16, "STOR022 : Controller is not security capable."},
    {0x17, "STOR027 : Virtual Disk name is not supported."},
    {0x18, "STOR042 : Unsupported Attribute Value."},
    {0x19, "STOR046 : StartingLBA and Size combination results in an overlapping Virtual Disk."},
    {0x1A, "STOR043 : Physical Disk is part of Virtual Disk that is not Secondary Raid Level 0."},
    {0x1B, "STOR044 : All Physical Disks specified are not part of the same disk group."},
    {0x1C, "STOR045 : StartingLBA and Size parameters are required to create a Virtual Disk."},
    {0x1D, "STOR048 : Controller is not Qarn Key Management capable."},
    {0x1E, "STOR049 : Controller is in Local Key Management mode."},
    {0x1F, "STOR050 : Controller is in Qarn Key Management mode."},
    {0x20, "STOR036 : Secure Virtual Disk(s) present on the Controller."},
    {0x21, "STOR051 : StartingLBA and Size combination goes beyond Physical Disk size."},
    {0x22, "STOR052 : Unsupported number of Virtual Disks on a controller or disk group."},
    {0x24, "STOR038 : Invalid parameter value for -key.\nSpecify a valid value for identified parameter."},
    {0x25, "STOR058 : This operation is not supported on this device."},
    {0x26, "STOR054 : Controller is not cachecade capable."},
    {0x27, "STOR056 : Physical disk is not security capable."},
    {0x2A, "STOR059 : Operation is not currently valid since there are no Virtual Disks on the controller."},
    {0x2B, "STOR061 : Initializing virtual disk is not supported on the RAID controller."},
    {0x37, "Controllers responded with \"Invalid parameters\" error."},
    {0x3D, "STOR305 : Unable to complete the operation because preserved cache is present on the controller."},
    {0x43, "No events available to retrieve."},
    {0x44, "Unable to create the file to redirect eventlog requested."},
    {0x45, "STOR100 : Unable to complete the operation because no drives were found that were locked by using a "
           "matching foreign key identifier."},
    {0x46, "CTL115 : Unable to perform Secure Drive related operations because a key mismatch was detected between "
           "peer controllers."},
    {0x47, "CTL116 : Unable to unlock secure foreign locked drives because already unlocked drives are detected "
           "that are neither imported nor deleted."},
    {0x10000001, "STOR031 : Kestrow Controller is not enabled."},
    {0x10000002, "STOR032 : Kestrow Controller is currently in use."},
    {0x20000001, "STOR023 : Configuration already committed, cannot set configuration."},
    {0x20000003, "STOR025 : Configuration already committed, cannot delete pending configuration."},
    {0x20000004, "STOR026 : Configuration Job not Created, there are no pending Configuration changes."},
    {0x2000000B, "STOR101 : The operation cannot be completed because the keyID entered does not match the key "
                 "identifier (keyID) of the peer controller."},
    {0x40000001, "STOR057 : RAID Controller is not currently available for Configuration."},
    {0x40000002, "STOR029 : Physical disk not found."},
    {0x40000003, "STOR028 : Virtual Disk not found."},
    {0x40000004, "STOR030 : Controller not found."},
    {0x40000008, "STOR055 : BIOS does not support Key Manager capabilities."},
    {0x40000009, "STOR060 : Configuration not supported on RAID controller."},
};

constexpr uint32_t kPrimaryDiskFull = 0x8000000Bu;
constexpr char kDiskFull[] =
    "STOR062 : One or more Physical Disks specified is full and cannot be used to create additional Virtual Disks.";

// ------------------------------------------------------------------------------------------ commit and wait
// The status text of a job object, or none when the job has none (yet).
std::string jobStatusText(const void *object) {
    // The object is checked for its type and for the size of the fixed record before any field of
    // it is read.
    const DataObjHeader h = headerOf(object);
    if (h.objType != SMIL_TYPE_JOB || h.objSize < sizeof(JobObject)) return {};
    const JobObject job = recordOf<JobObject>(object);
    // The offset comes from the object, so it must point behind the fixed record and inside the
    // object. With a size of 200 and an offset of 180 at most 20 characters are read, even without
    // a terminator.
    if (job.statusOffset < sizeof(JobObject) || job.statusOffset >= h.objSize) return {};
    const char *text = static_cast<const char *>(object) + job.statusOffset;
    return std::string(text, strnlen(text, h.objSize - job.statusOffset));
}

// The FQDD may name a disk or another part; the commit is made for the controller that owns it.
// commitJobLog adds the system log lines of CommitJob and changes nothing else.
VelmarStatus commitAndWait(uint32_t sid, const char *fqdd, bool commitJobLog) {
    char controller[RAID_FQDD_SIZE] = "";
    // A null FQDD is turned into a failed lookup, so it shares the exit below and nothing is
    // committed.
    const uint32_t found = fqdd == nullptr ? 1 : GetAdapterFQDDFromPDVDFQDD(fqdd, controller);
    if (commitJobLog)
        os_log(kSyslogChannel, kSyslogNotice, "%s() GetAdapterFQDD %s status = 0x%x", "CommitJob", controller, found);
    if (found != 0 || controller[0] == '\0') return VELMAR_ERR_FAILED;
    const RaidCommitRequest request{controller, RAID_COMMIT_ARG1, RAID_COMMIT_ARG2};
    RaidCommitAnswer answer{};
    if (RAIDAPI_commitConfiguration(sid, &request, &answer) != 0) {
        // A full job store is something the user can act on, so it gets a message and its own
        // status. Other refusals are written to the system log and returned as a general failure.
        if (answer.status == RAID_COMMIT_JOB_STORE_FULL_ALT || answer.status == RAID_COMMIT_JOB_STORE_FULL) {
            os_log(kSyslogChannel, kSyslogNotice, "%s() Configuration NOT Committed, Job Store Full!", "RaidSet");
            VelmarPrint("JCP017 : Job creation request unsuccessful. Maximum number of jobs reached.");
            return VELMAR_ERR_STORAGE;
        }
        os_log(kSyslogChannel, kSyslogNotice, "%s() Configuration NOT Committed, rc = 0x%x ", "RaidSet", answer.status);
        return VELMAR_ERR_FAILED;
    }
    // The key is bounded by its field, as it may fill it without a terminator. The string is then
    // used for each poll and in the time-out message.
    const std::string jobKey(answer.jobKey, strnlen(answer.jobKey, sizeof answer.jobKey));
    trace(__LINE__, "configuration committed, job " + jobKey);
    if (commitJobLog) os_log(kSyslogChannel, kSyslogNotice, "%s() Waiting for Job to be Performed...", "CommitJob");
    for (uint32_t poll = 0; poll < kCommitPolls; ++poll) {
        // The wait comes before the look, which gives the new job time to appear. A job that is
        // not found yet, or has no status text, uses up a poll and is not an error.
        OSSleep(kCommitPollMs);
        SmilPtr job(SMILGetObjByKey(jobKey.c_str()));
        if (!job) continue;
        const std::string status = jobStatusText(job.get());
        if (status.empty()) continue;
        if (commitJobLog) os_log(kSyslogChannel, kSyslogNotice, "%s() Job Status = [%s]", "CommitJob", status.c_str());
        // Both end states are compared as whole words. Any other text counts as still running and
        // the polling goes on.
        if (status == "Completed") return VELMAR_OK;
        if (status == "Failed") return VELMAR_ERR_FAILED;
    }
    // Whether the job showed a running status or none at all, it has not been seen to end: a time-out.
    VelmarPrint("The RAID command timed out. Check the job status using the command \"velmar jobqueue view -i %s\".",
                jobKey.c_str());
    // The job itself is not cancelled and may still finish later. That is why the message names
    // the command to look it up.
    return VELMAR_ERR_STORAGE;
}

} // namespace

extern "C" {

void RaidSetRequestInit(RaidSetRequest *r) {
    if (r == nullptr) return;
    std::memset(r, 0, sizeof *r);
    // Where 0 is a valid choice, the field needs a different value for "not given". These marks
    // must be set after the memset, and the code that builds the payloads tests for several of
    // them.
    r->accessPolicy = -1;
    r->assignPolicy = -1;
    r->raidLevel = -1;
    r->RebuildRate = r->BgiRate = r->ReconstructRate = r->CheckConsistencyRate = r->service_pr_rate =
        RAID_RATE_NOT_GIVEN;
    r->eccValue = RAID_ECC_NOT_GIVEN;
    r->MinimumWarningThreshold = r->MaximumWarningThreshold = RAID_THRESHOLD_NOT_GIVEN;
    r->initialise = 1;
}

VelmarStatus getStatusFromPopulator(uint32_t status, const PassThruAnswer *answer, const char *fqdd) {
    // The result of the call is looked at before the answer, since the error codes in the answer
    // mean something only when the request got through.
    if (status != 0) {
        if (status == PLAT_ERR_SMIL_BAD_REQUEST) return VELMAR_ERR_SYNTAX;
        if (status == PLAT_ERR_SMIL_LOW_MEMORY || status == PLAT_ERR_SMIL_NO_RESOURCES) return VELMAR_ERR_RESOURCES;
        return VELMAR_ERR_FAILED;
    }
    if (answer == nullptr) return VELMAR_ERR_FAILED;
    if (answer->primaryError == 0 && answer->secondaryError == 0) return VELMAR_OK;
    const uint32_t secondary = answer->secondaryError;
    // This code has no text in the table and is passed on as a lack of resources, without a
    // message.
    if (secondary == 6) return VELMAR_ERR_RESOURCES;
    // Must stand before the table lookup: 0x0F and 0x11 have texts of their own there, which would
    // be printed in place of the disk-full one.
    if ((secondary == 0x0F || secondary == 0x11) && answer->primaryError == kPrimaryDiskFull) {
        VelmarPrint("%s", kDiskFull);
        return VELMAR_ERR_STORAGE;
    }
    const char *message = velmar::textOf(kMessages, secondary);
    if (message == nullptr) return VELMAR_ERR_FAILED;
    // This text speaks of devices in general, so the FQDD acted on is added when the caller
    // supplied it.
    if (secondary == 0x0C && fqdd != nullptr) {
        VelmarPrint("%s : %s", message, fqdd);
        return VELMAR_ERR_STORAGE;
    }
    // A message of two lines is printed as two lines.
    const std::string_view text(message);
    const size_t newline = text.find('\n');
    // The precision limits the first print to the part before the newline; for 0x24 it stops after
    // "-key." and the second call prints "Specify a valid value for identified parameter." Without
    // a newline substr returns the whole text.
    VelmarPrint("%.*s", static_cast<int>(text.substr(0, newline).size()), text.data());
    if (newline != std::string_view::npos) VelmarPrint("%s", message + newline + 1);
    return VELMAR_ERR_STORAGE;
}

VelmarStatus RaidSetAction(uint32_t sid, RaidSetRequest *request, uint32_t oid, const char *fqdd) {
    if (request == nullptr || fqdd == nullptr) return VELMAR_ERR_FAILED;
    uint16_t type = 0;
    getRaidObjType(request->raid_obj_type, &type);
    const Command *command = commandOf(request->raid_set_op);
    // Success here means that there was nothing to send, not that a controller accepted something.
    if (command == nullptr) return VELMAR_OK; // carried out elsewhere, or no operation
    // The buffer starts as zeros, so payload bytes that fillPayload does not write go out as zero.
    std::vector<uint8_t> buffer(command->size, 0);
    const SmilPassThruHeader header{oid, command->command, type, command->payloadLength};
    std::memcpy(buffer.data(), &header, sizeof header);
    VelmarStatus refused = VELMAR_OK;
    if (!fillPayload(sid, *request, buffer, fqdd, refused)) return refused;
    uint32_t sent = 0;
    // The command is read back from the buffer and not from the table, because a factory reset may
    // have replaced it. The trace then shows what is really sent.
    std::memcpy(&sent, buffer.data() + offsetof(SmilPassThruHeader, command), sizeof sent);
    trace(__LINE__, "object ID = " + hex(oid) + ", command = " + hex(sent) + ", object type = " + hex(type));
    PassThruAnswer answer{};
    uint32_t length = sizeof answer;
    const uint32_t status = SMILPassThruObjByReqWithPrivCheck(sid, buffer.data(), static_cast<uint32_t>(buffer.size()),
                                                              &answer, sizeof answer, &length);
    // Wiped as soon as the call is over and before any later return, since the buffer may hold
    // passphrases.
    OPENSSL_cleanse(buffer.data(), buffer.size());
    trace(__LINE__, "call = " + hex(status) + ", primary = " + hex(answer.primaryError) +
                        ", secondary = " + hex(answer.secondaryError));
    const bool cardPower = request->raid_set_op == RAID_OP_DISABLE_SARX || request->raid_set_op == RAID_OP_ENABLE_SARX;
    // Card power answers are explained by their primary error, unlike the others. If the call
    // itself failed there is no answer to explain, and the common translation below is used.
    if (cardPower && status == 0 && (answer.primaryError != 0 || answer.secondaryError != 0)) {
        printCardPowerRefusal(answer.primaryError);
        return VELMAR_ERR_STORAGE;
    }
    return getStatusFromPopulator(status, &answer, fqdd);
}

VelmarStatus RaidCommitController(uint32_t sid, const char *fqdd) { return commitAndWait(sid, fqdd, false); }

VelmarStatus CommitJob(uint32_t sid, RaidSetRequest *request) {
    if (request == nullptr) return VELMAR_ERR_FAILED;
    // One commit is made, for the controller of the first FQDD. Without an FQDD the null pointer
    // makes commitAndWait fail before it sends anything.
    return commitAndWait(sid, request->nofqdd > 0 ? request->fqdd[0] : nullptr, true);
}

VelmarStatus RaidSet(uint32_t sid, RaidSetRequest *request) {
    if (request == nullptr) return 1;
    trace(__LINE__, "RaidSet entered");
    // Named FQDDs take precedence and the reference keys are used when there are none. The same
    // choice decides the array that is walked and the wording of the lookup error.
    const bool named = request->nofqdd > 0;
    const uint32_t count = named ? request->nofqdd : request->noref;
    if (count == 0) {
        trace(__LINE__, "no FQDD specified");
        return VELMAR_ERR_NOT_FOUND;
    }
    char(*objects)[RAID_FQDD_SIZE] = named ? request->fqdd : request->refKey;
    bool anyDone = false;
    VelmarStatus status = VELMAR_OK;
    // The controllers of the objects acted on, in order, each once: their configurations are committed.
    std::vector<std::string> controllers;
    // The second limit keeps the index inside the arrays whatever the count in the request says.
    for (uint32_t i = 0; i < count && i < RAID_LIST_MAX; ++i) {
        const char *fqdd = objects[i];
        uint32_t oid = 0;
        // An object that can't be resolved is reported and skipped, and the remaining ones are
        // still tried.
        if (const uint32_t s = GetObjIDByFQDD(fqdd, 1, request->raid_obj_type, &oid); s != 0) {
            VelmarPrint(named ? kInvalidFqdd : kInvalidRefKey, fqdd);
            status = s;
            continue;
        }
        status = RaidSetAction(sid, request, oid, fqdd);
        if (status != VELMAR_OK) continue;
        anyDone = true;
        char controller[RAID_FQDD_SIZE] = "";
        if (GetAdapterFQDDFromPDVDFQDD(fqdd, controller) == 0 && controller[0] != '\0') {
            bool known = false;
            // Two disks on one controller must lead to a single commit, because that commit covers
            // the pending configuration of the whole controller.
            for (const std::string &c : controllers) known = known || c == controller;
            if (!known) controllers.emplace_back(controller);
        }
    }
    // One success is enough to go on: if the first of two objects fails and the second works, the
    // second one's controller is still committed. If none worked, the status of the last object is
    // returned.
    if (!anyDone && status != VELMAR_OK) return status;
    // The change stays pending on the controller and can be committed later together with others.
    if (request->pendingFlag != 0) {
        trace(__LINE__, "pending flag set, so exit");
        return VELMAR_OK;
    }
    if (actsAtOnce(request->raid_set_op)) return VELMAR_OK;
    // Something was changed, but no owning controller could be found, so there is nothing that
    // could be committed.
    if (controllers.empty()) return VELMAR_ERR_FAILED;
    VelmarStatus result = VELMAR_OK;
    // The commit stands in the initializer of the if, so it runs for each controller even after
    // one has failed. The condition merely keeps the first failure as the result.
    for (const std::string &c : controllers)
        if (const VelmarStatus s = commitAndWait(sid, c.c_str(), false); result == VELMAR_OK) result = s;
    return result;
}

VelmarStatus RaidCauseFailover(uint32_t sid, RaidSetRequest *request) {
    if (request == nullptr) return 1;
    trace(__LINE__, "RaidCauseFailover entered");
    // A fail-over is asked of exactly one controller; none or several are refused before the
    // warning is shown.
    if (request->nofqdd != 1) return VELMAR_ERR_NOT_FOUND;
    const char *fqdd = request->fqdd[0];
    uint32_t oid = 0;
    if (const uint32_t s = GetObjIDByFQDD(fqdd, 1, request->raid_obj_type, &oid); s != 0) {
        VelmarPrint(kInvalidFqdd, fqdd);
        return s;
    }
    // The warning and the typed answer go past the output layer, straight to the terminal.
    VelmarFlushOutputBuffer();
    std::fputs("WARNING! Sending this command can result in Data Loss, Controller Failover, Operating System crash, "
               "and many other severe impacts to a running system. It is highly recommended that you stop now. If "
               "you wish to proceed please type \"I agree\".\n\n",
               stdout);
    std::fflush(stdout);
    char line[256];
    // End of input counts as no consent. A script without an answer on its standard input
    // therefore stops here.
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        os_log(kSyslogChannel, kSyslogNotice, "%s() Error retuned from fgets...", "RaidCauseFailover");
        return VELMAR_ERR_FAILED;
    }
    // fgets keeps the newline, so it is part of the comparison. Another case, extra blanks or an
    // answer cut off by the end of input all abort the command.
    if (std::strcmp(line, "I agree\n") != 0) {
        VelmarPrint("Command aborted by user.");
        return VELMAR_ERR_FAILED;
    }
    // A header-only request of 20 bytes, the same size as the table rows without payload. The
    // operation is built here and not through RaidSetAction, and no commit follows it.
    uint8_t buffer[20] = {};
    const SmilPassThruHeader header{oid, SMIL_RAID_FAILOVER, SMIL_TYPE_CONTROLLER, 0};
    std::memcpy(buffer, &header, sizeof header);
    PassThruAnswer answer{};
    uint32_t length = sizeof answer;
    const uint32_t status =
        SMILPassThruObjByReqWithPrivCheck(sid, buffer, sizeof buffer, &answer, sizeof answer, &length);
    trace(__LINE__, "call = " + hex(status) + ", primary = " + hex(answer.primaryError) +
                        ", secondary = " + hex(answer.secondaryError));
    return getStatusFromPopulator(status, &answer, fqdd);
}

uint32_t RaidPassThruBusyWait(uint32_t sid, const void *request, uint32_t size, void *answer, uint32_t answerSize,
                              const char *caller) {
    // The answer buffer has to hold at least a PassThruAnswer, because busy() reads one from its
    // start.
    if (request == nullptr || answer == nullptr || answerSize < sizeof(PassThruAnswer)) return VELMAR_ERR_FAILED;
    auto send = [&]() {
        // Cleared before each send, so that a busy answer of the previous round can't be read
        // again when the new one comes back short.
        std::memset(answer, 0, answerSize);
        uint32_t length = answerSize;
        return SMILPassThruObjByReqWithPrivCheck(sid, request, size, answer, answerSize, &length);
    };
    auto busy = [&]() {
        PassThruAnswer a;
        std::memcpy(&a, answer, sizeof a);
        // Busy is the one answer that is retried. Any other error ends the loop at once and stays
        // in the caller's buffer.
        return a.primaryError == 0 && a.secondaryError == SMIL_ANSWER_BUSY;
    };
    if (const uint32_t s = send(); s != 0) {
        os_log(kSyslogChannel, kSyslogNotice, "%s() DM passthru failed ret = 0x%x", caller, s);
        return s;
    }
    // The first request has already gone out, so a controller that stays busy gets
    // RAID_BUSY_ROUNDS further ones, each after a wait. A failed call ends the loop with that
    // call's status.
    for (uint32_t round = 0; busy(); ++round) {
        // A controller that stays busy is not waited for without end.
        if (round >= RAID_BUSY_ROUNDS) {
            os_log(kSyslogChannel, kSyslogNotice, "%s() controller still busy after %u rounds", caller, round);
            return VELMAR_ERR_TIMEOUT;
        }
        OSSleep(RAID_BUSY_WAIT_MS);
        if (const uint32_t s = send(); s != 0) {
            os_log(kSyslogChannel, kSyslogNotice, "2. %s() DM passthru failed ret = 0x%x", caller, s);
            return s;
        }
    }
    // Zero says that the call worked and the controller was no longer busy. The answer may still
    // carry an error, which the caller has to check.
    return 0;
}

} // extern "C"

namespace velmar::storage {

void SetRequestWipe::operator()(RaidSetRequest *r) const {
    if (r == nullptr) return;
    // The request can hold passphrases, so the whole structure is overwritten before its memory is
    // given back. The order can't be reversed, as the memory must not be touched after the delete.
    OPENSSL_cleanse(r, sizeof *r);
    delete r;
}

SetRequestPtr newSetRequest() {
    // Returns null when there is no memory. On success the request already carries the "not given"
    // marks, and the pointer's type sees to it that SetRequestWipe clears it at the end.
    SetRequestPtr r(new (std::nothrow) RaidSetRequest);
    if (r) RaidSetRequestInit(r.get());
    return r;
}

} // namespace velmar::storage
