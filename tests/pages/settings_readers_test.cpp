// What a user sets in the printing preferences reaches everyone who reads the printer's
// settings: `qorvhost options`, `devmode` and `export`, the settings interfaces for other programs
// (`qorvhost api` and `exc`) and the header of a job then printed. Each case plays the sheets on a
// new printer of its own and asks every reader.
#include "tests/support/host_run.h"
#include "tests/support/paths.h"
#include "tests/ui/ui_world.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// One row of a table, consumed by Check field by field in the order of a printer's life:
// properties, lock, preferences, readers, job. The rows are plain aggregates, so the fields are
// filled by position and a new one belongs at the end with a default, as exc and excShows have. An
// empty list makes no check at all: a row with empty devmode lines says nothing about what devmode
// prints.
struct Case {
    const char* name;
    // Check runs once per model, each time on a newly installed printer, so the same steps and the
    // same expected texts have to hold for all models named in one row.
    Texts models;         // the case is played on a printer of each
    // Played with --admin before the lock and the preferences, so what it installs or loads is
    // already there when the steps run. The staple case depends on this: its finisher is installed
    // here.
    const char* device;   // the printer properties, played first by the administrator ("": none)
    // Written as KEY=VALUE and pasted unquoted into the host's command line, so it cannot contain
    // blanks. It is set before the preferences open, which lets the steps assert the locked value.
    const char* lock;     // the administrator's lock ("": none)
    // Script lines, each ended by a line feed. Dialogs opened on the way need an ok of their own
    // before the last one, because Check insists that the output reports the sheet closed with OK.
    const char* steps;    // the printing preferences, ended by the OK that stores them
    Texts options;        // lines of `options`, whole
    Texts devmode;        // lines of `devmode`, whole
    // The match covers the whole line, so dmColor=1 is not satisfied by a longer number that
    // begins with 1, nor by a longer key that ends in dmColor.
    Texts exported;       // lines of the settings file `export` writes, whole
    // Several requests may follow one another, as in "get 9 get 19 2". When empty, the api is not
    // run and apiShows is not looked at.
    const char* api;      // steps of `api`
    // Plain substrings, which may stop in the middle of a line. Ending one with the comma after a
    // number keeps "value 1, " from matching value 10.
    Texts apiShows;       // texts its output holds
    // The blank before the closing quote is part of the expected line. Without it the line would
    // not match, as the header is compared up to its line feed.
    Texts job;            // PJL lines of the printed job's header, whole
    // Looked for under the root folder and in the options, devmode and export texts before the job
    // is printed, then in the decoded job.
    Texts absent;         // texts neither a reader nor a stored file may hold
    const char* exc = ""; // steps of `exc`, the command-base interface
    // An entry may span several lines: its start and end must fall on line boundaries and the text
    // between must match exactly. A list of values is thus checked for its order and for having
    // nothing in between.
    Texts excShows = {};  // lines of its output, whole
};

// Installing the finisher in the printer properties: the fourth installed option.
const char* const kFinisher = "key 2164 down\nkey 2164 down\nkey 2164 down\nkey 2164 space\nok\n";

