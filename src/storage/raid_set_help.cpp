// The helps of raid set and of each configuration operation. An operation help is a fixed sequence of lines:
// the opening line, the usage, the options, the description and the examples, the sections separated by rules,
// their headers depending on the group of the operation.
#include <cstdio>
#include <initializer_list>

#include "raid_model.h"

namespace {

// Both operationHelp and printRAIDSetHelp print this text first, so a change here shows in each
// help of the file. It carries its own newline, because the printing helpers pass texts on exactly
// as they are written.
constexpr const char *kOpening = "Raid configuration of hardware RAID connected to the system.\n";
// One text that spans two output lines. The second starts with 14 blanks, the width of "-current
// : ", so that the description stays in its column; new option texts need the same indent to line
// up.
constexpr const char *kCurrentOption = "-current    : Performs the configuration right now. NOTE: If this \n"
                                       "              requires the system to reboot it will reboot then.";
// Shared, like the -current text, by viewOptionsHelp, by operation helps that list options of
// their own, and by the raid set help, so the meaning of the pending state is worded in one place.
// The continuation lines are indented by 14 blanks here too.
constexpr const char *kPendingOption = "-pending    : Performs the configuration in the pending state. The pending\n"
                                       "              configuration is applied when a job is created for the\n"
                                       "              controller with \"velmar jobqueue create <Controller FQDD>\".\n"
                                       "              Use \"velmar raid get <Object type> -pending\" to view it.";

// These names are macros rather than constants because they are joined to neighbouring string
// literals at compile time, which works for literals alone. They nest from the part to its
// controller: RAID_PD becomes "Disk.Bay.0:Enclosure.Internal.0-0:RAID.ChassisIntegrated.1-1".
// Changing RAID_CTRL therefore changes the virtual disk, enclosure and physical disk examples as
// well.
#define RAID_CTRL "RAID.ChassisIntegrated.1-1"
#define RAID_VD "Disk.Virtual.0:" RAID_CTRL
#define RAID_ENCL "Enclosure.Internal.0-0:" RAID_CTRL
#define RAID_PD "Disk.Bay.0:" RAID_ENCL

// The configuration examples, without "velmar raid " (the set help puts "set " in front).
constexpr const char *kSetExamples[] = {
    "resetconfig:" RAID_CTRL,
    "exportlog:" RAID_CTRL " -l //192.168.0.10/share -u <username> -p <password>",
    "forceonline:" RAID_PD,
    "deletevd:" RAID_VD,
    "blink:" RAID_PD,
    "unblink:" RAID_PD,
    "clearconfig:" RAID_CTRL,
    "importconfig:" RAID_CTRL,
    "ccheck:" RAID_VD,
    "cancelcheck:" RAID_VD,
    "patrolread:" RAID_CTRL " -state start -mode manual",
    "hotspare:" RAID_PD " -assign yes -type ghs",
    "init:" RAID_VD " -speed fast",
    "cancelinit:" RAID_VD,
    "assignva:" RAID_CTRL "-1 -vdkey:" RAID_VD " -accesspolicy rw -assignpolicy single",
    "createvd:" RAID_CTRL " -rl r1 -pdkey:Disk.Bay.16:" RAID_ENCL ",Disk.Bay.17:" RAID_ENCL,
    "discardcache:" RAID_CTRL,
    "changepolicy:" RAID_VD " -wp wt -rp nra",
    "rename:" RAID_VD " -name Database",
    "ctrlprop:" RAID_CTRL " -rebuild 30 -bgi 30",
    "rebuild:" RAID_PD,
    "cancelrebuild:" RAID_PD,
    "causefailover:" RAID_CTRL,
    "revertononfaulttolerant:" RAID_CTRL,
    "disablesarx:RAID.ChassisIntegrated.2-1",
    "enablesarx:RAID.ChassisIntegrated.2-1",
};

// The examples of the operations whose helps the overview help quotes besides the set examples.
constexpr const char *kCreateSecKeyExample =
    "velmar raid createsecuritykey:" RAID_CTRL " -key <Key id> -passwd <passphrase>";
// Unlike the rows of kSetExamples, this text and the others quoted below hold the whole command,
// "velmar raid " included. They are printed without a prefix, so an entry without those words
// would show an incomplete command.
constexpr const char *kModifySecKeyExample =
    "velmar raid modifysecuritykey:" RAID_CTRL " -key <Key id> -oldpasswd <old passphrase> -newpasswd <new passphrase>";
constexpr const char *kDeleteSecKeyExample = "velmar raid deletesecuritykey:" RAID_CTRL;
constexpr const char *kEncryptVdExample = "velmar raid encryptvd:" RAID_VD;
// The bay number is written out and only the enclosure part comes from the macro, which gives
// "Disk.Bay.22:Enclosure.Internal.0-0:RAID.ChassisIntegrated.1-1" as the disk to erase.
constexpr const char *kEraseExample = "velmar raid cryptographicerase:Disk.Bay.22:" RAID_ENCL;
constexpr const char *kUnlockExample = "velmar raid unlock:" RAID_CTRL " -key <Key id> -passwd <passphrase>";
constexpr const char *kCCAllExample = "velmar raid ccheckall:" RAID_CTRL;
constexpr const char *kCancelCCAllExample = "velmar raid cancelcheckall:" RAID_CTRL;

// The array holds the same pointers that the eight operation helps print as their examples, so an
// edit to one constant reaches both places. The order here is the order in which
// RaidPrintOperationExamples prints them. A new constant must be declared above this array and
// also be added to it, or it appears in its own help alone.
constexpr const char *kQuotedExamples[] = {kCreateSecKeyExample, kModifySecKeyExample, kDeleteSecKeyExample,
                                           kEncryptVdExample,    kEraseExample,        kUnlockExample,
                                           kCCAllExample,        kCancelCCAllExample};

// The section headers of a group of operation helps; no options header: no options section.
struct Headers {
    // A null options pointer is a valid value that operationHelp tests for. The other three are
    // printed without a test and must point to text.
    const char *usage, *options, *description, *examples;
};
// The group of most operation helps here, and the one to compare the others with: it has an
// options section, and its headers end in a newline. The header texts of the groups differ in
// blanks, wording and final newlines, and operationHelp evens out none of these differences.
constexpr Headers kPlain{"Usage :\n", "Options :\n", "Description :\n", "Examples :\n"};
// Used by the controller property help and the two rebuild helps. It has the same sections as
// kPlain, but with "Usage:", "Valid Options :" and "Usage Examples :" as headers.
constexpr Headers kValid{"Usage:\n", "Valid Options :\n", "Description :\n", "Usage Examples :\n"};
// The null pointer removes the options section for the two card power helps, whose commands take
// nothing but the controller's FQDD.
constexpr Headers kCardPower{"Usage :\n", nullptr, "Description :\n", "Examples :\n"};
// For creating and modifying the key. The options and examples headers have no newline of their
// own here, whereas the usage and description headers do.
constexpr Headers kSecurityKey{"Usage:\n", "Valid Options :", "Description :\n", "Examples :"};
// Deleting the key takes no options, so this is kSecurityKey with the options section removed; the
// other three headers are the same.
constexpr Headers kDeleteKey{"Usage:\n", nullptr, "Description :\n", "Examples :"};
// For commands that are explained without an options section even where their usage shows options,
// as with eventlog, resetfactory and unlock. What such an option means has to be told by the
// usage, the description or the examples.
constexpr Headers kTerse{"Usage :\n", nullptr, "Description :", "Examples :"};

using Lines = std::initializer_list<const char *>;

// Lines is a view of an array that lives until the end of the calling expression. Printing at once
// is fine, but keeping the list for later would leave it pointing at a dead array. An empty list
// prints nothing, and no entry may be null.
void say(Lines texts) {
    // The text goes in as an argument of "%s" and never as the format itself, so a percent sign in
    // a help text would be printed and not taken for a conversion.
    for (const char *t : texts) VelmarPrint("%s", t);
}

// The one helper that adds a newline to its text; the section texts have to bring their own where
// they need one.
void rule() { VelmarPrint("%s\n", kRaidHelpRule); }

// The sections come out in a fixed order, with a rule between them and none after the examples. A
// help with options thus has three rules and one without has two. The trailer defaults to an empty
// list, and the result is VELMAR_OK in each case, so callers can return it directly as the status
// of their help.
VelmarStatus operationHelp(const Headers &h, Lines usage, Lines options, Lines description, Lines examples,
                           Lines trailer = {}) {
    VelmarPrint("%s", kOpening);
    VelmarPrint("%s", h.usage);
    say(usage);
    rule();
    // The header decides here, not the list. With a null header the options passed in are dropped
    // without notice, along with the rule that would follow them; with a header and an empty list,
    // the header and the rule are still printed.
    if (h.options != nullptr) {
        VelmarPrint("%s", h.options);
        say(options);
        rule();
    }
    VelmarPrint("%s", h.description);
    say(description);
    rule();
    VelmarPrint("%s", h.examples);
    say(examples);
    // Printed directly after the examples with no rule in between, so a closing note reads as part
    // of the examples section. The card power-off help uses it for its warning.
    say(trailer);
    return VELMAR_OK;
}

// The help of an operation that takes only the view options.
VelmarStatus viewOptionsHelp(const Headers &h, const char *usage, const char *description, const char *example) {
    // Wraps each text in a list of one entry and adds the two view options in a fixed order. The
    // header group must have an options header, as kPlain and kValid do, or operationHelp would
    // leave both view options out.
    return operationHelp(h, {usage}, {kCurrentOption, kPendingOption}, {description}, {example});
}

// Builds the texts of blink and unblink from one set of patterns, with the operation word as the
// sole difference in the usage and the examples. The buffers are local and the lists hold pointers
// into them, which works because operationHelp has printed everything before it returns.
VelmarStatus blinkHelp(const char *word, const char *does) {
    // The last pattern is the longest: with "unblink" it has 89 characters, 90 bytes with the
    // terminator, so 96 bytes leave room for a word of up to 13 characters. A longer word would be
    // cut by snprintf, not written past the end.
    char forms[5][96];
    std::snprintf(forms[0], sizeof forms[0], "velmar raid %s:<PD FQDD>", word);
    std::snprintf(forms[1], sizeof forms[1], "velmar raid %s:<VD FQDD>", word);
    std::snprintf(forms[2], sizeof forms[2], "velmar raid %s:<Controller FQDD>", word);
    std::snprintf(forms[3], sizeof forms[3], "velmar raid %s:<Enclosure FQDD>", word);
    std::snprintf(forms[4], sizeof forms[4],
                  "velmar raid %s {-pdkey:<comma separated PD FQDDs>|-vdkey:<comma separated VD FQDDs>}", word);
    // The examples need larger buffers because they hold full FQDDs. The second one names two
    // disks and comes to 148 characters with "unblink", which would not fit the 96 bytes used for
    // the usage forms.
    char examples[2][192];
    std::snprintf(examples[0], sizeof examples[0], "velmar raid %s:%s", word, RAID_PD);
    // Shows the list form: both disks follow a single "-pdkey:", separated by a comma without a
    // blank, and each repeats its enclosure and controller.
    std::snprintf(examples[1], sizeof examples[1], "velmar raid %s -pdkey:%s,Disk.Bay.1:%s", word, RAID_PD, RAID_ENCL);
    // The view options are absent from this list, so the helper cannot go through viewOptionsHelp
    // and calls operationHelp itself with the two list options.
    return operationHelp(kPlain, {forms[0], forms[1], forms[2], forms[3], forms[4]},
                         {"-pdkey:     : The physical disks of the list, separated by comma.",
                          "-vdkey:     : The physical disks of the virtual disks of the list, separated by comma."},
                         {does}, {examples[0], examples[1]});
}

} // namespace

