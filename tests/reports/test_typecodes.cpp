// Type-code decoders and the storage health query.
#include <cstring>
#include <string>

#include "fixture.h"
#include "report_helpers.h"
#include "velmar_reports.h"
#include "velmar_storage.h"

using vtest::Chassis;

namespace {

// Checks that numeric type codes and a storage health word turn into the right display text, and
// that a refused call leaves the caller's buffer as it was. The table rows feed two decoders, one
// returning a string and the other rewriting its argument in place, and the same rows show where
// their answers part. Each test starts from the fixture's blade chassis and then changes simulated
// facts or injects failures, so the order of statements within a test matters: later expectations
// build on earlier changes.
struct NameCase {
    const char *code;
    const char *display; // getFtDisplayStr
    // In this table the two names differ at code 14 and from 126 up, where this decoder answers
    // Unsupported although the display name is known.
    const char *iom;     // decodeIOMString
};

// Blade enclosure names; other families differ only for the PCIe bypass codes.
const NameCase kBladeNames[] = {
    {"", "None", "None"},
    {"abc", "None", "None"},
    {"0", "None", "None"},
    {"3", "10 GbE KR", "10 GbE KR"},
    {"13", "PCIe bypass gen 2", "PCIe bypass gen 2"},
    {"14", "IB/10GbE Flexible", "Unsupported"},
    {"18", "Infiniband FDR", "Infiniband FDR"},
    {"19", "Unsupported", "Unsupported"},
    {"22", "PCIe bypass gen 3", "PCIe bypass gen 3"},
    {"126", "Infiniband", "Unsupported"},
    {"130", "iSCSI", "Unsupported"},
    {"224", "1", "Unsupported"},
    {"225", "2", "Unsupported"},
    {"226", "iSCSI/FCoE-FIP", "Unsupported"},
    {"227", "3", "Unsupported"},
    {"240", "Reserved", "Unsupported"},
    {"253", "Reserved", "Unsupported"},
    {"-3", "Unsupported", "Unsupported"},
    {"99999999999999999999", "Unsupported", "Unsupported"},
};

// Copies the code into a writable buffer because the decoder overwrites its input with the name.
// The longest code in the table has 20 digits, so it fits with its terminator.
std::string iomName(const char *code) {
    char text[32];
    std::snprintf(text, sizeof text, "%s", code);
    EXPECT_EQ(decodeIOMString(text), VELMAR_OK);
    return text;
}

} // namespace

TEST_F(Chassis, TypeCodeNamesFollowTheTableAndTheFamilyRule) {
    // Text without a number counts as code 0 and gives None, while negative and overflowing
    // numbers give Unsupported.
    for (const NameCase &c : kBladeNames) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(getFtDisplayStr(c.code), c.display);
        EXPECT_EQ(iomName(c.code), c.iom);
    }
    // From here on the bypass codes lose their generation: 13 was "PCIe bypass gen 2" on the blade
    // enclosure and is now plain "PCIe". Code 14 below shows that other names stay.
    vtest::platinfo("platformType", 0x10); // sled chassis
    for (const char *code : {"12", "13", "22"}) {
        EXPECT_STREQ(getFtDisplayStr(code), "PCIe");
        EXPECT_EQ(iomName(code), "PCIe");
    }
    EXPECT_STREQ(getFtDisplayStr("14"), "IB/10GbE Flexible");
}

TEST_F(Chassis, AddressTypeDecoderNeedsTheFabricTypeForDecoderNumbers) {
    char mt[32] = "225";
    // The fabric type supplies the part before the slash and the address code the number after it:
    // 3 gives "10 GbE KR" and 225 gives "2".
    EXPECT_EQ(decodeMtFtNumStrs(mt, "3"), VELMAR_OK);
    EXPECT_STREQ(mt, "10 GbE KR/2");
    // The successful call replaced the code with its name, so it must be put back before the next
    // decode. The failing calls below leave it in place and need no reset.
    std::strcpy(mt, "225");
    EXPECT_EQ(decodeMtFtNumStrs(mt, nullptr), VELMAR_ERR_FAILED);
    EXPECT_STREQ(mt, "225");
    EXPECT_EQ(decodeMtFtNumStrs(mt, ""), VELMAR_ERR_FAILED);
    EXPECT_STREQ(mt, "225");
    std::strcpy(mt, "226");
    // 226 names a protocol rather than a decoder number, so a null fabric type is accepted.
    EXPECT_EQ(decodeMtFtNumStrs(mt, nullptr), VELMAR_OK);
    EXPECT_STREQ(mt, "iSCSI/FCoE-FIP");
    std::strcpy(mt, "227");
    EXPECT_EQ(decodeMtFtNumStrs(mt, "15"), VELMAR_OK);
    EXPECT_STREQ(mt, "10 GbE (XAUI only)/3"); // the longest result: 20 characters
}

