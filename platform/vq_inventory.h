/* Provisioning-controller inventory: the servers' Kestrow Controllers (their firmware inventory, component
 * names and WS-Management enumerations) and the pending update of the provisioning controllers. */
#ifndef PLATFORM_VQ_INVENTORY_H
#define PLATFORM_VQ_INVENTORY_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include "blade_loc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Nonzero while an update of the servers' provisioning controllers is pending; VQCleanup drops what a
 * finished one left behind. */
int VQCheckForUpdates(void);
void VQCleanup(void);

/* The size of the list buffer a request carries (and of the response buffer of an enumeration). */
#define VQ_LIST_BUFFER_SIZE 0xC000u
#define VQ_REQUEST_KIND_INVENTORY 1u

/* The request record that the commands fill and hand to every inventory call; the service owns the rest.
 * On the controller the record is 32-bit: the result word pointer at byte 4, the list buffer pointer at byte
 * 8, the buffer size at 12, a zero word at 16, the server location at 99 and the request kind at 104. Here
 * the two addresses are real pointers, so every field after them lies further on by the extra width of two
 * pointers (and the alignment of the first); that is the only difference of the layout. */
typedef struct VqInventoryRequest {
    uint32_t reserved0;
    uint32_t *result; /* the service sets the word: 1 when the server's inventory command failed */
    char *list;       /* the answer as a property list (the response text of an enumeration) */
    uint16_t listSize;
    uint8_t reserved14[2];
    uint32_t zero16; /* 0 */
    uint8_t reserved20[79];
    BladeLoc location; /* the server asked */
    uint8_t reserved101[3];
    uint32_t requestKind; /* VQ_REQUEST_KIND_INVENTORY */
    uint8_t serviceData[44];
} VqInventoryRequest;

/* The bulk request of several servers: made by VQSetupRequestBuffer, released with VQReleaseRequestBuffer. */
typedef struct VqBulkBuffer VqBulkBuffer;

/* 0 when every filter word names components the service knows. */
uint32_t VQValidateComponentString(char **filters, int count);
/* A bulk buffer whose request the service keeps in requestFile (a controller path the caller made and
 * removes), or null when none can be had. */
VqBulkBuffer *VQSetupRequestBuffer(uint32_t flags, const char *requestFile, uint32_t reserved);
/* Releases a bulk buffer (nothing for null). */
void VQReleaseRequestBuffer(VqBulkBuffer *buffer);
/* Asks every server of the collection at once; their answers go into the bulk buffer. */
uint32_t VQRequestAllServers_clt(VqInventoryRequest *request, uint32_t flags, BladeLocCollection *servers,
                                 VqBulkBuffer *buffer);
/* The answer of the request's server out of the bulk buffer, parsed into the request's list. */
uint32_t VQParseEnumBuffer(VqInventoryRequest *request, VqBulkBuffer *buffer);
/* Asks the request's server alone and parses its answer into the request's list. */
uint32_t VQGetInventory(VqInventoryRequest *request);
/* The name of a component, by its component id (a number text) or by its device, vendor and sub-vendor
 * ids; static storage, or null when the service has no name for it. */
const char *VQGetComponentString(const char *componentId, const char *deviceId, const char *vendorId,
                                 const char *subVendorId);
/* Enumerates the WS-Management class (case-sensitive) on the request's server and writes the answer text to
 * out. */
uint32_t VQEnumPassThru(VqInventoryRequest *request, const char *className, FILE *out);

#ifdef __cplusplus
}

namespace vqlayout {
/* The fields behind the two pointers lie further on by this much (0 on the 32-bit controller). */
constexpr size_t kShift = offsetof(VqInventoryRequest, listSize) - 12;
} // namespace vqlayout
static_assert(sizeof(void *) != 4 || vqlayout::kShift == 0, "the controller's layout");
static_assert(offsetof(VqInventoryRequest, result) == (sizeof(void *) == 4 ? 4 : 8), "result word pointer");
static_assert(offsetof(VqInventoryRequest, list) == offsetof(VqInventoryRequest, result) + sizeof(void *),
              "list buffer pointer");
static_assert(offsetof(VqInventoryRequest, zero16) == 16 + vqlayout::kShift, "zero word");
static_assert(offsetof(VqInventoryRequest, location) == 99 + vqlayout::kShift, "server location");
static_assert(offsetof(VqInventoryRequest, requestKind) == 104 + vqlayout::kShift, "request kind");
#endif

#endif
