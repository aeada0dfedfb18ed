/* Running the controller's network tools and capturing their output. */
#ifndef VELMAR_NETDIAG_H
#define VELMAR_NETDIAG_H

#include <stdint.h>
#include <stdio.h>

#include "velmar_api.h"

VELMAR_EXTERN_C_BEGIN

/* Runs the program path with the argument vector (ended by a null entry) under the special internal session,
 * keeps the output lines that match the filters (each line once per filter it contains, as "sed -n -e
 * '/a/p;/b/p'" does; no filters keep every line), captures it into out and prints it. Returns 0 after
 * printing, -1 when the program printed nothing, 0x6209 or 0x6201 when it could not run. */
int run_cmd(const char *name, const char *path, char *const argv[], const char *const *filters, char *out,
            uint32_t size);
/* Reads and closes a program's output stream into out ("%" printed as " percent" while room remains).
 * startStatus is 0 when the program started, else the reason it did not. */
int scanclosefp(const char *name, int startStatus, FILE *stream, char *out, uint32_t size);

VELMAR_EXTERN_C_END

#ifdef __cplusplus
#include <memory>
#include <cstdlib>
#include "velmar_status.h"

namespace velmar::netdiag {

// The controller program of an address tool (ping, traceroute) for one IP family.
struct Tool {
    const char *source;  // trace source tag
    const char *program; // controller program
    const char *word;    // argv[0] of the program
    const char *refusal; // output text that marks an address the program refused
    bool ipv6;
};

// The checks every option-less diagnostics command starts with: no argument, then the diagnostics right in
// the host-given mask (traceAbsent writes the debug trace of a missing right first). 0 when both pass.
VelmarStatus noOptionsAndDebugRight(int argc, bool traceAbsent);

// Copies a captured text into out (size bytes with the end byte): every "%" becomes " percent" while more than
// eight places remain before the last byte, else a blank.
void replacePercent(const char *capture, char *out, uint32_t size);

// A zero-filled output buffer freed on every path; null (after the memory message) when it cannot be had.
using Buffer = std::unique_ptr<char, decltype(&std::free)>;
Buffer outputBuffer(uint32_t size);

// Help of a diagnostics command that takes one address: the head from its row, usage, rule and the address line.
void addressHelp(const char *name, const char *addressLine);
// Help of an option-less diagnostics command: the head from its row and the usage line.
void plainHelp(const char *name);

} // namespace velmar::netdiag
#endif

#endif
