#include "common/catalogue/group_table.h"

#include <array>

namespace {

constexpr OptionGroup Row(int pageId, int row, int flags, const char* name, int helpContext) {
    OptionGroup g{};
    g.groupId = static_cast<int16_t>(pageId);
    g.symbolId = static_cast<uint16_t>(kGroupSymbolBase + row);
    g.flags = static_cast<uint16_t>(flags);
    g.name = name;
    g.helpContext = static_cast<uint16_t>(helpContext);
    return g;
}

// Page id, row, kind flags, name, help context. The controls of each page join with the page
// framework; until then every group has no members (the count says how many it will hold).
const std::array<OptionGroup, kGroupCount> kGroups = {{
    Row(1001, 0, 0x1, "KMD_IDD_PRESET", 20101),                      // 42 controls
    Row(1002, 1, 0x11, "KMD_IDD_BASIC", 22001),                      // 54 controls
    Row(1003, 2, 0x11, "KMD_IDD_EDIT", 22301),                       // 45 controls
    Row(1004, 3, 0x11, "KMD_IDD_FINISH", 22701),                     // 30 controls
    Row(1042, 4, 0x4, "KMD_IDD_CVRMARK", 24001),                     // 26 controls
    Row(1005, 5, 0x11, "KMD_IDD_OTHERS", 22801),                     // 20 controls
    Row(1006, 6, 0x1, "KMD_IDD_PRINTQUALITY", 21401),                // 39 controls
    Row(1010, 7, 0x5, "KMD_IDD_DIALOG_INIT", 20301),                 // 49 controls
    Row(1011, 8, 0x6, "KMD_IDD_DIALOG_OPTION", 21001),               // 27 controls
    Row(1009, 9, 0x4, "KMD_IDD_TTF", 23201),                         // 10 controls
    Row(1008, 10, 0x2, "KMD_IDD_USER_CODE", 23301),                  // 5 controls
    Row(1015, 11, 0x6, "KMD_IDD_DIALOG_PRINTPOST", 20801),           // 23 controls
    Row(1007, 12, 0x4, "KMD_IDD_MAINTENANCE", 20201),                // 14 controls
    Row(1012, 13, 0x4, "KMD_IDD_DIALOG_ROTATION", 20401),            // 8 controls
    Row(1013, 14, 0x4, "KMD_IDD_DIALOG_UNIT", 20501),                // 6 controls
    Row(1014, 15, 0x4, "KMD_IDD_DIALOG_SORT", 20601),                // 11 controls
    Row(1016, 16, 0x4, "KMD_IDD_DIALOG_ACTION", 20701),              // 14 controls
    Row(1017, 17, 0x4, "KMD_IDD_DIALOG_FREESIZE", 20901),            // 40 controls
    Row(1018, 18, 0x4, "KMD_IDD_DIALOG_SCALE", 21101),               // 13 controls
    Row(1019, 19, 0x4, "KMD_IDD_DIALOG_PRINTTYPE", 21201),           // 27 controls
    Row(1020, 20, 0x4, "KMD_IDD_DIALOG_STATUS", 0),                  // 3 controls
    Row(1021, 21, 0x20, "KMD_IDD_DIALOG_USER_PQC", 21601),           // 36 controls
    Row(1038, 22, 0x20, "KMD_IDD_DIALOG_USER_BALANCE", 23601),       // 25 controls
    Row(4010, 23, 0x20, "KMD_IDD_DIALOG_USER_ICMMODE", 23402),       // 17 controls
    Row(4011, 24, 0x4, "KMD_IDD_CMMADDPROFILE", 23403),              // 8 controls
    Row(4012, 25, 0x4, "KMD_IDD_CMMMODPROFILE", 23403),              // 8 controls
    Row(4013, 26, 0x4, "KMD_IDD_DIALOG_ORIENTATION", 20302),         // 11 controls
    Row(1029, 27, 0x20, "KMD_IDD_DIALOG_USER_OTHERS", 21801),        // 15 controls
    Row(4004, 28, 0x4, "KMD_IDD_DIALOG_USER_TTF", 21402),            // 13 controls
    Row(1022, 29, 0x4, "KMD_IDD_DIALOG_STAMP_CHAR", 22401),          // 33 controls
    Row(1023, 30, 0x4, "KMD_IDD_DIALOG_STAMP_IMAGE", 22501),         // 20 controls
    Row(1024, 31, 0x4, "KMD_IDD_DIALOG_MARGIN", 22601),              // 68 controls
    Row(1030, 32, 0x4, "KMD_IDD_DIALOG_COVER", 22101),               // 23 controls
    Row(1031, 33, 0x4, "KMD_IDD_DIALOG_MARK", 22201),                // 21 controls
    Row(1034, 34, 0x4, "KMD_IDD_DIALOG_REMOTE", 23001),              // 10 controls
    Row(1035, 35, 0x4, "KMD_IDD_DIALOG_ADDRESS", 23101),             // 13 controls
    Row(1036, 36, 0x4, "KMD_IDD_DIALOG_ICM", 0),                     // 4 controls
    Row(1037, 37, 0x4, "KMD_IDD_DIALOG_OVERLAY", 23501),             // 12 controls
    Row(1039, 38, 0x4, "KMD_IDD_DIALOG_INPUT_HFSTRING", 0),          // 5 controls
    Row(1040, 39, 0x4, "KMD_IDD_DIALOG_COMMAND", 23701),             // 10 controls
    Row(1041, 40, 0x4, "KMD_IDD_DIALOG_FREESIZE_INPUT", 23901),      // 37 controls
    Row(1043, 41, 0x4, "KMD_IDD_DIALOG_BACKCOVER", 24012),           // 24 controls
    Row(1044, 42, 0x4, "KMD_IDD_DIALOG_CHAPTER", 0),                 // 37 controls
    Row(4014, 43, 0x4, "KMD_IDD_DIALOG_REVERSECOVER", 0),            // 22 controls
    Row(4015, 44, 0x8000, "KMD_IDD_DIALOG_CREATE_MIDFILES", 0),      // 10 controls
    Row(4016, 45, 0x4, "KMD_IDD_MASTERPRINT", 0),                    // 26 controls
    Row(4017, 46, 0x4, "KMD_IDD_DIALOG_ILLEGALCOPY_PROTECT", 21501), // 45 controls
    Row(4018, 47, 0x4, "KMD_IDD_DIALOG_PAPER_POS", 0),               // 10 controls
    Row(4019, 48, 0xa, "KMD_IDD_ADVANCED", 26101),                   // 12 controls
    Row(4020, 49, 0x4, "KMD_IDD_DIALOG_ATPASSWORD_INPUT", 0),        // 5 controls
    Row(4021, 50, 0x4, "KMD_IDD_DIALOG_NETWORK_KEY_INPUT", 0),       // 5 controls
    Row(4022, 51, 0x4, "KMD_IDD_DIALOG_AUTHENTICATION", 0),          // 12 controls
    Row(4023, 52, 0x5, "KMD_IDD_UTILITY", 25101),                    // 11 controls
    Row(4024, 53, 0x4, "KMD_IDD_DIALOG_DENSITY", 21403),             // 18 controls
    Row(4025, 54, 0x4, "KMD_IDD_DIALOG_IMAGEOVERLAY", 25201),        // 18 controls
    Row(4026, 55, 0x4, "KMD_IDD_DIALOG_ROTATION2", 20401),           // 11 controls
    Row(4027, 56, 0x4, "KMD_IDD_DIALOG_VERSION2", 0),                // 3 controls
    Row(4028, 57, 0x4, "KMD_IDD_DIALOG_ROTATION3", 0),               // 21 controls
    Row(4029, 58, 0x4, "KMD_IDD_DIALOG_DISKLIMIT", 0),               // 3 controls
    Row(4030, 59, 0x4, "KMD_IDD_MASTERPRINT2", 0),                   // 35 controls
    Row(4031, 60, 0x4, "KMD_IDD_DIALOG_LIMITATION", 0),              // 21 controls
    Row(4032, 61, 0x4, "KMD_IDD_DIALOG_LIMITATION_STATUS", 0),       // 3 controls
    Row(4033, 62, 0x4, "KMD_IDD_DIALOG_EXTENSIONS", 0),              // 2 controls
    Row(4034, 63, 0x4, "KMD_IDD_DIALOG_FOLDING", 0),                 // 21 controls
    Row(1065, 64, 0x4, "KMD_IDD_DIALOG_HIDDEN_FUNC", 0),             // 3 controls
    Row(1032, 65, 0x4, "KMD_IDD_DIALOG_SAVE_PRESET", 21301),         // 7 controls
    Row(1033, 66, 0x4, "KMD_IDD_DIALOG_SAVE_USER", 21901),           // 8 controls
    Row(1025, 67, 0x4, "KMD_IDD_DIALOG_VERSION", 0),                 // 13 controls
    Row(1026, 68, 0x4, "KMD_IDD_DIALOG_USERCODE_CHANGE", 0),         // 3 controls
    Row(1027, 69, 0x4, "KMD_IDD_DIALOG_USERCODE_INPUT", 0),          // 6 controls
    Row(1028, 70, 0x4, "KMD_IDD_DIALOG_USERCODE_CONFIRMATION", 0),   // 5 controls
    Row(4005, 71, 0x4, "KMD_IDD_DIALOG_PASSWORD_INPUT", 0),          // 5 controls
    Row(4006, 72, 0x4, "KMD_IDD_DLG_STATUS", 0),                     // 1 controls
    Row(4001, 73, 0x100, "KMD_FILEOPEN", 0),                         // 12 controls
    Row(4002, 74, 0x200, "KMD_RSTOPENSAVE", 0),                      // 15 controls
    Row(4003, 75, 0x400, "KMD_FILEREFER", 0),                        // 12 controls
    Row(4007, 76, 0x800, "KMD_RPOSAVE", 0),                          // 13 controls
    Row(4008, 77, 0x1000, "KMD_RPOREFER", 0),                        // 12 controls
    Row(4009, 78, 0x2000, "KMD_FILESAVE", 0),                        // 12 controls
}};

const GroupTable kTable = {kGroupCount, const_cast<OptionGroup*>(kGroups.data())};

} // namespace

const GroupTable* GroupTemplateTable() {
    return &kTable;
}
