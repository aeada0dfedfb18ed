// Per-command-line state: every subsystem that keeps state for one line clears it here.
#include "velmar.h"

void VelmarResetCommandLineState() {
}
