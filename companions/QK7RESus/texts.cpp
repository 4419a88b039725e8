// The texts of the region's user-interface resource library (the "us" one), in English: the
// strings the core loads (tray, custom-size, unit, range, profile and custom-media texts, the
// settings-file warnings, the rule messages and captions of the pages) and the names of every
// option of the model descriptions (an option's value is the id of its text); and the table of
// every resource, with the dialog templates of the pages (dialogs.cpp) and the pictures and
// icons (pictures.cpp), that the library is built from.
#include "companions/QK7RESus/dialogs.h"
#include "companions/QK7RESus/resources.h"
#include "win/resource_table.h"
#include "win/windows.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

constexpr WORD kEnglish = 0x0409;
constexpr size_t kTextChars = 48;

struct Text {
    std::array<char16_t, kTextChars> chars{};
    DWORD length = 0;
};

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

constexpr bool isWord(const char* begin, const char* end) {
    constexpr const char* kWords[] = {"ALL", "AS",  "FIT", "OFF", "ON", "ONE",
                                      "OWN", "RED", "TAB", "TOP", "TWO"};
    for (const char* w : kWords) {
        const char* p = begin;
        const char* q = w;
        while (p < end && *q && *p == *q) {
            ++p;
            ++q;
        }
        if (p == end && !*q)
            return true;
    }
    return false;
}

// "DMPAPER_JAPANESE_POSTCARD" -> "Japanese Postcard", "DMBIN_TRAY1" -> "Tray 1",
// "DMPAPER_A4" -> "A4": the prefix goes, words of more than three letters and short everyday
// words are capitalised and a long word is set apart from the number after it.
constexpr Text englishOf(const char* name) {
    Text t;
    const char* p = name;
    while (*p && *p != '_')
        ++p;
    p = *p ? p + 1 : name;
    size_t n = 0;
    while (*p && n + 2 < kTextChars) {
        if (*p == '_') {
            t.chars[n++] = u' ';
            ++p;
            continue;
        }
        const char* end = p;
        while (*end && *end != '_')
            ++end;
        size_t letters = 0;
        while (p + letters < end && isUpper(p[letters]))
            ++letters;
        // Short everyday words ("TOP", "OFF") are written as words, not kept in capitals like
        // the short names of papers and standards (A4, JIS, RGB).
        if (isWord(p, end))
            letters = 4;
        for (const char* q = p; q < end && n + 2 < kTextChars; ++q) {
            const bool first = q == p;
            char c = *q;
            if (letters > 3 && !first && isUpper(c))
                c = static_cast<char>(c - 'A' + 'a');
            if (letters > 3 && q == p + letters && isDigit(c))
                t.chars[n++] = u' ';
            t.chars[n++] = static_cast<char16_t>(c);
        }
        p = end;
    }
    t.length = static_cast<DWORD>(n);
    return t;
}

struct OptionText {
    unsigned item;
    unsigned value;
    Text text;
};

// The option names of the model descriptions' papers, bins and media types.
const OptionText kOptions[] = {
#define QORV_OPTION_SYMBOL(itemId, symbolId, value, kind, name, number)                            \
    {itemId, value, englishOf(name)},
#define QORV_RESOURCE_SYMBOL(itemId, symbolId, value, kind, name, number)
#include "resource_tables/value_symbols.inc"
#undef QORV_OPTION_SYMBOL
#undef QORV_RESOURCE_SYMBOL
};

struct Fixed {
    unsigned id;
    const char16_t* text;
};
#define SERIES(first, name)                                                                        \
    {first, name u" 1"}, {first + 1, name u" 2"}, {first + 2, name u" 3"},                         \
        {first + 3, name u" 4"}, {first + 4, name u" 5"}, {first + 5, name u" 6"},                 \
        {first + 6, name u" 7"}, {first + 7, name u" 8"}, {                                        \
        first + 8, name u" 9"                                                                      \
    }

