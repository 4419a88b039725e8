// The computed condition keys: tray tests, the finisher families' position, size, staple and
// punch keys, the finishing direction, the same-size and same-paper keys, the resolution check
// and the paper-class keys.
#include "common/rules/cond_computed.h"

#include <array>
#include <atomic>
#include <initializer_list>

#include "common/settings/cond_getters.h"
#include "common/catalogue/settings_context.h"
#include "common/settings/units.h"
#include "common/settings/work_area.h"
#include "common/catalogue/key_ids.h"

namespace {

// Evaluates settings keys that have no stored value of their own but follow from the output paper,
// the trays and the installed finisher. CondEvalComputedKey answers the tray, direction,
// resolution and paper-class keys in its switch and finds the rest in a table that gives a
// finisher family and a role. The family rules work on an Env, which holds the model, paper and
// landscape flag for one evaluation, and ask the tray tests how the selected source feeds that
// paper. The service pointer here is the file's only changeable global: until
// CondSetStorageServices supplies a service with a resolution check, that key answers 0.
std::atomic<const CondStorageServices*> storageServices{nullptr};

// These bounds size and index kRoles, and CondEvalComputedKey answers 0 outside them. The table is
// built at compile time, so a family key beyond the range stops the build instead of writing out
// of bounds.
enum : unsigned {
    kKeyFirst = Key::Fin2250PortSet,
    kKeyLast = Key::CanFeedPaperPort,
};

bool In(unsigned v, std::initializer_list<unsigned> list) {
    for (unsigned x : list)
        if (x == v)
            return true;
    return false;
}
template <size_t N> bool In(unsigned v, const uint16_t (&list)[N]) {
    for (uint16_t x : list)
        if (x == v)
            return true;
    return false;
}

// Paper lists of the finisher rules.
constexpr uint16_t kListS[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 7, 517, 93};
// NotListed reads this list for every family except J and K. Being in it closes some punch
// branches in PunchKey.
constexpr uint16_t kListU[] = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7, 93};
// Family C's portrait key accepts exactly these papers, while the landscape keys of the other
// families refuse them. On model 150 they also lose the second feed direction for family A.
constexpr uint16_t kListL[] = {8, 12, 5, 3, 514, 513, 14, 517, 512};
constexpr uint16_t kListV[] = {8, 9, 12, 1, 5, 3, 14};
constexpr uint16_t kListD[] = {8, 9, 12, 13, 1, 5, 3, 14, 517, 93, 7};
// Holds family D's papers and also 514, 513 and 512.
constexpr uint16_t kListE[] = {8, 9, 12, 13, 1, 5, 3, 514, 513, 14, 517, 93, 7, 512};
constexpr uint16_t kListJ[] = {8, 9, 12, 13, 1, 5, 3};
constexpr uint16_t kListJNot[] = {9, 12, 13, 1, 5, 514, 513, 14, 7, 517, 93};
// Compared with kListS this has 512 but neither 517 nor 93.
constexpr uint16_t kListK[] = {8, 9, 12, 13, 1, 5, 3, 512, 514, 513, 14, 7};
constexpr uint16_t kListKNot[] = {9, 11, 13, 5, 1, 6, 514, 513, 14, 7};

// On these models the manual source is read through its single-tray keys, and automatic selection
// counts that tray even when its option is not installed.
bool IsBypassModel(unsigned m) {
    return In(m, {143, 147, 149, 164, 172});
}

// ---- Trays that serve a paper source.

struct Tray {
    TrayKeys keys;
    bool freeSize;      // on model 165 a free-size paper asks for a user size in this tray
    bool freeAnyOrient; // ... and then without the orientation test
};
// Automatic selection can add 13 listed sources, the large-capacity tray and the manual source in
// two forms, which makes 16. Add drops anything beyond that without notice, so another source
// needs a larger limit.
constexpr int kMaxTrays = 16;
struct Trays {
    // Only the first `count` entries are filled, so loops must stop there.
    std::array<Tray, kMaxTrays> at;
    int count = 0;
    void Add(const TrayKeys& k, bool freeSize = false, bool freeAnyOrient = false) {
        if (count < kMaxTrays)
            at[static_cast<size_t>(count++)] = {k, freeSize, freeAnyOrient};
    }
};

bool Installed(const SettingsContext* ctx, uint16_t optionKey) {
    return CondGetCached(ctx, optionKey) != 0;
}
// Lock key 0 means the tray has no lock setting. Only automatic selection asks this; a tray
// selected by number is tested even when locked.
bool Locked(const SettingsContext* ctx, const TrayKeys& k) {
    return k.lock != 0 && CondGetCached(ctx, k.lock) != 0;
}

// The trays the tests ask for a source: one tray, none, or under automatic selection every
// unlocked tray that is there.
Trays TraysOf(const SettingsContext* ctx, unsigned source) {
    Trays out;
    const unsigned m = CondModelCode(ctx);
    TrayKeys k{};
    switch (source) {
    case 1:
    case 2:
    case 3:
    case 256:
        CondTrayKeys(ctx, source, false, &k);
        out.Add(k, true);
        break;
    case kSourceManual: {
        // The multi form is used when the model is neither a bypass model nor 165 and the manual
        // option type reads 0. Its option must then be installed, otherwise the list stays empty
        // and the tray tests answer 0.
        const bool multi = !IsBypassModel(m) && m != 165 &&
                           CondGetCached(ctx, Key::rdmSourceOptionTypeManual) == 0;
        CondTrayKeys(ctx, source, multi, &k);
        if (!multi || Installed(ctx, k.option))
            out.Add(k, m == 165, m == 165);
        break;
    }
    case kSourceAuto:
        // Trays added here keep freeSize false, so under automatic selection a free-size paper has
        // to match a tray's paper number, on model 165 too.
        for (unsigned s :
             {1u, 3u, 2u, 256u, 261u, 262u, 263u, 287u, 288u, 289u, 290u, 295u, 296u}) {
            CondTrayKeys(ctx, s, false, &k);
            // Source 261 read through the large-capacity tray's keys is that tray, asked below
            // with its installed option.
            if (!Locked(ctx, k) && !(s == 261 && k.paper == Key::rdmTray26PaperLCT1))
                out.Add(k);
        }
        CondTrayKeys(ctx, kSourceLct, false, &k);
        if (Installed(ctx, k.option) && !Locked(ctx, k))
            out.Add(k);
        CondTrayKeys(ctx, kSourceManual, true, &k);
        if (Installed(ctx, k.option) && !Locked(ctx, k))
            out.Add(k);
        // The manual source is asked a second time through its other set of keys, so both forms
        // can be in the list together.
        CondTrayKeys(ctx, kSourceManual, false, &k);
        if ((Installed(ctx, k.option) || IsBypassModel(m)) && !Locked(ctx, k))
            out.Add(k);
        break;
    case 286:
        break; // read by the same-paper keys only
    default:
        // A source for which CondTrayKeys finds no keys adds nothing, and the tests on it answer
        // 0.
        if (CondTrayKeys(ctx, source, false, &k))
            out.Add(k);
        break;
    }
    return out;
}

