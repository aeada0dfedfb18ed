// The helps of the raid command: the overview of the command-table row, the get form and the object types.
// Every line is printed on its own, so a line that ends in a line feed is followed by an empty line; a rule is
// printed with a trailing line feed.
#include <initializer_list>
#include <string>
#include <string_view>

#include "raid_model.h"
#include "velmar_handlers.h"

extern "C" {

// Prints the help texts of the raid command through VelmarPrint. VelmarRaidHelp and
// printRAIDGetHelp print fixed text, while RaidPrintTypeHelp looks up an object index in
// kTypeHelps and has printTypeHelp build a whole help from that one row. The row supplies the
// words, the sample FQDDs and, through its null pointers, the decision which option forms are left
// out. The small helpers lines, rule and example do the printing for them. Nothing here keeps
// state between calls, so the helps can be printed in any order.
const char kRaidHelpRule[] = "--------------------------------------------------------------------------------";
// The size counts the terminating zero: 80 dashes plus one byte make 81. The 80 is also the screen
// width at which example breaks a line, so a change of width has to touch both places.
static_assert(sizeof kRaidHelpRule == 81);

} // extern "C"

namespace {

// Each text goes out as the argument of "%s" and never as the format itself, so a percent sign
// added to a help line would be printed as it is.
void lines(std::initializer_list<const char *> texts) {
    for (const char *t : texts) VelmarPrint("%s", t);
}

void rule() { VelmarPrint("%s\n", kRaidHelpRule); }

// An example line: "velmar raid get <type>", the sample FQDD after the separator, and what follows. A line longer
// than the screen is broken at its 80th character when that falls inside the FQDD.
void example(const std::string &get, const char *separator = "", const char *fqdd = "", const char *tail = "") {
    std::string line = get + separator;
    // The offsets from and to enclose the FQDD within the finished line: from is the index of its
    // first character, to is one past its last.
    const size_t from = line.size();
    line += fqdd;
    const size_t to = line.size();
    line += tail;
    // "velmar raid get tempprobes --refkey " takes 36 characters and the sample enclosure 45, so
    // from is 36 and to is 81: the line is broken and the last "0" moves to the next row. For psus
    // the FQDD ends at 75, so nothing is broken, even when the tail carries the line past 80. An
    // FQDD that ends exactly at 80 needs no break either.
    if (from < 80 && to > 80) {
        const std::string_view whole(line);
        // The precision 80 prints the first part without cutting the string. The rest is copied
        // into a std::string because "%s" needs a terminating zero, which a view does not promise;
        // the temporary lives until the call returns.
        VelmarPrint("%.*s\n%s", 80, line.c_str(), std::string(whole.substr(80)).c_str());
        return;
    }
    VelmarPrint("%s", line.c_str());
}

// ------------------------------------------------------------------------------------------ type helps
struct TypeHelp {
    // The key by which RaidPrintTypeHelp finds the row; printTypeHelp also tests it for the
    // wording of controllers and for the placeholder of the disk option.
    uint32_t objectIndex;
    // The object type as typed on the command line; it follows "velmar raid get " in every usage
    // and example line of the type.
    const char *word;
    // Printed first and as it stands. It ends in a line feed to leave an empty line before the
    // usage, and a text longer than 80 characters carries its own break.
    const char *opening;
    const char *one;        // one object
    const char *many;       // the objects
    const char *sample;     // sample FQDD
    // Null drops the --refkey form from all four places: usage, options, description and examples.
    // In the table only controllers have none.
    const char *refKey;     // sample reference key, or none (no --refkey form)
    // The colon belongs to the option, because the FQDD is appended to it without a space. When
    // this is set, diskSample and diskWhat must be set too, since both are then used without a
    // check of their own.
    const char *diskOption; // "-pdkey:" or "-vdkey:", or none
    const char *diskSample;
    // A phrase that has to read well after both "Displays " and "To display ", because the option
    // list and the description share it.
    const char *diskWhat;
};

// An FQDD names the part first and then, after each colon, what it sits in, up to the controller.
// The samples serve twice: the controller is also the reference key of batteries, virtual disks
// and enclosures, and the enclosure that of physical disks and the enclosure parts.
constexpr const char *kSampleController = "RAID.INTEGRATED.0";
constexpr const char *kSampleEnclosure = "DUMMYENCLOSURE.EXTERNAL.0-0:RAID.INTEGRATED.0";
constexpr const char *kSampleVdisk = "DUMMYDISK.LOGICAL.0:RAID.INTEGRATED.0";
constexpr const char *kSamplePdisk = "DUMMYDISK.BAY.0:DUMMYENCLOSURE.EXTERNAL.0-0:RAID.INTEGRATED.0";

// One row for each object type. The line feeds inside words, as in "b\nackplanes", stand after the
// 80th character of the opening, so a reworded opening needs its break counted again.
constexpr TypeHelp kTypeHelps[] = {
    {RAID_OBJ_CONTROLLERS, "controllers",
     "Raid monitoring and inventory of hardware controllers connected to the server.\n", "controller", "controllers",
     kSampleController, nullptr, nullptr, nullptr, nullptr},
    {RAID_OBJ_BATTERIES, "batteries", "Raid monitoring and inventory of batteries connected to the controllers.\n",
     "battery", "batteries", "Battery.Integrated.1:RAID.INTEGRATED.0", kSampleController, nullptr, nullptr, nullptr},
    {RAID_OBJ_VDISKS, "vdisks", "Raid monitoring and inventory of virtual disks connected to the controllers.\n",
     "virtual disk", "virtual disks", kSampleVdisk, kSampleController, "-pdkey:", kSamplePdisk,
     "the virtual disks that use the physical disk"},
    {RAID_OBJ_PDISKS, "pdisks",
     "Raid monitoring and inventory of physical disks connected to the enclosures or b\nackplanes.\n", "physical disk",
     "physical disks", kSamplePdisk, kSampleEnclosure, "-vdkey:", kSampleVdisk,
     "the physical disks of the virtual disk"},
    {RAID_OBJ_ENCLOSURES, "enclosures",
     "Raid monitoring and inventory of enclosures or backplanes connected to the contr\nollers.\n", "enclosure",
     "enclosures", kSampleEnclosure, kSampleController, nullptr, nullptr, nullptr},
    {RAID_OBJ_FANS, "fans", "Raid monitoring and inventory of fans connected to the enclosures.\n", "fan", "fans",
     "DUMMYFAN.EMBEDDED.1:DUMMYENCLOSURE.EXTERNAL.0-0:RAID.INTEGRATED.0", kSampleEnclosure, nullptr, nullptr, nullptr},
    {RAID_OBJ_EMMS, "emms",
     "Raid monitoring and inventory of Enclosure Management Modules (EMMs) connected t\no the enclosures.\n", "EMM",
     "EMMs", "DUMMYEMM.SLOT.0:DUMMYENCLOSURE.EXTERNAL.0-0:RAID.INTEGRATED.0", kSampleEnclosure, nullptr, nullptr,
     nullptr},
    {RAID_OBJ_TEMPPROBES, "tempprobes",
     "Raid monitoring and inventory of temperature probes connected to the enclosures.\n", "temperature probe",
     "temperature probes", "DUMMYTEMPSENSOR.EMBEDDED.0:DUMMYENCLOSURE.EXTERNAL.0-0:RAID.INTEGRATED.0", kSampleEnclosure,
     nullptr, nullptr, nullptr},
    {RAID_OBJ_PSUS, "psus", "Raid monitoring and inventory of power supply unit connected to the enclosures.\n",
     "power supply unit", "power supply units", "DUMMYPSU.EMBEDDED.0:DUMMYENCLOSURE.EXTERNAL.0-0:RAID.INTEGRATED.0",
     kSampleEnclosure, nullptr, nullptr, nullptr},
};

constexpr const char *kFilterList = "<property names separated by comma>";

// Prints four sections, usage, options, description and examples, with a rule after each but the
// last. An optional form has a block in every section, so adding one means four edits here and a
// new field in TypeHelp.
void printTypeHelp(const TypeHelp &h) {
    const bool controllers = h.objectIndex == RAID_OBJ_CONTROLLERS;
    const std::string get = std::string("velmar raid get ") + h.word;
    const std::string fqdds = get + ":<FQDD's of Object type separated by comma>";
    // Takes the composed strings, so they too are passed as an argument and not as a format.
    auto say = [](const std::string &s) { VelmarPrint("%s", s.c_str()); };

    VelmarPrint("%s", h.opening);
    VelmarPrint("%s", controllers ? "Usage:\n" : "Usage :\n");
    say(get);
    say(get + " -o");
    say(get + " -current");
    say(get + " -pending");
    say(get + " -o -p " + kFilterList);
    say(fqdds);
    say(fqdds + " -p " + kFilterList);
    if (h.diskOption != nullptr) {
        // Virtual disks are selected by a physical disk and the other way round, so the vdisks row
        // gives "-pdkey:<PD FQDD>". Any other row with a disk option gets "<VD FQDD>"; a third
        // kind of key would need a further case here.
        const std::string disk =
            get + " " + h.diskOption + (h.objectIndex == RAID_OBJ_VDISKS ? "<PD FQDD>" : "<VD FQDD>");
        say(disk);
        say(disk + " -o -p " + kFilterList);
    }
    if (h.refKey != nullptr) {
        const std::string ref = get + " --refkey <reference keys separated by comma>";
        say(ref);
        say(ref + " -o -p " + kFilterList);
    }
    rule();

    VelmarPrint("%s", controllers ? "Valid Options :\n" : "Options :\n");
    VelmarPrint("-o                 : Displays all the properties of the %s.", h.many);
    VelmarPrint("-current           : Displays the %s of the current configuration (default).", h.many);
    VelmarPrint("-pending           : Displays the %s of the pending configuration.", h.many);
    VelmarPrint("%s", "-p                 : Displays the properties named, separated by comma.");
    VelmarPrint("FQDD's             : Displays all the properties of the %s given, separated by comma.", h.many);
    // The width 19 pads "-pdkey:" with 12 blanks, so its colon stands under those of the fixed
    // lines, which have the padding typed in.
    if (h.diskOption != nullptr) VelmarPrint("%-19s: Displays %s.", h.diskOption, h.diskWhat);
    if (h.refKey != nullptr)
        VelmarPrint("--refkey           : Displays the %s of the reference keys, separated by comma.", h.many);
    lines({"NOTE: Maximum Property names can be specified in -p option is = 10.",
           "NOTE: Maximum FQDD's can be specified is = 3.\n"});
    rule();

    VelmarPrint("%s", "Description :\n");
    VelmarPrint("To display the FQDDs of all the %s:", h.many);
    say("    " + get);
    VelmarPrint("To display all the properties of all the %s:", h.many);
    say("    " + get + " -o");
    VelmarPrint("To display some properties of all the %s:", h.many);
    say("    " + get + " -o -p Name,Status");
    VelmarPrint("To display all the properties of a %s given by its FQDD:", h.one);
    say("    " + get + ":<FQDD>");
    if (h.diskOption != nullptr) {
        VelmarPrint("To display %s:", h.diskWhat);
        say("    " + get + " " + h.diskOption + "<FQDD>");
    }
    if (h.refKey != nullptr) {
        VelmarPrint("To display the %s that belong to a reference key:", h.many);
        say("    " + get + " --refkey <FQDD>");
    }
    rule();

    VelmarPrint("%s", controllers ? "Usage Examples :\n" : "Examples :\n");
    example(get);
    example(get + " -o");
    example(get + " -o -p name,status");
    example(get, ":", h.sample);
    example(get, ":", h.sample, " -p status");
    if (h.diskOption != nullptr) {
        // The leading blank separates the option from the type word. The string is a named local
        // because example receives only a pointer to its characters.
        const std::string option = std::string(" ") + h.diskOption;
        example(get, option.c_str(), h.diskSample);
        example(get, option.c_str(), h.diskSample, " -o -p name,status");
    }
    // The last section, with no rule after it: the help ends with these lines, or with the sample
    // FQDD lines for controllers.
    if (h.refKey != nullptr) {
        example(get, " --refkey ", h.refKey);
        example(get, " --refkey ", h.refKey, " -o -p name,status");
    }
}

} // namespace

