// Type-code decoders: fabric, card, address and I/O module type codes to the names the reports print.
// The card and fabric names and the I/O module names share one code table.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "blade_mgr.h"
#include "plat_info.h"
#include "velmar_modnames.h"
#include "velmar_prop.h"
#include "velmar_reports.h"

using velmar::reports::codeValue;

namespace {

struct TypeCodeRow {
    long code;
    const char *display; // card and fabric name
    // A null name prints as "Unsupported" in decodeIOMString, while displayName still shows the
    // card name of the same row.
    const char *iom;     // I/O module name, null when the code is no I/O module type
};

constexpr const char *kUnsupported = "Unsupported";
constexpr const char *kPcie = "PCIe";

// Codes without a row, such as 19, end as "Unsupported". 0xE0, 0xE1 and 0xE3 have no row because
// decoderNumber looks them up in kDecoderNumbers.
constexpr TypeCodeRow kTypeCodes[] = {
    {0, "None", "None"},
    {1, "Gigabit Ethernet", "Gigabit Ethernet"},
    {2, "10 GbE XAUI", "10 GbE XAUI"},
    {3, "10 GbE KR", "10 GbE KR"},
    {4, "10 GbE XAUI+KR", "10 GbE XAUI+KR"},
    {5, "Fibre Channel 4", "Fibre Channel 4"},
    {6, "Fibre Channel 8", "Fibre Channel 8"},
    {7, "SAS 3", "SAS 3"},
    {8, "SAS 6", "SAS 6"},
    {9, "Infiniband SDR", "Infiniband SDR"},
    {10, "Infiniband DDR", "Infiniband DDR"},
    {11, "Infiniband QDR", "Infiniband QDR"},
    {12, "PCIe bypass gen 1", "PCIe bypass gen 1"},
    {13, "PCIe bypass gen 2", "PCIe bypass gen 2"},
    {14, "IB/10GbE Flexible", kUnsupported},
    {15, "10 GbE (XAUI only)", "10 GbE (XAUI only)"},
    {16, "10 GbE (KR only)", "10 GbE (KR only)"},
    {17, "Fibre Channel 16", "Fibre Channel 16"},
    {18, "Infiniband FDR", "Infiniband FDR"},
    {22, "PCIe bypass gen 3", "PCIe bypass gen 3"},
    {0x7E, "Infiniband", nullptr},
    {0x7F, "Ethernet", nullptr},
    {0x80, "FCoE-WWN", nullptr},
    {0x81, "FCoE-FIP", nullptr},
    {0x82, "iSCSI", nullptr},
    {0xE2, "iSCSI/FCoE-FIP", nullptr},
    {0xF0, "Reserved", nullptr},
    {0xFD, "Reserved", nullptr},
};

// Codes shown by the number of their fabric ID decoder row.
constexpr velmar::CodeText kDecoderNumbers[] = {{0xE0, "ISCSI"}, {0xE1, "FCoE-FIP"}, {0xE3, "iSCSI/FCoE-FIP"}};

const char *decoderNumber(long code) {
    // The range is tested before the cast, which could otherwise cut a large value down to a
    // listed code.
    if (code < 0 || code > 0xFF) return nullptr;
    const char *decoder = velmar::textOf(kDecoderNumbers, static_cast<uint32_t>(code));
    return decoder != nullptr ? getFabricSuffixLengthConverter(decoder) : nullptr;
}

bool isPcieBypass(long code) { return code == 12 || code == 13 || code == 22; }

// The order matters: the PCIe test must come before the table, which would give the generation.
// Code 13 is "PCIe bypass gen 2" on a blade enclosure and "PCIe" elsewhere.
const char *displayName(long code) {
    if (isPcieBypass(code) && !IsBladeEnclosure()) return kPcie;
    if (const char *n = decoderNumber(code)) return n;
    for (const TypeCodeRow &r : kTypeCodes)
        if (r.code == code) return r.display;
    return kUnsupported;
}

} // namespace

