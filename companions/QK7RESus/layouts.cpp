// The layout engine of the pages and dialogs. A page's description (page_designs.cpp) is a list
// of lines in dialog units, read top to bottom within columns:
//   page ID "Title" [sheet]       a page of the sheets (fixed size) or a dialog (sized to fit)
//   col X W [Y|below]             a column at X, W wide, starting at Y (7 unless given; below:
//                                 under everything laid out before it)
//   labelw N                      width of the labels of `row` lines in this column
//   group ID "Caption" ... end    a group box enclosing the lines between (ID 0: decorative)
//   row LID "Label" CID [w=N] [h=N] [spin=SID] [bar=BID] [pic=PID]
//                                 a label beside its control (LID 0: decorative label); with
//                                 bar, an edit N wide (28 unless given) and its scroll bar;
//                                 with note=NID ["Text"], a text at the control's right (its
//                                 range or the characters it takes)
//   checkrow ID "Text" CID [w=N] [h=N]
//                                 a check box with the control it switches at its right
//   checks ID "Text" ID "Text"    two check boxes side by side
//   same ID [SID]                 an alternative the rules show in place of the control
//                                 placed last (hidden until they do); with SID, an edit and
//                                 its spin in place of the last row's edit and spin
//   pair LID "Label" CID LID "Label" CID
//                                 two labelled controls side by side, each half the column
//                                 [first=N] the first N wide [labelw2=N] the second's label
//   stack LID "Label" CID [h=N]   a label above its control
//   stacks LID "Label" CID LID "Label" CID [h=N]  two of them side by side
//   check ID "Text" [BID "Text" [w=N]] [lines=N]
//                                 a check box, with a push button at its right
//   radio ID "Text" [lines=N]     a radio button
//   button ID "Text" [w=N] [right] a push button
//   foot ID "Text" [w=N]          a push button at the left of the closing buttons' row
//   buttonrow ID "Text" BID "Text" [w=N]
//                                 a text (ID 0: decorative) with the push button it speaks of
//                                 at its right
//   buttons ID "Text" ID "Text"...  push buttons of equal width across the column
//   pic ID W H [right|center] [keep] [art=WORD]
//                                 a picture (keep: the next line starts beside it); ID 0 with
//                                 art: a picture no member names, drawn as WORD names it
//   picradio PID RID "Text" [w=N] [h=N]  a picture (24 x 18) with its radio button beside it
//   pics W H ID ID... [mid=ID]    pictures side by side, each centred in an equal share of the
//                                 column (with mid, a small picture between the first two)
//   heads ID "Text" ID "Text"...  texts side by side, each centred in an equal share of the
//                                 column (the captions of the pictures of a `pics` line)
//   cells ID W "Text" ID W "Text"...  texts side by side, each W wide (column heads)
//   memo ID H                     a multi-line read-only edit across the column
//   list ID H                     a list, tree or list view across the column
//   text ID "Text" [lines=N]      a static text (ID 0: decorative)
//   texts ID "Text" ID "Text"     two static texts side by side
//   field ID [w=N]                a control without a label
//   gap N                         space
//   like ID                       the lines of another page's description (after its first)
//   hide ID...                    controls that exist but are not shown (texts nothing fills, the
//                                 dialog buttons a page of a sheet inherits from its dialog form)
//   closing                       OK, Cancel and Help for a dialog whose page names no button
//                                 that closes it (the dialog answers them all the same)
// A dialog ends with the buttons that close it (OK, Yes, No, Cancel, Close, Help) at the bottom
// right. Members a description leaves out, and every member of a page without a description, are
// laid out by `AutoLines`.
#include "companions/QK7RESus/layouts.h"
#include "companions/QK7RESus/page_designs.h"

#include <algorithm>
#include <iterator>
#include <cctype>
#include <cstring>
#include <set>
#include <sstream>

namespace {

constexpr int kMargin = 7, kSheetWidth = 312, kSheetHeight = 288;
constexpr int kRow = 14, kEdit = 12, kCheck = 10, kButton = 14, kLabel = 9;
constexpr unsigned kDecorative = 0xFFFF;
// The place of a `foot` button until the closing buttons' row is known.
constexpr int kFootRow = -1000;

std::u16string Wide(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
            out.push_back(static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F)));
            ++i;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
            out.push_back(static_cast<char16_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) |
                                                (s[i + 2] & 0x3F)));
            i += 2;
        }
    }
    return out;
}

