// Per-command-line state: every subsystem that keeps state for one line clears it here.
#include "velmar.h"
#include "velmar_config.h"

void VelmarResetCommandLineState() { VelmarConfigResetCommandLineState(); }
