// Virtual-disk creation: the RAID level and span rules, each disk argument (an FQDD or the numeric short form
// bay, or enclosure:connector:bay) turned into the object id of a physical disk, one create request with every
// disk, and the commit of the controller's configuration unless -pending was given.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "raid_set.h"
#include "text_kit.h"

using namespace velmar::storage;

namespace {

// One bit per level. The bit numbers 11, 13 and 14 are also the rows of Raid-10, Raid-50 and
// Raid-60 in raidLevelString.
constexpr uint32_t kRaid10 = 0x800, kRaid50 = 0x2000, kRaid60 = 0x4000;
constexpr uint32_t kCreateAnswerSize = 32;
// Limits the span counts listed in the error text only; the check of the request itself does not
// use it.
constexpr uint32_t kMaxSpanShown = 8;

// The status pair has to stay first, because its address is what getStatusFromPopulator gets. The
// remaining bytes bring the answer to its full 32, and the assertion below catches padding that
// would change that.
struct CreateAnswer {
    PassThruAnswer pair;
    uint8_t rest[kCreateAnswerSize - sizeof(PassThruAnswer)];
};
static_assert(sizeof(CreateAnswer) == kCreateAnswerSize);

// A decimal number at text; false when there is none or it does not fit 32 bits. text moves past it.
bool number(std::string_view &text, uint32_t &out) {
    // Digits are counted before parsing, so a sign or a space at the start gives n = 0 and false.
    // On false text has not moved. "12:3" yields 12 and leaves ":3".
    size_t n = 0;
    while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n]))) ++n;
    if (n == 0 || !textkit::parseDecimal<uint32_t>(text.substr(0, n), 0, UINT32_MAX, out)) return false;
    text.remove_prefix(n);
    return true;
}

// The span counts that fit a RAID 10 of n disks: an even number of disks per span, every disk used.
std::string validRaid10Spans(uint32_t n) {
    std::string list;
    for (uint32_t s = 2; s <= kMaxSpanShown; ++s) {
        const uint32_t per = n / s;
        // For n = 8, s = 2 gives 4 per span and s = 4 gives 2, so the list is "2, 4"; s = 3 gives
        // 2 but uses only 6 disks. The test for zero matters when n is 0, since 0 is even and 0 *
        // s equals n.
        if (per == 0 || per % 2 != 0 || s * per != n) continue;
        if (!list.empty()) list += ", ";
        list += std::to_string(s);
    }
    return list.empty() ? std::string("None available with the drives specifed") : list;
}

} // namespace

