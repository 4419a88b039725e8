// The picture tables, one row a line; the first row of each table is its default.
#include "status/stat_picture_tables.h"

#include <iterator>

namespace {

#define BASE                                                                                       \
    {"BM_BASE", 52, 16, 1}, {                                                                      \
        "BM_EXTERA", 52, 0, 10                                                                     \
    }
#define BANK1                                                                                      \
    { "BM_BANK1", 52, 116, 20 }
#define BANK2                                                                                      \
    { "BM_BANK2", 52, 116, 30 }
#define LCT                                                                                        \
    { "BM_LCT", 52, 116, 40 }
#define DUPLEX                                                                                     \
    { "BM_DUPLEX", 172, 30, 50 }
#define FIN1                                                                                       \
    {"BM_FIN1_A", 0, 40, 60}, {                                                                    \
        "BM_TABLE", 52, 116, 90                                                                    \
    }
#define FIN2                                                                                       \
    {"BM_FIN2_A", 0, 40, 70}, {                                                                    \
        "BM_TABLE", 52, 116, 90                                                                    \
    }
#define MAILBOX                                                                                    \
    { "BM_MAILBOX", 180, 0, 80 }

// clang-format off
constexpr PictureRow kBase[] = {
    {"STATUS_DEFAULT_BMP", {BASE}},
    {"-254", {BASE, {"BM_POWEROFF", 0, 0, 250}}},
    {"40800", {BASE, {"BM_SERVICE", 0, 0, 250}}},
    {"40722", {BASE, {"BM_CAUTION", 96, 40, 246}, {"BM_SERVICE", 96, 40, 248}}},
    {"40723", {BASE, {"BM_CAUTION", 96, 40, 246}, {"BM_SERVICE", 96, 40, 248}}},
    {"40130", {BASE, {"BM_POINT_7", 147, 66, 102}}},
    {"461yy", {BASE, {"BM_POINT_5", 235, 86, 110}}},
    {"40015", {BASE, {"BM_POINT_1", 100, 30, 98}}},
    {"40014", {BASE, {"BM_POINT_1", 100, 30, 98}}},
    {"40013", {BASE, {"BM_POINT_1", 100, 30, 98}}},
    {"40012", {BASE, {"BM_POINT_1", 100, 30, 98}}},
    {"40200", {BASE, {"BM_POINT_2", 100, 60, 100}}},
    {"40210", {BASE, {"BM_POINT_3", 156, 70, 104}}},
    {"42000", {BASE, {"BM_POINT_3", 156, 70, 104}}},
    {"412yy", {BASE, {"BM_POINT_8", 60, 90, 106}}},
    {"413yy", {BASE, {"BM_POINT_9", 60, 104, 108}}},
    {"40300", {BASE, {"BM_POINT_4", 100, 0, 112}}},
};
constexpr PictureRow kTray3[] = {
    {"STATUS_DEFAULT_BMP", {BANK1}},
    {"414yy", {BANK1, {"BM_POINT_10", 60, 120, 114}}},
};
constexpr PictureRow kTrays34[] = {
    {"STATUS_DEFAULT_BMP", {BANK2}},
    {"414yy", {BANK2, {"BM_POINT_10", 60, 120, 114}}},
    {"415yy", {BANK2, {"BM_POINT_11", 60, 140, 116}}},
};
constexpr PictureRow kLargeTray[] = {
    {"STATUS_DEFAULT_BMP", {LCT}},
    {"410yy", {LCT, {"BM_POINT_12", 60, 130, 118}}},
};
constexpr PictureRow kDuplex[] = {
    {"STATUS_DEFAULT_BMP", {DUPLEX}},
    {"40204", {DUPLEX, {"BM_POINT_13", 176, 40, 120}}},
};
constexpr PictureRow kTwoTrayFinisher[] = {
    {"STATUS_DEFAULT_BMP", {FIN1}},
    {"40341", {FIN1, {"BM_POINT_14", 10, 50, 146}}},
    {"40243", {FIN1, {"BM_POINT_15", 10, 60, 156}}},
};
constexpr PictureRow kBookletFinisher[] = {
    {"STATUS_DEFAULT_BMP", {FIN2}},
    {"40392", {FIN2, {"BM_POINT_16", 10, 80, 160}}},
    {"42005", {FIN2, {"BM_POINT_17", 10, 90, 170}}},
};
constexpr PictureRow kMailbox[] = {
    {"STATUS_DEFAULT_BMP", {MAILBOX}},
    {"40370", {MAILBOX, {"BM_POINT_18", 190, 10, 130}}},
};
// clang-format on

#undef BASE
#undef BANK1
#undef BANK2
#undef LCT
#undef DUPLEX
#undef FIN1
#undef FIN2
#undef MAILBOX

} // namespace

const PictureTable kStatPictureTables[] = {
    {0, kBase, std::size(kBase)},
    {101, kTray3, std::size(kTray3)},
    {102, kTrays34, std::size(kTrays34)},
    {104, kLargeTray, std::size(kLargeTray)},
    {135, kDuplex, std::size(kDuplex)},
    {33, kTwoTrayFinisher, std::size(kTwoTrayFinisher)},
    {26, kBookletFinisher, std::size(kBookletFinisher)},
    {15, kMailbox, std::size(kMailbox)},
};
const size_t kStatPictureTableCount = std::size(kStatPictureTables);
