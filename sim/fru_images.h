// The FRU blocks of the simulated chassis as byte images, shared by the FRU and peripheral service and the I/O
// module service.
//
// A block is named "cp" (control panel), "zhc1", "kvm", "mb" (main board), "ps<n>", "iom<n>", "server<loc>" or
// "storage<slot>". Its bytes are its stored image (table fru_blocks, written by the block writes) or, until one
// is written, the image made from its profile (facts "fru <block>": manufacturer, product, serial, part,
// mac0, mac1). The fields that other facts hold are written over it on every read, so a dump always agrees
// with the reports: the service tag (the chassis's configuration key RO_chassis_service_tag, the I/O modules'
// iomSvcTag, the servers' bladeSvcTag, the storage sleds' and power supplies' tags), the asset tag of a storage
// sled and the part number of a power supply.
#ifndef SIM_FRU_IMAGES_H
#define SIM_FRU_IMAGES_H

#include <cstdint>
#include <string>

namespace sim {

// Byte offsets of the fields inside a block.
constexpr uint32_t kFruTagOffset = 0x80; // service tag, 16 bytes, zero padded
constexpr uint32_t kFruTagField = 16;
constexpr uint32_t kFruMac0Offset = 0xA0;  // control panel: chassis MAC address 0, 6 bytes
constexpr uint32_t kFruMac1Offset = 0xA6;  // control panel: chassis MAC address 1, 6 bytes
constexpr uint32_t kFruAssetOffset = 0xC0; // storage sled (512-byte block): asset tag, 64 bytes
constexpr uint32_t kFruAssetField = 64;

// The current bytes of a block of size bytes.
std::string fruImage(const std::string &block, uint32_t size);
// Stores the bytes of a block (inside the caller's transaction); false when the store fails.
bool fruStore(const std::string &block, const std::string &image);
// Copies length bytes from offset of a block of size bytes into out; PLAT_ERR_INVALID_VALUE when the range
// does not lie inside the block.
uint32_t fruRead(const std::string &block, uint32_t size, uint32_t offset, uint32_t length, uint8_t *out);

} // namespace sim

#endif
