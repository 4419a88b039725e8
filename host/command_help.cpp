// Each command's own help: what it takes, option by option, for `qorvhost COMMAND --help` and
// `qorvhost help COMMAND`.
#include "host/command.h"

#include <cstring>

namespace {

// One row of kHelp. Rows are filled by position, the name first and the text second, and both
// members are plain C strings, so two swapped values would still compile and the command would
// simply no longer be found. The row is tied to a command only by its name: HostCommand in the
// header carries no pointer to it, so a command that is added or renamed in its registrar needs
// the same change here by hand. Both members point at string literals, so a row owns nothing and
// needs no clean-up.
struct Help {
    // The command's name as the user types it, spelled as in its registrar ("acquire", "bundle").
    // It is compared whole and with its case, so "print" and "printers" are separate rows, and
    // neither "Print" nor "prin" finds one of them. It must not be null, since the lookup hands it
    // straight to strcmp. Names should stay unique: with two rows of one name the later one would
    // never be reached. The rows stand in alphabetical order for the reader, but the lookup does
    // not depend on it.
    const char* name;
    // The finished help body, with line breaks and column spacing already in it. The pieces of a
    // row are adjacent literals that the compiler joins, so each piece has to end in \n or it runs
    // into the next line. Descriptions start at one column within a row, set by its longest
    // option, and continuation lines repeat that indent. Count the column in printed characters:
    // \\\\SERVER\\PRINTER in the source prints as \\SERVER\PRINTER, three characters shorter, so
    // those lines look shifted here but line up on the screen. A command without arguments still
    // has a text, which keeps null free to mean that nothing was found.
    const char* text;
};

// PRINTER is a printer's name as `printers` lists it; a machine path is a drive path of the
// machine root (C:\...), any other path one of this computer (one that lies on a drive of the
// machine root is the machine's file it is); a path of Windows' form that is no full drive path
// is refused. --force lets a command replace a file of another kind than it writes.
const Help kHelp[] = {
    {"acquire", "  PRINTER      the printer whose device is asked\n"
                "  DEVICEFILE   a device profile that becomes the device on the printer's port\n"
                "               (its bidirectional support is switched on); without it the\n"
                "               device connected before answers\n"},
    {"api", "  PRINTER                the printer whose settings interface is opened\n"
            "  caps [ID]              the status commands and every capability, or one\n"
            "  devmode [FLAGS]        the session's device mode: 1 after reload, 2 the driver's\n"
            "                         defaults, 4 after validation\n"
            "  get ID [VERSION]       a status command's record\n"
            "  set ID KEY=VALUE...    change a status command (keys version, value, value2,\n"
            "                         value3, value4, on)\n"},
    {"bundle", "  PRINTER         the printer whose settings are saved or loaded\n"
               "  export FOLDER   save the settings into FOLDER's settings.rst, with their list\n"
               "                  settings.lst and their bundle (favourites, quality sets, custom\n"
               "                  sizes, stamps) in the shared settings folder\n"
               "  import FILE     load a settings file as the interface library loads one\n"
               "  --force         replace a settings.rst or settings.lst of FOLDER that is no\n"
               "                  settings file or list\n"
               "  FOLDER and FILE are machine paths (C:\\...) or paths of this computer, as for\n"
               "  export and import\n"},
    {"caps", "  PRINTER          the printer asked\n"
             "  INDEX            one capability, 1 to 33, decoded\n"
             "  --all            every capability\n"
             "  --devmode FILE   ask with the device mode of FILE\n"},
    {"check", "  PRINTER       the printer that checks\n"
              "  DEVMODEFILE   the job's device mode (a file of this computer)\n"},
    {"compile", "  DESCRIPTION   a model description file\n"
                "  -o IMAGE      write the compiled image there (else only checked); never over\n"
                "                the description\n"
                "  --force       replace an IMAGE that holds something other than an image\n"},
    {"connect", "  \\\\SERVER\\PRINTER   the print server's printer\n"
                "  MODEL              the model serving it (QK7700 unless named); installing\n"
                "                     its driver, where this computer lacks it, needs --admin\n"},
    {"convert", "  PRINTER                      the printer whose driver converts\n"
                "  --mode convert|351|default   to this driver's layout, to the 3.51 layout, or\n"
                "                               the driver's default (no IN)\n"
                "  IN                           the device mode converted\n"
                "  OUT                          where the result is written; never IN\n"
                "  --force                      replace an OUT that is no device mode\n"},
    {"decode", "  FILE        a job file, as print writes it\n"
               "  --png DIR   also draw each page as DIR/page-NNN.png\n"
               "  --force     replace a DIR/page-NNN.png that is no PNG picture\n"},
    {"devmode", "  PRINTER        the printer whose device mode is shown\n"
                "  -o FILE        write it to FILE instead of showing it\n"
                "  --merge FILE   first merge the device mode of FILE into it\n"
                "  --force        replace a FILE of -o that is no device mode\n"},
    {"disconnect", "  \\\\SERVER\\PRINTER   the connection removed\n"},
    {"docevents", "  PRINTER   the printer whose document events are sent\n"},
    {"docprops", "  PRINTER      the printer asked\n"
                 "  --in FILE    a device mode merged into the printer's settings\n"
                 "  --out FILE   write the resulting device mode there (else shown)\n"
                 "  --force      replace a FILE of --out that is no device mode\n"},
    {"exc", "  PRINTER                the printer whose settings interface is opened\n"
            "  base FILE              set the command base read from FILE (@PJL SET lines)\n"
            "  update NAME=VALUE      change one command\n"
            "  values NAME [--free]   list a command's values (--free: those that change\n"
            "                         nothing else)\n"
            "  watermarks             list the text and image watermarks\n"},
    {"export", "  PRINTER   the printer whose settings are written\n"
               "  FILE      the settings file: a machine path (C:\\...) or a file of this\n"
               "            computer\n"
               "  --force   replace a FILE that is no settings file\n"},
    {"import", "  PRINTER   the printer whose settings are loaded and stored\n"
               "  FILE      the settings file: a machine path (C:\\...) or a file of this\n"
               "            computer\n"},
    {"install", "  MODEL     QK7700 or QK7600\n"
                "  PRINTER   the new printer's name (else the driver's name); installing again\n"
                "            copies the driver's files anew and keeps the printer's settings\n"},
    {"lock", "  PRINTER       the printer locked\n"
             "  KEY=VALUE     set the value and lock it for every user\n"
             "  --clear       lift every lock\n"},
    {"options", "  PRINTER   the printer whose settings are listed\n"},
    {"presets", "  PRINTER       the printer whose favourites are used\n"
                "  list          list them (the default)\n"
                "  save NAME     save the current settings as a favourite\n"
                "  load N        load favourite N into the settings\n"
                "  delete N      delete favourite N\n"},
    {"print", "  PRINTER             the printer printed on\n"
              "  INPUT               a PDF, an image, a PostScript or a UTF-8 text file\n"
              "  -o OUT              write the job there (INPUT.qorv without -o); a file that\n"
              "                      is the input, or that holds something other than a job,\n"
              "                      is refused\n"
              "  --force             replace an OUT that holds something other than a job\n"
              "  --set KEY=VALUE     change a setting for this job only (as `set` takes it)\n"
              "  --blank N           print N empty pages (1 to 9999) instead of a document\n"
              "  --escape N[=DATA]   send escape N to the device context and show its answer\n"
              "  --reset-at PAGE     reset the device context before that page\n"
              "  --fit               shrink a page larger than the printable area into it\n"
              "                      (its proportions kept, centred); without it a page\n"
              "                      larger than the paper is turned where that makes it\n"
              "                      fit, and else cut at the paper's edges\n"
              "  --password-file FILE\n"
              "                      open a document protected by a password with the\n"
              "                      first line of FILE; - reads it from the standard\n"
              "                      input (typed unseen at a terminal)\n"
              "  --password PASSWORD the same, given here (blotted out of the list of\n"
              "                      processes once read)\n"},
    {"printers", "  (no arguments)\n"},
    {"properties", "  PRINTER            the printer whose sheet opens\n"
                   "  --device           the device sheet (printer properties)\n"
                   "  --defaults         the printing preferences of the printers folder\n"
                   "  --page ID          the page shown first\n"
                   "  --script FILE|-    play the user with the steps of FILE (- standard input)\n"
                   "  --dump             print the controls and their values\n"
                   "  --shot OUT.png     take a picture of the sheet when the script is done\n"
                   "  --devmode-in F     the device mode the document sheet works on\n"
                   "  --devmode-out F    where an OK writes the result\n"
                   "  --force            replace a picture or F that is of another kind\n"},
    {"remove", "  PRINTER   the printer deleted (administrator only)\n"},
    {"set", "  PRINTER     the printer changed\n"
            "  KEY=VALUE   KEY a key name (dmPaperSize), its description name\n"
            "              (KMD_dmPaperSize) or number; VALUE an option name (DMPAPER_A4),\n"
            "              True or False, a number, or a text\n"},
    {"status", "  REPLYFILE   a printer's reply (PJL INFO answers)\n"
               "  LANGUAGE    the code of the texts' language (EN unless given): EN, DE, JP,\n"
               "              FR, IT, ES, NL, SV, DA, NO, CS, HU, PT, PL, FI, ZH_CN; the texts\n"
               "              are English but for DE (German) and JP (Japanese)\n"},
    {"sync", "  PRINTER   the printer brought in step with its print server\n"},
    {"upgrade", "  PRINTER   the printer whose driver is upgraded (administrator only)\n"},
};

} // namespace

// Looks the name up in kHelp, which is private to this file, so this function is the way in for
// other code. The name must be a valid string, not null. The pointer returned leads to a string
// literal: it stays valid for the whole run and must not be freed or written to. Only the option
// lines come back; the usage and summary are held in HostCommand, so a caller that wants a full
// help page has to add them. The registered commands are not consulted, so one without a row here
// gives null just as an unknown name does.
const char* HostCommandHelp(const char* name) {
    // A plain scan from the top that stops at the first match: "caps" is compared with "acquire",
    // "api" and "bundle" before the fourth row answers. The array takes its size from its rows, so
    // a new row is searched without a count to update. The rows hold only pointers to literals and
    // are set up before any constructor of a global object runs, so a lookup works even that
    // early.
    for (const Help& h : kHelp)
        if (std::strcmp(h.name, name) == 0)
            return h.text;
    // Reached once every row has been compared without a match, as for "Acquire", "--help" or an
    // empty name. Nothing is printed here, so reporting the unknown name is left to the caller,
    // which must test for null before it prints the result: a null pointer given to printf's %s is
    // undefined behaviour.
    return nullptr;
}