// The readers give one size in different units. For the custom size of 7 by 10 inches, options
// shows 8400 by 12000 (1200 to the inch), devmode shows width 1778 and length 2540 (tenths of a
// millimetre), and the api shows 700 by 1000 (hundredths of an inch). The steps type the length,
// 10, before the width, 7. A changed expectation has to be converted for each reader separately.
const Case kPaperCases[] = {
    {"landscape",
     {"QK7700", "QK7600"},
     "",
     "",
     "click 2027\nok\n",
     {"KMD_dmOrientation/PickOne: DMORIENT_PORTRAIT *DMORIENT_LANDSCAPE"},
     {"dmOrientation        2"},
     {"dmOrientation=2"},
     "get 6",
     {"get 6: 32\n  version 1, value 2, "},
     {"@PJL SET ORIENTATION = LANDSCAPE "},
     {}},
    // The settings interface gives a paper's sides in the printer's display unit: hundredths of
    // an inch on a new machine.
    {"Letter paper",
     {"QK7700"},
     "",
     "",
     "select 2017 Letter\nok\n",
     {},
     {"dmPaperSize          1", "dmPaperLength        2794", "dmPaperWidth         2159",
      "dmFormName           \"Letter\""},
     {"dmPaperSize=1"},
     "get 7 devmode 4",
     {"get 7: 32\n  version 1, value 1, value2 850, value3 1100, ",
      "  orientation 1 (portrait), paper 1, copies 1, source 7, colour 2 (colour), duplex 1 "
      "(one-sided)\n"
      "  form \"Letter\", width 2159, length 2794\n"},
     {"@PJL SET PAPER = LETTER "},
     {}},
    {"custom size of 7 by 10 inches",
     {"QK7600"},
     "",
     "",
     "select 2017 Custom size\ntype 2682 10\ntype 2689 7\nok\nok\n",
     {"KMD_rdmPaperFreeSizeWidth/Numeric: 8400", "KMD_rdmPaperFreeSizeLength/Numeric: 12000"},
     {"dmPaperSize          256", "dmPaperLength        2540", "dmPaperWidth         1778",
      "dmFormName           \"Custom size\""},
     {"dmPaperSize=256", "dmPaperLength=2540", "dmPaperWidth=1778"},
     "get 7",
     {"get 7: 32\n  version 1, value 256, value2 700, value3 1000, "},
     {"@PJL SET PAPER = CUSTOM "},
     {}},
    // The custom size is fed from the tray its dialog names (the bypass tray unless changed),
    // as a saved size is from its own; a tray that holds another paper leaves the choice to
    // the printer. The job named automatic selection whatever the dialog showed.
    {"custom size from the bypass tray its dialog names",
     {"QK7700", "QK7600"},
     "",
     "",
     "select 2017 Custom size\nassert 2697 Bypass tray\nok\nassert 2007 Bypass tray\nok\n",
     {},
     {"dmPaperSize          256", "dmDefaultSource      4"},
     {"dmDefaultSource=4"},
     "get 2",
     {"get 2: 32\n  version 1, value 4, "},
     {"@PJL SET PAPER = CUSTOM ", "@PJL SET MEDIASOURCE = BYPASS "},
     {}},
    {"custom size from tray 1, which holds A4",
     {"QK7700"},
     "",
     "",
     "select 2007 Tray 1\nselect 2017 Custom size\nselect 2697 Tray 1\nok\nassert 2007 Auto\nok\n",
     {},
     {"dmPaperSize          256", "dmDefaultSource      7"},
     {"dmDefaultSource=7"},
     "get 2",
     {"get 2: 32\n  version 1, value 7, "},
     {"@PJL SET MEDIASOURCE = AUTO "},
     {}},
    // A locked tray stays shown and printed: a custom or saved size moved the shown source to
    // its own tray, and the lock put the locked one back only at OK.
    {"tray locked, custom and saved sizes picked",
     {"QK7700"},
     "",
     "KMD_dmDefaultSource=DMBIN_TRAY1",
     "select 2017 Custom size 1(8.27 x 11.70in)\nassert 2007 Tray 1\nselect 2017 Custom size\n"
     "ok\nassert 2007 Tray 1\nok\n",
     {},
     {"dmPaperSize          256", "dmDefaultSource      1"},
     {"dmDefaultSource=1"},
     "get 2",
     {"get 2: 32\n  version 1, value 1, "},
     {"@PJL SET MEDIASOURCE = TRAY1 "},
     {}},
    {"tray 1",
     {"QK7700"},
     "",
     "",
     "select 2007 Tray 1\nok\n",
     {},
     {"dmDefaultSource      1"},
     {"dmDefaultSource=1"},
     "get 2",
     {"get 2: 32\n  version 1, value 1, "},
     {"@PJL SET MEDIASOURCE = TRAY1 "},
     {}},
    {"tray 2",
     {"QK7600"},
     "",
     "",
     "select 2007 Tray 2\nok\n",
     {},
     {"dmDefaultSource      3"},
     {"dmDefaultSource=3"},
     "get 2",
     {"get 2: 32\n  version 1, value 3, "},
     {"@PJL SET MEDIASOURCE = TRAY2 "},
     {}},
    // Tray 1 holds A4 (the printer properties' default): offered greyed for Letter, and picked
    // it is not taken, with a message (it gave way to automatic selection without a word).
    {"Letter, tray 1 picked while it holds A4",
     {"QK7700", "QK7600"},
     "",
     "",
     "select 2017 Letter\nselect 2007 Tray 1\nexpect box 10002 -> ok\nassert 2007 Auto\nok\n",
     {},
     {"dmPaperSize          1", "dmDefaultSource      7"},
     {"dmDefaultSource=7"},
     "get 2",
     {"get 2: 32\n  version 1, value 7, "},
     {"@PJL SET PAPER = LETTER ", "@PJL SET MEDIASOURCE = AUTO "},
     {}},
    {"Letter from tray 1 loaded with Letter",
     {"QK7700", "QK7600"},
     "row 2166 0\nselect 2168 Letter\nok\n",
     "",
     "select 2017 Letter\nselect 2007 Tray 1\nok\n",
     {"KMD_rdmTray1Paper/PickOne: DMPAPER_A3 DMPAPER_A4 DMPAPER_A5 DMPAPER_B4 DMPAPER_B5 "
      "*DMPAPER_LETTER DMPAPER_LEGAL DMPAPER_TABLOID DMPAPER_STATEMENT DMPAPER_EXECUTIVE "
      "DMPAPER_FOLIO DMPAPER_P16K"},
     {"dmPaperSize          1", "dmDefaultSource      1"},
     {"dmDefaultSource=1"},
     "get 2",
     {"get 2: 32\n  version 1, value 1, "},
     {"@PJL SET PAPER = LETTER ", "@PJL SET MEDIASOURCE = TRAY1 "},
     {}},
    {"tray locked by the administrator",
     {"QK7600"},
     "",
     "KMD_dmDefaultSource=DMBIN_TRAY1",
     "assert 2007 Tray 1\nassert 2007 disabled\nok\n",
     {"KMD_dmDefaultSource/PickSlot [disabled] [locked]: DMBIN_AUTO "
      "*DMBIN_TRAY1 DMBIN_TRAY2 "
      "DMBIN_TRAY3[excluded] DMBIN_TRAY4[excluded] DMBIN_MANUAL"},
     {"dmDefaultSource      1"},
     {"dmDefaultSource=1"},
     "get 2 caps 2 caps 3",
     {"get 2: 32\n  version 1, value 1, ", "cap 2: 1 [1]\n", "cap 3: 1 [\"Tray 1\"]\n"},
     {"@PJL SET MEDIASOURCE = TRAY1 "},
     {}},
};

