/* The output channel: print functions, host buffer, chunk-transfer file and debug tracer. */
#ifndef VELMAR_OUTPUT_H
#define VELMAR_OUTPUT_H

#include <stdint.h>
#include <stdio.h>
#include "velmar_api.h"
#include "velmar_status.h"

#define VELMAR_CAP_CHUNK_TRANSFER 0x1u
#define VELMAR_FORMAT_BUFFER_SIZE 98304u
#define VELMAR_CHUNK_TRANSFER_FMT "/fwupd/%u_chunk_transfer"

VELMAR_EXTERN_C_BEGIN

VELMAR_API void VelmarSetOutputContext(uint32_t context);
VELMAR_API uint32_t VelmarGetOutputContext(void);
VELMAR_API void VelmarSetOutputBuffer(char *area, uint32_t size);
VELMAR_API void VelmarFlushOutputBuffer(void);
VELMAR_API void VelmarSetCapability(uint16_t bits);
VELMAR_API void VelmarSetRemoteVelmarCmd(const char *name);
VELMAR_API void VelmarSetRemoteChassislogFile(const char *path);
VELMAR_API void VelmarDumpOutputToVqlogFile(void);

VelmarStatus VelmarPrint(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
VelmarStatus VelmarPrintNoNewline(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
VelmarStatus VelmarError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void velmar_debug_print(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* Internal pieces of the channel, reachable for the commands that need them. */
uint16_t VelmarGetCapability(void);
const char *VelmarGetRemoteVelmarCmd(void);
const char *VelmarGetRemoteChassislogFile(void);
void DumpToAFile(const char *text, int lineEnd);
uint32_t AppendTopVelmarOutBuffer(const char *text);
void ResetVelmarOutBuffer(void);
/* While a file is set, every printed line is written into it (ended by "\n") instead of the channel. */
void VelmarSetOutputCaptureFile(FILE *file);

VELMAR_EXTERN_C_END

#endif
