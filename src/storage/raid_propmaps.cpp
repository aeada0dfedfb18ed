// The settable properties of raid set: one map per operation row (controllers, vdisks, enclosures,
// tempprobes), the validation of a property and its value against a map, and the collection of a value that
// may be written in double quotes over several words.
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "blade_mgr.h"
#include "raid_set.h"
#include "text_kit.h"
#include "trace_log.h"

namespace {

// Checks a property name and its value from the command line and writes the value into a
// RaidSetRequest. Each map row holds the kind of value, its limits and the byte offset and width
// of the target field, so one routine, processProperties, serves all maps. processPropertiesMap
// drives it from an argument list and adds the power check, processPropertiesWrapper from a single
// name and number. Both rely on its result: a position on success, -1 for bad syntax still to be
// reported, -2 for an error it has already printed.
constexpr uint32_t kSyslogChannel = 1, kSyslogNotice = 2;
// The longest text that fits a RAID_TEXT_SIZE buffer with its terminator.
constexpr size_t kValueMax = RAID_TEXT_SIZE - 1;
constexpr const char *kForbidden = "<>/&@!#";

// The offset follows the struct when fields move, but the width beside it in each row is written
// by hand and has to be changed together with the field's type.
#define RAID_FIELD(member) static_cast<uint32_t>(offsetof(RaidSetRequest, member))

// Several words may share a code: here three spellings give 0x82. The whole word is compared, so
// the order within a list does not matter, but the null entry has to end it.
constexpr RaidEnumMap kCcModes[] = {
    {"Normal", 0x81}, {"Stop On Error", 0x82}, {"abortonerror", 0x82}, {"stoponerror", 0x82}, {nullptr, 0}};
constexpr RaidEnumMap kCopybackModes[] = {{"ON", 0x81},       {"ON with SMART Error", 0x82},
                                          {"OFF", 0x83},      {"onwithsmart", 0x82},
                                          {"onwsmart", 0x82}, {nullptr, 0}};
constexpr RaidEnumMap kLoadBalance[] = {{"auto", 0x81}, {"disabled", 0x82}, {nullptr, 0}};
// The mode codes lie in the low four bits and the state codes of the next list above them, so the
// two never overlap.
constexpr RaidEnumMap kPatrolModes[] = {{"Disabled", 2}, {"Automatic", 4}, {"Manual", 8},
                                        {"auto", 4},     {"man", 8},       {nullptr, 0}};
constexpr RaidEnumMap kPatrolStates[] = {{"stopped", 0x10}, {"running", 0x40}, {"stop", 0x10},
                                         {"start", 0x40},   {"run", 0x40},     {nullptr, 0}};
constexpr RaidEnumMap kHaModes[] = {{"None", 1}, {"Fault-Tolerant", 2}, {"ha", 2}, {"ft", 2}, {nullptr, 0}};
constexpr RaidEnumMap kDiskCachePolicies[] = {
    {"Default", 0x100}, {"Enabled", 0x200}, {"Disabled", 0x400}, {nullptr, 0}};
constexpr RaidEnumMap kReadPolicies[] = {{"Read Ahead", 0x20},
                                         {"Adaptive Read Ahead", 0x40},
                                         {"No Read Ahead", 0x10},
                                         {"ra", 0x20},
                                         {"ara", 0x40},
                                         {"nra", 0x10},
                                         {nullptr, 0}};
constexpr RaidEnumMap kWritePolicies[] = {
    {"Write Back", 2}, {"Write Through", 1}, {"Force Write Back", 4}, {"wb", 2}, {"wt", 1}, {"wbf", 4},
    {"fwb", 4},        {nullptr, 0}};

// A whole percentage. The "%" lets the number carry that sign, so 30 and 30% both store 30. The
// limit of 100 fits the one byte of width.
constexpr RaidPropertyMap rate(const char *name, uint32_t field) {
    return {name, RAID_PROP_INTEGER, 0, 100, "%", nullptr, 0, 0, 0, field, 1};
}
// The width has to be the size of the target field and hold the largest code: 0x400 of the disk
// cache policies would not fit one byte.
constexpr RaidPropertyMap choice(const char *name, const RaidEnumMap *values, uint32_t field, uint32_t width) {
    return {name, RAID_PROP_ENUM, 0, 0, nullptr, values, 0, 0, 0, field, width};
}
// The meaning of the chars column depends on the kind: here it lists forbidden characters, for
// integers the ones that may follow the number, for classes extra permitted ones. The width counts
// the terminator.
constexpr RaidPropertyMap text(const char *name, uint32_t field, uint32_t width) {
    return {name, RAID_PROP_TEXT, 0, 0, kForbidden, nullptr, 0, 0, 0, field, width};
}
constexpr RaidPropertyMap kEnd{nullptr, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0, 0};

// Compares the whole name without regard to case; a shortened name is not found. A null map counts
// as an empty one.
const RaidPropertyMap *findRow(const RaidPropertyMap *map, const char *name) {
    if (map == nullptr || name == nullptr) return nullptr;
    for (const RaidPropertyMap *row = map; row->name != nullptr; ++row)
        if (textkit::equalNoCase(row->name, name)) return row;
    return nullptr;
}

// The value is narrowed to the field's type before the copy, so the right bytes arrive on either
// byte order, and memcpy makes no demand on alignment. A width other than 1, 2 or 4 writes eight
// bytes, so a number or enum row must not name such a width for a smaller field.
void store(RaidSetRequest *request, const RaidPropertyMap &row, uint64_t value) {
    auto *at = reinterpret_cast<uint8_t *>(request) + row.field;
    switch (row.width) {
    case 1: *at = static_cast<uint8_t>(value); break;
    case 2: {
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case 4: {
        const auto v = static_cast<uint32_t>(value);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    default: std::memcpy(at, &value, sizeof value); break;
    }
}

// The value from argv[position]: a plain word whole, or a double-quoted value over several words (joined by
// blanks, the quotes left out). The position after the value, or -1 for a quote that is not closed.
int collect(int argc, int position, char **argv, std::string &out) {
    out.clear();
    if (position >= argc || argv[position] == nullptr) return -1;
    const std::string_view first(argv[position]);
    // Without a leading quote the word is taken as it stands, including quotes further inside.
    if (!first.starts_with('"')) {
        out = first;
        return position + 1;
    }
    std::string_view word = first.substr(1);
    // For the words "Read and Ahead" the first pass finds no closing quote, adds Read and a blank,
    // and the second adds Ahead, which gives Read Ahead and the position behind the second word.
    for (int at = position;;) {
        const size_t quote = word.find('"');
        if (quote != std::string_view::npos) {
            out.append(word.substr(0, quote));
            // Text directly behind the closing quote still belongs to the value, as in a shell:
            // "ab"c gives abc.
            out.append(word.substr(quote + 1));
            return at + 1;
        }
        out.append(word);
        if (++at >= argc || argv[at] == nullptr) return -1;
        out += ' ';
        word = argv[at];
    }
}

// Each character has to fall into at least one class the row switches on or be listed in chars. An
// empty value passes. The test for the zero character is needed because strchr would find the
// terminator of chars and accept it.
bool classesAllow(const RaidPropertyMap &row, std::string_view value) {
    for (char c : value) {
        const bool ok = (row.upper && c >= 'A' && c <= 'Z') || (row.lower && c >= 'a' && c <= 'z') ||
                        (row.digits && c >= '0' && c <= '9') || (row.chars && c != '\0' && std::strchr(row.chars, c));
        if (!ok) return false;
    }
    return true;
}

} // namespace

extern "C" {

const RaidPropertyMap RaidControllerPropertyMap[] = {
    rate("BgiRate", RAID_FIELD(BgiRate)),
    rate("CheckConsistencyRate", RAID_FIELD(CheckConsistencyRate)),
    rate("RebuildRate", RAID_FIELD(RebuildRate)),
    rate("ReconstructRate", RAID_FIELD(ReconstructRate)),
    rate("service_pr_rate", RAID_FIELD(service_pr_rate)),
    choice("CheckConsistencyMode", kCcModes, RAID_FIELD(CheckConsistencyMode), 1),
    choice("CopybackMode", kCopybackModes, RAID_FIELD(CopybackMode), 1),
    choice("LoadBalanceSetting", kLoadBalance, RAID_FIELD(LoadBalanceSetting), 1),
    choice("PatrolReadMode", kPatrolModes, RAID_FIELD(PatrolReadMode), 4),
    choice("PatrolReadState", kPatrolStates, RAID_FIELD(PatrolReadState), 4),
    choice("HighAvailabilityMode", kHaModes, RAID_FIELD(HighAvailabilityMode), 4),
    kEnd,
};

// The widths include the terminator, so AssetTag and service_service_tag take at most nine
// characters and AssetName 31.
const RaidPropertyMap RaidEnclosurePropertyMap[] = {
    {"AssetTag", RAID_PROP_CLASSES, 0, 0, nullptr, nullptr, 1, 1, 1, RAID_FIELD(AssetTag), 10},
    text("AssetName", RAID_FIELD(AssetName), 32),
    text("service_service_tag", RAID_FIELD(service_service_tag), 10),
    kEnd,
};

// These rows name no trailing characters, so 45 is accepted and 45C is refused as bad syntax.
const RaidPropertyMap RaidTempprobePropertyMap[] = {
    {"MinimumWarningThreshold", RAID_PROP_INTEGER, 8, 45, nullptr, nullptr, 0, 0, 0,
     RAID_FIELD(MinimumWarningThreshold), 4},
    {"MaximumWarningThreshold", RAID_PROP_INTEGER, 13, 50, nullptr, nullptr, 0, 0, 0,
     RAID_FIELD(MaximumWarningThreshold), 4},
    kEnd,
};

const RaidPropertyMap RaidVdiskPropertyMap[] = {
    text("Name", RAID_FIELD(Name), RAID_TEXT_SIZE),
    choice("DiskCachePolicy", kDiskCachePolicies, RAID_FIELD(DiskCachePolicy), 4),
    choice("ReadPolicy", kReadPolicies, RAID_FIELD(ReadPolicy), 4),
    choice("WritePolicy", kWritePolicies, RAID_FIELD(WritePolicy), 4),
    kEnd,
};

// text may be null to step over a value; otherwise it needs RAID_TEXT_SIZE bytes, and a longer
// value is cut without notice. After an unclosed quote the result is -1, yet text then holds what
// was gathered so far.
int RaidCollectValue(int argc, int position, char **argv, char *text) {
    std::string value;
    const int next = collect(argc, position, argv, value);
    if (text != nullptr) textkit::copyBounded(text, RAID_TEXT_SIZE, value);
    return next;
}

// Returns the position of the last word it used, not the one after it: RebuildRate at 3 and 30% at
// 4 give 4. The request changes on success alone.
int processProperties(int argc, int position, char **argv, RaidSetRequest *request, const RaidPropertyMap *map) {
    if (argv == nullptr || request == nullptr || position < 0 || position >= argc) return -1;
    const RaidPropertyMap *row = findRow(map, argv[position]);
    const int valueAt = position + 1;
    if (row == nullptr || valueAt >= argc) return -1;
    if (row->kind == RAID_PROP_INTEGER) {
        const char *value = argv[valueAt];
        char *end = nullptr;
        // strtoll sets errno on overflow but never clears it, so an old ERANGE would reject a good
        // number.
        errno = 0;
        // Base 0 also reads 0x as hexadecimal and a leading 0 as octal, so 010 means 8.
        const long long n = std::strtoll(value, &end, 0);
        if (*end != '\0' && (row->chars == nullptr || std::strchr(row->chars, *end) == nullptr)) return -1;
        // On overflow the number is clamped, hence the separate ERANGE test. A rebuild rate of 101
        // ends here with the message and -2.
        if (errno == ERANGE || n < row->minimum || n > row->maximum) {
            VelmarPrint("The entered %s input range is out of limits. The expected range is %d-%d.", row->name,
                        row->minimum, row->maximum);
            return -2;
        }
        store(request, *row, static_cast<uint64_t>(n));
        return valueAt;
    }
    std::string value;
    // The other kinds may spread over several quoted words, so the position after the value is not
    // simply the next one.
    const int next = collect(argc, valueAt, argv, value);
    if (next < 0) return -1;
    switch (row->kind) {
    case RAID_PROP_ENUM:
        for (const RaidEnumMap *e = row->enums; e != nullptr && e->text != nullptr; ++e) {
            if (!textkit::equalNoCase(e->text, value)) continue;
            store(request, *row, e->value);
            return next - 1;
        }
        return -1;
    // find_first_of reads chars as a string, so a text row must not leave it null; text() always
    // fills it in.
    case RAID_PROP_TEXT:
        // A value holds no control character: it would reach the controller's records as a line of its own.
        if (textkit::hasControl(value) || value.find_first_of(row->chars) != std::string::npos) return -1;
        break;
    case RAID_PROP_CLASSES:
        if (!classesAllow(*row, value)) return -1;
        break;
    default:
        os_log(kSyslogChannel, kSyslogNotice, "%s() Unknown property type %x", "processProperties", row->kind);
        return -1;
    }
    // Equal to the width is already too long because of the terminator: with width 10, nine
    // characters pass and ten do not. The second test limits rows whose width exceeds the common
    // text size.
    if (value.size() >= row->width || value.size() > kValueMax) {
        VelmarPrint("The entered %s input size is more than the expected limit of %d characters.", row->name,
                    static_cast<int>(row->width));
        return -2;
    }
    textkit::copyBounded(reinterpret_cast<char *>(request) + row->field, row->width, value);
    return next - 1;
}

// A result of 1 blocks the change. The comparison uses the map's spelling of the name, so it holds
// however the user typed it, and the blades are asked about for this one property alone. The
// caller must have checked that position lies within argv.
uint32_t arePreConditionsOK(int position, char **argv, const RaidPropertyMap *map) {
    if (argv == nullptr || position < 0) return 1;
    const RaidPropertyMap *row = findRow(map, argv[position]);
    if (row != nullptr && std::string_view(row->name) == "HighAvailabilityMode" && AnyBladesPowered() == 1) return 1;
    return 0;
}

// position is both input and output: after a success with a map it stands on the last word of the
// value, so the caller goes on from the next. It stays unchanged on an error and for rows without
// a map.
VelmarStatus processPropertiesMap(int argc, int *position, char **argv, RaidSetRequest *request,
                                  const RaidOperationRow *row) {
    if (position == nullptr || argv == nullptr || request == nullptr || row == nullptr) {
        VelmarError("%s", VELMAR_MSG_FAILED);
        return VELMAR_ERR_STORAGE;
    }
    const int at = *position;
    if (at < argc && row->propertyMap == nullptr) {
        // Rows without a map take one word, kept as the share password text and used for nothing else.
        textkit::copyBounded(request->sharePassword, sizeof request->sharePassword, argv[at]);
        return VELMAR_OK;
    }
    // A property needs a name and a value. A row without a map also ends here when no word is
    // left.
    if (at + 1 >= argc) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_STORAGE;
    }
    const int last = processProperties(argc, at, argv, request, row->propertyMap);
    // The message for -2 is already out, so no syntax error is added to it.
    if (last == -2) return VELMAR_ERR_STORAGE;
    if (last < 0) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_STORAGE;
    }
    // The value is in the request by now, so the caller has to discard the request when this
    // returns an error.
    if (arePreConditionsOK(at, argv, row->propertyMap) != 0) {
        VelmarError("All servers should be in power down state to perform this operation.");
        return VELMAR_ERR_STORAGE;
    }
    *position = last;
    return VELMAR_OK;
}

// Accepts just a plain number: 30 passes, while 30%, which processProperties would take for a
// rate, and words such as auto are syntax errors here.
VelmarStatus processPropertiesWrapper(const char *name, const char *value, RaidSetRequest *request,
                                      const RaidPropertyMap *map) {
    if (name == nullptr || value == nullptr || request == nullptr || map == nullptr) return VELMAR_ERR_FAILED;
    char *end = nullptr;
    errno = 0;
    // The number itself is dropped; what counts is where the parse stopped. The range is left to
    // processProperties.
    std::strtoll(value, &end, 0);
    if (*value == '\0' || *end != '\0') {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    // The copies provide the writable char pointers the argument list asks for, and they have to
    // live until the call is over.
    std::string nameWord(name), valueWord(value);
    char *words[] = {nameWord.data(), valueWord.data(), nullptr};
    const int last = processProperties(2, 0, words, request, map);
    // The range message has already been printed, so just the status is passed on.
    if (last == -2) return VELMAR_ERR_SYNTAX;
    if (last < 0) {
        VelmarError("%s", VELMAR_MSG_SYNTAX);
        return VELMAR_ERR_SYNTAX;
    }
    return VELMAR_OK;
}

} // extern "C"