TEST_F(Chassis, DaughterCardMajorVersionsAndFabricTypeCodes) {
    struct {
        const char *in, *out;
    } versions[] = {
        {"2", "PCIe Extension"}, {"3", "SSD Extension"}, {"4", "GPGPU Extension"}, {"5", "Unknown"}, {"", "Unknown"}};
    for (auto &v : versions) {
        char text[32];
        // The name replaces the version in the same buffer, hence a fresh copy for each row.
        std::strcpy(text, v.in);
        EXPECT_EQ(decode_dc_major_version(text), VELMAR_OK);
        EXPECT_STREQ(text, v.out);
    }
    // Server 1 of the blade profile: fabric A 1, B 3, C 6.
    char out[16] = "x";
    EXPECT_EQ(getFtNumStr(1, 2, out), VELMAR_OK);
    EXPECT_STREQ(out, "3");
    EXPECT_EQ(getFtNumStr(4, 1, out), VELMAR_OK); // empty slot: cleared record
    EXPECT_STREQ(out, "0");
    // Fabric C of this server would otherwise read 6, so the 0 below comes from the failed read,
    // which still reports success.
    vtest::fail("bm_get_blade_info", 0x2E05, 1);
    EXPECT_EQ(getFtNumStr(1, 3, out), VELMAR_OK); // failed read: code 0
    EXPECT_STREQ(out, "0");
    std::strcpy(out, "kept");
    // Fabrics 0 and 4 and slots 0 and 17 lie just outside the valid ranges. The marker text shows
    // that a rejected call writes nothing, unlike a failed read.
    for (auto [slot, fabric] : {std::pair{1u, 0u}, {1u, 4u}, {0u, 1u}, {17u, 1u}}) {
        EXPECT_EQ(getFtNumStr(slot, fabric, out), VELMAR_ERR_FAILED);
        EXPECT_STREQ(out, "kept");
    }
    EXPECT_EQ(getFtNumStr(1, 1, nullptr), VELMAR_ERR_FAILED);
}

TEST_F(Chassis, StorageHealthComesFromTheStorageRootObject) {
    char health[VELMAR_STORAGE_HEALTH_SIZE] = "untouched";
    EXPECT_EQ(GetStorageGlobalHealthStatus(health), 0); // the blade enclosure has no storage root
    EXPECT_STREQ(health, "untouched");
    vtest::fact("smilobj", "1", "type", "1");
    // Object 7, a child of object 1, is the one whose status and health the query reads.
    vtest::fact("smilobj", "7", "type", "768");
    vtest::fact("smilobj", "7", "parent", "1");
    vtest::fact("smilobj", "7", "storageStatus", "0");
    // Health 2 would read as OK, so the unchanged buffer below proves that storageStatus is
    // checked first.
    vtest::fact("smilobj", "7", "health", "2");
    EXPECT_EQ(GetStorageGlobalHealthStatus(health), 1); // host side off: health untouched
    EXPECT_STREQ(health, "untouched");
    // With this bit set the host side counts as on, and the health word is decoded from here on.
    vtest::fact("smilobj", "7", "storageStatus", "0x20");
    const struct {
        const char *word, *text;
    } cases[] = {{"2", "OK"},       {"3", "Warning"}, {"4", "Critical"},
                 {"5", "Critical"}, {"6", "Unknown"}, {"0", "Unknown"}};
    // Words 4 and 5 share Critical, and values outside 2 to 5 become Unknown while the call still
    // returns 1.
    for (auto &c : cases) {
        vtest::fact("smilobj", "7", "health", c.word);
        EXPECT_EQ(GetStorageGlobalHealthStatus(health), 1);
        EXPECT_STREQ(health, c.text) << c.word;
    }
}