// The margins show the units again: 0.5 typed is 600 in the export, 127 in the api (12.7 mm) and
// 300 in the job. For 0.25 the figures are 300, 64 and 150, the 64 being 63.5 rounded up.
const Case kLayoutCases[] = {
    {"3 collated copies",
     {"QK7700"},
     "",
     "",
     "type 2029 3\npage 1004\ncheck 2106 on\nok\n",
     {"KMD_rdmFuncSelectSort/Boolean: *True False"},
     {"dmCopies             3", "dmCollate            1"},
     {"dmCopies=3", "dmCollate=1", "rdmFuncSelectSort=1"},
     "get 9 get 19 2",
     {"get 9: 32\n  version 1, value 3, ", "get 19: 32\n  version 2, value 1, "},
     {"@PJL SET QTY = 3 ", "@PJL SET COLLATE = ON ", "@PJL SET SORTMODE = COLLATE "},
     {}},
    {"2 copies",
     {"QK7600"},
     "",
     "",
     "type 2029 2\nok\n",
     {},
     {"dmCopies             2"},
     {"dmCopies=2"},
     "get 9",
     {"get 9: 32\n  version 1, value 2, "},
     {"@PJL SET QTY = 2 ", "@PJL SET COLLATE = OFF "},
     {}},
    {"2-sided, bound at the top",
     {"QK7700"},
     "",
     "",
     "page 1003\ncheck 2086 on\nselect 2087 Bound at the top\nok\n",
     {"KMD_rdmFuncSelectDuplex/Boolean: *True False"},
     {"dmDuplex             3", "rdmFuncSelectDuplex  1"},
     {"dmDuplex=3", "rdmFuncSelectDuplex=1"},
     "get 15",
     {"get 15: 32\n  version 1, value 1, value2 0, value3 0, value4 0, on 1"},
     {"@PJL SET DUPLEX = ON ", "@PJL SET BINDING = TOP "},
     {},
     "values DUPLEX values COLLATE",
     {"values of DUPLEX:\n  ON\n  OFF", "values of COLLATE:\n  SORT\n  OFF"}},
    {"2-sided",
     {"QK7600"},
     "",
     "",
     "page 1003\ncheck 2086 on\nok\n",
     {"KMD_rdmFuncSelectDuplex/Boolean: *True False"},
     {"dmDuplex             2", "rdmFuncSelectDuplex  1"},
     {"dmDuplex=2", "rdmFuncSelectDuplex=1"},
     "get 15",
     {"get 15: 32\n  version 1, value 3, value2 0, value3 0, value4 0, on 1"},
     {"@PJL SET DUPLEX = ON ", "@PJL SET BINDING = LEFT "},
     {},
     "values DUPLEX",
     {"values of DUPLEX:\n  ON\n  OFF"}},
    {"4 pages per sheet",
     {"QK7700"},
     "",
     "",
     "page 1003\ncheck 2082 on\nselect 2083 4 pages\nok\n",
     {"KMD_rdmFuncSelectNup/Boolean: *True False"},
     {},
     {"rdmFuncSelectNup=1", "rdmNUPPOSTKind=2", "rdmNUPType=33"},
     "get 14 2",
     {"get 14: 32\n  version 2, value 33, value2 0, value3 0, value4 0, on 1"},
     {"@PJL SET NUP = 4RD "},
     {}},
    {"2 pages per sheet",
     {"QK7600"},
     "",
     "",
     "page 1003\ncheck 2082 on\nok\n",
     {"KMD_rdmFuncSelectNup/Boolean: *True False"},
     {},
     {"rdmFuncSelectNup=1", "rdmNUPPOSTKind=1", "rdmNUPType=1"},
     "get 14 2",
     {"get 14: 32\n  version 2, value 1, value2 0, value3 0, value4 0, on 1"},
     {"@PJL SET NUP = 2LR "},
     {}},
    {"scaled to 50%",
     {"QK7700", "QK7600"},
     "",
     "",
     "page 1002\ncheck 2069 on\ntype 2049 50\nok\n",
     {"KMD_rdmFuncSelectScale/Boolean: *True False", "KMD_rdmScaleH/Numeric: 50"},
     {},
     {"rdmFuncSelectScale=1", "rdmScaleType=1", "rdmScaleH=50", "rdmScaleV=50"},
     "get 11",
     {"get 11: 32\n  version 1, value 1, value2 50, value3 50, value4 0, on 1"},
     {"@PJL SET SCALETYPE = PAPERSCALE ", "@PJL SET PAPERSCALEW = 50 ",
      "@PJL SET PAPERSCALEH = 50 "},
     {}},
    // The job prints on the output paper the page is fitted to.
    {"fitted to A5 paper",
     {"QK7700", "QK7600"},
     "",
     "",
     "page 1002\ncheck 2069 on\nselect 2070 Fit to paper\nselect 2053 A5\nok\n",
     {"KMD_rdmScaleType/PickOne: RDMSCALE_OFF RDMSCALE_PERCENT *RDMSCALE_FIT_PAPER RDMSCALE_FREE"},
     {"rdmOutPaperSize      11"},
     {"rdmFuncSelectScale=1", "rdmScaleType=2", "rdmOutPaperSize=11"},
     "get 11",
     {"get 11: 32\n  version 1, value 2, "},
     {"@PJL SET PAPER = A5 ", "@PJL SET SCALETYPE = PAPERDEFSCALE "},
     {}},
    {"binding margins",
     {"QK7700"},
     "",
     "",
     "page 1003\ncheck 2103 on\ntype 2468 0.5\ntype 2469 0.25\nok\n",
     {"KMD_rdmFuncSelectMargin/Boolean: *True False"},
     {},
     {"rdmFuncSelectMargin=1", "rdmMarginOdd=600", "rdmMarginEven=300"},
     "get 15",
     {"get 15: 32\n  version 1, value 3, value2 127, value3 64, "},
     {"@PJL SET BINDINGMARGINODD = 300 ", "@PJL SET BINDINGMARGINEVEN = 150 "},
     {}},
    {"page numbers in the footer",
     {"QK7600"},
     "",
     "",
     "page 1003\nclick 2104\ncheck 2656 on\nok\nok\n",
     {"KMD_rdmHFFuncSelectPage/Boolean: *True False"},
     {},
     {"rdmHFFuncSelectPage=1"},
     "get 47 2",
     {"get 47: 108\n  version 2, value 2, "},
     {"@PJL SET PAGENUMBERFORM = \"#\" "},
     {}},
};

