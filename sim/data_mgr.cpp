// Data-manager object store: conversion of typed values to text.
#include "data_mgr.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "store.h"
#include "text_kit.h"

extern "C" {

// Raw event data (type 0x40C) reads as its bytes in hexadecimal, two digits each.
uint32_t SMXLTTypeValueToUTF8(const void *value, uint32_t length, char *out, uint32_t *outSize, uint32_t type) {
    if (value == nullptr || out == nullptr || outSize == nullptr || *outSize == 0) return PLAT_ERR_INVALID_VALUE;
    if (uint32_t f = sim::fault("SMXLTTypeValueToUTF8")) return f;
    if (type != SMXLT_TYPE_RAW_EVENT_DATA) return PLAT_ERR_INVALID_VALUE;
    if (static_cast<uint64_t>(length) * 2 + 1 > *outSize) return PLAT_ERR_DM_BUFFER_TOO_SMALL;
    const std::string text = textkit::hex(value, length, true);
    std::memcpy(out, text.c_str(), text.size() + 1);
    *outSize = 2 * length;
    return 0;
}

} // extern "C"
