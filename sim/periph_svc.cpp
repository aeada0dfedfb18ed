// FRU and peripheral access: the FRU blocks of the chassis parts (sim/fru_images.h), and the storage sleds'
// tags and operating mode, kept in the storagesled facts of the slot (the blade manager's storage sled record
// is built from the same facts).
#include "periph_svc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "chassis_family.h"
#include "chassis_svc.h"
#include "fru_images.h"
#include "plat_info.h"
#include "plat_status.h"
#include "store.h"
#include "text_kit.h"

namespace {

// The common path of the sled setters. op is the fault point of the calling service, and max is
// the longest value in characters. The slot must hold a storage sled that already has a serviceTag
// fact, so a setter changes a known sled and never creates one. A missing sled is reported before
// a value that is too long.
uint32_t setField(const char *op, const BladeLoc *loc, const char *field, const std::string &value, size_t max) {
    if (uint32_t f = sim::fault(op)) return f;
    if (loc == nullptr || loc->slot == 0) return PLAT_ERR_PERIPH_INVALID_VALUE;
    const std::string id = std::to_string(loc->slot);
    if (sim::factInt("slot", id, "status", 0) != 8 || !sim::fact("storagesled", id, "serviceTag"))
        return PLAT_ERR_PERIPH_NOT_FOUND;
    if (value.size() > max) return PLAT_ERR_PERIPH_INVALID_VALUE;
    sim::Tx tx;
    if (!sim::setFact("storagesled", id, field, value)) return sim::kStoreFailure;
    sim::journal("event", std::string("storage sled ") + field, id + " " + value);
    return tx.commit() ? 0 : sim::kStoreFailure;
}

} // namespace

extern "C" {

// An empty tag is refused here, so a sled's service tag can be replaced but not cleared.
uint32_t PeriphSetServiceTag(const BladeLoc *loc, const char *tag) {
    if (tag == nullptr || *tag == '\0') return PLAT_ERR_PERIPH_INVALID_VALUE;
    return setField("PeriphSetServiceTag", loc, "serviceTag", tag, 7);
}

// Unlike the service tag, the asset tag may be cleared: null and empty text both store an empty
// value.
uint32_t PeriphSetAssetTag(const BladeLoc *loc, const char *tag) {
    return setField("PeriphSetAssetTag", loc, "assetTag", tag ? tag : "", 64);
}

// Takes the same checks and the same write as PeriphSetServiceTag, differing only in its fault
// point.
uint32_t PeriphSetServiceTagByForce(const BladeLoc *loc, const char *tag) {
    if (tag == nullptr || *tag == '\0') return PLAT_ERR_PERIPH_INVALID_VALUE;
    return setField("PeriphSetServiceTagByForce", loc, "serviceTag", tag, 7);
}

// Modes 0 to 2 are stored as a single digit, which is why a length limit of 1 is enough.
uint32_t PeriphSetOpMode(const BladeLoc *loc, uint32_t mode) {
    if (mode > 2) return PLAT_ERR_PERIPH_INVALID_VALUE;
    return setField("PeriphSetOpMode", loc, "mode", std::to_string(mode), 1);
}

// The part number a power supply's FRU holds: the psu fact's psuPartNumber (cut to 11 characters).
uint32_t psu_fru_part_num_get(uint32_t n, char *part) {
    if (part == nullptr) return PLAT_ERR_PERIPH_INVALID_VALUE;
    // Emptied before the fault point, so the caller has a terminated string even when the read
    // fails.
    part[0] = '\0';
    if (uint32_t f = sim::fault("psu_fru_part_num_get")) return f;
    // The caller's buffer must hold 12 bytes: 11 characters and the terminator.
    textkit::copyBounded(part, 12, sim::factOr("psu", std::to_string(n), "psuPartNumber", ""));
    return 0;
}

} // extern "C"

// ------------------------------------------------------------------------------------------------ FRU blocks