const Fixed kFixed[] = {
    SERIES(29, u"Tray"),
    SERIES(813, u"Tray"),
    SERIES(50017, u"Tray"),
    SERIES(109, u"Custom size"),
    {118, u"Custom size 10"},
    {96, u"None"},
    {204, u"Other"},
    // The settings interface's names of the print modes.
    // The settings interface's own quality set, which a program's session keeps.
    {922, u"Program settings"},
    {60401, u"Standard"},
    {60402, u"Photo"},
    {60403, u"CAD"},
    {60404, u"Presentation"},
    {491, u"Graphics"},
    {60405, u"User defined"},
    {13014, u"Fine text"},
    {153, u"mm"},
    {154, u"in"},
    SERIES(565, u"Profile"),
    {574, u"Profile 10"},
    {575, u"Profile 11"},
    {576, u"Profile 12"},
    {577, u"Profile 13"},
    {578, u"Profile 14"},
    {579, u"Profile 15"},
    {580, u"Profile 16"},
    {370, u"On"},
    {371, u"Off"},
    // Option names that their symbols' words would spell oddly.
    {147, u"As paper"},
    {38, u"Colour"},
    {39, u"Greyscale"},
    {902, u"Fit to paper"},
    {903, u"Height and width"},
    {845, u"300 dpi"},
    {846, u"400 dpi"},
    {847, u"600 dpi"},
    {848, u"1200 dpi"},
    {849, u"2400 dpi"},
    {850, u"200 dpi"},
    {3153, u"Line 1"},
    {3154, u"Line 2"},
    {3155, u"Line 3"},
    {3156, u"Line 4"},
    {3157, u"Line 5"},
    // Colour matching: the modes of the descriptions and who matches the colours.
    {3088, u"None"},
    {3089, u"Standard"},
    {3090, u"Photo"},
    {3091, u"Graphics"},
    {3092, u"Mode 4"},
    {3093, u"Mode 5"},
    {3094, u"Mode 6"},
    {3095, u"Mode 7"},
    {3096, u"Mode 8"},
    {3097, u"Mode 9"},
    {10203, u"Mode 10"},
    {10204, u"Mode 11"},
    {10205, u"Mode 12"},
    {10206, u"Mode 13"},
    {10207, u"Mode 14"},
    {10208, u"Mode 15"},
    {10209, u"Mode 16"},
    {10210, u"Mode 17"},
    {10211, u"Mode 18"},
    {10212, u"Mode 19"},
    {10213, u"Mode 20"},
    {940, u"Off"},
    {941, u"Driver"},
    {942, u"System"},
    {752, u"Custom paper size"},
    {753, u"Custom print size"},
    {13379, u"Custom paper size"},
    {13383, u"Custom print size"},
    {13273, u"Length %s to %s"},
    {13479, u"Portrait"},
    // The summary's names of options, where they differ from the option's own text.
    {13480, u"Landscape"},
    {13463, u"Portrait"},
    {13464, u"Landscape"},
    {261, u"Substitute with printer fonts"},
    {262, u"Download as outlines"},
    {263, u"Download as bitmaps"},
    {1012, u"Blank"},
    {1013, u"Printed on the front"},
    {1014, u"Printed on both sides"},
    {1130, u"Blank"},
    {1131, u"Printed on the front"},
    {1132, u"Printed on both sides"},
    {13467, u"Standard"},
    {13468, u"Simple"},
    {13470, u"None"},
    {13474, u"Collate"},
    {13475, u"Rotate"},
    {13476, u"Shift"},
    {13477, u"Same direction as the page"},
    {13478, u"Turned with the page"},
    {1018, u"Blank"},
    {1019, u"Printed"},
    {60407, u"Normal"},
    {13537, u"Natural"},
    // The printer commands: the settings interface names two pairs of them alike.
    {92, u"Standard"},
    {13471, u"Command set 1"},
    {13472, u"Command set 2"},
    {13473, u"Command set 3"},
    // The file dialogs' titles and file types.
    {5002, u"Open Settings File"},
    {5003, u"Save Settings File"},
    {5004, u"Choose a Picture"},
    {5008, u"Choose an Overlay File"},
    {5009, u"Choose an Overlay File"},
    {5010, u"Save Settings File"},
    {917, u"Choose a Colour Profile"},
    {376, u"Settings files (*.rst)"},
    {377, u"Bitmap pictures (*.bmp)"},
    {433, u"Overlay files (*.rpo)"},
    {918, u"Colour profiles (*.qcm)"},
    {920, u"All files (*.*)"},
    // Edge smoothing: off and four levels.
    {3132, u"Off"},
    {3133, u"Level 1"},
    {3134, u"Level 2"},
    {3135, u"Level 3"},
    {3136, u"Level 4"},
    // The printer languages: chosen by the printer from the job, or one of its own.
    {10277, u"Automatic"},
    {3137, u"QORV"},
    {3138, u"KXDL"},
    // Smoothing of the user's quality set.
    {10300, u"Off"},
    {10301, u"Standard"},
    {10302, u"Smooth"},
    {10303, u"Smoothest"},
    // The edge a Z-folded sheet is folded from.
    {10304, u"Right edge"},
    {10305, u"Left edge"},
    {10306, u"Top edge"},
    {10307, u"Bottom edge"},
    // The folds of the folding dialog, its long fan folds, custom folds and stored programs.
    {3217, u"Letter fold out"},
    {3218, u"Letter fold in"},
    {3219, u"Double parallel fold"},
    {3220, u"Z-fold"},
    {3221, u"Gate fold"},
    {3222, u"Half fold"},
    {3224, u"Custom fold"},
    {3226, u"Long fan fold"},
    {3228, u"Program fold"},
    {10310, u"2 folds"},
    {10311, u"3 folds"},
    {10312, u"4 folds"},
    {10313, u"5 folds"},
    {10314, u"6 folds"},
    {10315, u"7 folds"},
    {10316, u"8 folds"},
    {10317, u"9 folds"},
    {10318, u"10 folds"},
    {10320, u"Custom fold 1"},
    {10321, u"Custom fold 2"},
    {10322, u"Program 1"},
    {10323, u"Program 2"},
    {10324, u"Program 3"},
    {10325, u"Program 4"},
    // The starting points of the user's quality set.
    {10326, u"General use"},
    {10327, u"Photographs"},
    {10328, u"Text and lines"},
    // The commands sent before a job.
    {2669, u"Standard"},
    {2670, u"Command 1"},
    {2671, u"Command 2"},
    {2672, u"Command 3"},
    {2673, u"Command 4"},
    {2674, u"Command 5"},
    {13274, u"%s - %s"},
    {13275, u"Width %s to %s"},
    {13276, u"%s - %s"},
    SERIES(13708, u"Custom media"),
    {13717, u"Custom media 10"},
    {13718, u"Custom media 11"},
    {13719, u"Custom media 12"},
    {13720, u"Custom media 13"},
    {13721, u"Custom media 14"},
    {13722, u"Custom media 15"},
    {13723, u"Custom media 16"},
    {372, u"Register"},
    {373, u"Overwrite"},
    // The title of the sheet of the user's own quality set.
    {5001, u"User Quality Settings"},
    // The column titles of the device options page's tray list: the tray, its paper, which way
    // the paper is fed, its media.
    {6001, u"Tray"},
    {6002, u"Paper"},
    {6003, u"Feed"},
    {6004, u"Media"},
    {7001, u"Asking the printer for its installed options..."},
    {7002, u"The printer did not answer. Check that it is switched on and connected."},
    {7004,
     u"The favourite settings will be set up to match the printer's installed options and trays."},
    {7005, u"Only an administrator can change the settings of this printer. Nothing was stored."},
    {7007, u"This number must be from %s to %s. It was set to the nearest value in that range."},
    // What the version dialog shows in a field the printer has not filled.
    {7008, u"Not read from the printer"},
    {7009, u"None"},
    // Texts of the chapter, summary, lock and job pages.
    {243, u"Matching mode: "},
    {1101, u"Black text: "},
    {1113, u"Matching type: "},
    {13442, u"Installed options:"},
    {13444, u"Trays:"},
    {13446, u"  Paper: "},
    {13447, u"  Media: "},
    {13448, u"  Locked: "},
    {13333, u"System version: "},
    {13334, u"Emulation version: "},
    {13335, u"User code: "},
    // The rows of the lock status: each group's locked value, or "Off" while it is not locked.
    {13760, u"Paper source lock: "},
    {13761, u"Media type lock: "},
    {13762, u"Print type lock: "},
    {13763, u"Resolution lock: "},
    {13764, u"Pages per sheet lock: "},
    {13765, u"2-sided printing lock: "},
    {13766, u"Colour lock: "},
    {13767, u"Document defaults lock: "},
    // The rows of the settings summary and of the version box (a title with no settings
    // heads the rows that follow it).
    {13331, u"QK7700 and QK7600 printer driver"},
    {13332, u"Version "},
    {13001, u"Copyright ZOPRA. All rights reserved."},
    {1136, u"Processed by the printer: "},
    {235,
     u"The scale must be from 20 to 400 percent. It was set to the nearest value in that range."},
    {239,
     u"The number of copies must be from 1 to 999. It was set to the nearest value in that range."},
    {10021,
     u"The margin is outside the range the printer allows. It was set to the nearest value in "
     u"that range."},
    {10022,
     u"The paper size is outside the range the paper tray takes. It was set to the nearest size "
     u"in that range."},
    {12024,
     u"The entry number must be from %s to %s. It was set to the nearest value in that range."},
    {12028, u"The form name can hold only unaccented letters, digits, spaces and common symbols "
            u"(ASCII characters). What was typed was not taken."},
    {240, u"Resolution: "},
    {241, u"Edge smoothing: "},
    {1102, u"Photo correction: "},
    {13182, u"Bold text: "},
    {1103, u"Colour matching: "},
    {1104, u"Rendering intent: "},
    {242, u"TrueType fonts: "},
    {1105, u"Print as an image: "},
    {1106, u"Colour processing: "},
    {1107, u"Toners used:"},
    {1108, u"  Cyan: "},
    {1109, u"  Magenta: "},
    {1110, u"  Yellow: "},
    {1111, u"  Black: "},
    {13041, u"Text as bitmaps: "},
    {1149, u"Toner saving: "},
    {13287, u"  Text density: "},
    {13288, u"  Line density: "},
    {13289, u"  Image density: "},
    {1112, u"Colour settings:"},
    {1125, u"Rendering intent: "},
    {244, u"Screen: "},
    {245, u"Colour mode: "},
    {1137, u"Colour correction: "},
    {1114, u"Brightness: "},
    {1115, u"Contrast: "},
    {1116, u"Saturation: "},
    {1117, u"Colour balance:"},
    {1118, u"  Red: "},
    {1119, u"  Green: "},
    {1120, u"  Blue: "},
    {1122, u"Colour settings of text:"},
    // The blocks of lines and images have no empty row before them: their titles begin with a
    // line break (\n, made one by the summary's multi-line text).
    {1123, u"\\nColour settings of lines:"},
    {1124, u"\\nColour settings of images:"},
    {906, u"Chapter"},
    {907, u"Blank sheet"},
    {908, u"Tab sheet"},
    {13535, u"Page range"},
    {915, u"One-sided"},
    {909, u"Front side"},
    {910, u"Both sides"},
    // The notes beside the trays the device reported as its default trays.
    {911, u" (sheet tray)"},
    {912, u" (chapter tray 1)"},
    {913, u" (chapter tray 2)"},
    {914, u" (chapter tray 3)"},
    {916, u" (cover tray)"},
    {919, u" (reversed cover tray)"},
    {10034, u"The password and its confirmation differ."},
    {10050, u"A merge file of this name exists already."},
    {10051, u"A merge file name cannot hold \\ / : ; , * ? \" < > or |."},
    {10056, u"The print area differs from the one the printer uses."},
    {10064, u"Delete the selected page?"},
    {10065, u"No more pages can be designated."},
    {10066, u"The designated pages use more trays than the printer allows."},
    {10068, u"A tray cannot feed both sides and the front side only."},
    {10073, u"Enter pages from 1 to 30000, ranges as first-last."},
    {10074, u"A designated page uses the tray of the document."},
    {12001, u"Delete every designated page?"},
    {12013, u"The sign-in password and its confirmation differ."},
    {12014, u"The network key and its confirmation differ."},
    {12011, u"Copy protection prints nothing without its text or the copy guard. Enter a text or "
            u"tick \"Copy guard\" under Settings..., or switch copy protection off."},
    {12034, u"The chosen settings are locked for every user of this printer."},
    {12035,
     u"The tray names are changed in the printer properties, which keep them for every user."},
    {12045, u"The pages overlap a page range already designated."},
    {12046, u"A page range cannot start at page 1 while a front cover is printed."},
    {12049, u"Enter page numbers with digits, commas and hyphens only."},
    {10003, u"Enter a user ID for the proof print."},
    {10004, u"Enter a user ID for the locked print."},
    {10005, u"Enter a password of four to eight digits for the locked print."},
    {10007, u"Enter the owner of the stored document."},
    {10006, u"Enter the telephone number the document is sent to."},
    {10018, u"Staple and punch cannot be used with this paper. Turn them off?"},
    {10019, u"Two-sided printing cannot be used with this paper or media. Turn it off?"},
    {10016, u"Delete the selected favourite?"},
    {10024, u"This name cannot be used. Enter another name."},
    {10031, u"Enter a name for the favourite."},
    {10032, u"A favourite of this name exists. Overwrite it?"},
    {10002, u"The tray chosen does not hold paper of the size printed: the choice is not taken. "
            u"Choose a tray that holds that paper, or Auto."},
    {10038, u"Labels, transparencies, envelopes and postcards can be fed from the bypass tray "
            u"only: the paper trays do not take them. The source is now the bypass tray."},
    {10029, u"Delete the selected stamp?"},
    {10030, u"Enter a name and a text for the stamp."},
    {10061, u"Enter a name for the stamp or overlay."},
    {10041, u"The stamps supplied with the printer cannot be deleted."},
    {10049, u"No more favourites can be registered. Delete one first."},
    {10052, u"Another favourite has this name. Enter another name."},
    {10063, u"Delete the selected stamp or overlay?"},
    {10077, u"The file is not a colour profile of this printer."},
    {10079, u"No more colour profiles can be added. Delete one first."},
    {564, u"Copy of "},
    // The kinds of stamp, as lists of settings name them.
    {10376, u"Text stamp"},
    {10377, u"Image stamp"},
    {10378, u"Overlay"},
    {5005, u"Edit text stamp"},
    {5006, u"Edit image stamp"},
    {5007, u"Edit overlay"},
    {10043, u"The file cannot be opened."},
    {10044, u"The paper is too large for 1200 dpi. Print at 600 dpi?"},
    {10046, u"The cover paper differs from the paper of the document. Choose the cover tray?"},
    {10055, u"Booklet printing and pages per sheet cannot be combined. Turn pages per sheet off?"},
    {10072, u"The back cover paper differs from the paper of the document. Choose the cover tray?"},
    // The hover tips of the first page (the string ids its controls name).
    {2501, u"Rename, reorder or delete your favourites."},
    {2502, u"What every document starts with:\nprint area, page display and job options."},
    {2503, u"Save the current settings as a favourite."},
    {2504, u"The paper the document is printed on,\nand which way up the page stands."},
    // The captions of the buttons drawn by the pages.
    {13187, u"Change..."},
    {13189, u"Move Up"},
    {13190, u"Move Down"},
    {13191, u"Delete"},
    {13192, u"Less"},
    {13193, u"More"},
    {13194, u"Add"},
    {13195, u"Delete"},
    {13196, u"Delete All"},
    // The print areas, the paper fit of the region (A4 regions, Letter regions) and the feed
    // directions of a tray.
    {10100, u"Fit Letter to A4"},
    {10101, u"Fit A4 to Letter"},
    {3100, u"Standard"},
    {3101, u"Wider"},
    {13724, u"Long edge first"},
    // What follows a tray's name in the captions of the trays (its paper and media follow).
    {854, u": "},
    {13725, u"Short edge first"},
    // The favourites' value names in the settings INI: a favourites list reads an entry's name
    // and comment under its text followed by "Name" and "Comment".
    {119, u"PresetList0"},
    {120, u"PresetList1"},
    {121, u"PresetList2"},
    {122, u"PresetList3"},
    {123, u"PresetList4"},
    {124, u"PresetList5"},
    {125, u"PresetList6"},
    {126, u"PresetList7"},
    {127, u"PresetList8"},
    {128, u"PresetList9"},
    {129, u"PresetList10"},
    {130, u"PresetList11"},
    {131, u"PresetList12"},
    {132, u"PresetList13"},
    {133, u"PresetList14"},
    {134, u"PresetList15"},
    // The user quality sets' value names: the print-quality page's list finds each set's name
    // under them.
    {135, u"QualityList0"},
    {136, u"QualityList1"},
    {137, u"QualityList2"},
    {138, u"QualityList3"},
    {139, u"QualityList4"},
    {140, u"QualityList5"},
    {141, u"QualityList6"},
    {142, u"QualityList7"},
    // The installed options of the options dialog's list.
    {145, u"Hard disk"},
    {146, u"Duplex unit"},
    {148, u"Mailbox"},
    {272, u"Bypass tray"},
    {273, u"Paper bank"},
    {274, u"Large-capacity tray"},
    {364, u"Finisher"},
    {365, u"One-tray paper feed unit"},
    {366, u"Inner finisher"},
    {367, u"Punch unit"},
    {368, u"Folding unit"},
    // The printer's memory sizes, in the unit a user reads them in.
    {10286, u"64 MB"},
    {921, u"128 MB"},
    {9922, u"256 MB"},
    {923, u"384 MB"},
    {924, u"512 MB"},
    {925, u"768 MB"},
    {926, u"1 GB"},
    {927, u"1.5 GB"},
    {928, u"2 GB"},
    {10287, u"3 GB"},
    {10288, u"4 GB"},
    {10289, u"8 GB"},
    // How much toner is saved while saving is on (the amount beside the toner-saving box).
    {965, u"None"},
    {966, u"Normal"},
    {967, u"Economy"},
    // Paper names as a user reads them: envelopes, the Chinese sizes and the JIS B sizes
    // written out, the custom sizes named as such.
    {44, u"Japanese Postcard"},
    {45, u"B4 (JIS)"},
    {46, u"B5 (JIS)"},
    {52, u"B6 (JIS)"},
    {55, u"Envelope #10"},
    {56, u"Envelope DL"},
    {57, u"Envelope C5"},
    {58, u"Envelope C6"},
    {59, u"Envelope Monarch"},
    {61, u"Double Japanese Postcard Rotated"},
    {62, u"16K"},
    {63, u"Custom size"},
    {74, u"Custom size (inches)"},
    {7010, u"A4 Small"},
    {7016, u"10 x 14 in"},
    {7017, u"11 x 17 in"},
    {7019, u"Envelope #9"},
    {7021, u"Envelope #11"},
    {7022, u"Envelope #12"},
    {7023, u"Envelope #14"},
    {7024, u"C Size Sheet"},
    {7025, u"D Size Sheet"},
    {7026, u"E Size Sheet"},
    {7029, u"Envelope C3"},
    {7030, u"Envelope C4"},
    {7032, u"Envelope C65"},
    {7033, u"Envelope B4"},
    {7034, u"Envelope B5"},
    {7035, u"Envelope B6"},
    {7036, u"Envelope Italy"},
    {7038, u"Envelope Personal"},
    {7039, u"US Standard Fanfold"},
    {7040, u"German Standard Fanfold"},
    {7041, u"German Legal Fanfold"},
    {7042, u"B4 (ISO)"},
    {7044, u"9 x 11 in"},
    {7045, u"10 x 11 in"},
    {7046, u"15 x 11 in"},
    {7047, u"Envelope Invite"},
    {7057, u"Super A"},
    {7058, u"Super B"},
    {7069, u"Double Japanese Postcard"},
    {7071, u"Japanese Envelope Kaku #2"},
    {7072, u"Japanese Envelope Kaku #3"},
    {7073, u"Japanese Envelope Chou #3"},
    {7074, u"Japanese Envelope Chou #4"},
    {7079, u"B4 (JIS) Rotated"},
    {7080, u"B5 (JIS) Rotated"},
    {7084, u"Japanese Envelope Kaku #2 Rotated"},
    {7085, u"Japanese Envelope Kaku #3 Rotated"},
    {7086, u"Japanese Envelope Chou #3 Rotated"},
    {7087, u"Japanese Envelope Chou #4 Rotated"},
    {7089, u"B6 (JIS) Rotated"},
    {7090, u"12 x 11 in"},
    {7091, u"Japanese Envelope You #4"},
    {7092, u"Japanese Envelope You #4 Rotated"},
    {7094, u"32K"},
    {7095, u"Big 32K"},
    {7096, u"PRC Envelope #1"},
    {7097, u"PRC Envelope #2"},
    {7098, u"PRC Envelope #3"},
    {7099, u"PRC Envelope #4"},
    {7100, u"PRC Envelope #5"},
    {7101, u"PRC Envelope #6"},
    {7102, u"PRC Envelope #7"},
    {7103, u"PRC Envelope #8"},
    {7104, u"PRC Envelope #9"},
    {7105, u"PRC Envelope #10"},
    {7106, u"16K Rotated"},
    {7107, u"32K Rotated"},
    {7108, u"Big 32K Rotated"},
    {7109, u"PRC Envelope #1 Rotated"},
    {7110, u"PRC Envelope #2 Rotated"},
    {7111, u"PRC Envelope #3 Rotated"},
    {7112, u"PRC Envelope #4 Rotated"},
    {7113, u"PRC Envelope #5 Rotated"},
    {7114, u"PRC Envelope #6 Rotated"},
    {7115, u"PRC Envelope #7 Rotated"},
    {7116, u"PRC Envelope #8 Rotated"},
    {7117, u"PRC Envelope #9 Rotated"},
    {7118, u"PRC Envelope #10 Rotated"},
    // The paper sources and media types whose symbols are abbreviations.
    {601, u"Bypass tray"},
    {606, u"Large-capacity tray"},
    {607, u"Optional tray 2"},
    {610, u"External tray"},
    {8006, u"Envelope manual feed"},
    {8009, u"Small format"},
    {8010, u"Large format"},
    {8015, u"Form source"},
    {260, u"Medium thick"},
    {266, u"Coloured"},
    {279, u"Thick glossy"},
    {283, u"Thick coated 1"},
    {284, u"Thick coated 2"},
    {285, u"Thick coated 3"},
    {286, u"OHP film"},
    {288, u"Tab stock"},
    {298, u"Matte"},
    // The densities of toner saving.
    {10290, u"Standard"},
    {10291, u"Light"},
    {10292, u"Lighter"},
    {10293, u"Lightest"},
    {10295, u"Custom"},
    // The layouts, bindings, staples and punches (each landscape value has the portrait text).
    {710, u"1 page per sheet"},
    {711, u"2 pages, left to right"},
    {712, u"2 pages, right to left"},
    {713, u"2 pages, top to bottom"},
    {714, u"4 pages, across then down"},
    {715, u"4 pages, down then across"},
    {718, u"9 pages, across then down"},
    {722, u"16 pages, across then down"},
    {740, u"1 page per sheet"},
    {741, u"2 pages, left to right"},
    {742, u"2 pages, right to left"},
    {743, u"2 pages, top to bottom"},
    {744, u"4 pages, across then down"},
    {745, u"4 pages, down then across"},
    {748, u"9 pages, across then down"},
    {10298, u"16 pages, across then down"},
    {3016, u"1 page"},
    {3017, u"2 pages"},
    {3018, u"4 pages"},
    {3019, u"9 pages"},
    {3020, u"16 pages"},
    // The N-up kinds that print one page more than once on a sheet.
    {10331, u"Same page twice"},
    {10330, u"Same page 4 times"},
    // The bindings, by the edge of the page as printed.
    {700, u"Printed on one side"},
    {701, u"Bound at the top"},
    {702, u"Bound on the right"},
    {703, u"Bound on the left"},
    {871, u"Bound at the top"},
    {872, u"Bound on the right"},
    {873, u"Bound on the left"},
    // The places of the user's quality sets in the quality page's list.
    {6137, u"Place 1"},
    {6138, u"Place 2"},
    {6139, u"Place 3"},
    {6140, u"Place 4"},
    {6141, u"Place 5"},
    {6142, u"Place 6"},
    {6143, u"Place 7"},
    {6144, u"Place 8"},
    {770, u"Not stapled"},
    {775, u"Staple top right, slanted"},
    {776, u"Staple top left, slanted"},
    {777, u"Staple top right"},
    {778, u"Staple top left"},
    {779, u"Two staples at the top"},
    {780, u"Two staples on the right"},
    {781, u"Two staples on the left"},
    {782, u"Saddle stitch"},
    {685, u"Staple top right, slanted"},
    {686, u"Staple top left, slanted"},
    {687, u"Staple top right"},
    {688, u"Staple top left"},
    {689, u"Two staples at the top"},
    {690, u"Two staples on the right"},
    {691, u"Two staples on the left"},
    {692, u"Saddle stitch"},
    {790, u"No punched holes"},
    {791, u"2 holes on the left"},
    {792, u"2 holes at the top"},
    {794, u"3 holes on the left"},
    {797, u"4 holes on the left"},
    {798, u"4 holes at the top"},
    {805, u"2 holes on the left"},
    {806, u"2 holes at the top"},
    {808, u"3 holes on the left"},
    {811, u"4 holes on the left"},
    {812, u"4 holes at the top"},
    // The places of the header and footer's date, page number and text, and the forms of the
    // date and of the page number ("1" the page, "10" the page count).
    {3027, u"Off"},
    {3028, u"Top left"},
    {3029, u"Top centre"},
    {3030, u"Top right"},
    {3031, u"Bottom left"},
    {3032, u"Bottom centre"},
    {3033, u"Bottom right"},
    {3046, u"Off"},
    {3047, u"Top left"},
    {3048, u"Top centre"},
    {3049, u"Top right"},
    {3050, u"Bottom left"},
    {3051, u"Bottom centre"},
    {3052, u"Bottom right"},
    {10186, u"Top outside"},
    {3054, u"Top inside"},
    {10187, u"Bottom outside"},
    {3056, u"Bottom inside"},
    {3062, u"Off"},
    {3063, u"Top left"},
    {3064, u"Top centre"},
    {3065, u"Top right"},
    {3066, u"Bottom left"},
    {3067, u"Bottom centre"},
    {3068, u"Bottom right"},
    {3069, u"Document name"},
    {3070, u"User name"},
    {3071, u"Own text"},
    {3034, u"MM/DD/YYYY"},
    {3035, u"MM/DD/YY"},
    {3036, u"DD/MM/YYYY"},
    {3037, u"DD/MM/YY"},
    {3038, u"YYYY/MM/DD"},
    {3039, u"YY/MM/DD"},
    {3040, u"MM-DD-YYYY"},
    {3041, u"DD-MM-YYYY"},
    {3042, u"YYYY-MM-DD"},
    {3043, u"DD.MM.YYYY"},
    {3044, u"Month DD, YYYY"},
    {3045, u"DD Month YYYY"},
    {3057, u"Number only (1)"},
    {3058, u"- 1 -"},
    {3059, u"Page 1"},
    {3060, u"1 / 10"},
    {3061, u"P. 1"},
    // The page-number forms of the job header ("#" the page, "*" the page count).
    {15000, u"Page #"},
    {15001, u"Page # of *"},
    {15002, u"P. #"},
    // The text stamp's places (the last seven while it is tiled), styles, frames and colours;
    // the copy-protection pattern shares the places and colours.
    {3177, u"Centre"},
    {3178, u"Top left"},
    {3179, u"Top centre"},
    {3180, u"Top right"},
    {3181, u"Bottom left"},
    {3182, u"Bottom centre"},
    {3183, u"Bottom right"},
    {3184, u"Centre, tiled"},
    {3185, u"Top left, tiled"},
    {3186, u"Top centre, tiled"},
    {3187, u"Top right, tiled"},
    {3188, u"Bottom left, tiled"},
    {3189, u"Bottom centre, tiled"},
    {3190, u"Bottom right, tiled"},
    {3191, u"Regular"},
    {3192, u"Bold"},
    {3193, u"Italic"},
    {3194, u"Bold italic"},
    {3211, u"None"},
    {3212, u"Box"},
    {3213, u"Circle"},
    {3214, u"Outline letters"},
    {3158, u"Black"},
    {3159, u"Red"},
    {3160, u"Green"},
    {3161, u"Blue"},
    {3162, u"Cyan"},
    {3163, u"Magenta"},
    {3164, u"Yellow"},
    // The balance of quality and speed for the media, and its names in the settings summary.
    {3169, u"Quality first"},
    {3170, u"Balanced"},
    {3171, u"Speed first"},
    {13493, u"Quality first"},
    {13494, u"Balanced"},
    {13495, u"Speed first"},
    // The copy-protection pattern's tile masks, the bypass tray's orientation, the image
    // overlay's direction and the turn of the printed pages.
    {10360, u"None"},
    {10361, u"Dots"},
    {10362, u"Rows"},
    {10363, u"Columns"},
    {10364, u"Rising lines"},
    {10365, u"Falling lines"},
    {10366, u"Cross-hatch"},
    {10367, u"Squares"},
    {10368, u"Rings"},
    {10369, u"Waves"},
    {10370, u"Diamonds"},
    {2840, u"Portrait"},
    {2841, u"Landscape"},
    {3053, u"Same direction as the page"},
    {3055, u"Turned with the page"},
    // How the printed pages are turned.
    {3024, u"As the layout needs"},
    {3025, u"As set"},
    // Colour adjustment: for the whole page or for each kind of object, and which kind.
    {2633, u"The whole page"},
    {2634, u"Each kind of object"},
    {2635, u"Text"},
    {2636, u"Graphics"},
    {2637, u"Photo"},
    // The rows of the hidden-functions list.
    {13680, u"Save RMF files"},
    {13681, u"Save RDF files"},
    {13682, u"Limit the disk space for stored jobs"},
    // The print types (the job's print method).
    {880, u"Normal print"},
    {881, u"Locked print"},
    {882, u"Proof print"},
    {883, u"Stored print"},
    {884, u"Store and print"},
    {885, u"Merge print"},
    {886, u"Remote print"},
    {887, u"Overlay print"},
    {888, u"Hold print"},
    {889, u"Save"},
    {890, u"Print and save"},
    {10023, u"The settings file %s could not be loaded: it is missing or damaged, or its "
            u"settings are for another model or version or locked by the administrator."},
    {12041, u"The settings file %s holds a setting that the administrator has locked at another "
            u"value; it was not loaded."},
    // What the file dialogs ask and refuse.
    {10025, u"The file name does not end in the extension of these files. Use it all the same?"},
    {10026, u"A file of this name exists already. Replace it?"},
    {10027, u"There is no file of this name."},
    {10028, u"Delete this file?"},
    {10060, u"The file name does not end in .rpo, the extension of overlay files. Use it all the "
            u"same?"},
    {12051, u"%s cannot be the name of a file: a name cannot hold \\ / : * ? \" < > or |, and CON, "
            u"PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 are the names of devices."},
    {12052, u"%s cannot be opened: its drive or folder is not there."},
    {12053, u"%s cannot be opened: settings files are opened from a drive of this computer, such "
            u"as C:."},
    {374, u"The file is read-only: it cannot be changed or deleted."},
    {375, u"A favourite or a quality set uses this file: it cannot be deleted."},
};

