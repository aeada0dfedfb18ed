/* INI file parser: a parsed file is a chain of sections in file order, each with its keys in order.
 *
 * Lexical rules: a line "[name]" starts a section (blanks around the name are dropped); a line "name=value"
 * inside a section is a key (blanks around the name are dropped, the value is everything after the first
 * "=" without the line end). Empty lines and lines starting with ";" are comments. A line starting with "#"
 * is a comment too, but when it has the form "# name=value" it is kept as a commented key: commented keys
 * are not enumerated by inifileGetKey, and inifileGetKeyByName finds one only when no plain key of that
 * name exists. This lets the read-only index line of an exported section name the section's index without
 * any commented value ever being applied. Lines before the first section are ignored. */
#ifndef PLATFORM_INIFILE_H
#define PLATFORM_INIFILE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct IniFile IniFile;
typedef struct IniSection IniSection;
typedef struct IniKey IniKey;

/* Parses the file at path (a path of this controller); 0 and the handle, or a status. */
int inifileOpen(const char *path, IniFile **handle);
void inifileClose(IniFile *handle);
/* The n-th section from 0, or null past the last. */
IniSection *inifileGetSection(IniFile *handle, int n);
const char *inifileGetSectionName(IniSection *section);
int inifileGetSectionLineNumber(IniSection *section);
/* The n-th plain key from 0, or null past the last. */
IniKey *inifileGetKey(IniSection *section, int n);
IniKey *inifileGetKeyByName(IniSection *section, const char *name);
const char *inifileGetKeyName(IniKey *key);
const char *inifileGetKeyValue(IniKey *key);
int inifileGetKeyLineNumber(IniKey *key);

#ifdef __cplusplus
}
#endif

#endif