namespace {

// Fixed parts of an image: the common header (format 1, board area at 8) and the board area up to the tag.
constexpr uint32_t kBoardOffset = 8;
constexpr uint8_t kFormatVersion = 1;
// The low six bits carry the length, so a text of 20 characters gets 0xC0 | 20 = 0xD4. Lengths
// must stay below 64 or they would run into the type bits; profileImage cuts its texts to 32
// characters at most.
constexpr uint8_t kTypeAscii = 0xC0; // type/length byte of an ASCII field
constexpr uint8_t kEndOfFields = 0xC1;
// Fills the parts of an image that no area or field covers, the way erased memory reads.
constexpr uint8_t kErased = 0xFF;

// Gives the byte that brings the sum of the range to 0 modulo 256, as the FRU format asks of its
// header and areas. The header bytes 1, 0, 0, 1, 0, 0, 0 add up to 2, so the checksum is 0xFE. A
// sum of 0 gives 0x100, which the cast turns into 0.
uint8_t zeroSum(const std::string &bytes, size_t from, size_t to) {
    unsigned sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<uint8_t>(bytes[i]);
    return static_cast<uint8_t>(0x100u - (sum & 0xFFu));
}

// What the block shows when its profile names nothing.
std::string defaultProduct(const std::string &block) {
    if (block == "cp") return "Control Panel";
    if (block == "zhc1") return "Chassis Controller";
    if (block == "kvm") return "KVM Module";
    if (block == "mb") return "Main Board";
    // From here on the block name is a prefix and a number, as in ps2, iom3 or server4; the digits
    // are the id of the matching fact. A name that fits nothing above is taken for a storage sled.
    if (block.rfind("ps", 0) == 0) return "Power Supply";
    if (block.rfind("iom", 0) == 0) return sim::factOr("iom", block.substr(3), "iomName", "I/O Module");
    if (block.rfind("server", 0) == 0) return "Server";
    return "Storage Sled";
}

// Writes exactly width bytes: longer text is cut, shorter text is filled up with zeros, so nothing
// of an earlier, longer value remains. The image must already reach to offset + width, as the
// string is not extended.
void putField(std::string &image, uint32_t offset, uint32_t width, const std::string &text) {
    for (uint32_t i = 0; i < width; ++i) image[offset + i] = i < text.size() ? text[i] : '\0';
}

// Accepts only six pairs of hex digits with colons between them, 17 characters in all. When it
// returns false, out may already hold the first bytes, so use it only after true.
bool parseMac(const char *text, uint8_t (&out)[6]) {
    if (text == nullptr || std::strlen(text) != 17) return false;
    for (int i = 0; i < 6; ++i) {
        const char *p = text + 3 * i;
        if (!std::isxdigit(static_cast<unsigned char>(p[0])) || !std::isxdigit(static_cast<unsigned char>(p[1])) ||
            (i < 5 && p[2] != ':'))
            return false;
        out[i] = static_cast<uint8_t>(std::stoul(std::string(p, 2), nullptr, 16));
    }
    return true;
}

// The image a block has until one is written: header, board area and the control panel's MAC addresses.
std::string profileImage(const std::string &block, uint32_t size) {
    // The image has its full size from the start. The areas are then laid over it with
    // replacements of equal length, which keeps the offsets of the fixed fields valid.
    std::string image(size, static_cast<char>(kErased));
    const auto field = [&](const char *name, const std::string &def) { return sim::factOr("fru", block, name, def); };
    // The texts are cut so that the board area stays bounded: 6 leading bytes, at most 25 + 33 +
    // 21 + 21 for the fields and the end mark make 107, padded with the checksum to 112 bytes.
    const std::string texts[] = {field("manufacturer", "Velmar Systems").substr(0, 24),
                                 field("product", defaultProduct(block)).substr(0, 32),
                                 field("serial", "").substr(0, 20), field("part", "").substr(0, 20)};
    std::string board;
    board += static_cast<char>(kFormatVersion);
    board += '\0'; // length, set below
    board += '\0'; // language
    const int64_t minutes = sim::factInt("fru", block, "mfgMinutes", 0);
    // The manufacturing time takes three bytes, lowest first: 0x012345 minutes become 45, 23, 01.
    for (int i = 0; i < 3; ++i) board += static_cast<char>((minutes >> (8 * i)) & 0xFF);
    for (const std::string &t : texts) {
        board += static_cast<char>(kTypeAscii | t.size());
        board += t;
    }
    board += static_cast<char>(kEndOfFields);
    while ((board.size() + 1) % 8 != 0) board += '\0';
    // The padding above stops one byte short of a multiple of 8, and this byte completes it.
    board += '\0'; // checksum, set below
    // The length counts units of 8 bytes. The main board with default texts needs 35 bytes up to
    // the end mark, is padded to 39 and reaches 40 with the checksum, so the length is 5. It must
    // be set before the checksum is computed over it.
    board[1] = static_cast<char>(board.size() / 8);
    board.back() = static_cast<char>(zeroSum(board, 0, board.size() - 1));
    image.replace(kBoardOffset, board.size(), board);
    // Seven header bytes, with the board area's offset given in units of 8 and 0 for the areas
    // that are not there. The checksum goes into byte 7.
    const char header[] = {static_cast<char>(kFormatVersion), 0, 0, kBoardOffset / 8, 0, 0, 0};
    image.replace(0, sizeof header, header, sizeof header);
    image[7] = static_cast<char>(zeroSum(image, 0, 7));
    // The tag field is zeroed, so a block without a tag reads as empty text and not as the 0xFF
    // filler.
    putField(image, sim::kFruTagOffset, sim::kFruTagField, "");
    if (block == "cp") {
        uint8_t mac[6];
        // An address that is missing or malformed leaves its six bytes at 0xFF.
        for (const auto &[name, at] : {std::pair{"mac0", sim::kFruMac0Offset}, std::pair{"mac1", sim::kFruMac1Offset}})
            if (parseMac(field(name, "").c_str(), mac)) image.replace(at, 6, reinterpret_cast<const char *>(mac), 6);
    }
    return image;
}

// The fields other facts hold: the service tag, a storage sled's asset tag, a power supply's part number.
void overlayLive(const std::string &block, std::string &image) {
    std::string tag;
    bool hasTag = true;
    if (block == "cp") {
        tag = sim::cfgGet("RO_chassis_service_tag").value_or("");
    } else if (block.rfind("iom", 0) == 0) {
        tag = sim::factOr("iom", block.substr(3), "iomSvcTag", "");
    } else if (block.rfind("server", 0) == 0) {
        // bladeSvcTag takes precedence; serviceTag is used only when that fact is missing.
        tag = sim::factOr("server", block.substr(6), "bladeSvcTag",
                          sim::factOr("server", block.substr(6), "serviceTag", ""));
    } else if (block.rfind("storage", 0) == 0) {
        tag = sim::factOr("storagesled", block.substr(7), "serviceTag", "");
        // The asset field is written only into an image long enough to hold it, because putField
        // does not check.
        if (image.size() >= sim::kFruAssetOffset + sim::kFruAssetField)
            putField(image, sim::kFruAssetOffset, sim::kFruAssetField,
                     sim::factOr("storagesled", block.substr(7), "assetTag", ""));
    } else if (block.rfind("ps", 0) == 0) {
        tag = sim::factOr("psu", block.substr(2), "psuSvctag", "");
    } else if (block == "kvm") {
        tag = sim::factOr("kvm", "1", "lkvmSvcTag", "");
    } else {
        // Other blocks, such as zhc1 and mb, have no tag fact and keep the tag bytes of their
        // image.
        hasTag = false;
    }
    // One character less than the field is used, so a zero always ends the tag. An empty fact
    // clears the field, even if the stored image had a tag there.
    if (hasTag) putField(image, sim::kFruTagOffset, sim::kFruTagField, tag.substr(0, sim::kFruTagField - 1));
}

// A tag must have at least one character, leave room for the terminating zero in its field, and
// hold only printable ASCII without spaces.
bool validTag(const char *tag) {
    if (tag == nullptr) return false;
    const size_t n = std::strlen(tag);
    if (n == 0 || n >= sim::kFruTagField) return false;
    for (const char *p = tag; *p; ++p)
        if (*p <= ' ' || *p > '~') return false;
    return true;
}

// The common path of the block readers: the pointer is checked first, then the fault point, while
// fruRead checks the range.
uint32_t readBlock(const char *op, const std::string &block, uint32_t size, uint32_t offset, uint32_t length,
                   uint8_t *out) {
    if (out == nullptr) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault(op)) return f;
    return sim::fruRead(block, size, offset, length, out);
}