extern "C" {

// An index without a row prints nothing and still returns VELMAR_OK, so the caller can't tell from
// the status whether a help was shown.
VelmarStatus RaidPrintTypeHelp(uint32_t objectIndex) {
    // The loop doesn't stop at a match. Each object constant has one row, so one help is printed;
    // a second row with the same index would print a second help.
    for (const TypeHelp &h : kTypeHelps)
        if (h.objectIndex == objectIndex) printTypeHelp(h);
    return VELMAR_OK;
}

VelmarStatus VelmarRaidHelp(void) {
    // Literals that stand next to each other without a comma join into one line, as "separated "
    // and "by comma>" do here. A lost comma between two entries would therefore compile and run
    // them together.
    lines({"Raid monitoring, inventory and configuration of hardware RAID connected to the server.\n", "Usage :\n",
           "velmar raid get status", "velmar raid get <Object type>", "velmar raid get <Object type> -o",
           "velmar raid get <Object type> -o -p <property names separated by comma>",
           "velmar raid get <Object type>:<FQDD's of Object type separated by comma> \n -p <property names separated "
           "by comma>",
           "velmar raid get <Object type>:<FQDD's of Object type separated by comma>",
           "velmar raid set <Set Operation>:<FQDD of Object type>",
           "velmar raid set <Set Operation> -pdkey:<FQDD of PD>",
           "velmar raid set <Set Operation> -vdkey:<FQDD of VD>"});
    rule();
    lines(
        {"Valid Options:\n", "Object type       : controllers, vdisks, pdisks.",
         "Set Operation     : resetconfig, exportlog, forceonline, deletevd, blink, unblink, clearconfig, importconfig",
         "                    ccheck, cancelcheck, patrolread, hotspare, init, assignva, createvd",
         "-o                 : Displays all the properties of the selected Key or Object.",
         "-p                 : Displays the property names with filter.",
         "FQDD's             : Displays all the properties of the FQDD's Key.\n",
         "NOTE: Maximum Property names can be specified in -p option is = 10.",
         "NOTE: Maximum FQDD's can be specified is = 3.\n"});
    rule();
    VelmarPrint("%s", "Usage Examples :\n");
    lines({"velmar raid get controllers", "velmar raid get controllers -o",
           "velmar raid get controllers -o -p name,status", "velmar raid get vdisks -o -p layout,status"});
    VelmarPrint("velmar raid get controllers:%s", "RAID.ChassisIntegrated.1-1");
    VelmarPrint("velmar raid get controllers:%s -p status", "RAID.ChassisIntegrated.1-1");
    // The command prefix ends in a blank and is handed over, so these examples start like the ones
    // printed above.
    RaidPrintOperationExamples("velmar raid ", 1);
    rule();
    lines({"Please note: Most raid operations require the chassis power to be on. If the chassis power is off you may "
           "receive an error",
           "             messge similar to \"STOR0110 : Invalid Fully Qualified Device Descriptor (FQDD).\""});
    rule();
    return VELMAR_OK;
}

// Written out by hand and not built from kTypeHelps, so a new object type must be added here as
// well as in the table.
VelmarStatus printRAIDGetHelp(void) {
    lines({"Raid monitoring and inventory of hardware RAID connected to the system.\n", "Usage :\n",
           "velmar raid get status", "velmar raid help <Object type I/II>", "velmar raid get <Object type I>",
           "velmar raid get <Object type I> -current", "velmar raid get <Object type I> -pending",
           "velmar raid get <Object type I> -o",
           "velmar raid get <Object type I> -o -p <property names separated by comma>",
           "velmar raid get <Object type I>:<FQDD's of Object type separated by comma>",
           "velmar raid get <Object type I>:<FQDD's of Object type separated by comma> -p <property names separated "
           "by comma>",
           "velmar raid get <Object type II> --refkey <reference keys separated by comma>",
           "velmar raid get <Object type II> --refkey <reference keys separated by comma> -o",
           "velmar raid get <Object type II> --refkey <reference keys separated by comma> -o -p <property names "
           "separated by comma>"});
    rule();
    // The break in "temppro\nbes" falls after the 80th character of the line; a type added before
    // it shifts that place. Type II lacks controllers, in step with their row, which has no
    // reference key.
    lines({"Valid Options:\n",
           "Object type I      : controllers, batteries, vdisks, pdisks, fans, emms, temppro\nbes, psus.",
           "Object type II     : batteries, vdisks, pdisks, fans, emms, tempprobes, psus.",
           "-current           : Displays the objects of the current configuration (default).",
           "-pending           : Displays the objects of the pending configuration.",
           "-o                 : Displays all the properties of the selected Key or Object.",
           "-p                 : Displays the property names with filter.",
           "FQDD's             : Displays all the properties of the FQDD's Key.",
           "--refkey           : Displays the objects that belong to the reference keys.",
           "help               : Displays the help of an object type.",
           "NOTE: Maximum Property names can be specified in -p option is = 10.\n",
           "NOTE: Maximum FQDD's or refkey can be specified is = 3.\n"});
    rule();
    lines({"Usage Examples :\n", "velmar raid get status", "velmar raid help controllers",
           "velmar raid get controllers", "velmar raid get controllers -pending", "velmar raid get controllers -o",
           "velmar raid get controllers -o -p Name,Status", "velmar raid get controllers:RAID.ChassisIntegrated.1-1",
           "velmar raid get controllers:RAID.ChassisIntegrated.1-1 -p Name,Status",
           "velmar raid get batteries --refkey RAID.ChassisIntegrated.1-1", "velmar raid get vdisks -o",
           "velmar raid get vdisks -o -p Layout,Status",
           "velmar raid get vdisks --refkey RAID.ChassisIntegrated.1-1 -o",
           "velmar raid get pdisks -o -p Name,State,Size",
           "velmar raid get pdisks --refkey Disk.Virtual.0:RAID.ChassisIntegrated.1-1 -o -p State",
           "velmar raid get enclosures -o",
           "velmar raid get fans --refkey Enclosure.Internal.0-0:RAID.ChassisIntegrated.1-1",
           "velmar raid get tempprobes -o", "velmar raid get psus -o -p Name,State"});
    return VELMAR_OK;
}

} // extern "C"