bool Holds(const SettingsContext* ctx, const Tray& t, unsigned x) {
    // Both sides are compared as 16-bit numbers, so higher bits in the stored value or in `x` play
    // no part.
    const auto paper = static_cast<uint16_t>(CondGetCached(ctx, t.keys.paper));
    if (t.freeSize && CondModelCode(ctx) == 165 && CondIsFreeSizePaper(x))
        return CondIsUserSizePaper(paper);
    return paper == static_cast<uint16_t>(x);
}

int32_t Orientation(const SettingsContext* ctx, const Tray& t) {
    return static_cast<int32_t>(CondGetCached(ctx, t.keys.orientation));
}

// ---- The finisher families.

// The eleven finisher families, each answered by its installed-option group.
using Fam = FinGroup;
bool In(Fam f, std::initializer_list<Fam> list) {
    for (Fam x : list)
        if (x == f)
            return true;
    return false;
}

// The order matters: CondClassifyFinishing takes the first installed family in this list and looks
// at no other.
constexpr Fam kFamilies[] = {Fam::A, Fam::B, Fam::C, Fam::D, Fam::E, Fam::F,
                             Fam::G, Fam::H, Fam::I, Fam::J, Fam::K};

// What a computed key of a family answers.
enum class Role : uint8_t { None, Port, Land, Size0, Size1, Punch, Staple, NotListed, Extra };
struct KeyRole {
    Fam fam;
    Role role;
};

// A 0 marks a key the family does not have. Families B to E have a single size key, kept in size0,
// and neither a punch key nor a not-listed key.
struct FamilyKeys {
    Fam fam;
    uint16_t port, land, size0, size1, punch, staple, notListed;
};
constexpr FamilyKeys kFamilyKeys[] = {
    {Fam::A, Key::Fin2250PortSet, Key::Fin2250LandSet, Key::Fin2250StapleSupportSize,
     Key::Fin2250PunchSupportSize, Key::Fin2250PunchTypeSupport, Key::Fin2250StapleTypeSupport,
     Key::Fin2250SizeNotListed},
    {Fam::B, Key::Fin1000PortSet, Key::Fin1000LandSet, Key::Fin1000SupportSize, 0, 0,
     Key::Fin1000StapleTypeSupport, 0},
    {Fam::C, Key::FinCR42PortSet, Key::FinCR42LandSet, Key::FinCR42SupportSize, 0, 0,
     Key::FinCR42StapleTypeSupport, 0},
    {Fam::D, Key::Fin500PortSet, Key::Fin500LandSet, Key::Fin500SupportSize, 0, 0,
     Key::Fin500StapleTypeSupport, 0},
    {Fam::E, Key::FinTarnPortSet, Key::FinTarnLandSet, Key::FinTarnSupportSize, 0, 0,
     Key::FinTarnStapleTypeSupport, 0},
    {Fam::F, Key::FinGroupFPortSet, Key::FinGroupFLandSet, Key::FinGroupFStapleSupportSize,
     Key::FinGroupFPunchSupportSize, Key::FinGroupFPunchTypeSupport,
     Key::FinGroupFStapleTypeSupport, Key::FinGroupFSizeNotListed},
    {Fam::G, Key::FinGroupGPortSet, Key::FinGroupGLandSet, Key::FinGroupGStapleSupportSize,
     Key::FinGroupGPunchSupportSize, Key::FinGroupGPunchTypeSupport,
     Key::FinGroupGStapleTypeSupport, Key::FinGroupGSizeNotListed},
    {Fam::H, Key::FinGroupHPortSet, Key::FinGroupHLandSet, Key::FinGroupHStapleSupportSize,
     Key::FinGroupHPunchSupportSize, Key::FinGroupHPunchTypeSupport,
     Key::FinGroupHStapleTypeSupport, Key::FinGroupHSizeNotListed},
    {Fam::I, Key::FinGroupIPortSet, Key::FinGroupILandSet, Key::FinGroupIStapleSupportSize,
     Key::FinGroupIPunchSupportSize, Key::FinGroupIPunchTypeSupport,
     Key::FinGroupIStapleTypeSupport, Key::FinGroupISizeNotListed},
    {Fam::J, Key::FinLunmerePortSet, Key::FinLunmereLandSet, Key::FinLunmereStapleSupportSize,
     Key::FinLunmerePunchSupportSize, Key::FinLunmerePunchTypeSupport,
     Key::FinLunmereStapleTypeSupport, Key::FinLunmereSizeNotListed},
    {Fam::K, Key::FinGroupKPortSet, Key::FinGroupKLandSet, Key::FinGroupKStapleSupportSize,
     Key::FinGroupKPunchSupportSize, Key::FinGroupKPunchTypeSupport,
     Key::FinGroupKStapleTypeSupport, Key::FinGroupKSizeNotListed},
};