// Power supplies are numbered from 1; a number beyond the platform's count is absent even if a
// fact for it exists.
bool psuPresent(uint32_t n) {
    return n >= 1 && n <= _gPlatInfo()->numPsus && sim::factInt("psu", std::to_string(n), "psuPresent", 0) != 0;
}

bool bladeEnclosure() { return ChassisFamilyOf(_gPlatInfo()->platformType) == CHASSIS_FAMILY_BLADE_ENCLOSURE; }

} // namespace

namespace sim {

// A stored image is used only if it has exactly the size asked for; with no row the text is empty
// and the profile image is built instead. The facts are laid over either one, so tags changed
// elsewhere show at once. Callers must use the same size for a block each time, or a written image
// is passed over.
std::string fruImage(const std::string &block, uint32_t size) {
    std::string image;
    Stmt s("SELECT image FROM fru_blocks WHERE block=?1");
    s.bind(1, block);
    if (s.step()) image = s.text(0);
    if (image.size() != size) image = profileImage(block, size);
    overlayLive(block, image);
    return image;
}

// Replaces the whole block. The image must have the block's full size, since fruImage ignores one
// of another length.
bool fruStore(const std::string &block, const std::string &image) {
    Stmt s("INSERT OR REPLACE INTO fru_blocks(block, image) VALUES(?1, ?2)");
    s.bind(1, block).bindBlob(2, image);
    return s.run();
}

uint32_t fruRead(const std::string &block, uint32_t size, uint32_t offset, uint32_t length, uint8_t *out) {
    // The length is compared with what is left after the offset, not added to it, so large values
    // cannot wrap round. In a block of 256 bytes, offset 200 with length 100 is refused because
    // 100 > 56.
    if (out == nullptr || offset > size || length > size - offset) return PLAT_ERR_INVALID_VALUE;
    const std::string image = fruImage(block, size);
    std::memcpy(out, image.data() + offset, length);
    return 0;
}

} // namespace sim