extern "C" {

// fabric counts from 1. A slot outside 1 to 16 yields no codes, so the range test refuses it too.
// The code is written as a signed int, so out needs up to 12 bytes with the terminator.
VelmarStatus getFtNumStr(uint32_t slot, uint32_t fabric, char *out) {
    if (out == nullptr) return VELMAR_ERR_FAILED;
    const std::vector<std::string> codes = velmar::reports::fabricTypeCodes(slot);
    if (fabric < 1 || fabric > codes.size()) return VELMAR_ERR_FAILED;
    std::strcpy(out, codes[fabric - 1].c_str());
    return VELMAR_OK;
}

const char *getFtDisplayStr(const char *code) { return displayName(codeValue(code)); }

// mt carries the code in and the name out. The codes of kDecoderNumbers also need ft: mt "224"
// with ft "2" becomes "10 GbE XAUI/" followed by the decoder number. Without ft the call fails and
// mt keeps its code.
VelmarStatus decodeMtFtNumStrs(char *mt, const char *ft) {
    if (mt == nullptr) return VELMAR_ERR_FAILED;
    const long code = codeValue(mt);
    if (const char *number = decoderNumber(code)) {
        if (ft == nullptr || ft[0] == '\0') return VELMAR_ERR_FAILED;
        // The limit of 21 leaves 20 characters and the terminator; a longer pair is cut.
        std::snprintf(mt, 21, "%s/%s", getFtDisplayStr(ft), number);
        return VELMAR_OK;
    }
    std::snprintf(mt, 21, "%s", displayName(code));
    return VELMAR_OK;
}

// Replaces the code in place, so the buffer must hold the longest name, "GPGPU Extension", which
// takes 16 bytes with its terminator.
VelmarStatus decode_dc_major_version(char *text) {
    if (text == nullptr) return VELMAR_OK;
    const char *name = "Unknown";
    switch (codeValue(text)) {
    case 2: name = "PCIe Extension"; break;
    case 3: name = "SSD Extension"; break;
    case 4: name = "GPGPU Extension"; break;
    default: break;
    }
    std::strcpy(text, name);
    return VELMAR_OK;
}

// Also works in place; the longest name, "10 GbE (XAUI only)", takes 19 bytes with its terminator.
// Unlike displayName it does not consult the decoder numbers, so 224 gives "Unsupported".
VelmarStatus decodeIOMString(char *text) {
    if (text == nullptr) return VELMAR_OK;
    const long code = codeValue(text);
    const char *name = kUnsupported;
    if (isPcieBypass(code) && !IsBladeEnclosure()) {
        name = kPcie;
    } else {
        for (const TypeCodeRow &r : kTypeCodes)
            if (r.code == code && r.iom != nullptr) name = r.iom;
    }
    std::strcpy(text, name);
    return VELMAR_OK;
}

} // extern "C"

std::vector<std::string> velmar::reports::fabricTypeCodes(uint32_t slot) {
    if (slot < 1 || slot > 16) return {};
    std::vector<unsigned char> records(BM_FABRICS_SIZE, 0);
    // A failed read leaves the cleared records: type code 0.
    (void)bm_get_blade_info(slot, BM_INFO_FABRICS, records.data(), BM_FABRICS_SIZE);
    std::vector<std::string> codes;
    // Two limits apply: the fabrics the platform reports and the records that fit in the buffer,
    // so a larger platform count cannot read past its end.
    for (uint32_t fabric = 1;
         fabric <= _gPlatInfo()->numServerFabrics && fabric <= BM_FABRICS_SIZE / BM_FABRIC_RECORD_SIZE; ++fabric) {
        uint32_t code = 0;
        // The code is copied out bytewise because its place in the record need not be aligned.
        // Fabric 2 is read one record size plus the type offset into the buffer.
        std::memcpy(&code, records.data() + (fabric - 1) * BM_FABRIC_RECORD_SIZE + BM_FABRIC_TYPE_OFFSET, sizeof code);
        // The signed form turns 0xFFFFFFFF into "-1", which displayName shows as "Unsupported".
        codes.push_back(std::to_string(static_cast<int>(code)));
    }
    return codes;
}