// Turns the family rows into an array indexed by key number, so a lookup is one subtraction. A key
// that no row names keeps Role::None and evaluates to 0.
constexpr auto kRoles = [] {
    std::array<KeyRole, kKeyLast - kKeyFirst + 1> roles{};
    for (KeyRole& r : roles)
        r = {Fam::A, Role::None};
    auto put = [&](unsigned key, Fam f, Role role) {
        // Without this test an absent key would give 0 - kKeyFirst, which wraps far past the
        // array.
        if (key != 0)
            roles[key - kKeyFirst] = {f, role};
    };
    for (const FamilyKeys& k : kFamilyKeys) {
        put(k.port, k.fam, Role::Port);
        put(k.land, k.fam, Role::Land);
        put(k.size0, k.fam, Role::Size0);
        put(k.size1, k.fam, Role::Size1);
        put(k.punch, k.fam, Role::Punch);
        put(k.staple, k.fam, Role::Staple);
        put(k.notListed, k.fam, Role::NotListed);
    }
    put(Key::FinCR42A4LTSet, Fam::C, Role::Extra);
    put(Key::FinCR42MiddleSet, Fam::C, Role::Extra);
    return roles;
}();

// What every rule of one read needs: the model, the output paper and the landscape flag, and
// the feed flags of the selected source once asked.
struct Env {
    SettingsContext* ctx;
    unsigned m;
    unsigned p;
    bool lc;
    // -1 means not asked yet. Real flags run from 0 to 3, so a 0 answer is remembered as well.
    int feed = -1;

    // The model, paper and landscape flag are read once here, and later changes to the settings do
    // not reach an existing Env. The paper is cut to 16 bits to match the lists.
    explicit Env(SettingsContext* c)
        : ctx(c), m(CondModelCode(c)), p(static_cast<uint16_t>(ItemGetOutputPaperSize(c))),
          lc(CondIsEffectiveLandscape(c) != 0) {}

    bool Installed(Fam f) const { return CondFinGroupInstalled(ctx, f) != 0; }
    bool Set(unsigned key) const { return CondGetCached(ctx, key) != 0; }
    // S0 and S1 ask whether the selected source holds the output paper at orientation 0 or 1.
    // Under automatic selection both can be true, through different trays.
    bool S0() const { return CondSelectedTrayHolds(ctx, p, 0) != 0; }
    bool S1() const { return CondSelectedTrayHolds(ctx, p, 1) != 0; }
    unsigned Feed() {
        if (feed < 0)
            feed = static_cast<int>(CondTrayFeedFlags(ctx, p));
        return static_cast<unsigned>(feed);
    }
};

// T(p, flag): the family's size test.
bool Size(const Env& e, Fam f, bool flag) {
    // `flag` widens the test for some families. For family A paper 11 passes only with the flag,
    // and paper 6 also needs the Fin2000 group. Staple rules ask without the flag, punch and
    // position rules mostly with it.
    const unsigned p = e.p;
    const bool listed = In(p, kListS);
    switch (f) {
    case Fam::A:
        return listed ||
               (flag && (p == 11 || (p == 6 && CondFinGroupInstalled(e.ctx, FinGroup::Fin2000))));
    case Fam::B:
        return listed;
    case Fam::C:
        return In(p, kListV);
    case Fam::D:
        // Papers 517 and 93 are in the list but are refused on models 146 and 175.
        return In(p, kListD) && !(In(e.m, {146, 175}) && In(p, {517, 93}));
    case Fam::E:
        return In(p, kListE) && !(In(e.m, {146, 175}) && In(p, {517, 93}));
    case Fam::F:
    case Fam::H:
        return listed || (e.m == 162 && p == 512) ||
               (flag && (p == 11 || (p == 6 && e.Installed(f))));
    case Fam::G:
        return listed || (flag && (p == 11 || (p == 6 && e.Installed(f))));
    case Fam::I:
        // Here paper 512 on model 162 needs the flag, whereas families F and H accept it either
        // way.
        return listed ||
               (flag && (p == 11 || (p == 6 && e.Installed(f)) || (e.m == 162 && p == 512) ||
                         (e.m == 165 && CondIsFreeSizePaper(p))));
    case Fam::J:
        return In(p, kListJ) || (flag && p == 6 && e.Installed(f));
    case Fam::K:
        return In(p, kListK) || (flag && (p == 11 || p == 6));
    default: // the sub-groups of family A are no families
        return false;
    }
}

// N(p): the paper is not in the family's list.
bool NotListed(const Env& e, Fam f) {
    // Installation is not asked, so the not-listed key can answer 1 for a family that is absent.
    switch (f) {
    case Fam::J:
        return !In(e.p, kListJNot);
    case Fam::K:
        return !In(e.p, kListKNot);
    default:
        return !In(e.p, kListU);
    }
}

bool PortOrLand(Env& e, Fam f, bool land) {
    if (!e.Installed(f))
        return false;
    const unsigned p = e.p;
    // For most families portrait needs the paper at orientation 0, and landscape needs orientation
    // 1 and a paper outside kListL. Family A with paper 8 at orientation 1 gets no landscape
    // because 8 is in that list, while paper 9 does.
    const bool notL = !In(p, kListL);
    switch (f) {
    case Fam::C:
        // Family C does not ask Size here. Papers 1, 9 and 13 are absent from kListL, so they
        // count only as landscape; A4LetterKeyC covers 1 and 9 at orientation 0.
        return land ? In(p, {1, 9, 13}) && e.S1() : In(p, kListL) && e.S0();
    case Fam::D:
        if (land)
            return !(e.m == 131 && p == 7) && Size(e, f, false) && notL && e.S1();
        return !In(p, {7, 13, 93}) && Size(e, f, false) && e.S0();
    case Fam::E:
        if (land)
            return Size(e, f, false) && notL && e.S1();
        return !(e.m == 142 && p == 512) && Size(e, f, false) && e.S0();
    case Fam::F:
    case Fam::G:
    case Fam::H:
    case Fam::I:
        // Size with the flag accepts paper 11 for these families, so model 138 has to be refused
        // before the common test.
        if (e.m == 138 && p == 11)
            return false;
        break;
    default:
        break;
    }
    return Size(e, f, true) && (land ? notL && e.S1() : e.S0());
}