extern "C" {

uint32_t ZHCReadCPFRU(uint32_t offset, uint32_t length, uint8_t *block) {
    return readBlock("ZHCReadCPFRU", "cp", FRU_BLOCK_SIZE, offset, length, block);
}

// A written control-panel block keeps its bytes; the service tag in it becomes the chassis's service tag.
uint32_t ZHCWriteCPFRU(uint32_t offset, uint32_t length, const uint8_t *block) {
    if (block == nullptr || offset > FRU_BLOCK_SIZE || length > FRU_BLOCK_SIZE - offset) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("ZHCWriteCPFRU")) return f;
    // A partial write starts from the current image, so the bytes outside the written range keep
    // what a reader would have seen.
    std::string image = sim::fruImage("cp", FRU_BLOCK_SIZE);
    image.replace(offset, length, reinterpret_cast<const char *>(block), length);
    // The search for the end stops at the field's width, so a tag that fills the field without a
    // zero is still read within bounds.
    const std::string tag(image.data() + sim::kFruTagOffset,
                          strnlen(image.data() + sim::kFruTagOffset, sim::kFruTagField));
    sim::Tx tx;
    if (!tx.ok() || !sim::fruStore("cp", image)) return sim::kStoreFailure;
    // The key must follow the block, because overlayLive puts the key's value over the tag field
    // on each read; without this a newly written tag would not show. An empty tag leaves the key
    // alone, and the old tag then reappears. Image and key are committed together.
    if (!tag.empty() && !sim::cfgSet("RO_chassis_service_tag", tag)) return sim::kStoreFailure;
    sim::journal("event", "control panel FRU written", std::to_string(offset) + " " + std::to_string(length));
    return tx.commit() ? 0 : sim::kStoreFailure;
}

// The controller counts as present when its fact is missing, while the KVM module below must be
// stated as present. In both, absence is reported before the pointer is checked.
uint32_t ZHCReadZHCFRU(uint32_t offset, uint32_t length, uint8_t *block) {
    if (sim::factInt("zhcunit", "1", "present", 1) == 0) return PLAT_ERR_FRU_ABSENT;
    return readBlock("ZHCReadZHCFRU", "zhc1", FRU_BLOCK_SIZE, offset, length, block);
}

uint32_t ZHCReadKVMFRU(uint32_t offset, uint32_t length, uint8_t *block) {
    if (sim::factInt("kvm", "1", "lkvmPresent", 0) == 0) return PLAT_ERR_FRU_ABSENT;
    return readBlock("ZHCReadKVMFRU", "kvm", FRU_BLOCK_SIZE, offset, length, block);
}

// A chassis of the blade enclosure family answers that this block is absent.
uint32_t ZHCReadMBFRU(uint32_t offset, uint32_t length, uint8_t *block) {
    if (bladeEnclosure()) return PLAT_ERR_FRU_ABSENT;
    return readBlock("ZHCReadMBFRU", "mb", FRU_BLOCK_SIZE, offset, length, block);
}

