/* Panel and status service: presence of the I/O control panel and of the front LCD panel. */
#ifndef PLATFORM_PANEL_STATUS_H
#define PLATFORM_PANEL_STATUS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Words answered when the presence cannot be read. */
#define PANEL_LCD_STATUS_UNREADABLE 0x2403u
#define PANEL_IO_STATUS_UNREADABLE 0x2404u

/* 0 when the I/O cable's panel is absent, PANEL_IO_STATUS_UNREADABLE when unknown, another value when present. */
uint32_t GetIoControlPanelStatus(void);
/* 0 when the front-panel cable's panel is absent, PANEL_LCD_STATUS_UNREADABLE when unknown, else present. */
uint32_t GetLcdFrontPanelStatus(void);
/* 1 when the front LCD panel is there, else 0. */
int ZHCIsLCDPresent(void);

#ifdef __cplusplus
}
#endif

#endif