bool SizeKey(const Env& e, Fam f, bool flag) {
    // Paper 13 is not in family C's list and counts only when the selected source feeds it at
    // orientation 1.
    if (f == Fam::C) // 791
        return Size(e, f, false) || (e.p == 13 && e.S1());
    // Only the second size key loses these papers. The first still accepts them, as both are in
    // kListS.
    if (flag && In(f, {Fam::F, Fam::G, Fam::H, Fam::I}) && e.m == 158 && In(e.p, {517, 93}))
        return false;
    return Size(e, f, flag);
}

// G1 and G2: a corner the sheet's feed direction reaches for the position's first and second
// groups.
struct Feed {
    // `p` is set when a serving tray holds the paper at orientation 0, `q` when one holds it at
    // another orientation. Both can be set under automatic selection.
    bool p, q;
};
// With only `p` set, a portrait job satisfies G1 and a landscape job G2; with only `q` it is the
// other way round. With both set, G1 and G2 hold for either job.
bool G1(const Feed& f, bool lc) {
    return (f.p && !lc) || (f.q && lc);
}
bool G2(const Feed& f, bool lc) {
    return (f.p && lc) || (f.q && !lc);
}

Feed FeedOf(Env& e) {
    const unsigned flags = e.Feed();
    return {(flags & 1) != 0, (flags & 2) != 0};
}

// Position 68 (both corners) of families F, G, I and K.
bool BothCorners(const Env& e, Fam f, const Feed& feed) {
    const unsigned p = e.p, m = e.m;
    switch (f) {
    case Fam::F:
        if (m == 144)
            return feed.p && !In(p, {5, 7, 13, 14, 93, 513, 514, 517});
        if (m == 162)
            return feed.p && p != 13;
        if (In(m, {158, 173}))
            return feed.p && !In(p, {7, 13, 14, 93, 513, 514, 517});
        return feed.p && !In(p, {5, 13});
    case Fam::G:
    case Fam::I:
        return e.Set(Key::rdmOutputOptionTypeFinBF) && feed.p &&
               !(m == 144 ? In(p, {7, 13, 93, 513, 514}) : In(p, {5, 13}));
    case Fam::K:
        return feed.p && !(m == 162 ? In(p, {5, 7, 14, 513, 514}) : In(p, {5, 13}));
    default:
        return false;
    }
}

bool StapleKey(Env& e, Fam f) {
    // The narrow size test is meant here: paper 6 or 11, which families such as A accept with the
    // flag, cannot be stapled. Zero feed flags mean no serving tray holds the output paper.
    if (!e.Installed(f) || !Size(e, f, false) || e.Feed() == 0)
        return false;
    const auto s = static_cast<unsigned>(CondGetCached(e.ctx, Key::rdmStapleType));
    Feed feed = FeedOf(e);
    const bool lc = e.lc;
    switch (f) {
    case Fam::A:
        // With `q` dropped, only a tray at orientation 0 can satisfy the corner types. Types 49
        // and 50 below do not look at the feed and still hold.
        if (e.m == 150 && In(e.p, kListL))
            feed.q = false;
        if (In(s, {17, 18, 33, 65}))
            return G1(feed, lc);
        if (In(s, {1, 2, 34, 66, 67}))
            return G2(feed, lc);
        return In(s, {49, 50});
    case Fam::B:
        return (s == 33 && G1(feed, lc)) || (s == 34 && G2(feed, lc));
    case Fam::D:
        // Paper 13 counts only at the other orientation for family D, which agrees with its
        // portrait key refusing that paper.
        if (e.p == 13)
            feed.p = false;
        // For family D types 49 and 50 are tied to a direction, unlike in families A and E, where
        // they hold for either feed.
        return (s == 49 && G1(feed, lc)) || (s == 50 && G2(feed, lc));
    case Fam::E:
        if (s == 65)
            return G1(feed, lc);
        if (In(s, {66, 67}))
            return G2(feed, lc);
        return In(s, {49, 50});
    case Fam::J: {
        // The copy removes orientation 0 for paper 13 in every staple test of family J, so type 68
        // cannot hold for that paper.
        const Feed j{feed.p && e.p != 13, feed.q};
        if (In(s, {33, 65}))
            return G1(j, lc);
        if (In(s, {34, 66, 67}))
            return G2(j, lc);
        if (In(s, {49, 50}))
            return j.p || j.q;
        return s == 68 && j.p;
    }
    default: // F, G, H, I, K
        if (In(s, {33, 65}))
            return G1(feed, lc);
        if (In(s, {34, 66, 67}))
            return G2(feed, lc);
        if (In(s, {49, 50}))
            return feed.p || feed.q;
        // Family H reaches this line too, but BothCorners has no case for it and answers false.
        return s == 68 && BothCorners(e, f, feed);
    }
}

// Keys 789 (A4 and Letter fed portrait) and 790 (middle position) of family C.
bool A4LetterKeyC(Env& e) {
    return e.Installed(Fam::C) && In(e.p, {1, 9}) && e.S0();
}
bool MiddleKeyC(Env& e) {
    const unsigned p = e.p;
    // Paper 5 is in kListL, so it needs this extra condition to be limited to models 151 and 174.
    return e.Installed(Fam::C) && (p != 5 || In(e.m, {151, 174})) &&
           (In(p, {1, 9}) || In(p, kListL)) && e.S0();
}

// Key 792: family C's staple position from its own keys.
bool StapleKeyC(Env& e) {
    const auto s = static_cast<unsigned>(CondGetCached(e.ctx, Key::rdmStapleType));
    const bool port = PortOrLand(e, Fam::C, false);
    const bool land = PortOrLand(e, Fam::C, true);
    const bool a4lt = A4LetterKeyC(e);
    const bool lc = e.lc;
    // Only model 174 gives types 49 and 50 a meaning for family C. On other models they match no
    // test below and the result is false.
    if (e.m == 174 && s == 49)
        return (port || a4lt) && !lc;
    if (e.m == 174 && s == 50)
        return (port || a4lt) && lc;
    if (In(s, {33, 34}))
        return port || land || a4lt;
    // The same pairing as G1, with the portrait key in place of `p` and the landscape key in place
    // of `q`. Paper 9 held only at orientation 0 sets just `a4lt`, so type 33 holds but 65 does
    // not.
    if (s == 65)
        return (port && !lc) || (land && lc);
    if (In(s, {66, 67}))
        return (port && lc) || (land && !lc);
    return s == 68 && MiddleKeyC(e);
}