extern "C" {

// The caller supplies the start of the command because the same rows serve two spellings. With
// "velmar raid set " the first row becomes "velmar raid set
// resetconfig:RAID.ChassisIntegrated.1-1"; with "velmar raid " it is the short form. The prefix
// must end in a blank, since none is added.
void RaidPrintOperationExamples(const char *prefix, int withQuotedExamples) {
    for (const char *e : kSetExamples) VelmarPrint("%s%s", prefix, e);
    // These rows already start with "velmar raid ", so the prefix is left off; putting it on would
    // double the command words. Any value other than zero selects them.
    if (withQuotedExamples)
        for (const char *e : kQuotedExamples) VelmarPrint("%s", e);
}

// Written out by hand because it has four description sections, one for each settable object type,
// where operationHelp has room for one. It also differs from the operation helps in closing with a
// rule.
VelmarStatus printRAIDSetHelp(void) {
    say({kOpening, "Usage:\n",
         "velmar raid set <Set Operation>:<RAID Component FQDD> -p <property name> \n<property value> "
         "{-current|-pending}",
         "Set Operation     : resetconfig, exportlog, forceonline, deletevd, blink, unblink, clearconfig, importconfig",
         "                    ccheck, cancelcheck, patrolread, hotspare, init, assignva, createvd",
         "velmar raid set <Obj type>:<Controller FQDD> -p <property name> \n<property value> {-current|-pending}",
         "Note        :\n", "            Not all <Obj type> property names can be set\n"});
    rule();
    // The two view options are the shared texts, and the object types after them are the words
    // accepted in place of <Obj type> in the usage above, indented to the same column as the
    // option descriptions.
    say({"Valid Options :\n", "-p          : The name of the property to set, followed by its value.", kCurrentOption,
         kPendingOption, "Obj Type    :", "              controllers", "              enclosures",
         "              vdisks", "              tempprobes"});
    rule();
    say({"Description :", "Set controller properties", "velmar raid set controllers:" RAID_CTRL " -p RebuildRate 30"});
    rule();
    say({"Description :", "Set tempprobe properties",
         "velmar raid set tempprobes:TempSensor.Embedded.0:" RAID_ENCL " -p MinimumWarningThreshold 8",
         "velmar raid set tempprobes:TempSensor.Embedded.0:" RAID_ENCL " -p MaximumWarningThreshold 50"});
    rule();
    say({"Description :", "Set Enclosure properties", "velmar raid set enclosures:" RAID_ENCL " -p AssetTag ASSET42"});
    rule();
    say({"Description :", "Set vdisk properties",
         "velmar raid set vdisks:Disk.Virtual.2:RAID.ChassisSlot.5-1 -p Name VD5"});
    rule();
    VelmarPrint("%s", "Set Operation Examples");
    // Zero leaves out the quoted examples: they spell the command without "set", so they do not
    // belong under this form of it.
    RaidPrintOperationExamples("velmar raid set ", 0);
    say({"Please note: Most raid operations require the chassis power to be on. If the chassis power is off you may "
         "receive an error",
         "             messge similar to \"STOR0110 : Invalid Fully Qualified Device Descriptor (FQDD).\"",
         "             Also <set Operation> command is getting deprecated"});
    rule();
    return VELMAR_OK;
}

VelmarStatus printRAIDResetConfigHelp(void) {
    return viewOptionsHelp(kPlain, "velmar raid resetconfig:<Controller FQDD> {-current|-pending}",
                           "Deletes all the virtual disks and unassigns all the hot spares of the controller.",
                           "velmar raid resetconfig:" RAID_CTRL);
}

VelmarStatus printRAIDForceOnline(void) {
    return viewOptionsHelp(kPlain, "velmar raid forceonline:<PD FQDD> {-current|-pending}",
                           "Forces the physical disk online. Use it only as a last resort, after a rebuild of\n"
                           "the disk has failed.",
                           "velmar raid forceonline:" RAID_PD);
}

VelmarStatus printRAIDDeleteVD(void) {
    return viewOptionsHelp(kPlain, "velmar raid deletevd:<VD FQDD> {-current|-pending}",
                           "Deletes the virtual disk. The data on the virtual disk is lost.",
                           "velmar raid deletevd:" RAID_VD);
}

VelmarStatus printRAIDBlinkHelp(void) {
    return blinkHelp("blink", "Starts blinking the identification LEDs of the component.");
}

VelmarStatus printRAIDUnblinkHelp(void) {
    return blinkHelp("unblink", "Stops blinking the identification LEDs of the component.");
}

VelmarStatus printRAIDClearForeign(void) {
    return viewOptionsHelp(kPlain, "velmar raid clearconfig:<Controller FQDD> {-current|-pending}",
                           "Clears the foreign configuration of the physical disks of the controller.",
                           "velmar raid clearconfig:" RAID_CTRL);
}

VelmarStatus printRAIDImportForeign(void) {
    return viewOptionsHelp(kPlain, "velmar raid importconfig:<Controller FQDD> {-current|-pending}",
                           "Imports the foreign configuration of the physical disks of the controller.",
                           "velmar raid importconfig:" RAID_CTRL);
}

VelmarStatus printRAIDCCHelp(void) {
    return viewOptionsHelp(kPlain, "velmar raid ccheck:<VD FQDD> {-current|-pending}",
                           "Starts a consistency check of the virtual disk.", "velmar raid ccheck:" RAID_VD);
}

VelmarStatus printRAIDCancelCCHelp(void) {
    return viewOptionsHelp(kPlain, "velmar raid cancelcheck:<VD FQDD> {-current|-pending}",
                           "Stops the consistency check of the virtual disk.", "velmar raid cancelcheck:" RAID_VD);
}

VelmarStatus printRAIDCCAllHelp(void) {
    return viewOptionsHelp(kPlain, "velmar raid ccheckall:<Controller FQDD> {-current|-pending}",
                           "Starts a consistency check of all the virtual disks of the controller.", kCCAllExample);
}

VelmarStatus printRAIDCancelCCAllHelp(void) {
    return viewOptionsHelp(kPlain, "velmar raid cancelcheckall:<Controller FQDD> {-current|-pending}",
                           "Stops the consistency checks of all the virtual disks of the controller.",
                           kCancelCCAllExample);
}

VelmarStatus printRAIDInitHelp(void) {
    // Calls operationHelp directly because -speed has to stand before the two view options, and
    // viewOptionsHelp has no place for a further option.
    return operationHelp(
        kPlain, {"velmar raid init:<VD FQDD> -speed {fast | full} {-current|-pending}"},
        {"-speed      : fast or full initialization; fast when not given.", kCurrentOption, kPendingOption},
        {"Initializes the virtual disk. The data on the virtual disk is lost."},
        {"velmar raid init:" RAID_VD " -speed full"});
}

VelmarStatus printRAIDCancelInitHelp(void) {
    return viewOptionsHelp(kPlain, "velmar raid cancelinit:<VD FQDD> {-current|-pending}",
                           "Stops the initialization of the virtual disk.", "velmar raid cancelinit:" RAID_VD);
}

VelmarStatus printRAIDHSPHelp(void) {
    // The usage is a single text with a line break inside, so it counts as one entry of the list.
    // The two examples cover both kinds of hot spare: ghs stands alone, while dhs also names the
    // virtual disk it serves.
    return operationHelp(kPlain,
                         {"velmar raid hotspare:<PD FQDD> -assign {yes | no} {-type { ghs | dhs}}\n{-vdkey:<VD FQDD>} "
                          "{-current|-pending}"},
                         {"-assign     : yes assigns the physical disk as a hot spare, no unassigns it.",
                          "-type       : ghs for a global hot spare, dhs for a dedicated hot spare.",
                          "-vdkey:     : The virtual disk a dedicated hot spare serves (required with dhs).",
                          kCurrentOption, kPendingOption},
                         {"Assigns or unassigns the physical disk as a global or dedicated hot spare."},
                         {"velmar raid hotspare:Disk.Bay.14:" RAID_ENCL " -assign yes -type ghs",
                          "velmar raid hotspare:Disk.Bay.15:" RAID_ENCL " -assign yes -type dhs -vdkey:" RAID_VD});
}

VelmarStatus printRAIDVAHelp(void) {
    // The adapter's FQDD is made by joining "-1" to the controller macro, which gives
    // "RAID.ChassisIntegrated.1-1-1": the final 1 is the adapter, and the 1-1 before it belongs to
    // the controller. The second example ends in -2 and so names another adapter of the same
    // controller.
    return operationHelp(
        kPlain,
        {"velmar raid assignva:<VA FQDD> -vdkey:<VD FQDD> -accesspolicy { na | rw }\n-assignpolicy { single | "
         "multiple } {-current|-pending}"},
        {"-assignpolicy : single: the virtual disk may be reached by one virtual adapter\n"
         "                only; multiple: by several.",
         "-accesspolicy : na for no access, rw for full access.", "-vdkey:       : The virtual disk.", kCurrentOption,
         kPendingOption},
        {"Sets the access of a virtual adapter to a virtual disk. A virtual adapter's FQDD\n"
         "is the FQDD of its controller, \"-\" and its number."},
        {"velmar raid assignva:" RAID_CTRL "-1 -vdkey:" RAID_VD " -accesspolicy rw -assignpolicy single",
         "velmar raid assignva:" RAID_CTRL "-2 -vdkey:" RAID_VD " -accesspolicy na"});
}

VelmarStatus printRAIDCreateVD(void) {
    // In the usage, square brackets mark what may be left out and braces mark a choice, so the
    // RAID level and the disk list are the parts each command needs. The first example gives just
    // these two; the second adds a name and a size with its unit letter, 500g for 500 GB.
    return operationHelp(
        kPlain,
        {"velmar raid createvd:<Controller FQDD> -rl {r0|r1|r5|r6|r10|r50|r60}[-wp {wt|wb|fwb}] [-rp {nra|ra|ara}] "
         "\n[-ss {1k|2k|4k|8k|16k|32k|64k|128k|256k|512k|1M|2M|4M|8M|16M}] \n-pdkey:<comma separated PD FQDD> "
         "[-dcp {enabled|disabled|default}] \n[-name <VD name>] [-size <VD size>{b|k|m|g|t}] [-cc] [-sc {span "
         "count}] \n{-current|-pending} [-vdinit {yes|no}] [-secure {yes|no}]"},
        {"-rl         : RAID level: r0, r1, r5, r6, r10, r50 or r60.",
         "-wp         : Write policy: wt (write through), wb (write back) or fwb (force\n"
         "              write back).",
         "-rp         : Read policy: nra (no read ahead), ra (read ahead) or ara (adaptive\n"
         "              read ahead).",
         "-ss         : Stripe size, from 1k to 16M.",
         "-pdkey:     : The physical disks of the virtual disk, separated by comma.",
         "-dcp        : Disk cache policy: enabled, disabled or default.",
         "-name       : Name of the virtual disk, at most 16 characters.",
         "-size       : Size of the virtual disk with its unit: b (bytes), k (KB), m (MB),\n"
         "              g (GB) or t (TB).",
         "-cc         : Makes the new virtual disk a cache of the controller's other virtual\n"
         "              disks (the controller must support such a cache).",
         "-sc         : Span count of a RAID-10, RAID-50 or RAID-60 virtual disk.",
         "-vdinit     : yes initializes the new virtual disk (the default), no does not.",
         "-secure     : yes makes the new virtual disk a secured one.", kCurrentOption, kPendingOption},
        {"Creates a virtual disk on the physical disks of the list."},
        {"velmar raid createvd:" RAID_CTRL " -rl r1 -pdkey:Disk.Bay.16:" RAID_ENCL ",Disk.Bay.17:" RAID_ENCL,
         "velmar raid createvd:" RAID_CTRL " -rl r0 -pdkey:Disk.Bay.18:" RAID_ENCL " -name Scratch -size 500g"});
}

VelmarStatus printRAIDDiscardCache(void) {
    return viewOptionsHelp(kPlain, "velmar raid discardcache:<Controller FQDD> {-current|-pending}",
                           "Discards the pinned cache of the controller.", "velmar raid discardcache:" RAID_CTRL);
}

VelmarStatus printRAIDExportLog(void) {
    // The form of the -l value tells the share types apart: "//host/share" is CIFS and
    // "host:/path" is NFS. The examples show one of each, the CIFS one with user name and password
    // and the NFS one without. Here -p is the password of the share, unlike in the raid set help,
    // where it introduces a property name.
    return operationHelp(kPlain,
                         {"velmar raid exportlog:<FQDD> -l <CIFS or NFS share> -u <username> -p <password>\n[-f "
                          "<filename>]"},
                         {"-l          : The CIFS (//host/share) or NFS (host:/path) share.",
                          "-u          : User name of the share.", "-p          : Password of the share.",
                          "-f          : File name of the log on the share."},
                         {"Exports the log of the device to a network share."},
                         {"velmar raid exportlog:" RAID_CTRL " -l //192.168.0.10/share -u <username> -p <password> "
                          "-f raid.log",
                          "velmar raid exportlog:" RAID_CTRL " -l 192.168.0.10:/share"});
}

VelmarStatus printRAIDSetCtlrHelp(void) {
    // The property help needs -p in its options, so it fills the sections itself. Value and name
    // are separate words after -p, and the second example shows a view option following the value.
    return operationHelp(kValid,
                         {"velmar raid set controllers:<Controller FQDD> -p <property name> \n<property value> "
                          "{-current|-pending}"},
                         {"-p          : The name of the controller property to set, followed by its value."},
                         {"Sets the properties of the controller; \"velmar raid get controllers -o\" shows them."},
                         {"velmar raid set controllers:" RAID_CTRL " -p RebuildRate 30",
                          "velmar raid set controllers:" RAID_CTRL " -p PatrolReadMode Automatic -pending"});
}

VelmarStatus printRAIDRebuildHelp(void) {
    return viewOptionsHelp(kValid, "velmar raid rebuild:<PD FQDD> {-current|-pending}",
                           "Starts a rebuild of the physical disk.", "velmar raid rebuild:" RAID_PD);
}

VelmarStatus printRAIDCancelRebuild(void) {
    return viewOptionsHelp(kValid, "velmar raid cancelrebuild:<PD FQDD> {-current|-pending}",
                           "Stops the rebuild of the physical disk.", "velmar raid cancelrebuild:" RAID_PD);
}

VelmarStatus printRAIDDisableSARXHelp(void) {
    // The sole caller that passes a trailer. The empty braces before the description keep the
    // options position filled, since the lists are told apart by position alone.
    return operationHelp(kCardPower, {"velmar raid disablesarx:<Controller FQDD>"}, {},
                         {"Powers the RAID card off. The chassis is power cycled to do so."},
                         {"velmar raid disablesarx:RAID.ChassisIntegrated.2-1"},
                         {"NOTE: Save your work on the servers first: the chassis power is cycled."});
}

VelmarStatus printRAIDEnableSARXHelp(void) {
    return operationHelp(kCardPower, {"velmar raid enablesarx:<Controller FQDD>"}, {}, {"Powers the RAID card on."},
                         {"velmar raid enablesarx:RAID.ChassisIntegrated.2-1"});
}

VelmarStatus printRAIDCreateSecKey(void) {
    // The limits of 255 and 32 characters are RAID_KEY_ID_SIZE (256) and RAID_PASSPHRASE_SIZE (33)
    // less the terminating zero. They are plain text here, so a change of those sizes does not
    // reach this help or the one for modifying the key.
    return operationHelp(kSecurityKey,
                         {"velmar raid createsecuritykey:<Controller FQDD> -key <Key id> -passwd <passphrase> \n"},
                         {"-key        : Identifier of the key, at most 255 characters.",
                          "-passwd     : Passphrase of the key, at most 32 characters."},
                         {"Sets the encryption key of the controller."}, {kCreateSecKeyExample});
}

VelmarStatus printRAIDModifySecKey(void) {
    // Key and passphrase are both replaced: -key names the new key, -oldpasswd proves knowledge of
    // the one in use, and -newpasswd belongs to the new one.
    return operationHelp(kSecurityKey,
                         {"velmar raid modifysecuritykey:<Controller FQDD> -key <Key id> -oldpasswd <old passphrase> "
                          "-newpasswd <new passphrase> \n"},
                         {"-key        : Identifier of the new key, at most 255 characters.",
                          "-oldpasswd  : The passphrase of the key in use.",
                          "-newpasswd  : The passphrase of the new key, at most 32 characters."},
                         {"Changes the encryption key of the controller."}, {kModifySecKeyExample});
}

VelmarStatus printRAIDDeleteSecKey(void) {
    return operationHelp(kDeleteKey, {"velmar raid deletesecuritykey:<Controller FQDD>\n"}, {},
                         {"Erases all the encrypted disks of the controller and deletes its encryption key."},
                         {kDeleteSecKeyExample});
}

VelmarStatus printRAIDLockVd(void) {
    return operationHelp(kTerse, {"velmar raid encryptvd:<VD FQDD>"}, {}, {"Encrypts the virtual disk."},
                         {kEncryptVdExample});
}

VelmarStatus printRAIDInstantErase(void) {
    return operationHelp(kTerse, {"velmar raid cryptographicerase:<SED FQDD>"}, {},
                         {"Securely erases the self-encrypting physical disk. Its data is lost."}, {kEraseExample});
}

VelmarStatus printRAIDEventLog(void) {
    // The letters differ from exportlog: here -p is the factory password and the share password
    // moves to -g. The first example has no -l and shows the events, while the second names a
    // share and exports them.
    return operationHelp(kTerse,
                         {"velmar raid eventlog:<FQDD> -l <CIFS or NFS share> -u <username> -g <password>  -f "
                          "<filename>  -p <factory Password> [-i]"},
                         {}, {"Shows the events of the controller's event log, or exports them to a network share."},
                         {"velmar raid eventlog:" RAID_CTRL " -p factoryPassword",
                          "velmar raid eventlog:" RAID_CTRL
                          " -l //192.168.0.10/share -u userName -g sharePassword -f filename -p factoryPassword"});
}

VelmarStatus printRAIDEventClear(void) {
    return operationHelp(kTerse, {"velmar raid eventclear:<FQDD> -p <factory Password>"}, {},
                         {"Clears the controller's event log."},
                         {"velmar raid eventclear:" RAID_CTRL " -p factoryPassword"});
}

VelmarStatus printRAIDResetFactory(void) {
    // With no options section in this group, the description has to say what -d and -n do, and
    // there is one example for each.
    return operationHelp(kTerse, {"velmar raid resetfactory:<FQDD> -p <PASSWORD>  [-n] [-d] "}, {},
                         {"Resets the controller to its defaults (-d) or clears its NVRAM (-n)."},
                         {"velmar raid resetfactory:" RAID_CTRL " -p factoryPassword -d",
                          "velmar raid resetfactory:" RAID_CTRL " -p factoryPassword -n"});
}

VelmarStatus printRAIDUnlock(void) {
    return operationHelp(kTerse, {"velmar raid unlock:<Controller FQDD> -key <Key id> -passwd <passphrase>"}, {},
                         {"Unlocks the secured virtual disks that the key protects."}, {kUnlockExample});
}

} // extern "C"
