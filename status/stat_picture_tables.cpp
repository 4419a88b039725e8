// The picture tables, one row a line; the first row of each table is its default. Markers
// (BM_POINT_n) point at the tray, cover or unit a status names; signs show a caution, a
// service call or no power.
#include "status/stat_picture_tables.h"

#include <iterator>

namespace {

// clang-format off
constexpr PictureRow kBase[] = {
    {"STATUS_DEFAULT_BMP", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}}},
    {"-254", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POWEROFF", 0, 0, 250}}},
    {"40800", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_SERVICE", 0, 0, 250}}},
    {"40721", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_CAUTION", 96, 40, 246}, {"BM_SERVICE", 96, 40, 248}}},
    {"40722", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_CAUTION", 96, 40, 246}, {"BM_SERVICE", 96, 40, 248}}},
    {"40723", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_CAUTION", 96, 40, 246}, {"BM_SERVICE", 96, 40, 248}}},
    {"40724", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_CAUTION", 96, 40, 246}, {"BM_SERVICE", 96, 40, 248}}},
    {"40725", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_CAUTION", 96, 40, 246}, {"BM_SERVICE", 96, 40, 248}}},
    {"40130", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_7", 147, 66, 102}}},
    {"40012", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_6", 156, 30, 106}}},
    {"40013", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_6", 156, 30, 106}}},
    {"40014", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_6", 156, 30, 106}}},
    {"40015", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_6", 156, 30, 106}}},
    {"40132", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_6", 156, 30, 106}}},
    {"40133", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_6", 156, 30, 106}}},
    {"40134", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_6", 156, 30, 106}}},
    {"40135", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_6", 156, 30, 106}}},
    {"40205", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_6", 156, 30, 106}}},
    {"40011", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_2", 80, 60, 100}}},
    {"40139", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_2", 80, 60, 100}}},
    {"40159", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_2", 80, 60, 100}}},
    {"40200", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_2", 80, 60, 100}}},
    {"42019", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_2", 80, 60, 100}}},
    {"40142", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_2", 80, 60, 100}}},
    {"40143", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_2", 80, 60, 100}}},
    {"40144", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_2", 80, 60, 100}}},
    {"40145", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_2", 80, 60, 100}}},
    {"40152", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_2", 80, 60, 100}}},
    {"40153", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_2", 80, 60, 100}}},
    {"40154", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_2", 80, 60, 100}}},
    {"40155", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_2", 80, 60, 100}}},
    {"40201", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_3", 156, 50, 104}}},
    {"42000", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_3", 156, 50, 104}}},
    {"40210", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_14", 156, 80, 124}}},
    {"42008", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_14", 156, 80, 124}}},
    {"40023", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_15", 56, 20, 126}}},
    {"40100", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_15", 56, 20, 126}}},
    {"40157", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_15", 56, 20, 126}}},
    {"40204", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_15", 56, 20, 126}}},
    {"42001", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_15", 56, 20, 126}}},
    {"40300", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_4", 100, 0, 112}}},
    {"411yy", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_5", 235, 86, 110}}},
    {"461yy", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_5", 235, 86, 110}}},
    {"471yy", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_5", 235, 86, 110}}},
    {"481yy", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_5", 235, 86, 110}}},
    {"40991", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_5", 235, 86, 110}}},
    {"412yy", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_8", 60, 86, 108}}},
    {"462yy", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_8", 60, 86, 108}}},
    {"472yy", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_8", 60, 86, 108}}},
    {"482yy", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_8", 60, 86, 108}}},
    {"40992", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_8", 60, 86, 108}}},
    {"413yy", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_9", 60, 100, 114}}},
    {"463yy", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_9", 60, 100, 114}}},
    {"473yy", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_9", 60, 100, 114}}},
    {"483yy", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_9", 60, 100, 114}}},
    {"40993", {{"BM_BASE", 52, 16, 1}, {"BM_EXTERA", 52, 0, 10}, {"BM_POINT_9", 60, 100, 114}}},
};
// Rows for option 101. A row is a whole picture list and not an addition to the default row, so
// BM_BANK1 has to be repeated in each one; a row holding only its marker would lose the tray
// picture. Entries left out of the twelve-place array are zeroed, so the first has a null name and
// ends the row. That leaves room for eleven real pictures at most.
constexpr PictureRow kTray3[] = {
    {"STATUS_DEFAULT_BMP", {{"BM_BANK1", 52, 116, 20}}},
    {"414yy", {{"BM_BANK1", 52, 116, 20}, {"BM_POINT_10", 60, 120, 116}}},
    {"464yy", {{"BM_BANK1", 52, 116, 20}, {"BM_POINT_10", 60, 120, 116}}},
    {"474yy", {{"BM_BANK1", 52, 116, 20}, {"BM_POINT_10", 60, 120, 116}}},
    {"484yy", {{"BM_BANK1", 52, 116, 20}, {"BM_POINT_10", 60, 120, 116}}},
    {"40994", {{"BM_BANK1", 52, 116, 20}, {"BM_POINT_10", 60, 120, 116}}},
};
// Rows for option 102. The first five patterns are those of kTray3 with BM_POINT_10 at the same
// place, but over BM_BANK2 on layer 30. The next five move to BM_POINT_11, 20 lower at y 140. The
// third digit of a yy pattern goes with the marker: 414yy and 464yy use BM_POINT_10, 415yy and
// 465yy use BM_POINT_11. In 40994 and 40995 the last digit does the same.
constexpr PictureRow kTrays34[] = {
    {"STATUS_DEFAULT_BMP", {{"BM_BANK2", 52, 116, 30}}},
    {"414yy", {{"BM_BANK2", 52, 116, 30}, {"BM_POINT_10", 60, 120, 116}}},
    {"464yy", {{"BM_BANK2", 52, 116, 30}, {"BM_POINT_10", 60, 120, 116}}},
    {"474yy", {{"BM_BANK2", 52, 116, 30}, {"BM_POINT_10", 60, 120, 116}}},
    {"484yy", {{"BM_BANK2", 52, 116, 30}, {"BM_POINT_10", 60, 120, 116}}},
    {"40994", {{"BM_BANK2", 52, 116, 30}, {"BM_POINT_10", 60, 120, 116}}},
    {"415yy", {{"BM_BANK2", 52, 116, 30}, {"BM_POINT_11", 60, 140, 118}}},
    {"465yy", {{"BM_BANK2", 52, 116, 30}, {"BM_POINT_11", 60, 140, 118}}},
    {"475yy", {{"BM_BANK2", 52, 116, 30}, {"BM_POINT_11", 60, 140, 118}}},
    {"485yy", {{"BM_BANK2", 52, 116, 30}, {"BM_POINT_11", 60, 140, 118}}},
    {"40995", {{"BM_BANK2", 52, 116, 30}, {"BM_POINT_11", 60, 140, 118}}},
};
// Rows for option 104. The digit that tells the trays apart is 0 here, as in 410yy and 40990, so
// these patterns do not meet the 1 to 5 used in the body and bank tables. 450yy has no counterpart
// in those tables. BM_LCT takes the same corner as the two bank pictures, 52, 116, but its own
// layer 40.
constexpr PictureRow kLargeTray[] = {
    {"STATUS_DEFAULT_BMP", {{"BM_LCT", 52, 116, 40}}},
    {"410yy", {{"BM_LCT", 52, 116, 40}, {"BM_POINT_12", 60, 126, 120}}},
    {"460yy", {{"BM_LCT", 52, 116, 40}, {"BM_POINT_12", 60, 126, 120}}},
    {"470yy", {{"BM_LCT", 52, 116, 40}, {"BM_POINT_12", 60, 126, 120}}},
    {"480yy", {{"BM_LCT", 52, 116, 40}, {"BM_POINT_12", 60, 126, 120}}},
    {"450yy", {{"BM_LCT", 52, 116, 40}, {"BM_POINT_12", 60, 126, 120}}},
    {"40990", {{"BM_LCT", 52, 116, 40}, {"BM_POINT_12", 60, 126, 120}}},
};
// Rows for option 135. Both codes share one marker, set 4 right and 10 down from the corner of
// BM_DUPLEX, so the two positions have to be moved together.
constexpr PictureRow kDuplex[] = {
    {"STATUS_DEFAULT_BMP", {{"BM_DUPLEX", 172, 30, 50}}},
    {"40261", {{"BM_DUPLEX", 172, 30, 50}, {"BM_POINT_13", 176, 40, 122}}},
    {"42009", {{"BM_DUPLEX", 172, 30, 50}, {"BM_POINT_13", 176, 40, 122}}},
};
// Rows for option 33. This unit needs two pictures, BM_FIN1_A at the left and BM_TABLE at the
// corner the bank pictures use, so every row carries both before its marker. Seven codes, from
// 40156 to 42005, share BM_POINT_20. The other three, 40340, 40341 and 40392, have a marker each.
constexpr PictureRow kTwoTrayFinisher[] = {
    {"STATUS_DEFAULT_BMP", {{"BM_FIN1_A", 0, 40, 60}, {"BM_TABLE", 52, 116, 90}}},
    {"40340", {{"BM_FIN1_A", 0, 40, 60}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_18", 10, 40, 146}}},
    {"40341", {{"BM_FIN1_A", 0, 40, 60}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_19", 10, 60, 156}}},
    {"40156", {{"BM_FIN1_A", 0, 40, 60}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_20", 20, 90, 170}}},
    {"40242", {{"BM_FIN1_A", 0, 40, 60}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_20", 20, 90, 170}}},
    {"40243", {{"BM_FIN1_A", 0, 40, 60}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_20", 20, 90, 170}}},
    {"40244", {{"BM_FIN1_A", 0, 40, 60}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_20", 20, 90, 170}}},
    {"40490", {{"BM_FIN1_A", 0, 40, 60}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_20", 20, 90, 170}}},
    {"40540", {{"BM_FIN1_A", 0, 40, 60}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_20", 20, 90, 170}}},
    {"42005", {{"BM_FIN1_A", 0, 40, 60}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_20", 20, 90, 170}}},
    {"40392", {{"BM_FIN1_A", 0, 40, 60}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_21", 10, 100, 172}}},
};
// Rows for option 26. The seven BM_POINT_20 codes of kTwoTrayFinisher return at the same place but
// on layer 160 instead of 170. Other rows differ more: 40392 shows BM_POINT_19 at 10, 110 here and
// BM_POINT_21 at 10, 100 there. A marker's place and layer therefore belong to the row and not to
// the bitmap name, and a change in one table must not be copied blindly to the other.
constexpr PictureRow kBookletFinisher[] = {
    {"STATUS_DEFAULT_BMP", {{"BM_FIN2_A", 0, 40, 70}, {"BM_TABLE", 52, 116, 90}}},
    {"40343", {{"BM_FIN2_A", 0, 40, 70}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_21", 10, 100, 140}}},
    {"40156", {{"BM_FIN2_A", 0, 40, 70}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_20", 20, 90, 160}}},
    {"40242", {{"BM_FIN2_A", 0, 40, 70}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_20", 20, 90, 160}}},
    {"40243", {{"BM_FIN2_A", 0, 40, 70}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_20", 20, 90, 160}}},
    {"40244", {{"BM_FIN2_A", 0, 40, 70}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_20", 20, 90, 160}}},
    {"40490", {{"BM_FIN2_A", 0, 40, 70}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_20", 20, 90, 160}}},
    {"40540", {{"BM_FIN2_A", 0, 40, 70}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_20", 20, 90, 160}}},
    {"42005", {{"BM_FIN2_A", 0, 40, 70}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_20", 20, 90, 160}}},
    {"40392", {{"BM_FIN2_A", 0, 40, 70}, {"BM_TABLE", 52, 116, 90}, {"BM_POINT_19", 10, 110, 142}}},
};
// Rows for option 15. Five codes, 40352 to 40355 and 40370, point at 190, 10, while 40250 and
// 42007 point at 200, 30. None of these codes has a row in another table, so without this table
// they have no marker.
constexpr PictureRow kMailbox[] = {
    {"STATUS_DEFAULT_BMP", {{"BM_MAILBOX", 180, 0, 80}}},
    {"40352", {{"BM_MAILBOX", 180, 0, 80}, {"BM_POINT_16", 190, 10, 130}}},
    {"40353", {{"BM_MAILBOX", 180, 0, 80}, {"BM_POINT_16", 190, 10, 130}}},
    {"40354", {{"BM_MAILBOX", 180, 0, 80}, {"BM_POINT_16", 190, 10, 130}}},
    {"40355", {{"BM_MAILBOX", 180, 0, 80}, {"BM_POINT_16", 190, 10, 130}}},
    {"40370", {{"BM_MAILBOX", 180, 0, 80}, {"BM_POINT_16", 190, 10, 130}}},
    {"40250", {{"BM_MAILBOX", 180, 0, 80}, {"BM_POINT_17", 200, 30, 132}}},
    {"42007", {{"BM_MAILBOX", 180, 0, 80}, {"BM_POINT_17", 200, 30, 132}}},
};
// clang-format on

} // namespace

// Each entry ties an option number to its rows; 0 stands for the body and comes first. The other
// numbers all occur as codes in kOptionNumbers of stat_pminfo.cpp, for example 156 there becomes
// 135. Layers are shared out across the tables: units use 1 to 90, markers 100 to 172 and signs
// 246 to 250, and a new row should keep to these bands. The extern declaration in the header gives
// this const array external linkage, so that include must stay.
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
// The header declares the array without a bound, so code that includes it cannot take std::size
// itself and needs this count. It is worked out from the initializer, so adding a table above
// needs no change here.
const size_t kStatPictureTableCount = std::size(kStatPictureTables);