// Colour is held in two settings that must agree. Greyscale stores dmColor=1 with rdmColorMode=2,
// while choosing Colour again stores dmColor=2 with rdmColorMode=0, the automatic mode, and so
// gives the same result as Restore Defaults. Both settings are expected, so that a change which
// updates just one of them fails.
const Case kOutputCases[] = {
    {"staple with a finisher",
     {"QK7700"},
     kFinisher,
     "",
     "page 1004\ncheck 2099 on\nok\n",
     {"KMD_rdmOutputOptionTypeFin2000/Boolean: *True False",
      "KMD_rdmFuncSelectStaple/Boolean: *True False"},
     {},
     {"rdmFuncSelectStaple=1", "rdmStapleType=33"},
     "get 20 caps 6 caps 40",
     {"get 20: 32\n  version 1, value 33, value2 0, value3 0, value4 0, on 1",
      "cap 6: 3 [2 31 32]\n", "cap 40: 8 [34 33 65 67 66 50 49 0]\n"},
     {"@PJL SET STAPLE = RIGHTTOPSLANT "},
     {},
     "values STAPLE values OUTBIN",
     {"values of STAPLE:\n  LEFTTOPSLANT\n  RIGHTTOPSLANT\n  TOP2\n  LEFT2\n  RIGHT2\n  LEFTTOP\n"
      "  RIGHTTOP\n  OFF",
      "values of OUTBIN:\n  UPPER\n  FINISHERPROOF\n  FINISHERSHIFT"}},
    {"cover sheet",
     {"QK7700", "QK7600"},
     "",
     "",
     "page 1002\ncheck 2071 on\nok\n",
     {"KMD_rdmFuncSelectCover/Boolean: *True False"},
     {},
     {"rdmFuncSelectCover=1"},
     "get 12",
     {"on 1"},
     {},
     {}},
    {"stamp",
     {"QK7700", "QK7600"},
     "",
     "",
     "page 1003\ncheck 2088 on\nok\n",
     {"KMD_rdmFuncSelectWaterMark/Boolean: *True False"},
     {},
     {"rdmFuncSelectWaterMark=1"},
     "get 17",
     {"on 1"},
     {},
     {}},
    {"greyscale",
     {"QK7700"},
     "",
     "",
     "select 2013 Greyscale\nok\n",
     {"KMD_dmColor/PickOne: DMCOLOR_COLOR *DMCOLOR_MONOCHROME"},
     {"dmColor              1"},
     {"dmColor=1", "rdmColorMode=2"},
     "get 5",
     {"get 5: 32\n  version 1, value 1, "},
     {"@PJL SET RENDERMODE = GRAYSCALE "},
     {}},
    {"colour chosen again after greyscale",
     {"QK7700"},
     "",
     "",
     "select 2013 Greyscale\nselect 2013 Colour\nok\n",
     {"KMD_rdmColorMode/PickOne: *RDMCOLORMODE_AUTO RDMCOLORMODE_COLOR RDMCOLORMODE_MONO"},
     {"dmColor              2"},
     {"dmColor=2", "rdmColorMode=0"},
     "get 5",
     {"get 5: 32\n  version 1, value 2, "},
     {"@PJL SET RENDERMODE = AUTO "},
     {}},
    {"Restore Defaults after greyscale",
     {"QK7700"},
     "",
     "",
     "select 2013 Greyscale\nclick 2034\nok\n",
     {"KMD_rdmColorMode/PickOne: *RDMCOLORMODE_AUTO RDMCOLORMODE_COLOR RDMCOLORMODE_MONO"},
     {"dmColor              2"},
     {"dmColor=2", "rdmColorMode=0"},
     "get 5",
     {"get 5: 32\n  version 1, value 2, "},
     {"@PJL SET RENDERMODE = AUTO "},
     {}},
    {"1200 dpi in the user's own quality",
     {"QK7700"},
     "",
     "",
     "page 1006\ncheck 2133 on\nclick 2136\nselect 2251 1200 dpi\nok\nok\nok\n",
     {"KMD_rdmDstResolutionBoth/PickOne: RDMRES_600 *RDMRES_1200"},
     {"dmPrintQuality       1200", "rdmDstResolutionW    1200"},
     {"dmPrintQuality=1200"},
     "get 34",
     {"get 34: 32\n  version 1, value 4, "},
     {"@PJL SET RESOLUTION = 1200 "},
     {}},
    // The QK7600's smallest memory keeps its name in the printer properties, and the settings
    // interface names its own quality set apart from it.
    {"256 MB of memory",
     {"QK7600"},
     "select 2617 256 MB\nassert 2617 256 MB\nok\n",
     "",
     "ok\n",
     {"KMD_rdmPrinterMemory/PickOne: *RDMMEMORY_256MB RDMMEMORY_512MB RDMMEMORY_1024MB"},
     {},
     {},
     "caps 272",
     {"cap 272: 9 [\"Program settings\", \"My settings 1\", "},
     {},
     {}},
    {"toner save",
     {"QK7700", "QK7600"},
     "",
     "",
     "page 1006\ncheck 2405 on\nok\n",
     {"KMD_rdmFuncSelectTonerSave/Boolean: *True False"},
     {},
     {"rdmFuncSelectTonerSave=1"},
     "",
     {},
     {"@PJL SET ECONOMODE = ON ", "@PJL SET TONERSAVELEVEL = NORMAL "},
     {}},
};