// Groups of punch types: bit 0 types 1-3, bit 1 17-19, bit 2 33-35, bit 3 49-51, bit 4 66.
constexpr unsigned kPunch1 = 1, kPunch17 = 2, kPunch33 = 4, kPunch49 = 8, kPunch66 = 16;
// A type outside the groups gives 0. PunchKey then refuses it even when every group is allowed,
// because the mask test finds no common bit.
unsigned PunchGroup(unsigned c) {
    if (c >= 1 && c <= 3)
        return kPunch1;
    if (c >= 17 && c <= 19)
        return kPunch17;
    if (c >= 33 && c <= 35)
        return kPunch33;
    if (c >= 49 && c <= 51)
        return kPunch49;
    return c == 66 ? kPunch66 : 0;
}

struct SubModel {
    uint16_t key;
    unsigned types;
};

// The punch types the first installed sub-model of the family allows; every type with none.
unsigned AllowedPunchTypes(const Env& e, Fam f) {
    const bool fin4 = e.m == 158; // family G's keys
    const uint16_t gNA = fin4 ? Key::rdmOutputOption2TypeFIN4NA2 : Key::rdmOutputOption2TypeFIN2NA,
                   gEU = fin4 ? Key::rdmOutputOption2TypeFIN4EU : Key::rdmOutputOption2TypeFIN2EU,
                   gNE = fin4 ? Key::rdmOutputOption2TypeFIN4NE : Key::rdmOutputOption2TypeFIN2NE,
                   gNoPunch = fin4 ? Key::rdmOutputOption2TypeFIN4NoPunch
                                   : Key::rdmOutputOption2TypeFIN2NoPunch;
    // On model 144 this is 1 | 2, types 1-3 and 17-19; on model 165 it is 1 | 16, types 1-3 and
    // 66. Other models get types 1-3 alone.
    const unsigned fin100 = kPunch1 | (e.m == 144 ? kPunch17 : 0u) | (e.m == 165 ? kPunch66 : 0u);
    // Family A fills all eight entries, and `add` does not check the bound. A further sub-model
    // there needs a larger array.
    SubModel models[8] = {};
    int count = 0;
    auto add = [&](uint16_t key, unsigned types) { models[count++] = {key, types}; };
    const unsigned na = kPunch1 | kPunch17, eu = kPunch1 | kPunch33;
    switch (f) {
    case Fam::A:
        // The order of the calls is the order of precedence. If both Fin2000 and Fin2000NA read as
        // set, the earlier entry wins and only types 1-3 are allowed.
        for (uint16_t key :
             {Key::rdmOutputOptionTypeFin2000, Key::rdmOutputOptionTypeFin3000,
              Key::rdmOutputOption2TypeFin3000NA2, Key::rdmOutputOption2TypeFin3000EU2})
            add(key, kPunch1);
        add(Key::rdmOutputOptionTypeFin2000NA, na);
        add(Key::rdmOutputOptionTypeFin2000EU, eu);
        add(Key::rdmOutputOptionTypeFin2000NE, kPunch49);
        add(Key::rdmOutputOption2TypeFin3000NA3, kPunch17);
        break;
    case Fam::F:
    case Fam::H:
        add(f == Fam::F ? Key::rdmOutputOption2TypeFinMF : Key::rdmOutputOption2TypeFin50, kPunch1);
        add(f == Fam::F ? Key::rdmOutputOption2TypeFIN1NA : Key::rdmOutputOption2TypeFIN2NA, na);
        add(f == Fam::F ? Key::rdmOutputOption2TypeFIN1EU : Key::rdmOutputOption2TypeFIN2EU, eu);
        add(f == Fam::F ? Key::rdmOutputOption2TypeFIN1NE : Key::rdmOutputOption2TypeFIN2NE,
            kPunch49);
        break;
    case Fam::G:
        add(gNA, kPunch1);
        add(gNE, kPunch1);
        add(gEU, kPunch17);
        add(gNoPunch, kPunch33);
        break;
    case Fam::I:
        add(Key::rdmOutputOption2TypeFin100, fin100);
        add(Key::rdmOutputOption2TypeFIN3NA, na);
        add(Key::rdmOutputOption2TypeFIN3EU, eu);
        add(Key::rdmOutputOption2TypeFIN3NE, kPunch49);
        break;
    case Fam::J:
    case Fam::K:
        add(Key::rdmOutputOption2TypeFin1Dom, kPunch1);
        add(Key::rdmOutputOption2TypeFIN4NA2, na);
        // The same option allows types 33-35 for family K but not for family J, where Fin2Dom
        // stands for them.
        add(Key::rdmOutputOption2TypeFIN4EU, f == Fam::J ? kPunch1 : eu);
        add(Key::rdmOutputOption2TypeFIN4NE, kPunch49);
        if (f == Fam::J)
            add(Key::rdmOutputOption2TypeFin2Dom, kPunch33);
        break;
    default:
        return 0;
    }
    for (int i = 0; i < count; ++i)
        if (e.Set(models[i].key))
            return models[i].types;
    // No listed sub-model is installed, so nothing narrows the types here and the rules in
    // PunchKey decide alone.
    return ~0u;
}

// The family's own no-punch option is installed. Family G has none: its "no punch" option is
// a sub-model that punches types 33-35.
bool NoPunch(const Env& e, Fam f) {
    switch (f) {
    case Fam::A:
        return e.Set(Key::rdmOutputOptionTypeFin2000NoPunch) ||
               e.Set(Key::rdmOutputOption2TypeFin3000NoPunch);
    case Fam::F:
        return e.Set(Key::rdmOutputOption2TypeFIN1NoPunch);
    case Fam::H:
        return e.Set(Key::rdmOutputOption2TypeFIN2NoPunch);
    case Fam::I:
        return e.Set(Key::rdmOutputOption2TypeFIN3NoPunch);
    case Fam::J:
    case Fam::K:
        return e.Set(Key::rdmOutputOption2TypeFIN4NoPunch);
    default:
        return false;
    }
}

