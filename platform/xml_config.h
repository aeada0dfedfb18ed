/* XML configuration service: whole-chassis export and import run as jobs. */
#ifndef PLATFORM_XML_CONFIG_H
#define PLATFORM_XML_CONFIG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define XML_JOB_ID_SIZE 20

/* Start an export (location none: a local transfer) or an import job; the job id is written into jobId.
 * The result is an outcome code 0 to 20 (0 started). */
uint32_t ExportXMLConfiguration(const char *location, const char *user, const char *password, const char *file,
                                uint32_t mode, uint32_t interfaceCode, uint32_t includePasswordHashes, uint32_t sid,
                                char jobId[XML_JOB_ID_SIZE]);
uint32_t ImportConfigurationXMLtoZHC(const char *location, const char *user, const char *password, const char *file,
                                     uint32_t interfaceCode, uint32_t sid, char jobId[XML_JOB_ID_SIZE]);
/* 1 on failure; otherwise the job's status text is left in buffer. */
uint32_t GetJobStatusviaJobID(const char *jobId, uint32_t interfaceCode, uint32_t verbose, char *buffer, uint32_t size);
/* Nonzero when the base name of a configuration file is acceptable. */
int chassiscfg_regex_validate(const char *baseName);
/* 0x19 when the import location makes the line malformed. */
uint32_t CheckForSetCommand(const char *location);

#ifdef __cplusplus
}
#endif

#endif