// The user ID goes with every job; the password only to the printer, in the job itself. The
// passwords are long enough that no stored number (a time, a size) holds one by chance.
const Case kJobCases[] = {
    {"locked print with user ID and password",
     {"QK7700"},
     "",
     "",
     "select 2032 Locked print\nexpect box 10004 -> ok\ntype 2241 ann\ntype "
     "2245 43219876\nok\n"
     "type 2527 43219876\nok\nok\n",
     {"KMD_rdmPrnMethod/PickOne: IDS_PRINTTYPE_NORMAL *IDS_PRINTTYPE_SECURITY "
      "IDS_PRINTTYPE_PROOF IDS_PRINTTYPE_HOLD IDS_PRINTTYPE_STORED "
      "IDS_PRINTTYPE_REMOTE",
      "KMD_rdmUserID/String: \"ann\"", "KMD_rdmJOBPassword/String: ********"},
     {},
     {"rdmPrnMethod=1"},
     "get 26",
     {"get 26: 392\n  version 1, value 0, value2 1, value3 7237217, "},
     {"@PJL SET USERNAME = \"ann\" ", "@PJL SET JOBTYPE = LOCKED ",
      "@PJL SET JOBPASSWORD = ******** "},
     {"43219876"}},
    {"stored print with owner, document name and password",
     {"QK7700"},
     "",
     "",
     "select 2032 Stored print\nexpect box 10007 -> ok\ntype 2241 bob\ntype "
     "2423 Ann\n"
     "type 2532 Plans\ntype 2533 56781209\nok\ntype 2527 56781209\nok\nok\n",
     {"KMD_rdmUserID/String: \"bob\"", "KMD_rdmOwnerName/String: \"Ann\"",
      "KMD_rdmDocumentName/String: \"Plans\"", "KMD_rdmStoredPassword/String: ********"},
     {},
     {"rdmPrnMethod=3"},
     "",
     {},
     {"@PJL SET USERNAME = \"bob\" ", "@PJL SET JOBTYPE = STORED ", "@PJL SET JOBOWNER = \"Ann\" ",
      "@PJL SET JOBFILENAME = \"Plans\" ", "@PJL SET STOREDJOBPASSWORD = ******** "},
     {"56781209"}},
    {"user ID",
     {"QK7600"},
     "",
     "",
     "click 2033\ntype 2241 bob\nok\nok\n",
     {"KMD_rdmUserID/String: \"bob\""},
     {},
     {},
     "get 26",
     {"get 26: 392\n  version 1, value 0, value2 1, value3 6451042, "},
     {"@PJL SET USERNAME = \"bob\" ", "@PJL SET JOBTYPE = NORMAL "},
     {}},
};

