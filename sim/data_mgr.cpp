// Data-manager object store: conversion of typed values to text.
#include "data_mgr.h"

#include <cstdio>

#include "store.h"

extern "C" {

// Raw event data (type 0x40C) reads as its bytes in hexadecimal, two digits each.
uint32_t SMXLTTypeValueToUTF8(const void *value, uint32_t length, char *out, uint32_t *outSize, uint32_t type) {
    if (value == nullptr || out == nullptr || outSize == nullptr || *outSize == 0) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("SMXLTTypeValueToUTF8")) return f;
    if (type != SMXLT_TYPE_RAW_EVENT_DATA) return PLAT_ERR_INVALID_VALUE;
    if (static_cast<uint64_t>(length) * 2 + 1 > *outSize) return PLAT_ERR_DM_BUFFER_TOO_SMALL;
    const auto *bytes = static_cast<const unsigned char *>(value);
    for (uint32_t i = 0; i < length; ++i) std::snprintf(out + 2 * i, 3, "%02X", bytes[i]);
    out[2 * length] = '\0';
    *outSize = 2 * length;
    return 0;
}

} // extern "C"