// The punch rule of families G and I for types 1-3, 17-19 and 33-35. `sub17` and `sub33` are
// the sub-models that close the opposite-feed branch on model 144.
bool PunchLikeG(const Env& e, unsigned c, const Feed& feed, bool n, bool sub17, bool sub33) {
    const bool lc = e.lc;
    const unsigned p = e.p;
    const bool m144 = e.m == 144;
    if (c == 1)
        return G1(feed, lc);
    if (In(c, {2, 3}))
        return G2(feed, lc);
    if (In(c, {17, 18, 19})) {
        // Closing `q` leaves the `p` branch open. On model 144 with sub17 and paper 6, types 17-19
        // can then hold only for a tray at orientation 0 whose paper is not in the family's list.
        const bool q = feed.q && !(m144 && sub17 && p == 6);
        // Paper 8 is not in kListU, so `n` is true and a portrait job fed at orientation 0 may use
        // type 17. Paper 9 is in the list, and then only the other orientation with a landscape
        // job works.
        return c == 17 ? (q && lc) || (feed.p && !lc && n) : (q && !lc) || (feed.p && lc && n);
    }
    if (In(c, {33, 34, 35})) {
        const bool q = feed.q && !(m144 && sub33 && (p == 6 || p == 13));
        // On model 144 the orientation 0 branch opens only with sub33 installed and a paper other
        // than 12; `n` is needed on every model.
        const bool pp = feed.p && (!m144 || (sub33 && p != 12)) && n;
        return c == 33 ? (q && lc) || (pp && !lc) : (q && !lc) || (pp && lc);
    }
    return false;
}

bool PunchKey(Env& e, Fam f) {
    // The size test runs with the flag here, so some papers that cannot be stapled, such as 11 for
    // family A, can still be punched.
    if (!e.Installed(f) || !Size(e, f, true) || e.Feed() == 0 || NoPunch(e, f))
        return false;
    const auto c = static_cast<unsigned>(CondGetCached(e.ctx, Key::rdmPunchType));
    if ((AllowedPunchTypes(e, f) & PunchGroup(c)) == 0)
        return false;
    if (In(f, {Fam::F, Fam::H, Fam::I}) && e.m == 158 && In(e.p, {517, 93}))
        return false;
    Feed feed = FeedOf(e);
    const bool lc = e.lc;
    const unsigned p = e.p;
    const bool n = NotListed(e, f);
    switch (f) {
    case Fam::G: {
        const bool fin4 = e.m == 158;
        // The two sub-models passed are the ones AllowedPunchTypes gives types 17-19 and 33-35 for
        // family G. Both places choose by model 158 and have to change together.
        return PunchLikeG(
            e, c, feed, n,
            e.Set(fin4 ? Key::rdmOutputOption2TypeFIN4EU : Key::rdmOutputOption2TypeFIN2EU),
            e.Set(fin4 ? Key::rdmOutputOption2TypeFIN4NoPunch
                       : Key::rdmOutputOption2TypeFIN2NoPunch));
    }
    case Fam::I:
        if (c == 49 || c == 50 || c == 51) {
            // Types 49-51 follow the G1 and G2 pairing without `n`. Only the orientation 0 side
            // closes, on model 144 with the NE sub-model and paper 6.
            const bool pp =
                feed.p && !(e.m == 144 && e.Set(Key::rdmOutputOption2TypeFIN3NE) && p == 6);
            return c == 49 ? (feed.q && lc) || (pp && !lc) : (feed.q && !lc) || (pp && lc);
        }
        // Type 66 holds only for a portrait job with the paper at orientation 0, and only for
        // paper 9 or a free size.
        if (c == 66)
            return feed.p && !lc && (p == 9 || CondIsFreeSizePaper(p));
        return PunchLikeG(e, c, feed, n, e.Set(Key::rdmOutputOption2TypeFIN3NA),
                          e.Set(Key::rdmOutputOption2TypeFIN3EU));
    case Fam::J: {
        const bool na2 = e.Set(Key::rdmOutputOption2TypeFIN4NA2);
        const bool letterA4 = In(p, {1, 9});
        if (c == 1 || c == 2 || c == 3) {
            // With the NA2 option, paper 12 loses orientation 0, and the other orientation is left
            // to papers 1 and 9. Paper 12 therefore cannot take types 1-3 at all.
            const bool pp = feed.p && !(na2 && p == 12);
            const bool qq = feed.q && (!na2 || letterA4);
            return c == 1 ? (pp && !lc) || (qq && lc) : (pp && lc) || (qq && !lc);
        }
        if (c == 17)
            return (feed.q && lc && letterA4) || (feed.p && !lc && n);
        if (c == 18 || c == 19)
            return (feed.q && !lc && letterA4) || (feed.p && lc && n);
        // Types 33-35 work for two papers only: 9 at the other orientation and 8 at orientation 0.
        if (c == 33)
            return (feed.q && lc && p == 9) || (feed.p && !lc && p == 8 && n);
        if (c == 34 || c == 35)
            return (feed.q && !lc && p == 9) || (feed.p && lc && p == 8 && n);
        if (c == 49)
            return G1(feed, lc);
        return In(c, {50, 51}) && G2(feed, lc);
    }
    default: { // A, F, H, K
        if (f == Fam::A && e.m == 150 && In(p, kListL))
            feed.q = false;
        bool q = feed.q;
        if ((f == Fam::F || f == Fam::K) && e.m == 144 && p == 6 &&
            (f == Fam::F
                 ? e.Set(Key::rdmOutputOption2TypeFIN1NA) || e.Set(Key::rdmOutputOption2TypeFIN1EU)
                 : e.Set(Key::rdmOutputOption2TypeFIN4NA2) ||
                       e.Set(Key::rdmOutputOption2TypeFIN4EU)))
            q = false; // closes the opposite-feed branches of types 17-19 and 33-35
        // These types read `feed` and not `q`, so the model 144 restriction above does not touch
        // them, while family A's change on model 150 does.
        if (In(c, {1, 49}))
            return G1(feed, lc);
        if (In(c, {2, 3, 50, 51}))
            return G2(feed, lc);
        if (In(c, {17, 33}))
            return (q && lc) || (feed.p && !lc && n);
        if (In(c, {18, 19, 34, 35}))
            return (q && !lc) || (feed.p && lc && n);
        return false;
    }
    }
}

