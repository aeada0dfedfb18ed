// Per-command-line state: every subsystem that keeps state for one line clears it here.
#include "velmar.h"
#include "velmar_config.h"
#include "velmar_getset.h"

void VelmarResetCommandLineState() {
    VelmarConfigResetCommandLineState();
    ProfileDesc = nullptr; // the profile description of get -d describes its own line only
}