extern "C" {

// Returns 0 with the key written, or -1. Text that does not start with a digit goes into the key
// without a lookup, so a wrong FQDD shows up only when the caller fetches the object. The numeric
// form is searched among the disks of the controller.
int make_pd_key_from_str(const char *text, const char *controller, uint32_t pending, char *key, uint32_t size) {
    if (text == nullptr || controller == nullptr || key == nullptr || size == 0) return -1;
    const char view = pending ? 'P' : 'C';
    if (!std::isdigit(static_cast<unsigned char>(text[0]))) {
        std::snprintf(key, size, "304|%c|%s", view, text);
        return 0;
    }
    // The numeric short form: up to three numbers, each followed by one separator.
    uint32_t numbers[3] = {};
    size_t count = 0;
    std::string_view rest(text);
    while (count < 3) {
        // A number must follow each separator, so "5:" fails on the second round, when nothing is
        // left to parse.
        if (!number(rest, numbers[count])) return -1;
        ++count;
        if (rest.empty()) break;
        rest.remove_prefix(1);
    }
    // One number: a bay of enclosure 0-0; three: enclosure a-b, bay c. Two numbers name no disk.
    if (count == 2) return -1;
    // The bay is the last number in both forms: "5" gives bay 5 with a = b = 0, and "0:1:5" gives
    // a = 0, b = 1, bay 5.
    const uint32_t bay = numbers[count - 1];
    const uint32_t a = count == 3 ? numbers[0] : 0, b = count == 3 ? numbers[1] : 0;

    char parent[SMIL_STORAGE_KEY_SIZE];
    std::snprintf(parent, sizeof parent, "301|%c|%s", view, controller);
    SmilKeyList *raw = nullptr;
    const uint32_t listed = SMILListChildKeysByKeyAndType(parent, SMIL_TYPE_PDISK, &raw);
    // The list goes to its holder before the result is checked, so the early return below covers
    // it too.
    KeyListPtr list(raw);
    if (listed != 0 || raw == nullptr) return -1;
    const std::string prefix = std::string("304|") + view + "|Disk.";
    // Serves as the result and as the stop flag: the callback cannot end the walk, so after the
    // first match it ignores the remaining keys.
    int found = -1;
    forEachKey(raw, [&](const char *k) {
        if (found == 0) return;
        std::string_view candidate(k);
        if (!candidate.starts_with(prefix)) return;
        const size_t at = candidate.find("Disk.Bay.");
        if (at == std::string_view::npos) return;
        // For "Disk.Bay.5:Enclosure.Internal.0-1" walk starts at "5". The bay is read as a whole
        // number, so bay 1 does not match bay 12. Skipping past two dots then leaves "0-1", which
        // is compared with a and b.
        std::string_view walk = candidate.substr(at + std::strlen("Disk.Bay."));
        uint32_t n = 0;
        if (!number(walk, n) || n != bay) return;
        for (int dots = 0; dots < 2; ++dots) {
            const size_t dot = walk.find('.');
            if (dot == std::string_view::npos) return;
            walk.remove_prefix(dot + 1);
        }
        uint32_t na = 0, nb = 0;
        if (!number(walk, na) || na != a || walk.empty()) return;
        walk.remove_prefix(1);
        if (!number(walk, nb) || nb != b) return;
        textkit::copyBounded(key, size, candidate);
        found = 0;
    });
    return found;
}

// Everything is checked and every disk resolved before the single request goes out, so a bad
// argument leaves the controller untouched. Failed checks print their own message; a failed
// controller lookup just returns its status.
VelmarStatus RaidSetCreateVD(uint32_t sid, RaidSetRequest *request) {
    if (request == nullptr) return 1;
    RaidSetRequest &r = *request;
    const char *controller = r.fqdd[0];
    uint32_t controllerOid = 0;
    if (const uint32_t s = GetObjIDByFQDD(controller, 1, r.raid_obj_type, &controllerOid); s != 0) return s;
    if (r.raidLevel == -1) {
        VelmarPrint("STOR037 : Missing required parameter %s.", "RAIDLevel (-rl)");
        return VELMAR_ERR_FAILED;
    }
    const uint32_t level = static_cast<uint32_t>(r.raidLevel);
    const bool spanned = level == kRaid10 || level == kRaid50 || level == kRaid60;
    if (spanned && r.spanCount == 0) {
        VelmarPrint("STOR037 : Missing required parameter %s.", "SpanCount (-sc)");
        return VELMAR_ERR_FAILED;
    }
    // The capped count sizes the buffer and bounds the loop over refKey, so both have to use disks
    // and not noref.
    const uint32_t disks = r.noref < RAID_LIST_MAX ? r.noref : RAID_LIST_MAX;
    // Zero spans means one span for levels that need no span count, and it also keeps the division
    // below from dividing by zero.
    const uint32_t spans = r.spanCount == 0 ? 1 : r.spanCount;
    const uint32_t perSpan = disks / spans;
    // Eight disks in 3 spans give perSpan 2, but 3 * 2 = 6 leaves two disks over, so the request
    // is refused and the message offers "2, 4".
    if (level == kRaid10 && (perSpan % 2 != 0 || spans * perSpan != disks)) {
        VelmarPrint("STOR071 : The specified Span Count (-sc) is not valid for creating a RAID 10. Valid Span Counts "
                    "are: %s",
                    validRaid10Spans(disks).c_str());
        return VELMAR_ERR_FAILED;
    }

    // The fixed part is followed by one 4-byte object id per disk; three disks add 12 bytes.
    const uint32_t size = SMIL_CREATE_VD_REQUEST + 4 * disks;
    std::vector<uint8_t> buffer(size, 0);
    const SmilPassThruHeader header{controllerOid, SMIL_RAID_CREATE_VD, SMIL_TYPE_VDISK, SMIL_CREATE_VD_PAYLOAD};
    std::memcpy(buffer.data(), &header, sizeof header);
    uint8_t *payload = buffer.data() + SMIL_PASSTHRU_HEADER_SIZE;
    SmilCreateVdPayload fixed{};
    fixed.raidLevel = level;
    fixed.size = r.size;
    // A name that fills the field is stored without a NUL; a shorter one is followed by the zeros
    // of the initialised struct.
    std::memcpy(fixed.name, r.Name, strnlen(r.Name, sizeof fixed.name));
    fixed.stripeSize = r.stripeSize;
    fixed.cachePolicy = r.WritePolicy | r.ReadPolicy | SMIL_CREATE_VD_POLICY_SET;
    fixed.diskCachePolicy = r.DiskCachePolicy;
    fixed.spanCount = spans;
    fixed.disksPerSpan = perSpan;
    fixed.startingLba[0] = fixed.startingLba[1] = 0xFFFFFFFFu;
    fixed.vdFlags = r.vdFlags;
    // The request field has the opposite sense: initialise == 0 sets noInit to 1.
    fixed.noInit = r.initialise == 0 ? 1 : 0;
    // Copies only up to the offset where the disk ids begin, which the loop below then fills.
    std::memcpy(payload, &fixed, SMIL_CREATE_VD_DISKS_OFFSET);
    for (uint32_t i = 0; i < disks; ++i) {
        char key[SMIL_STORAGE_KEY_SIZE] = "";
        void *raw = nullptr;
        // The disk is looked up in the pending view whatever pendingFlag says. Without a key no
        // fetch is made, and both cases end in the same message.
        const bool keyed = make_pd_key_from_str(r.refKey[i], controller, 1, key, sizeof key) == 0;
        const uint32_t fetched = keyed ? SMILGetObjByKeyEx(key, &raw) : SMIL_NO_SUCH_OBJECT;
        SmilPtr disk(raw);
        if (!keyed || fetched != 0 || raw == nullptr) {
            VelmarPrint("STOR009 : Physical disk FQDD did not identify a valid physical disk for the operation.");
            return VELMAR_ERR_FAILED;
        }
        // The id is copied out while disk still holds the object, which goes at the end of this
        // round.
        const uint32_t oid = headerOf(raw).oid.id;
        std::memcpy(payload + SMIL_CREATE_VD_DISKS_OFFSET + 4 * i, &oid, sizeof oid);
    }
    CreateAnswer answer{};
    uint32_t length = sizeof answer;
    const uint32_t call = SMILPassThruObjByReqWithPrivCheck(sid, buffer.data(), size, &answer, sizeof answer, &length);
    const VelmarStatus status = getStatusFromPopulator(call, &answer.pair, nullptr);
    // The commit runs only after a successful create, and its status then becomes the result. With
    // pendingFlag set, the create status is returned and no commit is made.
    if (status == VELMAR_OK && r.pendingFlag == 0) return CommitJob(sid, request);
    return status;
}

} // extern "C"
