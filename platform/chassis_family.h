/* The three chassis families, told apart by the family code that begins the platform record. */
#ifndef PLATFORM_CHASSIS_FAMILY_H
#define PLATFORM_CHASSIS_FAMILY_H

#include <stdint.h>

typedef enum ChassisFamily {
    CHASSIS_FAMILY_BLADE_ENCLOSURE, /* codes 0 and 4 */
    CHASSIS_FAMILY_SHARED_STORAGE,  /* codes 1 to 3 */
    CHASSIS_FAMILY_SLED,            /* codes 0x10 to 0x13, 0x20 and 0x21 */
    CHASSIS_FAMILY_OTHER            /* any other code: every command and row exists */
} ChassisFamily;

static inline ChassisFamily ChassisFamilyOf(uint32_t platformType) {
    switch (platformType) {
    case 0x00:
    case 0x04: return CHASSIS_FAMILY_BLADE_ENCLOSURE;
    case 0x01:
    case 0x02:
    case 0x03: return CHASSIS_FAMILY_SHARED_STORAGE;
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x20:
    case 0x21: return CHASSIS_FAMILY_SLED;
    default: return CHASSIS_FAMILY_OTHER;
    }
}

#endif
