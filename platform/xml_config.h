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
/* One attribute of a configuration XML file (its configuration key, index and value); an answer other than 0
 * stops the reading or the listing. */
typedef uint32_t (*XmlConfigAttributeFn)(const char *key, uint32_t index, const char *value, void *context);
/* What an export writes: list hands every attribute of the file to emit (with emitContext), in the file's order;
 * an answer of list other than 0 fails the export. */
typedef uint32_t (*XmlConfigListFn)(XmlConfigAttributeFn emit, void *emitContext, void *context);
/* ExportXMLConfiguration writing the attributes that list gives (none: every key that is no secret, as stored),
 * so that a caller exports what its import takes back; secret keys are passed over whatever list gives. */
uint32_t ExportXMLConfigurationOf(const char *location, const char *user, const char *password, const char *file,
                                  uint32_t mode, uint32_t interfaceCode, uint32_t includePasswordHashes, uint32_t sid,
                                  char jobId[XML_JOB_ID_SIZE], XmlConfigListFn list, void *context);
uint32_t ImportConfigurationXMLtoZHC(const char *location, const char *user, const char *password, const char *file,
                                     uint32_t interfaceCode, uint32_t sid, char jobId[XML_JOB_ID_SIZE]);
/* Reads the configuration XML file that ImportConfigurationXMLtoZHC imports (the same location and file rules)
 * with an XML parser and hands its attributes to fn in file order; secret keys are passed over. 0, the answer
 * of fn that stopped the reading, or the outcome codes 3 (share unreachable), 7 (not a well-formed
 * configuration file) and 8 (no such file). */
uint32_t ReadConfigurationXMLAttributes(const char *location, const char *user, const char *password, const char *file,
                                        uint32_t sid, XmlConfigAttributeFn fn, void *context);
/* Records the end of an import that the caller applied (outcome 0 applied, 9 nothing to change, another code
 * failed) as a job of the job store; 0 with the job id. */
uint32_t RecordConfigurationXMLImport(uint32_t sid, uint32_t outcome, char jobId[XML_JOB_ID_SIZE]);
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