// The templates, pictures, cursors and icons of the pages: the room first made for them.
constexpr size_t kDialogRoom = 400;
constexpr size_t kControlTextRoom = 640;

DWORD lengthOf(const char16_t* text) {
    DWORD n = 0;
    while (text[n])
        ++n;
    return n;
}

bool listed(const std::vector<QorvResource>& table, unsigned id) {
    for (const QorvResource& r : table)
        if (r.name == MAKEINTRESOURCEW(id))
            return true;
    return false;
}

} // namespace

// The fixed texts, then each paper, bin and media name once (a fixed text of the same id wins:
// the custom sizes are paper options too), the templates and pictures, then the buttons' texts.
std::vector<QorvResource> MakeResources() {
    std::vector<QorvResource> table;
    for (const Fixed& f : kFixed)
        table.push_back({RT_STRING, MAKEINTRESOURCEW(f.id), kEnglish, f.text, lengthOf(f.text)});
    for (const OptionText& o : kOptions)
        if (o.value != 0 && o.text.length > 0 && !listed(table, o.value))
            table.push_back({RT_STRING, MAKEINTRESOURCEW(o.value), kEnglish, o.text.chars.data(),
                             o.text.length});
    const size_t strings = table.size();
    // A filled room may have left resources out: it is made larger until some stays free.
    for (size_t room = kDialogRoom;; room *= 2) {
        table.resize(strings + room);
        const size_t added = AddDialogResources(table.data() + strings, room, kEnglish);
        if (added < room) {
            table.resize(strings + added);
            break;
        }
    }
    // The buttons' texts as strings of their ids, where no other text has the id.
    size_t added = 0;
    for (const ControlText& c : ControlTexts())
        if (added < kControlTextRoom && !listed(table, c.id)) {
            table.push_back({RT_STRING, MAKEINTRESOURCEW(c.id), kEnglish, c.text.c_str(),
                             static_cast<DWORD>(c.text.size())});
            ++added;
        }
    return table;
}