// A file that cannot be opened gives an empty string and no error of its own; the caller notices
// through the expected lines it then fails to find. Binary mode keeps CR LF as stored, and
// HoldsLine accepts both line ends.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterators copy each byte as it is, blanks and line ends included, which
    // formatted reading would skip.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether `text` holds `line` as a whole line (ended by LF or CR LF).
bool HoldsLine(const std::string& text, const std::string& line) {
    // The first hit may lie inside a longer line, so the search goes on from the next character
    // until a hit fills its line. Looking for "ab" in "xab\nab", the hit at 1 follows an x and is
    // passed over; the hit at 4 follows a line feed and ends with the text, so the answer is true.
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        const bool starts = at == 0 || text[at - 1] == '\n';
        const size_t end = at + line.size();
        // The end of the text is tested first, so text[end] is read only for a character that
        // exists. A CR counts as a line end only with its LF: compare takes at most the characters
        // left, and a lone CR at the end does not match.
        const bool ends =
            end == text.size() || text[end] == '\n' || text.compare(end, 2, "\r\n") == 0;
        if (starts && ends)
            return true;
    }
    return false;
}

// Check needs its order kept: the printer is set up and its settings stored before the readers are
// asked, and the search for forbidden texts under the root comes before a job is printed there.
// CheckAll supplies the cases and the printer numbers.
class SettingsReadersTest : public UiWorld {
  protected:
    // Runs the host on this test's root and returns its output. A non-zero exit is recorded as a
    // failure but does not stop the case, since a fatal assertion cannot be used in a function
    // that returns a value. Only the root is quoted here; callers quote paths of their own in
    // args.
    std::string Host(const std::string& args) {
        std::string out;
        EXPECT_EQ(RunHost("--root '" + root + "' " + args, &out), 0) << args << "\n" << out;
        return out;
    }