int Direction(bool lc, bool first) {
    // A first-group position gives 1 in portrait and 2 in landscape; a second-group position gives
    // the opposite.
    return first == lc ? 2 : 1;
}

} // namespace

int CondTrayHoldsPaper(const SettingsContext* ctx, unsigned source, unsigned x) {
    const Trays trays = TraysOf(ctx, source);
    for (int i = 0; i < trays.count; ++i)
        if (Holds(ctx, trays.at[static_cast<size_t>(i)], x))
            return 1;
    return 0;
}

int CondTrayHoldsPaperOriented(const SettingsContext* ctx, unsigned source, unsigned x,
                               int32_t orientation) {
    const Trays trays = TraysOf(ctx, source);
    for (int i = 0; i < trays.count; ++i) {
        const Tray& t = trays.at[static_cast<size_t>(i)];
        if (!Holds(ctx, t, x))
            continue;
        // freeAnyOrient is set only for the manual source on model 165, so elsewhere the tray's
        // orientation must match exactly.
        if ((t.freeAnyOrient && CondIsFreeSizePaper(x)) || Orientation(ctx, t) == orientation)
            return 1;
    }
    return 0;
}

int CondSelectedTrayHolds(const SettingsContext* ctx, unsigned x, int32_t orientation) {
    const auto source = static_cast<unsigned>(CondGetCached(ctx, Key::dmDefaultSource));
    return CondTrayHoldsPaperOriented(ctx, source, x, orientation);
}

int CondMainTrayHolds(const SettingsContext* ctx, unsigned x, int32_t orientation) {
    auto source = static_cast<unsigned>(CondGetCached(ctx, Key::dmDefaultSource));
    // A model without an automatic tray reads automatic selection as tray 1, so one tray is tested
    // instead of all. CondSelectedTrayHolds makes no such change.
    if (source == kSourceAuto && !CondModelHasAutoTray(ctx))
        source = kSourceTray1;
    return CondTrayHoldsPaperOriented(ctx, source, x, orientation);
}

unsigned CondTrayFeedFlags(const SettingsContext* ctx, unsigned x) {
    const Trays trays =
        TraysOf(ctx, static_cast<unsigned>(CondGetCached(ctx, Key::dmDefaultSource)));
    unsigned flags = 0;
    for (int i = 0; i < trays.count; ++i) {
        const Tray& t = trays.at[static_cast<size_t>(i)];
        // Orientation 0 sets bit 0 and any other value bit 1. Two trays with the same paper in
        // different orientations give 3.
        if (Holds(ctx, t, x))
            flags |= Orientation(ctx, t) == 0 ? 1u : 2u;
    }
    return flags;
}

int CondClassifyFinishing(SettingsContext* ctx) {
    Env e(ctx);
    const Fam* found = nullptr;
    for (const Fam& f : kFamilies)
        if (e.Installed(f)) {
            found = &f;
            break;
        }
    if (!found)
        return 0;
    const Fam f = *found;
    // 0 means that no direction can be given, and both ForceFeed keys then answer 0.
    if (!Size(e, f, true))
        return 0;
    const bool lc = e.lc;
    // Punching is looked at before stapling, so when both are selected a recognised punch type
    // fixes the direction. A type that matches nothing here falls through to the staple rules.
    if (!In(f, {Fam::B, Fam::C, Fam::D, Fam::E}) && e.Set(Key::rdmFuncSelectPunch) &&
        !NoPunch(e, f)) {
        const auto c = static_cast<unsigned>(CondGetCached(ctx, Key::rdmPunchType));
        const bool wide = f != Fam::G; // family G knows no types 49-51 here
        if (In(c, {1, 17, 33}) || (wide && c == 49))
            return Direction(lc, true);
        if (In(c, {2, 3, 18, 19, 34, 35}) || (wide && In(c, {50, 51})))
            return Direction(lc, false);
        if (f == Fam::I && c == 66)
            return 1;
    }
    // 3 stands for finishing that demands no particular direction. It equals neither 1 nor 2, so
    // both ForceFeed keys answer 0.
    if (CondGetCached(ctx, Key::rdmFuncSelectStaple) != 1)
        return 3;
    const auto s = static_cast<unsigned>(CondGetCached(ctx, Key::rdmStapleType));
    const int first = Direction(lc, true), second = Direction(lc, false);
    switch (f) {
    case Fam::B:
        return s == 33 ? first : s == 34 ? second : 0;
    case Fam::C:
        return In(s, {33, 34}) ? 3 : s == 65 ? first : In(s, {66, 67}) ? second : s == 68 ? 1 : 0;
    case Fam::D:
        return s == 49 ? first : s == 50 ? second : 0;
    case Fam::E:
        return In(s, {49, 50}) ? 3 : s == 65 ? first : In(s, {66, 67}) ? second : 0;
    default:
        if (In(s, {33, 65}))
            return first;
        if (In(s, {34, 66, 67}))
            return second;
        if (In(s, {49, 50}))
            return 3;
        // Type 68 gives 1 whatever the landscape flag says, in line with the staple rules, which
        // accept it only at orientation 0 and never for families A and H.
        return s == 68 && !In(f, {Fam::A, Fam::H}) ? 1 : 0;
    }
}