uint32_t ZHCConfigPowerSupplyReadBuf(uint32_t kind, uint32_t n, uint32_t offset, uint32_t length, uint8_t *block) {
    if (kind != PSU_READ_KIND_FRU) return PLAT_ERR_INVALID_VALUE;
    if (!psuPresent(n)) return PLAT_ERR_FRU_ABSENT;
    return readBlock("ZHCConfigPowerSupplyReadBuf", "ps" + std::to_string(n), FRU_BLOCK_SIZE, offset, length, block);
}

// Copies the whole block, so the caller's buffer must hold FRU_BLOCK_SIZE bytes. It is the same
// block that ZHCConfigPowerSupplyReadBuf reads in parts.
uint32_t pmbus_psu_fru_data_read(uint32_t n, uint8_t *block) {
    if (!psuPresent(n)) return PLAT_ERR_FRU_ABSENT;
    return readBlock("pmbus_psu_fru_data_read", "ps" + std::to_string(n), FRU_BLOCK_SIZE, 0, FRU_BLOCK_SIZE, block);
}

// size is the room at the destination and only limits count; the range itself is checked against
// the server block's size. offset and count may therefore select any part of that block.
uint32_t ipmi_location_read_fru(const BladeLoc *loc, uint32_t, uint32_t offset, uint32_t count, uint32_t size,
                                FruReadDescriptor *read) {
    if (loc == nullptr || read == nullptr || read->destination == nullptr || count > size)
        return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("ipmi_location_read_fru")) return f;
    const char *text = mms_blade_clt_to_str(loc);
    // A location that has no text becomes an empty id and is answered like an empty server slot.
    const std::string id = text ? text : "";
    if (id.empty() || sim::factInt("server", id, "present", 0) == 0) return PLAT_ERR_SERVER_NOT_PRESENT;
    return sim::fruRead("server" + id, FRU_SERVER_BLOCK_SIZE, offset, count, read->destination);
}

uint32_t periph_raw_fru_get(uint32_t slot, uint8_t *block, uint32_t size) {
    if (block == nullptr || size > FRU_SERVER_BLOCK_SIZE) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("periph_raw_fru_get")) return f;
    const std::string id = std::to_string(slot);
    if (sim::factInt("slot", id, "status", 0) != SLOT_STATUS_STORAGE_SLED) return PLAT_ERR_PERIPH_NOT_FOUND;
    // size says only how many bytes to copy from the start. The block is still asked for with its
    // full size, which fruImage needs to recognise a stored image.
    return sim::fruRead("storage" + id, FRU_SERVER_BLOCK_SIZE, 0, size, block);
}

// Changes only the caller's copy of the data; nothing is stored until that copy is written back.
// offset is where the FRU image begins in the buffer and length is the buffer's whole size, so the
// entire tag field has to lie inside it.
uint32_t fru_update_srvc_tags(uint32_t, uint8_t *block, const char *tag, uint32_t offset, uint32_t length) {
    if (block == nullptr || !validTag(tag) || offset + sim::kFruTagOffset + sim::kFruTagField > length)
        return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("fru_update_srvc_tags")) return f;
    uint8_t *field = block + offset + sim::kFruTagOffset;
    // The field is zeroed first so that a shorter tag leaves no end of the old one; validTag has
    // made sure that at least one zero remains after the new tag.
    std::memset(field, 0, sim::kFruTagField);
    std::memcpy(field, tag, std::strlen(tag));
    return 0;
}

// Like fru_update_srvc_tags it edits the caller's copy only. There is no length argument, so the
// block must reach past both address fields.
uint32_t fru_update_mac_addr(uint32_t, uint8_t *block, const FruMacRecord *record) {
    if (block == nullptr || record == nullptr) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("fru_update_mac_addr")) return f;
    uint8_t mac0[6], mac1[6];
    // Both addresses are parsed before the first byte is copied, so a malformed second one leaves
    // the block unchanged.
    if (!parseMac(record->mac0, mac0) || !parseMac(record->mac1, mac1)) return PLAT_ERR_INVALID_VALUE;
    std::memcpy(block + sim::kFruMac0Offset, mac0, sizeof mac0);
    std::memcpy(block + sim::kFruMac1Offset, mac1, sizeof mac1);
    return 0;
}

} // extern "C"
