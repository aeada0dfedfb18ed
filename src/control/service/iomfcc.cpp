// iomfcc: switches the FCC test mode of the I/O modules on or off with the controller's I/O module test tool.
#include <argtable2.h>

#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_netdiag.h"
#include "velmar_service.h"
#include "text_kit.h"

// Runs one external tool with one of two fixed subcommands, chosen by the action word.
// VelmarIomFcc parses the words into the shared option variables and lets the tool start only
// after the privilege, the password and the action have passed in that order. The tool's result,
// cast, is the command's own status.
#define IOMFCC_OPTIONS(OPT)                                                                                            \
    OPT(arg_str, iomfcc_option_p, arg_str0("p", nullptr, "<password>", nullptr))                                       \
    OPT(arg_str, iomfcc_option_action, arg_strn(nullptr, nullptr, nullptr, 0, 2, "Disable or Enable"))
VELMAR_OPTION_TABLE(iomfcc, IOMFCC_OPTIONS, 20)

namespace {
constexpr int kWords = 4;
constexpr uint32_t kOutputSize = 128;
constexpr const char kTool[] = "/usr/bin/iom_test";
} // namespace

extern "C" {

void **VelmarIomFccInit(void);
void VelmarIomFccUninit(void **table);

void **VelmarIomFccInit(void) { return iomfcc_options.build(); }
void VelmarIomFccUninit(void **table) { iomfcc_options.release(table); }

VelmarStatus VelmarIomFcc(int argc, char **argv) {
    // The count includes the command name: "iomfcc -p <password> enable" makes exactly 4 words.
    if (argc != kWords) return velmar::service::syntaxError();
    velmar::OptionTable table(VelmarIomFccInit, VelmarIomFccUninit);
    if (!table) return velmar::service::syntaxError();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    if (VelmarStatus s = velmar::service::requireFullPrivilege(); s != VELMAR_OK) return s;
    if (iomfcc_option_p->count == 0 || !velmar::service::codeMatches(iomfcc_option_p->sval[0]))
        return velmar::service::syntaxError();
    const char *word = iomfcc_option_action->count > 0 ? iomfcc_option_action->sval[0] : "";
    char tool[] = "iom_test", enable[] = "enable_fcc", disable[] = "disable_fcc";
    // The list must end with a null entry. The middle entry is filled in below once the action is
    // known, and the words are local arrays because the list holds non-const pointers.
    char *args[] = {tool, nullptr, nullptr};
    if (textkit::equalNoCase(word, "disable")) args[1] = disable;
    else if (textkit::equalNoCase(word, "enable")) args[1] = enable;
    else return velmar::service::syntaxError();
    auto out = velmar::netdiag::outputBuffer(kOutputSize);
    if (!out) return VELMAR_ERR_NO_MEMORY;
    return static_cast<VelmarStatus>(run_cmd(argv[0], kTool, args, nullptr, out.get(), kOutputSize));
}

} // extern "C"
