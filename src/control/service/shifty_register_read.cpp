// shifty_register_read: runs the controller's shift-register read tool; no text of the caller reaches it.
#include <cstdio>
#include <string_view>

#include "cmd_runner.h"
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_service.h"

extern "C" {

VelmarStatus VelmarShiftyrgtrRead(int argc, char **argv) {
    if (argv == nullptr || argc != 3) return velmar::service::syntaxError();
    if (VelmarStatus s = velmar::service::requireFullPrivilege(); s != VELMAR_OK) return s;
    if (std::string_view(argv[1]) != "-p" || !velmar::service::codeMatches(argv[2]))
        return velmar::service::syntaxError();
    char tool[] = "shifty_register_read";
    char *args[] = {tool, nullptr};
    std::FILE *stream = nullptr;
    execv_rpc("/usr/bin/shifty_register_read", args, &stream);
    if (stream == nullptr) {
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    velmar::service::copyToolOutput(stream);
    return VELMAR_OK;
}

} // extern "C"