int32_t CondEvalComputedKey(SettingsContext* ctx, unsigned key) {
    if (!ctx || key < kKeyFirst || key > kKeyLast)
        return 0;
    switch (key) {
    case Key::PrintPaperOrient:
        return CondIsEffectiveLandscape(ctx);
    case Key::SameSizeAuto:
    case Key::SameSizeTray1:
    case Key::SameSizeTray2:
    case Key::SameSizeTray3:
    case Key::SameSizeTray4:
    case Key::SameSizeLCT:
    case Key::SameSizeManual:
    case Key::SameSizeSource256:
    case Key::SameSizeSource261:
    case Key::SameSizeSource262:
    case Key::SameSizeSource263:
    case Key::SameSizeSource287:
    case Key::SameSizeSource288:
    case Key::SameSizeSource289:
    case Key::SameSizeSource290:
    case Key::SameSizeSource295:
    case Key::SameSizeSource296: {
        // Key names and source numbers do not run in step: SameSizeTray2 asks source 3 and
        // SameSizeTray3 source 2, and two keys share source 256.
        static constexpr struct {
            uint16_t key, source;
        } kSameSize[] = {{Key::SameSizeAuto, 7},        {Key::SameSizeTray1, 1},
                         {Key::SameSizeTray2, 3},       {Key::SameSizeTray3, 2},
                         {Key::SameSizeTray4, 256},     {Key::SameSizeSource256, 256},
                         {Key::SameSizeLCT, 11},        {Key::SameSizeManual, 4},
                         {Key::SameSizeSource261, 261}, {Key::SameSizeSource262, 262},
                         {Key::SameSizeSource263, 263}, {Key::SameSizeSource287, 287},
                         {Key::SameSizeSource288, 288}, {Key::SameSizeSource289, 289},
                         {Key::SameSizeSource290, 290}, {Key::SameSizeSource295, 295},
                         {Key::SameSizeSource296, 296}};
        const auto p = static_cast<uint16_t>(ItemGetOutputPaperSize(ctx));
        for (const auto& row : kSameSize)
            if (row.key == key)
                return CondTrayHoldsPaper(ctx, row.source, p);
        return 0;
    }
    case Key::ForceFeedPort:
    case Key::ForceFeedLand:
        // The classification is compared with 1 for ForceFeedPort and 2 for ForceFeedLand, which
        // needs the two keys to have consecutive numbers.
        return CondClassifyFinishing(ctx) == static_cast<int>(key - Key::ForceFeedPort) + 1;
    case Key::ResolutionOverCheck: {
        // The check re-derives the paper fields, which asks the rules about their options: a
        // rule that reads this key again meanwhile gets 0 instead of starting another check.
        WorkArea* w = ctx->work;
        const CondStorageServices* storage = storageServices.load();
        if (!w || w->condResolutionCheck || !storage || !storage->resolutionFit)
            return 0;
        w->condResolutionCheck = 1;
        // The service's 0 becomes an answer of 1, and any other return becomes 0.
        const int fits = storage->resolutionFit(ctx, 1, 1) == 0;
        // The mark lives in the work area, so leaving it set would make every later read of this
        // key answer 0.
        w->condResolutionCheck = 0;
        return fits;
    }
    case Key::SamePaperCoverSrcTray:
    case Key::SamePaperMarkSrcTray:
    case Key::SamePaperBackCoverSrcTray:
    case Key::SamePaperChapterSrcTray:
    case Key::SamePaperReverseCoverSrcTray: {
        // Indexed by the distance from SamePaperCoverSrcTray, so the order here must follow the
        // numbers of the five keys.
        static constexpr uint16_t kTrayKeys[] = {Key::rdmCoverInputTray, Key::rdmMPInputTray,
                                                 Key::rdmBackCoverInputTray, Key::wdmChapterTray,
                                                 Key::rdmReverseCoverInputTray};
        const auto source = static_cast<unsigned>(
            CondGetCached(ctx, kTrayKeys[key - Key::SamePaperCoverSrcTray]) & 0xFFFF);
        uint16_t paper = 0xFFFF;
        int32_t orientation = -1;
        if (!CondGetTrayPaper(ctx, source, &paper, &orientation))
            return 0;
        // Under automatic selection, or from a tray without the document's paper (which the
        // job then leaves for automatic selection), the document prints on its own paper: the
        // special page's tray must hold that. Counted as the main tray, automatic selection
        // would find the special page's paper in that tray itself.
        if (CondModelHasAutoTray(ctx)) {
            const auto main = static_cast<unsigned>(CondGetCached(ctx, Key::dmDefaultSource));
            const unsigned document = ItemGetOutputPaperSize(ctx);
            if (main == kSourceAuto || !CondTrayHoldsPaper(ctx, main, document))
                return CondTrayHoldsPaper(ctx, source, document);
        }
        return CondMainTrayHolds(ctx, paper, orientation);
    }
    case Key::UseDefaultPaperFit:
        return CondUseDefaultPaperFit(ctx);
    case Key::PaperClass1:
    case Key::PaperClass2:
    case Key::PaperClass3:
        // Turns the key into a class number from 1 to 3, which again relies on consecutive key
        // numbers.
        return CondPaperClassIs(ctx, key - Key::PaperClass1 + 1);
    case Key::CanFeedPaperLand:
        return CondCanFeedPaper(ctx, 1);
    case Key::CanFeedPaperPort:
        return CondCanFeedPaper(ctx, 0);
    default:
        break;
    }
    const KeyRole role = kRoles[key - kKeyFirst];
    // Built only for keys the switch did not answer, so the others do not pay for reading the
    // model, paper and orientation.
    Env e(ctx);
    switch (role.role) {
    case Role::Port:
        return PortOrLand(e, role.fam, false);
    case Role::Land:
        return PortOrLand(e, role.fam, true);
    case Role::Size0:
        return SizeKey(e, role.fam, false);
    case Role::Size1:
        return SizeKey(e, role.fam, true);
    case Role::Punch:
        return PunchKey(e, role.fam);
    case Role::Staple:
        // Family C has its own rule because StapleKey has no case for it and would treat it like F
        // to K.
        return role.fam == Fam::C ? StapleKeyC(e) : StapleKey(e, role.fam);
    case Role::NotListed:
        return NotListed(e, role.fam);
    case Role::Extra:
        return key == Key::FinCR42A4LTSet ? A4LetterKeyC(e) : MiddleKeyC(e);
    case Role::None:
        break;
    }
    return 0;
}

void CondSetStorageServices(const CondStorageServices* services) {
    // Only the pointer is kept, so the object must stay alive while keys can be evaluated. Passing
    // null makes ResolutionOverCheck answer 0 again.
    storageServices.store(services);
}
