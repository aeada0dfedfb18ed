// The value texts of the storage properties: fixed-width rows, a row's text ending at its first NUL or at the
// end of the row. The property fillers pick their words from here.
#include "raid_model.h"

extern "C" {

// Rows 0 and 5 are shown by no filler.
const char StatusString[6][32] = {"Unknown", "Unknown", "Ok", "Warning", "Failed", "Failed"};
// A row is chosen by position alone, so inserting or reordering a text changes what a stored index
// shows. The width is part of the array's type, and a declaration of the array elsewhere has to
// change together with it.
const char SecurityStatus[3][32] = {"Encryption Not Capable", "Encryption Capable", "Security Key Assigned"};
const char availableProtocolsString[3][12] = {"SAS", "SATA", "Unknown"};
// Automatic is row 1 and Disabled row 3 here, while prModeString has Disabled at 1 and Automatic
// at 2. The two tables cannot share an index.
const char batLearnModeString[5][20] = {"Not supported", "Automatic", "Warn", "Disabled", "Unknown"};
const char batteryStateString[8][12] = {"Ready",    "Failed",   "Degraded",  "Missing",
                                        "Charging", "Learning", "Low Power", "Unknown"};
// Just two rows and no "Unknown", so the index has to be 0 or 1 before the lookup; 2 would read
// past the array.
const char boolString[2][12] = {"NO", "YES"};
// Rows 0 to 3 double from 1.5: row 3 is 1.5 * 8 = 12.0 Gb/s.
const char capableSpeedString[5][12] = {"1.5 Gb/s", "3.0 Gb/s", "6.0 Gb/s", "12.0 Gb/s", "Unknown"};
const char ccModeString[4][20] = {"Not supported", "Normal", "Stop On Error", "Unknown"};
const char copyBackModeString[5][32] = {"Not supported", "ON", "ON with SMART Error", "OFF", "Unknown"};
// The Active/Passive text has 30 characters, which leaves room for its NUL and one more byte in
// the 32-byte row.
const char ctrlHAString[5][32] = {"None", "None", "Fault Tolerant(Active/Passive)", "Fault Tolerant(Active/Active)",
                                  "Degraded"};
// Enabled is row 1 and Disabled row 2, the reverse of enableString below.
const char diskCachePolicyString[4][12] = {"Default", "Enabled", "Disabled", "Unknown"};
const char enableString[3][12] = {"Disabled", "Enabled", "Unknown"};
const char encryptString[5][32] = {"None", "Supported with LKM", "Supported with QKM", "Supported with QKM Pending",
                                   "Unknown"};
const char fanSpeedString[6][12] = {"Unknown", "Stopped", "Slow", "Medium", "Fast", "Unknown"};
const char lbModeString[4][20] = {"Not Supported", "Auto", "Disabled", "Unknown"};
const char mediaTypeString[3][12] = {"HDD", "SSD", "Unknown"};
// Row 0 is the positive answer here, unlike boolString, where row 0 is "NO".
const char pdiskEncryptionSupported[2][32] = {"Capable", "Not Capable"};
const char pdiskFormfactorString[4][12] = {"Unknown", "1.8 Inch", "2.5 Inch", "3.5 Inch"};
const char pdiskHotspareString[4][12] = {"NO", "Dedicated", "Global", "Unknown"};
const char pdiskPowerStatusString[4][12] = {"Spun-Up", "Spun-Down", "Transition", "Unknown"};
// "Unknown" is row 0 and the last row is "Not Applicable", so the last row is no catch-all for a
// value out of range.
const char pdiskRaidStateString[13][32] = {"Unknown", "Ready",      "Online",        "Offline", "Failed",
                                           "Foreign", "Blocked",    "Non-Raid",      "Removed", "Copy Back",
                                           "Clear",   "Rebuilding", "Not Applicable"};
const char pdiskSecurityStateString[6][20] = {"Not Capable",        "Secured", "Locked", "Foreign",
                                              "Encryption Capable", "Unknown"};
const char prModeString[5][20] = {"Not supported", "Disabled", "Automatic", "Manual", "Unknown"};
const char prStateString[3][12] = {"Stopped", "Running", "Unknown"};
// "Not Present" is 11 characters and fills its row exactly with the NUL.
const char presentString[3][12] = {"Not Present", "Present", "Unknown"};
// "concatRaid-1" and "ConcatRaid-5" fill their twelve bytes.
const char raidLevelString[19][12] = {"Volume",
                                      "Raid-0",
                                      "Raid-1",
                                      "Raid-2",
                                      "Raid-3",
                                      "Raid-4",
                                      "Raid-5",
                                      "Raid-6",
                                      "Raid-7",
                                      "Raid-8",
                                      "Raid-9",
                                      "Raid-10",
                                      "Raid-30",
                                      "Raid-50",
                                      "Raid-60",
                                      {'c', 'o', 'n', 'c', 'a', 't', 'R', 'a', 'i', 'd', '-', '1'},
                                      {'C', 'o', 'n', 'c', 'a', 't', 'R', 'a', 'i', 'd', '-', '5'},
                                      "VendorRaid",
                                      "Unknown"};
const char readPolicyString[4][32] = {"Read Ahead", "Adaptive Read Ahead", "No Read Ahead", "Unknown"};
const char slotlengthString[2][12] = {"Short", "Long"};
// From row 1 to row 16 each size doubles: row n stands for 512 << (n - 1) bytes, so row 8 is 512 *
// 128 = 65536, shown as 64K. Row 0 is no size, and row 17 is the text for an unknown one.
const char stripeSizeString[18][12] = {"Default", "512B", "1K",   "2K",  "4K",  "8K",  "16K", "32K",  "64K",
                                       "128K",    "256K", "512K", "1MB", "2MB", "4MB", "8MB", "16MB", "Unknown"};
const char vaAccessPolicyString[2][20] = {"No Access", "Full Access"};
// "Unknown" sits at row 7, in the middle, and the last row is "Online". Clamping a bad index to
// the last row would therefore report a disk as online.
const char vdiskStateString[10][32] = {
    "Ready",        "Degraded", "Failed",         "Resyncing", "Reconstructing", "Background Initialization",
    "Initializing", "Unknown",  "Not applicable", "Online"};
const char writePolicyString[4][32] = {"Write Back", "Write Through", "Force Write Back", "Unknown"};

} // extern "C"