    // Plays one case on one model. A fatal assertion returns from this function only, so the
    // remaining cases of the table still run.
    void Check(const Case& c, const std::string& model, int n) {
        // Adds the model and the case name to each failure below, including those recorded inside
        // Host, where the case is not known.
        SCOPED_TRACE(model + ": " + c.name);
        // The number keeps printers of one table apart, and also the .ini and .qorv files named
        // after them.
        const std::string printer = "Readers" + std::to_string(n);
        Host("--admin install " + model + " " + printer);
        std::string out;
        std::string steps = c.steps;
        // Whichever sheet is played first on the new printer has to answer box 7004. With a device
        // script that is the properties sheet, and the preferences then run the case's steps
        // unchanged.
        if (*c.device) {
            ASSERT_EQ(PlayProperties(printer, std::string("expect box 7004 -> ok\n") + c.device,
                                     "--device", &out, "--admin "),
                      0)
                << out;
        } else {
            // Here the preferences come first, so they answer the box, and one further ok precedes
            // the case's own steps.
            steps = "expect box 7004 -> ok\nok\n" + steps;
        }
        // The lock has to follow the properties and precede the preferences: steps such as "assert
        // 2007 disabled" expect it to be in force when their sheet opens.
        if (*c.lock)
            Host("--admin lock " + printer + " " + c.lock);
        // Fatal, because after a failed script the readers would be compared with settings that
        // were never stored, burying the real cause under further failures.
        ASSERT_EQ(PlayProperties(printer, steps, "--defaults", &out), 0) << steps << out;
        // A zero exit is not taken as enough; the output must also say that the sheet was closed
        // with OK, the answer that stores the settings.
        ASSERT_NE(out.find("sheet: OK\n"), std::string::npos) << out;
        // The script that typed a password is the test's, not a store of the printer.
        std::remove((root + "/script.txt").c_str());

        // From here on the case only asks. Each reader is a new run of the host, so it can know
        // the user's choices only from what the sheets stored.
        const std::string options = Host("options " + printer);
        for (const std::string& line : c.options)
            EXPECT_TRUE(HoldsLine(options, line)) << line << "\n" << options;
        // The devmode lines are padded into columns, and the blanks between name and value count
        // in the comparison.
        const std::string devmode = Host("devmode " + printer);
        for (const std::string& line : c.devmode)
            EXPECT_TRUE(HoldsLine(devmode, line)) << line << "\n" << devmode;
        // The export is written inside the root, so the later search for forbidden texts there
        // takes place with this file present.
        const std::string file = root + "/" + printer + ".ini";
        Host("export " + printer + " '" + file + "'");
        const std::string exported = ReadFile(file);
        for (const std::string& line : c.exported)
            EXPECT_TRUE(HoldsLine(exported, line)) << line;
        std::string api;
        if (*c.api) {
            api = Host("api " + printer + " " + c.api);
            for (const std::string& text : c.apiShows)
                EXPECT_NE(api.find(text), std::string::npos) << text << "\n" << api;
        }
        // Runs only for the cases that give steps for it; the others leave exc at its empty
        // default.
        if (*c.exc) {
            const std::string exc = Host("exc " + printer + " " + c.exc);
            for (const std::string& lines : c.excShows)
                EXPECT_TRUE(HoldsLine(exc, lines)) << lines << "\n" << exc;
        }
        // This search must stay ahead of the print below, because the job file is written into the
        // same root and the password does go into the job. Job files of earlier cases are not
        // removed here, so two cases of one table must not use the same password.
        for (const std::string& text : c.absent) {
            EXPECT_FALSE(RootHolds(root, text)) << text;
            // Pointers let one loop cover the three outputs without copying them.
            for (const std::string* shown : {&options, &devmode, &exported})
                EXPECT_EQ(shown->find(text), std::string::npos) << text << "\n" << *shown;
        }

        const std::string job = root + "/" + printer + ".qorv";
        // No setting is given on the command line, so what the header shows has to come from the
        // stored preferences.
        Host("print " + printer + " '" + TestSourceDir() + "/examples/test-page.pdf' -o '" + job +
             "'");
        const std::string decoded = Host("decode '" + job + "'");
        std::string header;
        // Each "@PJL" is copied up to its line feed, dropping whatever the decoder put before it,
        // so that each piece begins a line of its own for HoldsLine. "x @PJL SET QTY = 3 \n" gives
        // "@PJL SET QTY = 3 \n", with the trailing blank kept. On a last line without a line feed,
        // substr stops at the end of the text.
        for (size_t at = decoded.find("@PJL"); at != std::string::npos;
             at = decoded.find("@PJL", at + 1))
            header += decoded.substr(at, decoded.find('\n', at) - at) + "\n";
        for (const std::string& line : c.job)
            EXPECT_TRUE(HoldsLine(header, line)) << line << "\n" << header;
        // The decoded listing has to mask a password too: the job lines expect asterisks, and this
        // makes sure the digits do not appear elsewhere in it.
        for (const std::string& text : c.absent)
            EXPECT_EQ(decoded.find(text), std::string::npos) << text;
    }

