/* Pieces every subcommand module shares: its argtable2 option table and the head and rules of its help. */
#ifndef VELMAR_COMMAND_H
#define VELMAR_COMMAND_H

#ifdef __cplusplus
#include <argtable2.h>

#include <cstddef>
#include <initializer_list>
#include <string>

#include "trace_log.h"
#include "velmar.h"

namespace velmar {

/* Puts the entries of an option table (the end entry last) into the table; when one of them could not be
 * built, frees them all and returns null. */
template <size_t N>
inline void **fillOptionTable(void *(&table)[N], std::initializer_list<void *> entries) {
    size_t i = 0;
    for (void *e : entries)
        if (i < N) table[i++] = e;
    if (i != N || arg_nullcheck(table) != 0) {
        arg_freetable(table, i);
        for (size_t k = 0; k < N; ++k) table[k] = nullptr;
        return nullptr;
    }
    return table;
}

/* The trace of a handler called without an argument vector. */
inline void traceMissingArgv(const char *source, int line) {
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", source, line);
}

/* Frees an option table of count entries and clears it. */
inline void freeOptionTable(void **table, int count) {
    if (table == nullptr) return;
    arg_freetable(table, static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) table[i] = nullptr;
}

/* An empty line, "<name> -- <description of its row>" and "Usage:", each followed by an empty line. */
inline void printHelpHead(const char *name) {
    VelmarPrint("%s", "");
    VelmarPrint("%s -- %s\n", name, VelmarCommandDescription(name));
    VelmarPrint("Usage:\n");
}

/* The rule of 79 dashes between empty lines, then the title of the next help section. */
inline void printHelpSection(const char *title) {
    static const std::string rule(79, '-');
    VelmarPrint("%s", "");
    VelmarPrint("%s", rule.c_str());
    VelmarPrint("%s", "");
    VelmarPrint("%s\n", title);
}

} // namespace velmar
#endif

#endif