// The words of a line: numbers, names and quoted texts; key=value options apart.
struct Line {
    std::vector<std::string> words;
    std::map<std::string, std::string> options;
    int Option(const char* name, int fallback) const {
        auto it = options.find(name);
        return it == options.end() ? fallback : std::stoi(it->second);
    }
    bool Has(const char* word) const {
        return std::find(words.begin(), words.end(), word) != words.end();
    }
    unsigned Id(size_t i) const {
        return i < words.size() ? static_cast<unsigned>(std::stoul(words[i])) : 0;
    }
    std::string Word(size_t i) const { return i < words.size() ? words[i] : ""; }
};

Line Split(const std::string& text) {
    Line line;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size() || text[i] == '#')
            break;
        if (text[i] == '"') {
            const size_t end = text.find('"', i + 1);
            line.words.push_back(text.substr(i + 1, end - i - 1));
            i = end == std::string::npos ? text.size() : end + 1;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        const std::string word = text.substr(i, end - i);
        const size_t eq = word.find('=');
        if (eq != std::string::npos)
            line.options[word.substr(0, eq)] = word.substr(eq + 1);
        else
            line.words.push_back(word);
        i = end;
    }
    return line;
}

// Words of a control's symbol in plain English, for members no description names.
struct Phrase {
    const char* word;
    const char* english;
};
const Phrase kPhrases[] = {
    {"PRESETNAME", "favourite"},
    {"PRESET", "favourite"},
    {"MEDIATYPE", "media type"},
    {"SOURCETRAY", "paper source"},
    {"PAPERSIZE", "paper size"},
    {"PRINTSIZE", "output size"},
    {"PRINTTYPE", "print type"},
    {"NUP", "pages per sheet"},
    {"USERCODE", "user code"},
    {"USERID", "user ID"},
    {"ILLEGALCOPY", "copy protection"},
    {"TTF", "TrueType font"},
    {"TTFMOD", "font substitution"},
    {"CHARSTAMP", "text stamp"},
    {"IMAGESTAMP", "image stamp"},
    {"HFSTRING", "header and footer"},
    {"HF", "header and footer"},
    {"FREESIZE", "custom size"},
    {"BACKCOVER", "back cover"},
    {"REVERSECOVER", "back cover"},
    {"ATPASSWORD", "password"},
    {"ICMMODE", "colour matching"},
    {"ICM", "colour matching"},
    {"CMYK", "CMYK"},
    {"DUPLEX", "2-sided"},
    {"COLOR", "colour"},
    {"PRINTPOST", "tray names"},
    {"MULTITRAY", "bypass tray"},
    {"MANUALTRAY", "manual feed"},
    {"LCTTRAY", "large-capacity tray"},
    {"TRAYN", "tray"},
    {"OPTIONRAM", "memory"},
    {"TOTALRAM", "total memory"},
    {"RAMTYPE", "memory type"},
    {"JOBSEPARATOR", "job separator"},
    {"SKIPFEED", "skip feed"},
    {"IMAGEOVERLAY", "image overlay"},
    {"MIDFILES", "overlay files"},
    {"EMFSPOOL", "EMF spooling"},
    {"ENTRY", "entry"},
    {"MOVENEXT", "move down"},
    {"MOVEBACK", "move up"},
    {"DELL", "delete"},
    {"DELLALL", "delete all"},
    {"DEL", "delete"},
    {"ADD", "add"},
    {"MOD", "edit"},
    {"FONTSTYLE", "font style"},
    {"TELNO", "telephone number"},
    {"TELLINE", "line"},
    {"ORIGINALPAGE", "original pages"},
    {"MARKPAPER", "insert sheets"},
    {"CVRMARK", "insert sheets"},
    {"EDGECORNER", "edge and corner"},
    {"PRNSIDE", "printed side"},
    {"PRINTERSIDE", "printer side"},
    {"WIDTHRANGE", "width range"},
    {"LENGTHRANGE", "length range"},
    {"FACERANGE", "front range"},
    {"BACKRANGE", "back range"},
    {"DISKLIMIT", "disk limit"},
    {"TRAYLOCK", "tray lock"},
    {"CMMADDPROFILE", "add profile"},
    {"CMMMODPROFILE", "edit profile"},
    {"COLORBALANCE", "colour balance"},
    {"GLAYMODE", "grey mode"},
    {"A4FIT", "fit to A4"},
    {"2PLANEPRINT", "two-plane print"},
    {"INKSAVE", "ink saving"},
    {"TONERSAVE", "toner saving"},
    {"ECOMODE", "eco mode"},
    {"APPLICATIONSORT", "application collation"},
    {"JAMBACKUPOFF", "no jam recovery"},
    {"SEPARATIONSHEET", "separator sheets"},
    {"SEPARATIONSHEETCYCLE", "pages between"},
    {"PRINTERSTAMP", "printer stamp"},
    {"MASTERPRINT", "master print"},
    {"MASTERPRINT2", "master print"},
    {"SMASTER", "master"},
    {"PRINTAREA", "print area"},
    {"SHOWTYPE", "display"},
    {"PAPERMEDIA", "media type"},
    {"PORTLAIT", "portrait"},
    {"CENTERING", "centre"},
    {"OPAQUE", "opaque"},
    {"INCREASEBOLD", "bold"},
    {"ENHANCEBOLD", "bolder"},
    {"AUTOCOR", "auto correction"},
    {"COLORREVISION", "colour correction"},
    {"ICMPROGRAM", "matching program"},
    {"ICMPROGRAM2", "matching program"},
    {"RESOLUTION", "resolution"},
    {"ZOOM", "zoom"},
    {"CHARBLACK", "black text"},
    {"PRNPANEL", "printer panel"},
    {"PRNDATA", "printer data"},
    {"OEM", "maker"},
    {"SWITCH", "switch"},
    {"INFO", "information"},
    {"PRINTOUT", "print-out"},
    {"COPYRIGHT", "copyright"},
    {"TB", "top and bottom"},
    {"BG", "background"},
};

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// "KMD_IDC_PRESET_STATIC_MEDIATYPE" -> "Media type": the words after the page and kind words.
std::string WordsOf(const std::string& symbol) {
    std::vector<std::string> parts;
    std::stringstream in(symbol);
    for (std::string part; std::getline(in, part, '_');)
        parts.push_back(part);
    static const std::set<std::string> kKinds = {"STATIC", "CHOICE", "BUTTON", "GROUP", "EDIT",
                                                 "BMP",    "SPIN",   "STATUS", "HELP",  "LIST",
                                                 "CHECK",  "RADIO",  "SCROLL", "TEXT",  "COMBO"};
    size_t start = 0;
    for (size_t i = 0; i < parts.size(); ++i)
        if (kKinds.count(parts[i])) {
            start = i + 1;
            break;
        }
    if (start == 0 || start >= parts.size())
        start = std::min<size_t>(parts.size(), 3);
    std::string out;
    for (size_t i = start; i < parts.size(); ++i) {
        std::string word = Lower(parts[i]);
        for (const Phrase& p : kPhrases)
            if (parts[i] == p.word)
                word = p.english;
        if (!word.empty() && word.back() >= '0' && word.back() <= '9' && word.size() > 1 &&
            !(word[word.size() - 2] >= '0' && word[word.size() - 2] <= '9') &&
            word.find(' ') == std::string::npos)
            word.insert(word.size() - 1, " ");
        if (!out.empty())
            out += ' ';
        out += word;
    }
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
        out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

bool IsField(unsigned kind) {
    switch (kind) {
    case 42:
    case 43:
    case 47:
    case 48:
    case 49:
    case 50:
    case 61:
    case 62:
    case 63:
    case 84:
    case 85:
    case 105:
        return true;
    default:
        return false;
    }
}

bool IsTall(unsigned kind) {
    return kind == 42 || kind == 47 || kind == 49 || kind == 50 || kind == 105;
}

// Lines of a description for the members not yet placed, in member order: a label with the
// control after it, a check box with the push button after it, group boxes around what follows
// them up to the next group box, pictures at the right, the dialog buttons left to the caller.
std::vector<std::string> AutoLines(const std::vector<const LayoutMember*>& members) {
    std::vector<std::string> lines;
    auto text = [&](const LayoutMember& m) {
        std::string t = WordsOf(m.symbol);
        std::replace(t.begin(), t.end(), '"', '\'');
        return "\"" + t + "\"";
    };
    auto labelText = [&](const LayoutMember& m) { return "\"" + WordsOf(m.symbol) + ":\""; };
    bool inGroup = false;
    for (size_t i = 0; i < members.size(); ++i) {
        const LayoutMember& m = *members[i];
        const LayoutMember* next = i + 1 < members.size() ? members[i + 1] : nullptr;
        const LayoutMember* after = i + 2 < members.size() ? members[i + 2] : nullptr;
        const std::string id = std::to_string(m.id);
        switch (m.kind) {
        case 4:
            if (inGroup)
                lines.push_back("end");
            lines.push_back("group " + id + " " + text(m));
            inGroup = true;
            break;
        case 1:
            if (next && IsField(next->kind)) {
                std::string line = (IsTall(next->kind) ? "stack " : "row ") + id + " " +
                                   labelText(m) + " " + std::to_string(next->id);
                if (IsTall(next->kind))
                    line += " h=40";
                if (after && (after->kind == 23 || after->kind == 81)) {
                    line += " spin=" + std::to_string(after->id);
                    ++i;
                }
                lines.push_back(line);
                ++i;
            } else {
                lines.push_back("text " + id + " " + text(m) + " lines=2");
            }
            break;
        case 22:
            if (next && next->kind == 21) {
                lines.push_back("check " + id + " " + text(m) + " " + std::to_string(next->id) +
                                " " + text(*next) + " w=70");
                ++i;
            } else {
                lines.push_back("check " + id + " " + text(m) + " lines=2");
            }
            break;
        case 41:
            lines.push_back("radio " + id + " " + text(m));
            break;
        case 21:
        case 24:
            lines.push_back("button " + id + " " + text(m) + " w=100");
            break;
        case 2:
        case 3:
            lines.push_back("pic " + id + " 32 24 right");
            break;
        case 23:
        case 81:
            lines.push_back("field " + id + " w=10");
            break;
        default:
            if (IsTall(m.kind))
                lines.push_back("list " + id + " 40");
            else
                lines.push_back("field " + id);
            break;
        }
    }
    if (inGroup)
        lines.push_back("end");
    return lines;
}

class Engine {
  public:
    Engine(PageLayout* out, const std::map<unsigned, const LayoutMember*>& members)
        : out_(out), members_(members) {}

    void Run(const std::vector<std::string>& lines) {
        for (const std::string& text : lines)
            Do(Split(text));
        while (!groups_.empty())
            Do(Split("end"));
    }
    // Starts a column at the right of everything placed, or under it.
    void NewColumn(int x, int w, int y) {
        keepBottom_ = 0;
        x_ = x;
        w_ = w;
        y_ = y;
    }
    int Bottom() const { return bottom_; }
    int Right() const { return right_; }
    int Y() const { return y_; }

  private:
    struct Open {
        unsigned id;
        std::u16string caption;
        int x, y, w;
    };

    Placed& Put(unsigned id, int x, int y, int w, int h, const std::string& text, int lines = 1,
                unsigned kind = 0) {
        Placed p;
        p.x = x;
        p.y = y;
        p.w = w;
        p.h = h;
        p.text = Wide(text);
        p.lines = lines;
        right_ = std::max(right_, x + w);
        bottom_ = std::max(bottom_, y + h);
        if (id == 0 || id == kDecorative) {
            out_->extras.push_back(Extra{kind, p});
            return out_->extras.back().placed;
        }
        if (!members_.count(id) || out_->placed.count(id)) {
            static Placed ignored;
            return ignored = p;
        }
        last_ = id;
        return out_->placed[id] = p;
    }

    // A line beside a picture kept at the column's side takes the rest of the width.
    void Do(const Line& l) {
        const std::string cmd = l.Word(0);
        const bool beside = y_ < keepBottom_ && cmd != "pic" && cmd != "col" && cmd != "gap" &&
                            cmd != "end" && cmd != "labelw" && cmd != "hide";
        if (!beside) {
            DoLine(l);
            return;
        }
        const int x = x_, w = w_;
        w_ -= keepWidth_;
        if (keepLeft_)
            x_ += keepWidth_;
        DoLine(l);
        x_ = x;
        w_ = w;
    }

    void DoLine(const Line& l) {
        const std::string cmd = l.Word(0);
        if (cmd.empty())
            return;
        if (cmd == "col") {
            keepBottom_ = 0;
            NewColumn(static_cast<int>(l.Id(1)), static_cast<int>(l.Id(2)),
                      l.Word(3) == "below" ? Bottom() + 6
                      : l.words.size() > 3 ? static_cast<int>(l.Id(3))
                                           : kMargin);
        } else if (cmd == "labelw") {
            labelW_ = static_cast<int>(l.Id(1));
        } else if (cmd == "group") {
            groups_.push_back(Open{l.Id(1), Wide(l.Word(2)), x_, y_, w_});
            x_ += 6;
            w_ -= 12;
            y_ += 11;
        } else if (cmd == "end") {
            if (groups_.empty())
                return;
            const Open g = groups_.back();
            groups_.pop_back();
            y_ = std::max(y_, keepBottom_);
            x_ = g.x;
            w_ = g.w;
            y_ += 3;
            Put(g.id == 0 ? kDecorative : g.id, g.x, g.y, g.w, y_ - g.y, "", 1, 4);
            if (g.id == 0)
                out_->extras.back().placed.text = g.caption;
            else if (out_->placed.count(g.id))
                out_->placed[g.id].text = g.caption;
            y_ += 4;
        } else if (cmd == "row") {
            const int spin = l.Option("spin", 0);
            const int pic = l.Option("pic", 0);
            int cw = l.Option("w", w_ - labelW_);
            lastEdit_ = 0;
            Put(l.Id(1), x_, y_ + 2, labelW_ - 2, kLabel, l.Word(2), 1, 1);
            int cx = x_ + labelW_;
            if (pic) {
                Put(static_cast<unsigned>(pic), x_ + w_ - 14, y_ - 1, 14, 14, "");
                cw = std::min(cw, w_ - labelW_ - 16);
            }
            if (const int bar = l.Option("bar", 0)) {
                const int ew = l.Option("w", 28);
                Put(l.Id(3), cx, y_, ew, kEdit, "");
                Put(static_cast<unsigned>(bar), cx + ew + 4, y_ + 1, w_ - labelW_ - ew - 4,
                    kEdit - 2, "");
            } else if (spin) {
                Put(l.Id(3), cx, y_, cw - 10, kEdit, "");
                lastEdit_ = l.Id(3);
                Put(static_cast<unsigned>(spin), cx + cw - 10, y_, 10, kEdit, "");
            } else if (IsText(l.Id(3))) {
                // A text that shows a value stands on its label's line.
                Put(l.Id(3), cx, y_ + 2, cw, kLabel, "", 1, 1);
            } else {
                Put(l.Id(3), cx, y_, cw, l.Option("h", TallOf(l.Id(3), kEdit)), "");
            }
            if (const int note = l.Option("note", 0); note && cx + cw + 4 < x_ + w_) {
                // The note keeps the control the one an alternative (`same`) takes the place of.
                const unsigned control = last_;
                Put(static_cast<unsigned>(note), cx + cw + 4, y_ + 2, x_ + w_ - cx - cw - 4, kLabel,
                    l.Word(4), 1, 1);
                last_ = control;
            }
            y_ += std::max(kRow, l.Option("h", TallOf(l.Id(3), kEdit)) + 3);
        } else if (cmd == "checkrow") {
            // A check box with the control it switches on at its right.
            // A text stands on the box's line; a list shows whole entries only (h), as a list
            // box of integral height does.
            const int cw = l.Option("w", w_ / 2);
            Put(l.Id(1), x_, y_ + 1, w_ - cw - 4, kCheck, l.Word(2));
            if (IsText(l.Id(3)))
                Put(l.Id(3), x_ + w_ - cw, y_ + 2, cw, kLabel, "", 1, 1);
            else
                Put(l.Id(3), x_ + w_ - cw, y_ + (kEdit - l.Option("h", kEdit)) / 2, cw,
                    l.Option("h", kEdit), "");
            y_ += kRow;
        } else if (cmd == "checks") {
            const int half = (w_ - 4) / 2;
            Put(l.Id(1), x_, y_, half, kCheck, l.Word(2));
            Put(l.Id(3), x_ + half + 4, y_, half, kCheck, l.Word(4));
            y_ += kCheck + 3;
        } else if (cmd == "same") {
            // An alternative the rules show in place of the control placed last.
            auto alternative = [&](unsigned id, unsigned of) {
                if (members_.count(id) && !out_->placed.count(id) && out_->placed.count(of)) {
                    Placed p = out_->placed[of];
                    p.hidden = true;
                    p.text.clear();
                    out_->placed[id] = p;
                }
            };
            if (l.words.size() > 2 && lastEdit_ &&
                std::isdigit(static_cast<unsigned char>(l.Word(2)[0]))) {
                alternative(l.Id(1), lastEdit_);
                alternative(l.Id(2), last_);
            } else {
                alternative(l.Id(1), last_);
            }
        } else if (cmd == "pair") {
            const int first = l.Option("first", (w_ - 4) / 2);
            for (int k = 0; k < 2; ++k) {
                const int width = k == 0 ? first : w_ - 4 - first;
                const int x = x_ + (k == 0 ? 0 : first + 4);
                const int lw = k == 0 ? l.Option("labelw", width / 2)
                                      : l.Option("labelw2", l.Option("labelw", width / 2));
                Put(l.Id(1 + 3 * k), x, y_ + 2, lw - 2, kLabel, l.Word(2 + 3 * k), 1, 1);
                Put(l.Id(3 + 3 * k), x + lw, y_, width - lw, kEdit, "");
            }
            y_ += kRow;
        } else if (cmd == "stacks") {
            const int half = (w_ - 6) / 2, h = l.Option("h", kEdit);
            for (int k = 0; k < 2; ++k) {
                const int x = x_ + k * (half + 6);
                Put(l.Id(1 + 3 * k), x, y_, half, kLabel, l.Word(2 + 3 * k), 1, 1);
                Put(l.Id(3 + 3 * k), x, y_ + kLabel + 2, half, h, "");
            }
            y_ += kLabel + 2 + h + 3;
        } else if (cmd == "stack") {
            Put(l.Id(1), x_, y_, w_, kLabel, l.Word(2), 1, 1);
            y_ += kLabel + 2;
            const int h = l.Option("h", kEdit);
            Put(l.Id(3), x_, y_, w_, h, "");
            y_ += h + 3;
        } else if (cmd == "check" || cmd == "radio") {
            const int lines = l.Option("lines", 1);
            const int h = lines > 1 ? kLabel * lines + 1 : kCheck;
            if (l.words.size() >= 5) {
                const int bw = l.Option("w", 60);
                Put(l.Id(1), x_, y_ + 2, w_ - bw - 4, h, l.Word(2), lines);
                Put(l.Id(3), x_ + w_ - bw, y_, bw, kButton, l.Word(4));
                y_ += std::max(h + 2, kButton) + 3;
            } else {
                Put(l.Id(1), x_, y_, w_, h, l.Word(2), lines);
                y_ += h + (cmd == "radio" ? 2 : 3);
            }
        } else if (cmd == "button") {
            const int w = std::min(w_, l.Option("w", w_));
            Put(l.Id(1), l.Has("right") ? x_ + w_ - w : x_, y_, w, kButton, l.Word(2));
            y_ += kButton + 3;
        } else if (cmd == "foot") {
            // Placed on the row of the closing buttons once that row's place is known.
            const int w = l.Option("w", 74);
            Put(l.Id(1), kMargin, kFootRow, w, kButton, l.Word(2));
        } else if (cmd == "buttonrow") {
            const int bw = std::min(w_, l.Option("w", 90));
            Put(l.Id(1), x_, y_ + (kButton - kLabel) / 2 + 1, w_ - bw - 4, kLabel, l.Word(2), 1, 1);
            Put(l.Id(3), x_ + w_ - bw, y_, bw, kButton, l.Word(4));
            y_ += kButton + 3;
        } else if (cmd == "buttons") {
            const size_t n = (l.words.size() - 1) / 2;
            if (n == 0)
                return;
            const int bw = (w_ - static_cast<int>(n - 1) * 4) / static_cast<int>(n);
            for (size_t k = 0; k < n; ++k)
                Put(l.Id(1 + 2 * k), x_ + static_cast<int>(k) * (bw + 4), y_, bw, kButton,
                    l.Word(2 + 2 * k));
            y_ += kButton + 3;
        } else if (cmd == "pic") {
            const int w = static_cast<int>(l.Id(2)), h = static_cast<int>(l.Id(3));
            const int x = l.Has("right") ? x_ + w_ - w : l.Has("center") ? x_ + (w_ - w) / 2 : x_;
            // A picture no member names shows the art its line names.
            if (l.Id(1) == 0)
                Put(0, x, y_, w, h, l.options.count("art") ? l.options.at("art") : "", 1, 2);
            else
                Put(l.Id(1), x, y_, w, h, "");
            if (l.Has("keep")) {
                keepBottom_ = y_ + h;
                keepWidth_ = w + 4;
                keepLeft_ = !l.Has("right");
            } else {
                y_ += h + 3;
            }
        } else if (cmd == "picradio") {
            const int w = l.Option("w", 24), h = l.Option("h", 18);
            Put(l.Id(1), x_, y_, w, h, "");
            Put(l.Id(2), x_ + w + 6, y_ + (h - kCheck) / 2, w_ - w - 6, kCheck, l.Word(3));
            y_ += h + 3;
        } else if (cmd == "pics") {
            const int w = static_cast<int>(l.Id(1)), h = static_cast<int>(l.Id(2));
            const int n = static_cast<int>(l.words.size()) - 3;
            for (int k = 0; k < n; ++k)
                Put(l.Id(3 + k), Share(k, n) + (ShareWidth(n) - w) / 2, y_, w, h, "");
            if (const int mid = l.Option("mid", 0); mid && n >= 2) {
                const int mw = 20, mh = 12;
                Put(static_cast<unsigned>(mid),
                    (Share(0, n) + Share(1, n) + ShareWidth(n) - mw) / 2, y_ + (h - mh) / 2, mw, mh,
                    "");
            }
            y_ += h + 3;
        } else if (cmd == "heads") {
            const int n = static_cast<int>(l.words.size() - 1) / 2;
            for (int k = 0; k < n; ++k)
                Put(l.Id(1 + 2 * k), Share(k, n), y_, ShareWidth(n), kLabel, l.Word(2 + 2 * k), 1,
                    1)
                    .centred = true;
            y_ += kLabel + 2;
        } else if (cmd == "cells") {
            int x = x_;
            for (size_t k = 1; k + 2 < l.words.size(); k += 3) {
                const int w = static_cast<int>(l.Id(k + 1));
                Put(l.Id(k), x, y_, w, kLabel, l.Word(k + 2), 1, 1);
                x += w;
            }
            y_ += kLabel + 1;
        } else if (cmd == "memo") {
            const int h = static_cast<int>(l.Id(2));
            Put(l.Id(1), x_, y_, w_, h, "").lines = std::max(2, h / kLabel);
            y_ += h + 3;
        } else if (cmd == "list") {
            const int h = static_cast<int>(l.Id(2));
            Put(l.Id(1), x_, y_, w_, h, "");
            y_ += h + 3;
        } else if (cmd == "text") {
            const int lines = l.Option("lines", 1);
            Put(l.Id(1), x_, y_, l.Option("w", w_), kLabel * lines, l.Word(2), lines, 1);
            y_ += kLabel * lines + 3;
        } else if (cmd == "texts") {
            // Two texts side by side.
            const int half = (w_ - 4) / 2;
            Put(l.Id(1), x_, y_, half, kLabel, l.Word(2), 1, 1);
            Put(l.Id(3), x_ + half + 4, y_, half, kLabel, l.Word(4), 1, 1);
            y_ += kLabel + 3;
        } else if (cmd == "field") {
            const unsigned id = l.Id(1);
            const int h = TallOf(id, kEdit);
            Put(id, x_, y_, l.Option("w", w_), h, "");
            y_ += h + 3;
        } else if (cmd == "gap") {
            y_ += static_cast<int>(l.Id(1));
        } else if (cmd == "hide") {
            for (size_t k = 1; k < l.words.size(); ++k) {
                const unsigned id = l.Id(k);
                if (members_.count(id) && !out_->placed.count(id)) {
                    // No room at all: the page shows what its rules allow, and this it never
                    // needs.
                    Placed p;
                    p.hidden = true;
                    p.text = id == 1 ? u"OK" : id == 2 ? u"Cancel" : id == 9 ? u"Help" : u"";
                    out_->placed[id] = p;
                }
            }
        }
    }

    // The equal shares of the column that `pics` and `heads` lines divide it into, 4 apart.
    int ShareWidth(int n) const { return n > 1 ? (w_ - 4 * (n - 1)) / n : w_; }
    int Share(int k, int n) const { return x_ + k * (ShareWidth(n) + 4); }

    bool IsText(unsigned id) const {
        auto it = members_.find(id);
        return it != members_.end() && it->second->kind == 1;
    }
    int TallOf(unsigned id, int fallback) const {
        auto it = members_.find(id);
        if (it == members_.end())
            return fallback;
        if (IsTall(it->second->kind))
            return 40;
        if (it->second->kind == 85)
            return 16;
        return fallback;
    }

    PageLayout* out_;
    const std::map<unsigned, const LayoutMember*>& members_;
    std::vector<Open> groups_;
    int x_ = kMargin, w_ = 120, y_ = kMargin, labelW_ = 56;
    int bottom_ = 0, right_ = 0;
    int keepBottom_ = 0, keepWidth_ = 0;
    unsigned last_ = 0, lastEdit_ = 0;
    bool keepLeft_ = false;
};

std::vector<std::string> LinesOf(const char* text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

PageLayout LayOutPage(unsigned pageId, const std::vector<LayoutMember>& members) {
    PageLayout out;
    std::map<unsigned, const LayoutMember*> byId;
    for (const LayoutMember& m : members)
        byId.emplace(m.id, &m);
    const PageDesign* design = FindPageDesign(pageId);
    std::vector<std::string> lines;
    if (design) {
        lines = LinesOf(design->lines);
        while (!lines.empty() && Split(lines.front()).words.empty())
            lines.erase(lines.begin());
        for (size_t i = 1; i < lines.size(); ++i) {
            const Line line = Split(lines[i]);
            const PageDesign* like = line.Word(0) == "like" ? FindPageDesign(line.Id(1)) : nullptr;
            if (!like || like == design)
                continue;
            std::vector<std::string> more = LinesOf(like->lines);
            while (!more.empty() && Split(more.front()).words.empty())
                more.erase(more.begin());
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            if (!more.empty())
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), more.begin() + 1,
                             more.end());
            --i;
        }
        const Line head = Split(lines.empty() ? "" : lines.front());
        out.title = Wide(head.Word(2));
        out.sheetPage = head.Has("sheet");
        if (!lines.empty())
            lines.erase(lines.begin());
        if (std::none_of(lines.begin(), lines.end(),
                         [](const std::string& l) { return !Split(l).words.empty(); }))
            design = nullptr; // a title alone: laid out as a page without a description
    }
    Engine engine(&out, byId);
    engine.Run(lines);
    // What the description leaves out, after it: in the next column of a sheet's page, under
    // it in a dialog; the dialog buttons at the bottom right.
    std::vector<const LayoutMember*> rest;
    // The buttons that close a dialog, in the order they stand at its bottom right.
    struct Closing {
        unsigned id;
        const char16_t* text;
    };
    static constexpr Closing kClosing[] = {{1, u"OK"},     {6, u"Yes"},   {7, u"No"},
                                           {2, u"Cancel"}, {8, u"Close"}, {9, u"Help"}};
    std::vector<Closing> closing;
    for (const Closing& c : kClosing)
        if (byId.count(c.id) && !out.placed.count(c.id))
            closing.push_back(c);
    const bool ownClosing =
        closing.empty() && std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return Split(l).Word(0) == "closing";
        });
    if (ownClosing)
        closing = {{1, u"OK"}, {2, u"Cancel"}, {9, u"Help"}};
    for (const LayoutMember& m : members) {
        if (out.placed.count(m.id) || std::any_of(closing.begin(), closing.end(),
                                                  [&](const Closing& c) { return c.id == m.id; }))
            continue;
        if (std::none_of(rest.begin(), rest.end(),
                         [&](const LayoutMember* r) { return r->id == m.id; }))
            rest.push_back(&m);
    }
    if (!rest.empty()) {
        const std::vector<std::string> auto_lines = AutoLines(rest);
        if (design) {
            engine.NewColumn(kMargin, 160, engine.Bottom() + 6);
            engine.Run(auto_lines);
        } else {
            // Columns of at most 200 units, each 170 wide, broken between top-level blocks.
            std::vector<std::vector<std::string>> blocks;
            int depth = 0;
            for (const std::string& line : auto_lines) {
                if (depth == 0)
                    blocks.emplace_back();
                blocks.back().push_back(line);
                const std::string cmd = Split(line).Word(0);
                depth += cmd == "group" ? 1 : cmd == "end" ? -1 : 0;
            }
            const int columnWidth = out.sheetPage ? 146 : 170;
            const int tallest = out.sheetPage ? 280 : 200;
            int x = kMargin;
            engine.NewColumn(x, columnWidth, kMargin);
            engine.Run({out.sheetPage ? "labelw 66" : "labelw 76"});
            for (const auto& block : blocks) {
                const int before = engine.Y();
                engine.Run(block);
                if (engine.Y() > tallest && before > kMargin + 20) {
                    // Too tall: the block moves to a new column.
                    for (const std::string& line : block) {
                        const Line l = Split(line);
                        for (const std::string& w : l.words)
                            if (!w.empty() && w[0] >= '0' && w[0] <= '9')
                                out.placed.erase(static_cast<unsigned>(std::stoul(w)));
                    }
                    while (!out.extras.empty() && out.extras.back().placed.y >= before)
                        out.extras.pop_back();
                    x += columnWidth + 6;
                    engine.NewColumn(x, columnWidth, kMargin);
                    engine.Run(block);
                }
            }
        }
    }
    if (out.sheetPage) {
        out.width = kSheetWidth;
        out.height = kSheetHeight;
        Engine hider(&out, byId);
        hider.Run({"hide 1 2 9"});
        return out;
    }
    int right = kMargin, bottom = kMargin;
    for (const auto& [id, p] : out.placed)
        if (!p.hidden && p.y != kFootRow) {
            right = std::max(right, p.x + p.w);
            bottom = std::max(bottom, p.y + p.h);
        }
    for (const Extra& e : out.extras) {
        right = std::max(right, e.placed.x + e.placed.w);
        bottom = std::max(bottom, e.placed.y + e.placed.h);
    }
    const int buttons = static_cast<int>(closing.size());
    right = std::max(right, kMargin + buttons * 54 - 4);
    int x = right - buttons * 54 + 4;
    const int y = bottom + 8;
    for (const Closing& c : closing) {
        Placed p;
        p.x = x;
        p.y = y;
        p.w = 50;
        p.h = kButton;
        p.text = c.text;
        if (ownClosing)
            out.extras.push_back(Extra{21, p, c.id});
        else
            out.placed[c.id] = p;
        x += 54;
    }
    for (auto& [id, p] : out.placed)
        if (p.y == kFootRow)
            p.y = y;
    out.width = right + kMargin;
    out.height = (buttons ? y + kButton : bottom) + kMargin;
    return out;
}
