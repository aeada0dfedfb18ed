/* FRU and peripheral access: the FRU blocks of the chassis parts, the storage sleds' service tag, asset tag and
 * operating mode. */
#ifndef PLATFORM_PERIPH_SVC_H
#define PLATFORM_PERIPH_SVC_H

#include <stddef.h>
#include <stdint.h>
#include "blade_loc.h"

#ifdef __cplusplus
extern "C" {
#endif

uint32_t PeriphSetServiceTag(const BladeLoc *loc, const char *tag);
uint32_t PeriphSetAssetTag(const BladeLoc *loc, const char *tag);
uint32_t PeriphSetOpMode(const BladeLoc *loc, uint32_t mode);
/* Sets a storage sled's service tag even when it has one already. */
uint32_t PeriphSetServiceTagByForce(const BladeLoc *loc, const char *tag);
/* The FRU part number of power supply n (from 1) into part (12 bytes); empty when the FRU has none. */
uint32_t psu_fru_part_num_get(uint32_t n, char *part);

/* FRU blocks. The chassis parts' FRU blocks are 256 bytes; a server's and a storage sled's are 512. Every read
 * fills length bytes of block from offset on (0 or a status). */
#define FRU_BLOCK_SIZE 256u
#define FRU_SERVER_BLOCK_SIZE 512u
#define FRU_SERVER_CHUNK 128u

/* The control panel (the chassis's block: service tag and MAC addresses), written back whole. */
uint32_t ZHCReadCPFRU(uint32_t offset, uint32_t length, uint8_t *block);
uint32_t ZHCWriteCPFRU(uint32_t offset, uint32_t length, const uint8_t *block);
/* The first chassis controller, the KVM module (blade enclosure) and the main board (other families). */
uint32_t ZHCReadZHCFRU(uint32_t offset, uint32_t length, uint8_t *block);
uint32_t ZHCReadKVMFRU(uint32_t offset, uint32_t length, uint8_t *block);
uint32_t ZHCReadMBFRU(uint32_t offset, uint32_t length, uint8_t *block);
/* Power supply n (from 1): the blade enclosure's configuration read (kind 2 is the FRU) and the PMBus read of
 * the other families (FRU_BLOCK_SIZE bytes). */
#define PSU_READ_KIND_FRU 2u
uint32_t ZHCConfigPowerSupplyReadBuf(uint32_t kind, uint32_t n, uint32_t offset, uint32_t length, uint8_t *block);
uint32_t pmbus_psu_fru_data_read(uint32_t n, uint8_t *block);
/* A server's FRU through its controller: count bytes from offset into the descriptor's destination. */
typedef struct FruReadDescriptor {
    uint8_t *destination;
    uint32_t size;
} FruReadDescriptor;
uint32_t ipmi_location_read_fru(const BladeLoc *loc, uint32_t device, uint32_t offset, uint32_t count, uint32_t size,
                                FruReadDescriptor *read);
/* A storage sled's FRU (size bytes, at most FRU_SERVER_BLOCK_SIZE). */
uint32_t periph_raw_fru_get(uint32_t slot, uint8_t *block, uint32_t size);

/* Field updates inside a control-panel block read with ZHCReadCPFRU (device 0): the chassis service tag, and
 * the two chassis MAC addresses given as texts "xx:xx:xx:xx:xx:xx". */
uint32_t fru_update_srvc_tags(uint32_t device, uint8_t *block, const char *tag, uint32_t offset, uint32_t length);
#define FRU_MAC_TEXT 18
typedef struct FruMacRecord {
    uint8_t reserved0[12];
    char mac0[FRU_MAC_TEXT];
    char mac1[FRU_MAC_TEXT];
} FruMacRecord;
uint32_t fru_update_mac_addr(uint32_t device, uint8_t *block, const FruMacRecord *record);

#ifdef __cplusplus
static_assert(sizeof(FruMacRecord) == 48, "FruMacRecord");
static_assert(offsetof(FruMacRecord, mac0) == 12 && offsetof(FruMacRecord, mac1) == 30, "FruMacRecord fields");
#endif

#ifdef __cplusplus
}
#endif

#endif