    // Takes the table by reference so that its length N is deduced and no row can be left out by a
    // wrong count.
    template <size_t N> void CheckAll(const Case (&cases)[N]) {
        // Counts runs rather than rows: landscape on two models takes Readers1 and Readers2, and
        // Letter paper then takes Readers3. It starts again with each table, so two tables played
        // in one test would collide.
        int n = 0;
        for (const Case& c : cases)
            for (const std::string& model : c.models)
                Check(c, model, ++n);
    }
};

// Trays go by number in devmode, export and api but by name in the job: 1 is TRAY1, 3 is TRAY2, 4
// is BYPASS and 7 is AUTO. Note that tray 2 is stored as 3, not 2.
TEST_F(SettingsReadersTest, PaperAndTrayReachEveryReader) {
    CheckAll(kPaperCases);
}

// Binding is numbered differently by the readers: bound at the top is dmDuplex 3 but value 1 in
// the api, and bound on the left is dmDuplex 2 but value 3.
TEST_F(SettingsReadersTest, LayoutReachesEveryReader) {
    CheckAll(kLayoutCases);
}

// Two cases depend on the printer properties rather than on the preferences alone: stapling, and
// the memory size, whose preferences are just confirmed with ok.
TEST_F(SettingsReadersTest, FinishingAndQualityReachEveryReader) {
    CheckAll(kOutputCases);
}

// The two password cases expect asterisks from options and from the decoded job, and list the
// digits as absent. The api shows user IDs as part of a longer record, so its texts stop after the
// first few values.
TEST_F(SettingsReadersTest, JobTextsReachEveryReaderAndThePasswordOnlyTheJob) {
    CheckAll(kJobCases);
}

} // namespace
