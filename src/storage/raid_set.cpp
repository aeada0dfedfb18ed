// raid set: the configuration operations of the storage. The front end (raid.cpp) hands over the matched row
// of the operation table and the position of the operation word.
#include "raid_model.h"

extern "C" {

// The configuration operations are not built yet: they answer as a subcommand without handler does.
VelmarStatus RaidSetForm(int argc, char **argv, const RaidOperationRow *row, int position) {
    (void)argc;
    (void)argv;
    (void)row;
    (void)position;
    VelmarError("%s", VELMAR_MSG_INVALID_SUBCOMMAND);
    return VELMAR_ERR_NOT_SUPPORTED;
}

} // extern "C"
