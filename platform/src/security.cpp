// Versions, identity, tokens, SIDs, ACLs, descriptors and access checks, answered from the
// simulated user: the token's groups are the user, Everyone, Authenticated Users, Users and,
// for an administrator, Administrators.
#include "env_state.h"
#include "handles.h"
#include "object_security.h"
#include "file_security.h"
#include "path_map.h"
#include "plat_paths.h"
#include "plat_util.h"
#include "spool_store.h"
#include "win/winsec.h"
#include "win/winsync.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// ---- SIDs as bytes: revision, count, 6-byte authority, count 32-bit sub-authorities.
std::vector<BYTE> MakeSid(BYTE authority, std::initializer_list<DWORD> subs) {
    // The size is the 8-byte header plus four bytes per sub-authority. UserSid passes five of
    // them, so its SID takes 8 + 20 = 28 bytes.
    std::vector<BYTE> sid(8 + 4 * subs.size(), 0);
    sid[0] = SID_REVISION;
    sid[1] = static_cast<BYTE>(subs.size());
    // The authority is a 6-byte big-endian number at bytes 2 to 7, so a value that fits one byte
    // goes into the last of them and the others stay zero.
    sid[7] = authority;
    size_t i = 8;
    for (DWORD s : subs) {
        std::memcpy(&sid[i], &s, 4);
        i += 4;
    }
    return sid;
}

// Looks at the first two bytes alone, so the caller must know that the memory holds the whole SID.
// With at most 15 sub-authorities SidLength stays at or below 68 bytes.
bool SidValid(const void* sid) {
    auto* b = static_cast<const BYTE*>(sid);
    return b != nullptr && b[0] == SID_REVISION && b[1] <= 15;
}

// Reads the count byte without a null check; call SidValid first, as SidEqual, GetLengthSid and
// CopySid do.
DWORD SidLength(const void* sid) {
    return 8 + 4u * static_cast<const BYTE*>(sid)[1];
}

// The validity tests come first because SidLength reads through both pointers, and the lengths
// must match before memcmp may run over both. An invalid SID equals nothing, not even itself.
bool SidEqual(const void* a, const void* b) {
    return SidValid(a) && SidValid(b) && SidLength(a) == SidLength(b) &&
           std::memcmp(a, b, SidLength(a)) == 0;
}

// ---- Tokens
class TokenObject : public PlatObject {
  public:
    // AccessCheck and CheckTokenMembership refuse a token opened with this off. It plays no part
    // in which SIDs the token holds.
    bool impersonation = false;
    std::u16string user;
    // The position of the first entry matters: the default DACL, recorded file owners and the
    // TokenUser query read groups[0], so new groups have to be added after it.
    std::vector<std::vector<BYTE>> groups; // [0] is the user
};

// Decides whether OpenThreadToken finds a token. It does not switch to another user: the token
// made while it is on names the same simulated user.
thread_local bool threadImpersonating = false;
// Between RevertToPrinterSelf and ImpersonatePrinterClient the thread works as the spooler.
thread_local bool threadAsSpooler = false;
// Depth of the PlatAsSystem scopes of the thread.
thread_local int threadAsSystem = 0;
} // namespace

// Reports the spooler role alone. A thread inside a PlatAsSystem scope answers false here,
// although CurrentIdentity gives both the system's rights.
bool PlatThreadIsSpooler() {
    return threadAsSpooler;
}

namespace {

// The last sub-authority is derived from the name and falls between 1000 and 9999. Owners written
// to security.ini are matched against this result later, so a changed formula would orphan them.
// The hash tells upper from lower case, so two spellings of a name give different SIDs.
std::vector<BYTE> UserSid(const std::u16string& name) {
    DWORD rid = 1000 + static_cast<DWORD>(std::hash<std::u16string>{}(name) % 9000);
    return MakeSid(5, {21, 1004336348, 1177238915, 682003330, rid});
}

// Each call builds a new snapshot of the user and groups. A token opened earlier keeps its old
// groups when the simulated user changes.
std::shared_ptr<TokenObject> MakeToken(bool impersonation) {
    auto t = std::make_shared<TokenObject>();
    t->impersonation = impersonation;
    t->user = PlatUserName();
    t->groups.push_back(UserSid(t->user));
    t->groups.push_back(MakeSid(1, {SECURITY_WORLD_RID}));
    t->groups.push_back(MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID}));
    t->groups.push_back(MakeSid(5, {4})); // INTERACTIVE: the user logged on at the machine
    t->groups.push_back(MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}));
    // This extra group is what gives an administrator full control through the built-in folder
    // ACLs, which have an entry for it.
    if (PlatUserIsAdmin())
        t->groups.push_back(MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}));
    return t;
}

// An invalid SID is a member of no token, since SidEqual rejects it.
bool InToken(const TokenObject& t, const void* sid) {
    for (const auto& g : t.groups)
        if (SidEqual(g.data(), sid))
            return true;
    return false;
}

// Lets a caller set the last error and return FALSE in one statement.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Folds a null pointer and an unknown revision into one null result, so the setters need a single
// test.
SECURITY_DESCRIPTOR* Descriptor(PSECURITY_DESCRIPTOR sd) {
    auto* d = static_cast<SECURITY_DESCRIPTOR*>(sd);
    return d && d->Revision == SECURITY_DESCRIPTOR_REVISION ? d : nullptr;
}

// Sets the owner or the group of a descriptor with its defaulted bit.
BOOL SetDescriptorSid(PSECURITY_DESCRIPTOR sd, PSID SECURITY_DESCRIPTOR::*field, PSID sid,
                      WORD defaultedBit, BOOL defaulted) {
    // The member pointer picks Owner or Group. The SID's address is stored and its bytes are not
    // copied, so the SID must outlive the descriptor.
    SECURITY_DESCRIPTOR* d = Descriptor(sd);
    if (d == nullptr)
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    d->*field = sid;
    // The other control bits are kept. The cast is needed because the bit operations are done in a
    // wider type than WORD.
    d->Control =
        static_cast<WORD>(defaulted ? d->Control | defaultedBit : d->Control & ~defaultedBit);
    return TRUE;
}

// Walks the ACEs of an ACL; false when it is malformed.
bool ForEachAce(const ACL* acl, const std::function<void(const BYTE* ace)>& visit) {
    // The visitor runs on the ACEs in front of a malformed one before false is returned, so a
    // visitor with side effects may have done part of its work. AclUsed and AllowedAndDenied
    // ignore the result and count on an ACL that was checked before.
    auto* base = reinterpret_cast<const BYTE*>(acl);
    size_t offset = sizeof(ACL);
    for (WORD i = 0; i < acl->AceCount; ++i) {
        // The header has to lie inside the ACL before its size field can be read.
        if (offset + sizeof(ACE_HEADER) > acl->AclSize)
            return false;
        ACE_HEADER h;
        std::memcpy(&h, base + offset, sizeof(h));
        // A size smaller than the header would put the next step inside this ACE, and one past
        // AclSize would send the visitor beyond the end.
        if (h.AceSize < sizeof(ACE_HEADER) || offset + h.AceSize > acl->AclSize)
            return false;
        visit(base + offset);
        offset += h.AceSize;
    }
    return true;
}

// Gives the bytes really taken, not the capacity in AclSize. An ACL of 100 bytes with one 20-byte
// ACE uses 8 + 20 = 28; AddAce takes the difference as free room, and the copies kept of an ACL
// are cut to this length.
size_t AclUsed(const ACL* acl) {
    size_t used = sizeof(ACL);
    ForEachAce(acl, [&](const BYTE* ace) {
        ACE_HEADER h;
        std::memcpy(&h, ace, sizeof(h));
        used += h.AceSize;
    });
    return used;
}

// The tests run from cheap to deep: the pointer, then the header fields, and only then the walk
// that relies on AclSize. The SIDs inside the ACEs are not looked at.
bool AclValid(const ACL* acl) {
    return acl != nullptr && (acl->AclRevision == 2 || acl->AclRevision == 4) &&
           acl->AclSize >= sizeof(ACL) && ForEachAce(acl, [](const BYTE*) {});
}

// Adds the specific rights for each generic bit and clears the four generic bits at the end, so
// masks can be compared bit by bit. With kFileMapping, GENERIC_READ turns into 0x00120089.
void MapGeneric(DWORD* mask, const GENERIC_MAPPING& mapping) {
    DWORD m = *mask;
    if (m & GENERIC_READ)
        m |= mapping.GenericRead;
    if (m & GENERIC_WRITE)
        m |= mapping.GenericWrite;
    if (m & GENERIC_EXECUTE)
        m |= mapping.GenericExecute;
    if (m & GENERIC_ALL)
        m |= mapping.GenericAll;
    *mask = m & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

// The rights the ACEs of a DACL that apply to the token allow and deny, in order: a right denied
// before it is allowed stays denied. `applies` (by the ACE's flags) leaves ACEs out.
void AllowedAndDenied(const TokenObject& token, const ACL* dacl, const GENERIC_MAPPING& mapping,
                      const std::function<bool(BYTE flags)>& applies, DWORD* allowed,
                      DWORD* denied) {
    // Each ACE adds only bits that the opposite set has not claimed yet. Deny 0x2 followed by
    // allow 0x3 ends with allowed 0x1 and denied 0x2; in the other order allowed is 0x3 and denied
    // 0. The caller must start both sets at 0, because this adds to them.
    ForEachAce(dacl, [&](const BYTE* ace) {
        ACE_HEADER h;
        DWORD mask;
        std::memcpy(&h, ace, sizeof(h));
        // The mask follows the 4-byte header, and the SID starts at offset 8.
        std::memcpy(&mask, ace + 4, sizeof(mask));
        // 16 bytes are the least an ACE can have here: header, mask and a SID without
        // sub-authorities. The size is tested before the SID is read. A null `applies` leaves no
        // ACE out.
        if (h.AceSize < 8 + 8 || !InToken(token, ace + 8) || (applies && !applies(h.AceFlags)))
            return;
        // Mapped before the sets are combined, so that a generic right in one ACE meets the
        // specific rights of another.
        MapGeneric(&mask, mapping);
        if (h.AceType == ACCESS_ALLOWED_ACE_TYPE)
            *allowed |= mask & ~*denied;
        else if (h.AceType == ACCESS_DENIED_ACE_TYPE)
            *denied |= mask & ~*allowed;
    });
}

// The rights of `desired` a token is granted by a DACL (null: no DACL, everything), walking
// the ACEs in order: a right denied before it is allowed stays denied. MAXIMUM_ALLOWED asks
// for all that is allowed; otherwise every asked right must be granted, else 0.
DWORD Granted(const TokenObject& token, const ACL* dacl, DWORD desired,
              const GENERIC_MAPPING& mapping) {
    MapGeneric(&desired, mapping);
    // Remembered and then removed from the request, since no ACE grants this bit itself and it
    // would count as a missing right below.
    const bool maximum = (desired & MAXIMUM_ALLOWED) != 0;
    desired &= ~static_cast<DWORD>(MAXIMUM_ALLOWED);
    DWORD allowed = 0, denied = 0;
    // A null DACL grants everything, but a DACL without ACEs goes through the walk and grants
    // nothing. Adding `desired` makes an explicit request pass even for bits outside the mapping.
    if (dacl == nullptr) {
        allowed = mapping.GenericAll | STANDARD_RIGHTS_ALL | desired;
    } else {
        AllowedAndDenied(token, dacl, mapping, nullptr, &allowed, &denied);
    }
    // Rights named next to MAXIMUM_ALLOWED must still all be allowed. With allowed 0x1, a plain
    // request for 0x3 returns 0 and not the part that would be granted.
    if (maximum)
        return (desired & ~allowed) == 0 ? allowed : 0;
    return (desired & ~allowed) == 0 ? desired : 0;
}

// ---- Folders of the simulated user
std::u16string ProfileDir() {
    return u"C:\\Users\\" + PlatUserName();
}

// Reports nothing: a path that cannot be mapped is passed over, and the callers still return the
// Windows path.
void MakeHostDir(const std::u16string& windowsPath) {
    std::string host;
    if (PlatMapPath(windowsPath.c_str(), &host))
        PlatMakeDirs(host);
}

// Hot: asked at every cache hit of a context creation (kept with the hit's other code).
[[gnu::hot]] BOOL CopyOut(std::u16string_view text, LPWSTR buffer, LPDWORD size, DWORD shortError,
                          bool sizeWithoutNulOnSuccess) {
    // On entry *size is the buffer's capacity in characters, and on a short or null buffer it
    // becomes the needed count with the terminator. For "Ann" that is 4, so a capacity of 3 fails
    // with `shortError` and leaves the buffer untouched.
    if (size == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD needed = static_cast<DWORD>(text.size() + 1);
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        return Fail(shortError);
    }
    // The text is a view that need not end in a zero, so the terminator is written separately.
    std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = 0;
    *size = sizeWithoutNulOnSuccess ? needed - 1 : needed;
    return TRUE;
}

// Changes the letters a to z and nothing else, so names with other letters match only when these
// are written the same way.
std::u16string Upper(const char16_t* s) {
    std::u16string out;
    for (; *s; ++s)
        out.push_back(*s >= u'a' && *s <= u'z' ? static_cast<char16_t>(*s - 32) : *s);
    return out;
}

// The name must already be in upper case, because the rows are compared exactly. The rows are
// built on each call and so follow the current user; *value is left alone when nothing matches.
bool DefaultVariable(const std::u16string& name, std::u16string* value) {
    std::u16string user = PlatUserName();
    std::u16string profile = ProfileDir();
    struct Row {
        const char16_t* name;
        std::u16string value;
    };
    const Row rows[] = {
        {u"USERNAME", user},
        {u"USERPROFILE", profile},
        {u"APPDATA", profile + u"\\AppData\\Roaming"},
        {u"LOCALAPPDATA", profile + u"\\AppData\\Local"},
        {u"TEMP", profile + u"\\AppData\\Local\\Temp"},
        {u"TMP", profile + u"\\AppData\\Local\\Temp"},
        {u"HOMEDRIVE", u"C:"},
        {u"HOMEPATH", u"\\Users\\" + user},
        {u"PROGRAMDATA", u"C:\\ProgramData"},
        {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
        {u"PUBLIC", u"C:\\Users\\Public"},
        {u"SYSTEMROOT", u"C:\\Windows"},
        {u"WINDIR", u"C:\\Windows"},
        {u"SYSTEMDRIVE", u"C:"},
        {u"PROGRAMFILES", u"C:\\Program Files"},
        {u"COMPUTERNAME", PlatComputerName()},
        {u"USERDOMAIN", PlatComputerName()},
        {u"OS", u"Windows_NT"},
        {u"PROCESSOR_ARCHITECTURE", u"AMD64"},
    };
    for (const Row& r : rows) {
        if (name == r.name) {
            *value = r.value;
            return true;
        }
    }
    return false;
}

bool LookupVariable(const std::u16string& upperName, std::u16string* value) {
    bool deleted = false;
    if (auto v = PlatEnvVarOverride(upperName, &deleted)) {
        *value = *v;
        return true;
    }
    // A variable marked as deleted stays missing even if the table has a default for it, which is
    // why the mark is tested before the defaults.
    return !deleted && DefaultVariable(upperName, value);
}

} // namespace

bool PlatObjectSecurityFrom(const SECURITY_ATTRIBUTES* attributes, PlatObjectSecurity* out) {
    *out = PlatObjectSecurity{};
    // Attributes without a descriptor are treated like no attributes and get the default DACL
    // below.
    if (attributes != nullptr && attributes->lpSecurityDescriptor != nullptr) {
        // Has to come before the DACL is measured and copied, since that walk relies on a
        // well-formed ACL.
        if (!IsValidSecurityDescriptor(attributes->lpSecurityDescriptor)) {
            SetLastError(ERROR_INVALID_SECURITY_DESCR);
            return false;
        }
        auto* d = static_cast<const SECURITY_DESCRIPTOR*>(attributes->lpSecurityDescriptor);
        // No DACL and a NULL DACL both open the object to everyone. A present DACL without ACEs
        // takes the other branch and grants nothing.
        if (!(d->Control & SE_DACL_PRESENT) || d->Dacl == nullptr) {
            out->everyone = true;
        } else {
            auto* bytes = reinterpret_cast<const BYTE*>(d->Dacl);
            // The copy frees the caller to drop the descriptor afterwards, and it leaves out
            // unused space behind the last ACE.
            out->dacl.assign(bytes, bytes + AclUsed(d->Dacl));
            ACL head;
            std::memcpy(&head, out->dacl.data(), sizeof(head));
            // The header has to tell the trimmed length. An ACL of 100 bytes with 28 in use is
            // kept as 28 bytes, and PlatObjectSecurityDecode rejects a record whose AclSize
            // differs from its byte count.
            head.AclSize = static_cast<WORD>(out->dacl.size());
            std::memcpy(out->dacl.data(), &head, sizeof(head));
        }
        return true;
    }
    // The token's default DACL.
    std::shared_ptr<TokenObject> token = MakeToken(threadImpersonating);
    // The user and the system get full access, and the administrators join them when the user is
    // one. The rights are stored as GENERIC_ALL and become concrete when a check supplies the
    // object's own mapping.
    std::vector<std::vector<BYTE>> sids = {token->groups[0],
                                           MakeSid(5, {SECURITY_LOCAL_SYSTEM_RID})};
    if (PlatUserIsAdmin())
        sids.push_back(MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}));
    // Room for exactly these ACEs: 8 for the ACL, then 8 plus the SID for each. A plain user needs
    // 8 + (8 + 28) + (8 + 12) = 64 bytes. The sizes are multiples of four, so InitializeAcl's
    // rounding takes nothing away.
    size_t size = sizeof(ACL);
    for (const auto& sid : sids)
        size += 8 + sid.size();
    out->dacl.assign(size, 0);
    auto* acl = reinterpret_cast<ACL*>(out->dacl.data());
    InitializeAcl(acl, static_cast<DWORD>(size), ACL_REVISION);
    for (auto& sid : sids)
        AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid.data());
    return true;
}

DWORD PlatObjectAccessGranted(const PlatObjectSecurity& security, DWORD desired,
                              const GENERIC_MAPPING& mapping) {
    // The token is made anew for the check, so a change of the simulated user counts at once.
    std::shared_ptr<TokenObject> token = MakeToken(threadImpersonating);
    const ACL* dacl =
        security.everyone ? nullptr : reinterpret_cast<const ACL*>(security.dacl.data());
    // The byte count is tested before the header is read through the cast. Damaged security grants
    // nothing.
    if (dacl != nullptr && (security.dacl.size() < sizeof(ACL) || !AclValid(dacl)))
        return 0;
    return Granted(*token, dacl, desired, mapping);
}

std::string PlatObjectSecurityEncode(const PlatObjectSecurity& security) {
    // One tag character, then for 'D' the raw ACL. The bytes can include zeros, so the result must
    // be stored with its length and not as a C string.
    std::string bytes(1, security.everyone ? 'E' : 'D');
    if (!security.everyone)
        bytes.append(security.dacl.begin(), security.dacl.end());
    return bytes;
}

bool PlatObjectSecurityDecode(const std::string& bytes, PlatObjectSecurity* out) {
    *out = PlatObjectSecurity{};
    // 'E' has to stand alone; the same letter with bytes behind it is refused by the next test.
    if (bytes == "E") {
        out->everyone = true;
        return true;
    }
    // The shortest valid record is the tag and an empty 8-byte ACL, 9 bytes in all.
    if (bytes.size() < 1 + sizeof(ACL) || bytes[0] != 'D')
        return false;
    out->dacl.assign(bytes.begin() + 1, bytes.end());
    ACL head;
    std::memcpy(&head, out->dacl.data(), sizeof(head));
    // A record that was cut short or has bytes added is refused here. *out already holds those
    // bytes by then, so a caller must not use it after false.
    return head.AclSize == out->dacl.size() &&
           AclValid(reinterpret_cast<const ACL*>(out->dacl.data()));
}

// ---- Rights of files and folders

namespace {

// Owner and DACL set on a file or folder.
struct FileSecurity {
    // The bytes of the owner's SID; empty when no owner was recorded.
    std::vector<BYTE> owner;
    std::vector<BYTE> dacl;
    bool daclPresent = false; // a present DACL that is empty grants everything (a NULL DACL)
};

// The descriptors set on entries of the root live in the state folder, by the entry's host path
// below the root, so that every process of the machine sees them: "owner hex|dacl" where dacl is
// "-" when none was set, "*" for a NULL DACL, else the ACL's hex.
std::string SecurityFile() {
    return PlatStateDir() + "/security.ini";
}
constexpr const char* kSecuritySection = "files";

// An entry with an owner alone reads "<hex>|-", and a NULL DACL without an owner reads "|*".
// DecodeFileSecurity must be changed together with this format.
std::string EncodeFileSecurity(const FileSecurity& kept) {
    std::string text = PlatHex(kept.owner.data(), kept.owner.size()) + "|";
    if (!kept.daclPresent)
        text += "-";
    else if (kept.dacl.empty())
        text += "*";
    else
        text += PlatHex(kept.dacl.data(), kept.dacl.size());
    return text;
}

bool DecodeFileSecurity(const std::string& text, FileSecurity* kept) {
    const size_t bar = text.find('|');
    // Hex digits contain no bar, so the first one ends the owner. An empty owner part stands for
    // no owner.
    if (bar == std::string::npos || !PlatUnhex(std::string_view(text).substr(0, bar), &kept->owner))
        return false;
    const std::string dacl = text.substr(bar + 1);
    // Both "*" and an ACL count as present; an empty `dacl` next to a set flag is what marks the
    // NULL DACL.
    kept->daclPresent = dacl != "-";
    kept->dacl.clear();
    if (dacl == "-" || dacl == "*")
        return true;
    // The length is checked before the ACL header is read. RecordedSecurity drops an entry that
    // fails here.
    return PlatUnhex(dacl, &kept->dacl) && kept->dacl.size() >= sizeof(ACL) &&
           AclValid(reinterpret_cast<const ACL*>(kept->dacl.data()));
}

// The recorded descriptors as parsed from one version of their file.
struct SecurityTable {
    // Held so that comparing pointers tells whether the file's contents are still the ones parsed.
    // Keeping it alive also stops a new document from turning up at the same address.
    std::shared_ptr<const PlatStateDoc> doc;
    std::map<std::string, FileSecurity> entries; // host path below the root
};
// Guards the table pointer and the two counters below. The table itself is not changed once
// published, so readers use it without the lock.
std::mutex securityTableMutex;
std::shared_ptr<const SecurityTable> securityTable;

// All ones stands for "no known epoch" and keeps the quick path shut until a counted load has been
// stored.
uint64_t securityTableEpoch = ~uint64_t{0}, securityTableCount = 0;

// While the spooler's change count stays, the table stays: a file call asks no file system.
std::shared_ptr<const SecurityTable> RecordedSecurity() {
    uint64_t count = 0;
    // Read before the file is. A change that arrives between the two leaves an older count stored,
    // so the next call looks again; reading the count afterwards could mark stale data as current.
    const bool counted = SpoolChangeCount(&count);
    const uint64_t epoch = PlatRootEpoch();
    {
        std::lock_guard<std::mutex> lock(securityTableMutex);
        if (counted && securityTable && securityTableEpoch == epoch && securityTableCount == count)
            return securityTable;
    }
    // Fetched without holding the mutex, so threads that can use the kept table do not wait for
    // the file.
    std::shared_ptr<const PlatStateDoc> doc = SpoolView(SecurityFile());
    std::lock_guard<std::mutex> lock(securityTableMutex);
    // Without a usable count the epoch is set to the impossible value, so this load cannot serve
    // the quick path later.
    securityTableEpoch = counted ? epoch : ~uint64_t{0};
    securityTableCount = count;
    // The count moved but this document did not: the counters are refreshed and the parsed table
    // is used again.
    if (securityTable && securityTable->doc == doc)
        return securityTable;
    auto table = std::make_shared<SecurityTable>();
    table->doc = doc;
    // No section means an empty table. An entry that cannot be decoded is left out, and its path
    // then follows the folders above it or the built-in rights.
    if (const PlatStateDoc::Section* section = doc->Find(kSecuritySection))
        for (const PlatStateDoc::Entry& e : section->entries) {
            FileSecurity kept;
            if (DecodeFileSecurity(e.value, &kept))
                table->entries[e.name] = std::move(kept);
        }
    securityTable = table;
    return table;
}

// The host path below the root ("c/Windows/x"); false for a path elsewhere or the root itself.
bool BelowRoot(const std::string& host, std::string* rest) {
    const std::string& root = PlatRoot();
    // The length test drops the root itself, with or without a trailing slash, and the slash test
    // keeps a neighbour out: with root "/m", "/m/c/x" gives "c/x" but "/mc/x" is not below it.
    // *rest is written on success only.
    if (host.size() <= root.size() + 1 || host.compare(0, root.size(), root) != 0 ||
        host[root.size()] != '/')
        return false;
    *rest = host.substr(root.size() + 1);
    return true;
}

// How AclGrants reads these: object-inherit hands an ACE down to files, container-inherit to
// folders, no-propagate stops it one level down, and inherit-only keeps it from applying to the
// folder that carries it.
constexpr BYTE kObjectInherit = 0x1, kContainerInherit = 0x2, kNoPropagate = 0x4,
               kInheritOnly = 0x8;
constexpr BYTE kInherits = kObjectInherit | kContainerInherit;
// kFileModify is kFileAll without the bits 0x000C0040, which are the rights to change the DACL and
// the owner and to delete a folder's children.
constexpr DWORD kFileAll = 0x001F01FF, kFileReadExecute = 0x001200A9, kFileModify = 0x001301BF;
// In the order read, write, execute, all. Both requests and file ACEs go through it.
const GENERIC_MAPPING kFileMapping = {0x00120089, 0x00120116, 0x001200A0, kFileAll};

struct AceRow {
    std::vector<BYTE> sid;
    DWORD mask;
    BYTE flags;
};

std::vector<BYTE> MakeAcl(const std::vector<AceRow>& aces) {
    // Sized exactly as AddAccessAllowedAceEx will fill it, so each row fits. The rows become allow
    // entries in the order given.
    size_t size = sizeof(ACL);
    for (const AceRow& ace : aces)
        size += 8 + ace.sid.size();
    std::vector<BYTE> acl(size, 0);
    InitializeAcl(reinterpret_cast<ACL*>(acl.data()), static_cast<DWORD>(size), ACL_REVISION);
    for (const AceRow& ace : aces)
        AddAccessAllowedAceEx(reinterpret_cast<ACL*>(acl.data()), ACL_REVISION, ace.flags, ace.mask,
                              const_cast<BYTE*>(ace.sid.data()));
    return acl;
}

std::vector<BYTE> SystemSid() {
    return MakeSid(5, {SECURITY_LOCAL_SYSTEM_RID});
}
std::vector<BYTE> AdminsSid() {
    return MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
}
std::vector<BYTE> UsersSid() {
    return MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS});
}
std::vector<BYTE> CreatorOwnerSid() {
    // No token from MakeToken holds this SID. PlatFileAllowed adds it to a copy of the token when
    // the user is the recorded owner of an entry with inherited rights.
    return MakeSid(3, {0});
}

// The drive root: the users read it and may add folders (not files) to it; what is below those
// folders the signed-in users may change.
const std::vector<BYTE>& DriveRootAcl() {
    // Built once and returned by reference. PlatFileAllowed and PlatFileCreated recognise the
    // drive root by this object's address, so it must stay a single instance. The modify entry is
    // inherit-only and skips the root itself, while the last entry has no flags and applies to
    // nothing else.
    static const std::vector<BYTE> acl = MakeAcl(
        {{SystemSid(), kFileAll, kInherits},
         {AdminsSid(), kFileAll, kInherits},
         {UsersSid(), kFileReadExecute, kInherits},
         {MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID}), kFileModify, kInherits | kInheritOnly},
         {MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID}), kFileAppendData, 0}});
    return acl;
}

// Windows, System32 with the spool and driver folders below it, and Program Files: the system
// and the administrators have full control, the users read and execute.
const std::vector<BYTE>& SystemFolderAcl() {
    // There is no creator-owner entry here, so PlatFileCreated records no owner for what is added
    // under this ACL.
    static const std::vector<BYTE> acl = MakeAcl({{SystemSid(), kFileAll, kInherits},
                                                  {AdminsSid(), kFileAll, kInherits},
                                                  {UsersSid(), kFileReadExecute, kInherits}});
    return acl;
}

// ProgramData: the users read it and may add files and folders anywhere below it; what one
// adds is its creator's.
const std::vector<BYTE>& SharedDataAcl() {
    // The users' write entry is handed down to folders but not to files: a user can add a file
    // anywhere, yet gets no write right on a file that another user made. The creator-owner entry
    // gives the maker full control of its own.
    static const std::vector<BYTE> acl = MakeAcl(
        {{SystemSid(), kFileAll, kInherits},
         {AdminsSid(), kFileAll, kInherits},
         {CreatorOwnerSid(), kFileAll, kInherits | kInheritOnly},
         {UsersSid(), kFileReadExecute, kInherits},
         {UsersSid(), kFileWriteData | kFileAppendData | kFileWriteEa | kFileWriteAttributes,
          kContainerInherit}});
    return acl;
}

// The system's temporary folder: the users add files and folders to it (their creator's) but do
// not list it.
const std::vector<BYTE>& SystemTempAcl() {
    // The users' entry lacks the right to read a folder's data, which is what listing needs, and
    // files below do not inherit it. A plain user therefore reaches files there through the
    // creator-owner entry.
    static const std::vector<BYTE> acl =
        MakeAcl({{SystemSid(), kFileAll, kInherits},
                 {AdminsSid(), kFileAll, kInherits},
                 {CreatorOwnerSid(), kFileAll, kInherits | kInheritOnly},
                 {UsersSid(), SYNCHRONIZE | kFileWriteData | kFileAppendData | kFileExecute,
                  kContainerInherit}});
    return acl;
}

// The folder of the profiles: the users and everyone read it.
const std::vector<BYTE>& ProfilesAcl() {
    static const std::vector<BYTE> acl =
        MakeAcl({{SystemSid(), kFileAll, kInherits},
                 {AdminsSid(), kFileAll, kInherits},
                 {UsersSid(), kFileReadExecute, kInherits},
                 {MakeSid(1, {SECURITY_WORLD_RID}), kFileReadExecute, kInherits}});
    return acl;
}

// The public profile: the users logged on at the machine (and services, batch jobs) change it.
const std::vector<BYTE>& PublicProfileAcl() {
    // MakeToken puts 4 into each token but neither 6 nor 3, so the first of these three entries is
    // the one that lets a plain user in.
    static const std::vector<BYTE> acl = MakeAcl({{SystemSid(), kFileAll, kInherits},
                                                  {AdminsSid(), kFileAll, kInherits},
                                                  {MakeSid(5, {4}), kFileModify, kInherits},
                                                  {MakeSid(5, {6}), kFileModify, kInherits},
                                                  {MakeSid(5, {3}), kFileModify, kInherits}});
    return acl;
}

// A user's profile: full control for the user, the system and the administrators. Kept by the
// thread per folder name while the environment stays.
const std::vector<BYTE>& ProfileAcl(std::string_view folderName) {
    struct Kept {
        uint64_t generation = 0;
        std::map<std::string, std::vector<BYTE>, std::less<>> acls;
    };
    static thread_local Kept kept;
    const uint64_t generation = PlatEnvGeneration();
    // A new generation can mean another user name, on which the owner chosen below depends. The
    // size limit keeps a thread that visits many profiles from growing the map without end.
    // Clearing ends the life of references returned earlier, so use a result before the next call.
    if (kept.generation != generation || kept.acls.size() > 16) {
        kept.acls.clear();
        kept.generation = generation;
    }
    // The transparent comparator lets the string_view be looked up without building a string.
    auto it = kept.acls.find(folderName);
    if (it != kept.acls.end())
        return it->second;
    const std::u16string name = PlatFromUtf8(folderName);
    const std::u16string user = PlatUserName();
    // UserSid depends on the spelling, so a folder "ANN" of the user "Ann" must use the user's own
    // spelling or its SID would not match the token's.
    const std::u16string owner = PlatEqualNoCase(name, user) ? user : name;
    return kept.acls[std::string(folderName)] = MakeAcl({{SystemSid(), kFileAll, kInherits},
                                                         {AdminsSid(), kFileAll, kInherits},
                                                         {UserSid(owner), kFileAll, kInherits}});
}

// The casts matter: std::tolower is undefined for negative values, which bytes of UTF-8 text
// become where char is signed.
bool SameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The rights Windows gives a folder of its own, by the folder's parts below the root; false
// for any other folder.
const std::vector<BYTE>* BuiltInAcl(const std::vector<std::string_view>& parts, size_t count) {
    // Judges the first `count` parts alone, so RulingAcl can ask about a folder and then each one
    // above it with the same list. Drives other than c have no built-in rights.
    if (count == 0 || count > 3 || !SameAscii(parts[0], "c"))
        return nullptr;
    if (count == 1)
        return &DriveRootAcl();
    if (count == 2) {
        for (const char* system : {"Windows", "Program Files", "Program Files (x86)"})
            if (SameAscii(parts[1], system))
                return &SystemFolderAcl();
        if (SameAscii(parts[1], "ProgramData"))
            return &SharedDataAcl();
        if (SameAscii(parts[1], "Users"))
            return &ProfilesAcl();
        return nullptr;
    }
    // Needs its own answer because the users may add files here, which the rights of Windows one
    // level up do not allow.
    if (SameAscii(parts[1], "Windows") && SameAscii(parts[2], "Temp"))
        return &SystemTempAcl();
    if (SameAscii(parts[1], "Users")) {
        if (SameAscii(parts[2], "Public"))
            return &PublicProfileAcl();
        // These have no ACL of their own, so the walk goes on to Users and they take over its
        // read-only rights for users.
        for (const char* shared : {"Default", "Default User", "All Users"})
            if (SameAscii(parts[2], shared))
                return nullptr;
        // Any other folder under Users is taken for the profile of the user it is named after.
        return &ProfileAcl(parts[2]);
    }
    return nullptr;
}

// The identity file calls act with: the system's, or the caller's token.
struct FileIdentity {
    // When this is set `token` is null, so test it before using the token.
    bool system = false;
    std::shared_ptr<TokenObject> token;
};

FileIdentity CurrentIdentity() {
    FileIdentity id;
    // Either role is enough, and both are per thread: work handed to another thread does not carry
    // the rights along.
    id.system = threadAsSpooler || threadAsSystem > 0;
    if (id.system)
        return id;
    // A file call made while the thread ends (a static object's cleanup at exit) finds the
    // kept token gone and makes a new one.
    static thread_local bool keptGone = false;
    struct Kept {
        uint64_t generation = 0;
        std::shared_ptr<TokenObject> token;
        // The flag is a plain bool with no destructor, so it can still be read after the thread's
        // kept token has been destroyed.
        ~Kept() { keptGone = true; }
    };
    if (keptGone) {
        id.token = MakeToken(false);
        return id;
    }
    static thread_local Kept kept;
    const uint64_t generation = PlatEnvGeneration();
    // The token is reused by this thread until the environment's generation moves, so file checks
    // do not rebuild the SIDs each time.
    if (!kept.token || kept.generation != generation) {
        kept.token = MakeToken(false);
        kept.generation = generation;
        // The user's profile is there once it has logged on, as Windows makes it then.
        static thread_local std::u16string profileUser;
        static thread_local uint64_t profileEpoch = ~uint64_t{0};
        // Done once for each change of user or root and not for each new token. The starting
        // values, an empty name and an impossible epoch, make the first pass create the folders.
        if (profileUser != kept.token->user || profileEpoch != PlatRootEpoch()) {
            profileUser = kept.token->user;
            profileEpoch = PlatRootEpoch();
            for (const char16_t* sub : {u"\\AppData\\Local\\Temp", u"\\AppData\\Roaming"})
                MakeHostDir(u"C:\\Users\\" + profileUser + sub);
        }
    }
    id.token = kept.token;
    return id;
}

// The rights of `desired` the token holds by an ACL that an entry `depth` folders below its
// owner inherits (0: the ACL is the entry's own).
bool AclGrants(const TokenObject& token, const std::vector<BYTE>& acl, size_t depth, bool folder,
               DWORD desired) {
    // Both sets start at 0 because AllowedAndDenied adds to them.
    DWORD allowed = 0, denied = 0;
    AllowedAndDenied(
        token, reinterpret_cast<const ACL*>(acl.data()), kFileMapping,
        [&](BYTE flags) {
            // On its own ACL an entry applies whether it is handed down or not, except when it is
            // inherit-only.
            if (depth == 0)
                return !(flags & kInheritOnly);
            // Below the owner the entry must be handed down to this kind of item, and no-propagate
            // ends it after one level. For a file two folders down, container-inherit alone gives
            // nothing; object-inherit does unless no-propagate is set too.
            return !(depth > 1 && (flags & kNoPropagate)) &&
                   (flags & (folder ? kContainerInherit : kObjectInherit)) != 0;
        },
        &allowed, &denied);
    return (desired & ~allowed) == 0;
}

// Written to stand behind `||`, so the last error is set only when the grant before it failed.
bool Refused() {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

} // namespace

PlatAsSystem::PlatAsSystem() {
    // A counter and not a flag, so an inner scope that ends does not take the rights from the
    // outer one. It is per thread, so the object must be destroyed on the thread that made it.
    ++threadAsSystem;
}
PlatAsSystem::~PlatAsSystem() {
    --threadAsSystem;
}

DWORD PlatFileRightsOf(DWORD desiredAccess) {
    // Bits outside the list are dropped after the generic ones are mapped, so a request made up of
    // such bits, SYNCHRONIZE for example, becomes 0, which PlatFileAllowed grants at once.
    DWORD rights = desiredAccess;
    MapGeneric(&rights, kFileMapping);
    return rights &
           (kFileReadData | kFileWriteData | kFileAppendData | kFileWriteEa | kFileExecute |
            kFileWriteAttributes | kFileDelete | kFileWriteDac | kFileWriteOwner);
}

namespace {
// The ACL that rules the entry at `rest` (its host path below the root): its own or the one of
// the nearest folder above with one, `depth` folders up. Null when none rules it, or when a
// NULL DACL does (then *open is set).
const std::vector<BYTE>* RulingAcl(const SecurityTable& recorded, const std::string& rest,
                                   size_t* depth, bool* open) {
    *open = false;
    // The parts are views into `rest`, which must therefore live as long as they do. Empty parts
    // from doubled slashes are left out.
    std::vector<std::string_view> parts;
    for (size_t pos = 0; pos <= rest.size();) {
        size_t next = rest.find('/', pos);
        if (next == std::string::npos)
            next = rest.size();
        if (next > pos)
            parts.push_back(std::string_view(rest).substr(pos, next - pos));
        pos = next + 1;
    }
    // Goes from the entry up to the drive, so the nearest ACL wins. For
    // "c/Windows/System32/spool/x" with nothing recorded, the match comes at two of five parts, so
    // the depth is 3.
    for (size_t count = parts.size(); count > 0; --count) {
        *depth = parts.size() - count;
        if (!recorded.entries.empty()) {
            // The length runs from the start of `rest` to the end of this part, so the key is the
            // path's own text up to that folder.
            const size_t length = static_cast<size_t>(parts[count - 1].data() +
                                                      parts[count - 1].size() - rest.data());
            auto it = recorded.entries.find(rest.substr(0, length));
            // An entry that records an owner but no DACL does not stop the walk; its rights still
            // come from above. A recorded DACL is asked first and so replaces the built-in one of
            // the same folder.
            if (it != recorded.entries.end() && it->second.daclPresent) {
                *open = it->second.dacl.empty();
                return *open ? nullptr : &it->second.dacl;
            }
        }
        if (const std::vector<BYTE>* acl = BuiltInAcl(parts, count))
            return acl;
    }
    return nullptr;
}

// Whether the ACL holds an entry for the creator-owner that entries below inherit.
bool NamesCreatorOwner(const std::vector<BYTE>& acl) {
    // Entries that nothing below inherits do not count, since what matters is the right that a new
    // file or folder would get.
    const std::vector<BYTE> creator = CreatorOwnerSid();
    bool names = false;
    ForEachAce(reinterpret_cast<const ACL*>(acl.data()), [&](const BYTE* ace) {
        ACE_HEADER h;
        std::memcpy(&h, ace, sizeof(h));
        if (h.AceSize >= 8 + 8 && (h.AceFlags & kInherits) && SidEqual(ace + 8, creator.data()))
            names = true;
    });
    return names;
}
} // namespace

bool PlatFileAllowed(const std::string& hostPath, bool folder, DWORD rights) {
    // Asking for nothing succeeds before an identity is built.
    if (rights == 0)
        return true;
    const FileIdentity id = CurrentIdentity();
    if (id.system)
        return true;
    std::string rest;
    if (!BelowRoot(hostPath, &rest))
        return true; // the root itself and the drives: nothing is recorded for them
    const std::shared_ptr<const SecurityTable> recorded = RecordedSecurity();
    // The depth reaches AclGrants together with the ACL, where it selects between direct and
    // inherited entries.
    size_t depth = 0;
    bool open = false;
    const std::vector<BYTE>* acl = RulingAcl(*recorded, rest, &depth, &open);
    if (acl == nullptr)
        return true;
    // A file directly in the drive root carries the root's high integrity label: a plain user's
    // token (of medium integrity) reads it but neither changes nor removes it.
    constexpr DWORD kWriteUp = kFileWriteData | kFileAppendData | kFileWriteEa |
                               kFileWriteAttributes | kFileDelete | kFileWriteDac | kFileWriteOwner;
    // A depth of 1 under this ACL means that the file has no recorded DACL. With one of its own,
    // that DACL would rule at depth 0 and this test would not apply.
    if (acl == &DriveRootAcl() && depth == 1 && !folder && (rights & kWriteUp) &&
        !PlatUserIsAdmin())
        return Refused();
    // The entry's own record is looked up separately, because the ruling ACL may belong to a
    // folder above while the owner is recorded here.
    auto own = recorded->entries.find(rest);
    if (own != recorded->entries.end() && !own->second.owner.empty() &&
        SidEqual(own->second.owner.data(), id.token->groups[0].data())) {
        // The owner may always change the entry's rights; an inherited entry for the
        // creator-owner applies to it.
        rights &= ~kFileWriteDac;
        if (rights == 0)
            return true;
        // A copy, because the thread's token is kept for later calls and must not pick up the
        // creator-owner SID. At depth 0 the ACL is the entry's own and the SID is not added.
        TokenObject owner = *id.token;
        if (depth > 0)
            owner.groups.push_back(CreatorOwnerSid());
        return AclGrants(owner, *acl, depth, folder, rights) || Refused();
    }
    return AclGrants(*id.token, *acl, depth, folder, rights) || Refused();
}

void PlatFileCreated(const std::string& hostPath) {
    const FileIdentity id = CurrentIdentity();
    std::string rest;
    if (id.system || PlatUserIsAdmin() || !BelowRoot(hostPath, &rest))
        return;
    // Depth 0 would mean that the entry itself already has a DACL, recorded or built in, and no
    // owner is added to that.
    size_t depth = 0;
    bool open = false;
    const std::vector<BYTE>* acl = RulingAcl(*RecordedSecurity(), rest, &depth, &open);
    // The owner is kept where it has rights of its own: by an entry for the creator-owner, or
    // below the drive root, where it may change the rights of what it added.
    if (acl == nullptr || depth == 0 || (!NamesCreatorOwner(*acl) && acl != &DriveRootAcl()))
        return;
    // The lock spans load, change and save, and the file is loaded again instead of using the
    // shared table, so a change saved in the meantime is not overwritten.
    PlatStateLock lock;
    PlatStateDoc doc = PlatStateLoad(SecurityFile());
    // A fresh record with daclPresent off is written as "-", so the new entry keeps inheriting its
    // rights and replaces whatever stood under the path.
    FileSecurity kept;
    kept.owner = id.token->groups[0];
    doc.Set(kSecuritySection, rest, EncodeFileSecurity(kept));
    SpoolSaveState(SecurityFile(), doc);
}

bool PlatFileMayCreate(const std::string& hostPath, bool folder) {
    // Creating is a right on the parent folder: adding a file needs its write-data bit and adding
    // a folder its append-data bit. On the drive root a plain user therefore may add a folder but
    // not a file.
    const size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos)
        return true;
    return PlatFileAllowed(hostPath.substr(0, slash), true,
                           folder ? kFileAppendData : kFileWriteData);
}

bool PlatFileMayDelete(const std::string& hostPath, bool folder) {
    // The system is let through before the two checks below.
    if (CurrentIdentity().system)
        return true;
    const size_t slash = hostPath.find_last_of('/');
    // Either right is enough: delete-child on the folder or delete on the entry. The first check
    // can leave ERROR_ACCESS_DENIED behind although the second succeeds, so the last error counts
    // only after false.
    if (slash != std::string::npos &&
        PlatFileAllowed(hostPath.substr(0, slash), true, kFileDeleteChild))
        return true;
    return PlatFileAllowed(hostPath, folder, kFileDelete);
}

namespace {
// Changes the recorded descriptors of the entry and of everything below it.
void ChangeRecorded(const std::string& fromHost, const std::string* toHost) {
    // A null `toHost` drops the records instead of renaming them. Moving c/a to c/b turns the key
    // "c/a/x" into "c/b/x". If either path lies outside the root, nothing is changed.
    std::string from, to;
    if (!BelowRoot(fromHost, &from) || (toHost && !BelowRoot(*toHost, &to)))
        return;
    // The slash test keeps "c/ab" out when "c/a" is moved. Case is ignored, so a record still
    // matches when the path is spelled differently.
    auto affected = [&](const std::map<std::string, FileSecurity>& entries) {
        for (const auto& [name, kept] : entries)
            if (name.size() >= from.size() &&
                SameAscii(std::string_view(name).substr(0, from.size()), from) &&
                (name.size() == from.size() || name[from.size()] == '/'))
                return true;
        return false;
    };
    // Tested on the shared table first, so that the usual move or removal without recorded rights
    // takes no lock and writes no file.
    if (!affected(RecordedSecurity()->entries))
        return;
    PlatStateLock lock;
    PlatStateDoc doc = PlatStateLoad(SecurityFile());
    PlatStateDoc::Section* section = doc.Find(kSecuritySection);
    if (!section)
        return;
    // Sorted into two lists first, because adding to the section while walking its entries could
    // invalidate the loop.
    std::vector<PlatStateDoc::Entry> kept;
    std::vector<PlatStateDoc::Entry> moved;
    for (PlatStateDoc::Entry& e : section->entries) {
        const bool under = e.name.size() >= from.size() &&
                           SameAscii(std::string_view(e.name).substr(0, from.size()), from) &&
                           (e.name.size() == from.size() || e.name[from.size()] == '/');
        if (!under)
            kept.push_back(std::move(e));
        else if (toHost)
            moved.push_back({to + e.name.substr(from.size()), std::move(e.value)});
    }
    // The old keys have to be gone before the moved ones are set, so that a move between spellings
    // of one path does not lose the new record.
    section->entries = std::move(kept);
    for (PlatStateDoc::Entry& e : moved)
        doc.Set(kSecuritySection, e.name, std::move(e.value));
    SpoolSaveState(SecurityFile(), doc);
}
} // namespace

void PlatFileSecurityMoved(const std::string& fromHost, const std::string& toHost) {
    ChangeRecorded(fromHost, &toHost);
}

// Without this, a later file of the same name would take over the old owner and DACL.
void PlatFileSecurityRemoved(const std::string& hostPath) {
    ChangeRecorded(hostPath, nullptr);
}

namespace {
// A user name too long for the thread's copy, asked under the settings' lock.
[[gnu::noinline]] BOOL LongUserName(LPWSTR buffer, LPDWORD size) {
    return CopyOut(PlatUserName(), buffer, size, ERROR_INSUFFICIENT_BUFFER, false);
}
} // namespace

extern "C" {

// ---- Versions

[[gnu::hot]] BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
    // The caller states which structure it passed through the size field, and that must be set
    // before the call. Any other size is refused, since it decides how much is written.
    if (info == nullptr || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                            info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW)))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    const char16_t* servicePack = nullptr;
    size_t packLength = 0;
    const PlatVersionNumbers& v = PlatOsVersionSeen(&servicePack, &packLength);
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.build;
    info->dwPlatformId = v.platformId;
    static_assert(sizeof(info->szCSDVersion) == 128 * sizeof(char16_t));
    // The text and its terminator (the rest of the field is not part of the answer); most
    // systems have none.
    if (packLength != 0)
        std::memcpy(info->szCSDVersion, servicePack, packLength * sizeof(char16_t));
    // The field has 128 units, so the text may have at most 127 for this terminator to fit.
    info->szCSDVersion[packLength] = 0;
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
        // The extended structure starts with the same fields, so the pointer can be reused once
        // the size has shown that the caller supplied it.
        auto* ex = reinterpret_cast<OSVERSIONINFOEXW*>(info);
        ex->wServicePackMajor = v.servicePackMajor;
        ex->wServicePackMinor = v.servicePackMinor;
        ex->wSuiteMask = v.suiteMask;
        ex->wProductType = v.productType;
        ex->wReserved = 0;
    }
    return TRUE;
}

ULONGLONG WINAPI VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition) {
    if (condition == 0)
        return conditionMask;
    // Each type bit owns three bits of the mask. VER_MAJORVERSION is bit 1, so VER_GREATER_EQUAL
    // (3) for it is stored as 3 << 3 = 0x18. Type bits above the eighth are ignored.
    for (int bit = 0; bit < 8; ++bit) {
        if (typeMask & (1u << bit)) {
            // Clears the earlier condition, so a second call for the same type replaces it instead
            // of mixing the two.
            conditionMask &= ~(ULONGLONG{7} << (bit * 3));
            conditionMask |= ULONGLONG{static_cast<BYTE>(condition & 7)} << (bit * 3);
        }
    }
    return conditionMask;
}

BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask) {
    if (info == nullptr || typeMask == 0 || conditionMask == 0)
        return Fail(ERROR_BAD_ARGUMENTS);
    qorv::env::OsVersion v = PlatOsVersion();
    // The reverse of VerSetConditionMask for a single type bit. It gives 0 where no condition was
    // set, and `compare` answers false for that.
    auto cond = [&](DWORD type) {
        for (int bit = 0; bit < 8; ++bit)
            if (type == (1u << bit))
                return static_cast<int>((conditionMask >> (bit * 3)) & 7);
        return 0;
    };
    auto compare = [](int c, long long actual, long long wanted) {
        switch (c) {
        case VER_EQUAL:
            return actual == wanted;
        case VER_GREATER:
            return actual > wanted;
        case VER_GREATER_EQUAL:
            return actual >= wanted;
        case VER_LESS:
            return actual < wanted;
        case VER_LESS_EQUAL:
            return actual <= wanted;
        default:
            return false;
        }
    };
    bool ok = true;
    // Major, minor and service pack compare as one number, with the condition of the
    // highest part asked for.
    struct Part {
        DWORD type;
        long long actual, wanted;
    };
    const Part parts[] = {{VER_MAJORVERSION, v.major, info->dwMajorVersion},
                          {VER_MINORVERSION, v.minor, info->dwMinorVersion},
                          {VER_SERVICEPACKMAJOR, v.servicePackMajor, info->wServicePackMajor},
                          {VER_SERVICEPACKMINOR, v.servicePackMinor, info->wServicePackMinor}};
    int leading = 0;
    long long actual = 0, wanted = 0;
    for (const Part& p : parts) {
        // Both numbers are shifted for each part, asked for or not, so a part keeps its place, and
        // one not asked for is zero on both sides. With VER_GREATER_EQUAL, 10.0 against 6.1
        // passes: the major part decides and the smaller minor does not matter.
        actual <<= 16;
        wanted <<= 16;
        if (typeMask & p.type) {
            if (leading == 0)
                leading = cond(p.type);
            actual |= p.actual & 0xFFFF;
            wanted |= p.wanted & 0xFFFF;
        }
    }
    // Stays 0 when none of the four parts was asked for, and then nothing is compared here.
    if (leading != 0)
        ok = ok && compare(leading, actual, wanted);
    if (typeMask & VER_BUILDNUMBER)
        ok = ok && compare(cond(VER_BUILDNUMBER), v.build, info->dwBuildNumber);
    if (typeMask & VER_PLATFORMID)
        ok = ok && compare(cond(VER_PLATFORMID), v.platformId, info->dwPlatformId);
    if (typeMask & VER_PRODUCT_TYPE)
        ok = ok && compare(cond(VER_PRODUCT_TYPE), v.productType, info->wProductType);
    if (typeMask & VER_SUITENAME) {
        int c = cond(VER_SUITENAME);
        WORD want = info->wSuiteMask;
        // VER_OR is content with one common bit; any other condition wants all of them. With suite
        // 0x100 and a wanted 0x300, the first passes and the second fails.
        if (c == VER_OR)
            ok = ok && (v.suiteMask & want) != 0;
        else
            ok = ok && (v.suiteMask & want) == want;
    }
    if (!ok)
        return Fail(ERROR_OLD_WIN_VERSION);
    return TRUE;
}

// ---- User and computer

[[gnu::hot]] BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size) {
    std::u16string_view seen;
    if (PlatUserNameSeen(&seen)) [[likely]]
        return CopyOut(seen, buffer, size, ERROR_INSUFFICIENT_BUFFER, false);
    return LongUserName(buffer, size);
}

BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size) {
    // Differs from GetUserNameW in two ways: a short buffer gives ERROR_BUFFER_OVERFLOW, and on
    // success the size leaves out the terminator.
    return CopyOut(PlatComputerName(), buffer, size, ERROR_BUFFER_OVERFLOW, true);
}

// ---- Tokens and impersonation

HANDLE WINAPI GetCurrentProcess() {
    // A fixed pseudo handle, as on Windows. OpenProcessToken recognises it by comparing the value
    // and does not look it up as an object.
    return reinterpret_cast<HANDLE>(intptr_t{-1});
}
HANDLE WINAPI GetCurrentThread() {
    return reinterpret_cast<HANDLE>(intptr_t{-2});
}

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
    if (token == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // Only the process's own pseudo handle is known. Each success adds a new token object, which
    // the caller has to close.
    if (process != GetCurrentProcess())
        return Fail(ERROR_INVALID_HANDLE);
    *token = PlatHandleAdd(MakeToken(false));
    return TRUE;
}

BOOL WINAPI OpenThreadToken(HANDLE thread, DWORD access, BOOL openAsSelf, PHANDLE token) {
    if (token == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    *token = nullptr;
    if (thread != GetCurrentThread())
        return Fail(ERROR_INVALID_HANDLE);
    // A thread that is not impersonating has no token of its own; callers take ERROR_NO_TOKEN as
    // the sign to fall back on the process token.
    if (!threadImpersonating)
        return Fail(ERROR_NO_TOKEN);
    *token = PlatHandleAdd(MakeToken(true));
    return TRUE;
}

BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info,
                                DWORD infoLength, PDWORD returnLength) {
    auto t = PlatHandleGet<TokenObject>(token);
    if (!t)
        return Fail(ERROR_INVALID_HANDLE);
    if (returnLength == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // Layout: the fixed structure, then the SIDs it points to.
    std::vector<BYTE> out;
    // Appends the SIDs behind the fixed part and fills one entry for each. The vector may move
    // while it grows, and the caller's address is not used yet, so the entries hold offsets for
    // now.
    auto appendSids = [&](size_t firstEntry, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const auto& sid = infoClass == TokenUser ? t->groups[0] : t->groups[i];
            size_t at = out.size();
            out.insert(out.end(), sid.begin(), sid.end());
            size_t entry = firstEntry + i * sizeof(SID_AND_ATTRIBUTES);
            SID_AND_ATTRIBUTES sa{};
            sa.Sid = reinterpret_cast<PSID>(at); // offset; made an address below
            sa.Attributes =
                infoClass == TokenUser
                    ? 0
                    : SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
            std::memcpy(out.data() + entry, &sa, sizeof(sa));
        }
    };
    size_t entries = 0, firstEntry = 0;
    switch (infoClass) {
    case TokenUser:
        out.resize(sizeof(TOKEN_USER));
        entries = 1;
        break;
    case TokenGroups: {
        entries = t->groups.size();
        firstEntry = offsetof(TOKEN_GROUPS, Groups);
        // The fixed part is sized first, so the SIDs appended later start right behind it. The
        // list includes the user's own SID as its first group.
        out.resize(firstEntry + entries * sizeof(SID_AND_ATTRIBUTES));
        DWORD count = static_cast<DWORD>(entries);
        std::memcpy(out.data(), &count, sizeof(count));
        break;
    }
    case TokenType: {
        DWORD type = t->impersonation ? TokenImpersonation : TokenPrimary;
        out.resize(sizeof(type));
        std::memcpy(out.data(), &type, sizeof(type));
        break;
    }
    case TokenElevation: {
        DWORD elevated = PlatUserIsAdmin() ? 1 : 0;
        out.resize(sizeof(elevated));
        std::memcpy(out.data(), &elevated, sizeof(elevated));
        break;
    }
    case TokenElevationType: {
        DWORD type = TokenElevationTypeDefault;
        out.resize(sizeof(type));
        std::memcpy(out.data(), &type, sizeof(type));
        break;
    }
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (entries > 0)
        appendSids(firstEntry, entries);
    *returnLength = static_cast<DWORD>(out.size());
    // The needed length was stored just before, so a first call with a null buffer gets the size
    // to allocate.
    if (info == nullptr || infoLength < out.size())
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    for (size_t i = 0; i < entries; ++i) {
        size_t entry = firstEntry + i * sizeof(SID_AND_ATTRIBUTES);
        SID_AND_ATTRIBUTES sa;
        std::memcpy(&sa, out.data() + entry, sizeof(sa));
        // The offset becomes an address inside the caller's buffer. On a 64-bit build TOKEN_USER
        // is 16 bytes, so the user's SID lands at info + 16 and the answer takes 16 + 28 = 44
        // bytes. The result is tied to this buffer and cannot be moved to another as raw bytes.
        sa.Sid = static_cast<BYTE*>(info) + reinterpret_cast<uintptr_t>(sa.Sid);
        std::memcpy(out.data() + entry, &sa, sizeof(sa));
    }
    std::memcpy(info, out.data(), out.size());
    return TRUE;
}

BOOL WINAPI ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level) {
    threadImpersonating = true;
    return TRUE;
}

BOOL WINAPI RevertToSelf() {
    // Leaves the spooler role as it is; that one ends with ImpersonatePrinterClient.
    threadImpersonating = false;
    return TRUE;
}

HANDLE WINAPI RevertToPrinterSelf() {
    PlatRecordImpersonation("RevertToPrinterSelf");
    // From here on file checks on this thread pass as the system's. The returned token has to be
    // handed to ImpersonatePrinterClient to end that.
    threadImpersonating = false;
    threadAsSpooler = true;
    return PlatHandleAdd(MakeToken(true));
}

BOOL WINAPI ImpersonatePrinterClient(HANDLE token) {
    PlatRecordImpersonation("ImpersonatePrinterClient");
    // Checked before anything is switched, so a bad handle leaves the thread in the role it had.
    if (!PlatHandleGet<TokenObject>(token))
        return Fail(ERROR_INVALID_HANDLE);
    threadImpersonating = true;
    threadAsSpooler = false;
    // The token is used up: its handle is closed here on success, and the caller must not close it
    // again.
    CloseHandle(token);
    return TRUE;
}

// ---- SIDs

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount,
                                     DWORD sub0, DWORD sub1, DWORD sub2, DWORD sub3, DWORD sub4,
                                     DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid) {
    // The eight parameters are the limit, although a SID in general may have 15 sub-authorities.
    if (authority == nullptr || sid == nullptr || subAuthorityCount > 8)
        return Fail(ERROR_INVALID_PARAMETER);
    const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
    // Allocated with new[], so the SID must go back through FreeSid, which uses the matching
    // delete[].
    auto* b = new BYTE[8 + 4 * subAuthorityCount];
    b[0] = SID_REVISION;
    b[1] = subAuthorityCount;
    std::memcpy(b + 2, authority->Value, 6);
    std::memcpy(b + 8, subs, 4u * subAuthorityCount);
    *sid = b;
    return TRUE;
}

PVOID WINAPI FreeSid(PSID sid) {
    delete[] static_cast<BYTE*>(sid);
    // Null means success here.
    return nullptr;
}

BOOL WINAPI EqualSid(PSID a, PSID b) {
    if (!SidValid(a) || !SidValid(b))
        return Fail(ERROR_INVALID_SID);
    // FALSE is the answer both for different SIDs and for a failure, so the last error is cleared
    // to let the caller tell them apart.
    SetLastError(ERROR_SUCCESS);
    return SidEqual(a, b) ? TRUE : FALSE;
}

BOOL WINAPI IsValidSid(PSID sid) {
    return SidValid(sid) ? TRUE : FALSE;
}
DWORD WINAPI GetLengthSid(PSID sid) {
    return SidValid(sid) ? SidLength(sid) : 0;
}

BOOL WINAPI CopySid(DWORD length, PSID dst, PSID src) {
    // The source must be valid before SidLength can be trusted for the size test and the copy.
    if (!SidValid(src))
        return Fail(ERROR_INVALID_SID);
    if (dst == nullptr || length < SidLength(src))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(dst, src, SidLength(src));
    return TRUE;
}

BOOL WINAPI CheckTokenMembership(HANDLE token, PSID sid, PBOOL isMember) {
    if (isMember == nullptr || !SidValid(sid))
        return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<TokenObject> t;
    if (token == nullptr) {
        // A null handle stands for the current user, whether or not the thread is impersonating. A
        // token passed in has to be an impersonation token.
        t = MakeToken(true);
    } else {
        t = PlatHandleGet<TokenObject>(token);
        if (!t)
            return Fail(ERROR_INVALID_HANDLE);
        if (!t->impersonation)
            return Fail(ERROR_NO_IMPERSONATION_TOKEN);
    }
    *isMember = InToken(*t, sid) ? TRUE : FALSE;
    return TRUE;
}

// ---- ACLs and descriptors

BOOL WINAPI InitializeAcl(PACL acl, DWORD length, DWORD revision) {
    // AclSize is a 16-bit field, which sets the upper limit.
    if (acl == nullptr || length < sizeof(ACL) || length > 0xFFFF ||
        (revision != 2 && revision != 4))
        return Fail(ERROR_INVALID_PARAMETER);
    acl->AclRevision = static_cast<BYTE>(revision);
    acl->Sbz1 = 0;
    // Rounded down to a multiple of four, so a length of 30 gives an ACL of 28 bytes that stays
    // inside the caller's memory.
    acl->AclSize = static_cast<WORD>(length & ~3u);
    acl->AceCount = 0;
    acl->Sbz2 = 0;
    return TRUE;
}

BOOL WINAPI AddAce(PACL acl, DWORD revision, DWORD startIndex, LPVOID aces, DWORD acesLength) {
    if (!AclValid(acl))
        return Fail(ERROR_INVALID_ACL);
    if (aces == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // Count the ACEs in the given list.
    WORD count = 0;
    // The whole list is checked before the ACL is touched, so a refused call leaves it unchanged.
    // The ACEs must fill `acesLength` exactly.
    for (DWORD off = 0; off < acesLength;) {
        ACE_HEADER h;
        if (off + sizeof(h) > acesLength)
            return Fail(ERROR_INVALID_PARAMETER);
        std::memcpy(&h, static_cast<BYTE*>(aces) + off, sizeof(h));
        if (h.AceSize < sizeof(h) || off + h.AceSize > acesLength)
            return Fail(ERROR_INVALID_PARAMETER);
        off += h.AceSize;
        ++count;
    }
    // Free room is counted from the ACEs in place, and the caller's memory must really have
    // AclSize bytes.
    size_t used = AclUsed(acl);
    if (used + acesLength > acl->AclSize)
        return Fail(ERROR_ALLOTTED_SPACE_EXCEEDED);
    // Byte offset of ACE number startIndex (the end when past it).
    auto* base = reinterpret_cast<BYTE*>(acl);
    // Adds up the ACEs in front of the insert position. With ACEs of 20 and 24 bytes and
    // startIndex 1 the new ones go to 8 + 20 = 28; an index past the last gives the end.
    size_t at = sizeof(ACL);
    WORD index = 0;
    ForEachAce(acl, [&](const BYTE* ace) {
        if (index++ < startIndex) {
            ACE_HEADER h;
            std::memcpy(&h, ace, sizeof(h));
            at += h.AceSize;
        }
    });
    // The tail is moved first to open the gap. Its old and new places can overlap, so memmove is
    // required.
    std::memmove(base + at + acesLength, base + at, used - at);
    std::memcpy(base + at, aces, acesLength);
    acl->AceCount = static_cast<WORD>(acl->AceCount + count);
    // The revision can rise with a newer ACE but is not lowered by an older one.
    if (revision > acl->AclRevision)
        acl->AclRevision = static_cast<BYTE>(revision);
    return TRUE;
}

BOOL WINAPI AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid) {
    if (!SidValid(sid))
        return Fail(ERROR_INVALID_SID);
    DWORD sidLength = SidLength(sid);
    // Four bytes of header, four of mask, then the SID, which is the layout that AllowedAndDenied
    // reads.
    std::vector<BYTE> ace(8 + sidLength);
    ACE_HEADER h{ACCESS_ALLOWED_ACE_TYPE, static_cast<BYTE>(flags), static_cast<WORD>(ace.size())};
    std::memcpy(ace.data(), &h, sizeof(h));
    std::memcpy(ace.data() + 4, &mask, 4);
    std::memcpy(ace.data() + 8, sid, sidLength);
    // The index lies past any possible ACE, so the entry goes to the end. The order of the calls
    // is thus the order in which the rights are weighed.
    return AddAce(acl, revision, 0xFFFFFFFF, ace.data(), static_cast<DWORD>(ace.size()));
}

BOOL WINAPI AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) {
    return AddAccessAllowedAceEx(acl, revision, 0, mask, sid);
}

BOOL WINAPI IsValidAcl(PACL acl) {
    return AclValid(acl) ? TRUE : FALSE;
}

BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision) {
    if (sd == nullptr || revision != SECURITY_DESCRIPTOR_REVISION)
        return Fail(ERROR_INVALID_PARAMETER);
    auto* d = static_cast<SECURITY_DESCRIPTOR*>(sd);
    *d = SECURITY_DESCRIPTOR{};
    // A fresh descriptor has no DACL, which the access checks here take as access for everyone
    // until one is set.
    d->Revision = SECURITY_DESCRIPTOR_REVISION;
    return TRUE;
}

BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl,
                                      BOOL defaulted) {
    SECURITY_DESCRIPTOR* d = Descriptor(sd);
    if (d == nullptr)
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    // Both bits are cleared first, so nothing of an earlier call is left over.
    d->Control = static_cast<WORD>(d->Control & ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
    if (present) {
        d->Control |= SE_DACL_PRESENT;
        if (defaulted)
            d->Control |= SE_DACL_DEFAULTED;
        // The pointer is kept, not the contents, so the ACL must outlive the descriptor. Null
        // together with `present` is a NULL DACL, which grants everything.
        d->Dacl = dacl;
    } else {
        d->Dacl = nullptr;
    }
    return TRUE;
}

BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID owner, BOOL defaulted) {
    return SetDescriptorSid(sd, &SECURITY_DESCRIPTOR::Owner, owner, SE_OWNER_DEFAULTED, defaulted);
}

BOOL WINAPI SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID group, BOOL defaulted) {
    return SetDescriptorSid(sd, &SECURITY_DESCRIPTOR::Group, group, SE_GROUP_DEFAULTED, defaulted);
}

BOOL WINAPI IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR sd) {
    SECURITY_DESCRIPTOR* d = Descriptor(sd);
    // A self-relative descriptor holds offsets where the checks below follow pointers. For that
    // reason the output of GetFileSecurityW cannot be passed on to calls that check their
    // descriptor here.
    if (d == nullptr || (d->Control & SE_SELF_RELATIVE))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    // Owner and group may be missing. The DACL is looked at only while its present bit is set, so
    // a stale pointer without the bit does no harm.
    if ((d->Owner && !SidValid(d->Owner)) || (d->Group && !SidValid(d->Group)) ||
        ((d->Control & SE_DACL_PRESENT) && d->Dacl && !AclValid(d->Dacl)))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    return TRUE;
}

void WINAPI MapGenericMask(PDWORD accessMask, PGENERIC_MAPPING mapping) {
    if (accessMask != nullptr && mapping != nullptr)
        MapGeneric(accessMask, *mapping);
}

// The function succeeds when the check could be made; *accessStatus says whether the access
// is granted. A token that is not an impersonation token cannot be checked.
BOOL WINAPI AccessCheck(PSECURITY_DESCRIPTOR sd, HANDLE clientToken, DWORD desiredAccess,
                        PGENERIC_MAPPING mapping, PPRIVILEGE_SET privileges,
                        LPDWORD privilegesLength, LPDWORD grantedAccess, LPBOOL accessStatus) {
    if (mapping == nullptr || privilegesLength == nullptr || grantedAccess == nullptr ||
        accessStatus == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!IsValidSecurityDescriptor(sd))
        return FALSE;
    auto t = PlatHandleGet<TokenObject>(clientToken);
    if (!t)
        return Fail(ERROR_INVALID_HANDLE);
    if (!t->impersonation)
        return Fail(ERROR_NO_IMPERSONATION_TOKEN);
    // Too little room is an error of the call and not a denial; the needed size is returned for a
    // second attempt.
    if (privileges == nullptr || *privilegesLength < sizeof(PRIVILEGE_SET)) {
        *privilegesLength = sizeof(PRIVILEGE_SET);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // The request must already be mapped, with MapGenericMask for instance. Generic rights inside
    // the DACL are allowed, since Granted maps those.
    if (desiredAccess & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL))
        return Fail(1360); // ERROR_GENERIC_NOT_MAPPED
    // The zeroed set tells the caller that no privilege was used for the decision.
    std::memset(privileges, 0, sizeof(PRIVILEGE_SET));
    auto* d = static_cast<SECURITY_DESCRIPTOR*>(sd);
    const bool everyone = !(d->Control & SE_DACL_PRESENT) || d->Dacl == nullptr;
    *grantedAccess = Granted(*t, everyone ? nullptr : d->Dacl, desiredAccess, *mapping);
    *accessStatus = *grantedAccess != 0 ? TRUE : FALSE;
    // A denial still returns TRUE, so a caller has to read *accessStatus and not the return value.
    if (!*accessStatus)
        SetLastError(ERROR_ACCESS_DENIED);
    return TRUE;
}

// ---- Folders and environment

BOOL WINAPI GetUserProfileDirectoryW(HANDLE token, LPWSTR buffer, LPDWORD size) {
    auto t = PlatHandleGet<TokenObject>(token);
    if (!t)
        return Fail(ERROR_INVALID_HANDLE);
    // Taken from the token and not from the current user, so a token opened earlier still leads to
    // its own user's folder.
    std::u16string dir = u"C:\\Users\\" + t->user;
    MakeHostDir(dir);
    return CopyOut(dir, buffer, size, ERROR_INSUFFICIENT_BUFFER, false);
}

HRESULT WINAPI SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path) {
    if (path == nullptr)
        return E_INVALIDARG;
    std::u16string profile = ProfileDir();
    std::u16string dir;
    // The low byte names the folder; the higher bits carry flags such as CSIDL_FLAG_CREATE.
    switch (folder & 0xFF) {
    case CSIDL_PERSONAL:
        dir = profile + u"\\Documents";
        break;
    case CSIDL_APPDATA:
        dir = profile + u"\\AppData\\Roaming";
        break;
    case CSIDL_LOCAL_APPDATA:
        dir = profile + u"\\AppData\\Local";
        break;
    case CSIDL_COMMON_APPDATA:
        dir = u"C:\\ProgramData";
        break;
    case CSIDL_WINDOWS:
        dir = u"C:\\Windows";
        break;
    case CSIDL_SYSTEM:
        dir = u"C:\\Windows\\system32";
        break;
    case CSIDL_PROGRAM_FILES:
        dir = u"C:\\Program Files";
        break;
    default:
        path[0] = 0;
        return E_INVALIDARG;
    }
    // The simulated machine has every standard folder.
    MakeHostDir(dir);
    // No size is passed in, so the caller must supply MAX_PATH characters, as this API requires.
    std::memcpy(path, dir.c_str(), (dir.size() + 1) * sizeof(char16_t));
    return S_OK;
}

HRESULT WINAPI SHGetKnownFolderPath(REFKNOWNFOLDERID folder, DWORD flags, HANDLE token,
                                    PWSTR* path) {
    if (path == nullptr)
        return E_INVALIDARG;
    *path = nullptr;
    std::u16string profile = ProfileDir();
    struct Row {
        const KNOWNFOLDERID* id;
        std::u16string dir;
    };
    const Row rows[] = {{&FOLDERID_LocalAppDataLow, profile + u"\\AppData\\LocalLow"},
                        {&FOLDERID_LocalAppData, profile + u"\\AppData\\Local"},
                        {&FOLDERID_RoamingAppData, profile + u"\\AppData\\Roaming"},
                        {&FOLDERID_Documents, profile + u"\\Documents"},
                        {&FOLDERID_ProgramData, u"C:\\ProgramData"}};
    for (const Row& r : rows) {
        // The identifiers are compared by their bytes, so a caller's own copy of the GUID matches
        // too.
        if (std::memcmp(r.id, &folder, sizeof(GUID)) != 0)
            continue;
        MakeHostDir(r.dir);
        // Allocated with malloc because CoTaskMemFree releases with free. The string belongs to
        // the caller.
        auto* out = static_cast<PWSTR>(std::malloc((r.dir.size() + 1) * sizeof(char16_t)));
        if (out == nullptr)
            return E_OUTOFMEMORY;
        std::memcpy(out, r.dir.c_str(), (r.dir.size() + 1) * sizeof(char16_t));
        *path = out;
        return S_OK;
    }
    return static_cast<HRESULT>(0x80070002u); // the folder is not known: file not found
}

void WINAPI CoTaskMemFree(LPVOID memory) {
    std::free(memory);
}

// Stand-in: a file's security is recorded per path in the machine root, not kept by the file
// system.
BOOL WINAPI SetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION what,
                             PSECURITY_DESCRIPTOR descriptor) {
    if (fileName == nullptr || !IsValidSecurityDescriptor(descriptor))
        return Fail(ERROR_INVALID_PARAMETER);
    std::string host, below;
    struct stat st {};
    // The entry must exist, and its type is needed below because files and folders inherit
    // different ACEs.
    if (!PlatMapPath(fileName, &host) || !PlatStatBeneath(host, &st, false))
        return Fail(ERROR_FILE_NOT_FOUND);
    if (!BelowRoot(host, &below))
        return Fail(ERROR_ACCESS_DENIED);
    // Each part that is to be replaced needs its own right. Other bits of `what` ask for none and
    // nothing is stored for them.
    const DWORD rights = ((what & OWNER_SECURITY_INFORMATION) ? kFileWriteOwner : 0) |
                         ((what & DACL_SECURITY_INFORMATION) ? kFileWriteDac : 0);
    if (!PlatFileAllowed(host, S_ISDIR(st.st_mode), rights))
        return FALSE;
    auto* d = static_cast<const SECURITY_DESCRIPTOR*>(descriptor);
    PlatStateLock lock;
    PlatStateDoc doc = PlatStateLoad(SecurityFile());
    FileSecurity kept;
    // Starts from what is already recorded, so that setting the DACL alone keeps the owner and the
    // other way round.
    if (const std::string* held = doc.Get(kSecuritySection, below))
        DecodeFileSecurity(*held, &kept);
    if ((what & OWNER_SECURITY_INFORMATION) && d->Owner)
        kept.owner.assign(static_cast<const BYTE*>(d->Owner),
                          static_cast<const BYTE*>(d->Owner) + SidLength(d->Owner));
    if (what & DACL_SECURITY_INFORMATION) {
        // Three outcomes: no DACL, which goes back to inheriting; a NULL DACL, kept as present but
        // empty; or a copy of the ACL.
        kept.daclPresent = (d->Control & SE_DACL_PRESENT) != 0;
        kept.dacl.clear();
        if (kept.daclPresent && d->Dacl) {
            auto* bytes = reinterpret_cast<const BYTE*>(d->Dacl);
            kept.dacl.assign(bytes, bytes + AclUsed(d->Dacl));
            ACL head;
            std::memcpy(&head, kept.dacl.data(), sizeof(head));
            // The size field must match the trimmed copy, because the later walks take it as their
            // limit and would otherwise run past the kept bytes.
            head.AclSize = static_cast<WORD>(kept.dacl.size());
            std::memcpy(kept.dacl.data(), &head, sizeof(head));
        }
    }
    doc.Set(kSecuritySection, below, EncodeFileSecurity(kept));
    if (!SpoolSaveState(SecurityFile(), doc))
        return FALSE; // the write's own error (a full disk says so)
    return TRUE;
}

// A self-relative descriptor: the 20-byte header, then the owner SID, then the DACL.
BOOL WINAPI GetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION what,
                             PSECURITY_DESCRIPTOR descriptor, DWORD length, LPDWORD needed) {
    if (fileName == nullptr || needed == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string host, below;
    struct stat st {};
    if (!PlatMapPath(fileName, &host) || !PlatStatBeneath(host, &st, false))
        return Fail(ERROR_FILE_NOT_FOUND);
    FileSecurity kept;
    // A path outside the root, or one with no record, gives a header alone. Rights that come from
    // a folder above or from the built-in ACLs are not shown.
    if (BelowRoot(host, &below)) {
        const std::shared_ptr<const SecurityTable> recorded = RecordedSecurity();
        auto it = recorded->entries.find(below);
        if (it != recorded->entries.end())
            kept = it->second;
    }
    const bool owner = (what & OWNER_SECURITY_INFORMATION) && !kept.owner.empty();
    const bool dacl = (what & DACL_SECURITY_INFORMATION) && kept.daclPresent;
    // The header holds offsets at byte 4 for the owner, 8 for the group, 12 for the SACL and 16
    // for the DACL. Zero means absent, and so the group and the SACL stay zero.
    std::vector<BYTE> out(20, 0);
    out[0] = SECURITY_DESCRIPTOR_REVISION;
    WORD control = SE_SELF_RELATIVE;
    auto put32 = [&](size_t at, DWORD v) { std::memcpy(&out[at], &v, 4); };
    if (owner) {
        // Each part starts where the buffer ends at the time. A 28-byte owner sits at 20, and a
        // DACL after it at 48.
        put32(4, static_cast<DWORD>(out.size()));
        out.insert(out.end(), kept.owner.begin(), kept.owner.end());
    }
    if (dacl) {
        control |= SE_DACL_PRESENT;
        // A present bit with offset zero is how a NULL DACL is told, so nothing is appended for
        // it.
        if (!kept.dacl.empty()) {
            put32(16, static_cast<DWORD>(out.size()));
            out.insert(out.end(), kept.dacl.begin(), kept.dacl.end());
        }
    }
    // Written after the parts, once it is known whether the DACL bit belongs to it.
    std::memcpy(&out[2], &control, 2);
    *needed = static_cast<DWORD>(out.size());
    if (descriptor == nullptr || length < out.size())
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(descriptor, out.data(), out.size());
    return TRUE;
}

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string value;
    if (!LookupVariable(Upper(name), &value)) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // A short buffer gets the count with the terminator and is not written; success gives the
    // count without it. For the value "C:" a size of 2 returns 3, and a size of 3 copies and
    // returns 2.
    if (buffer == nullptr || size < value.size() + 1)
        return static_cast<DWORD>(value.size() + 1);
    std::memcpy(buffer, value.c_str(), (value.size() + 1) * sizeof(char16_t));
    return static_cast<DWORD>(value.size());
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
    // An equals sign separates name and value in an environment block, so it cannot be part of a
    // name.
    if (name == nullptr || name[0] == 0 || std::u16string(name).find(u'=') != std::u16string::npos)
        return Fail(ERROR_INVALID_PARAMETER);
    // Stored in upper case because LookupVariable is asked with upper-case names, which makes
    // names independent of case.
    PlatEnvVarSet(Upper(name), value);
    return TRUE;
}

// Unknown names stay as they are written, "%NAME%".
DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR dst, DWORD size) {
    if (src == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string in(src), out;
    for (size_t i = 0; i < in.size();) {
        // Looks for the closing sign only when standing on a percent sign; anywhere else the
        // character is copied.
        size_t end = in[i] == u'%' ? in.find(u'%', i + 1) : std::u16string::npos;
        std::u16string value;
        // "%%" has no name between the signs and is copied as it is. After an unknown name only
        // the opening sign is copied, so its closing sign can open the next: in "%X%TEMP%" with X
        // unknown, TEMP is still replaced. Inserted values are not expanded again.
        if (end != std::u16string::npos && end > i + 1 &&
            LookupVariable(Upper(in.substr(i + 1, end - i - 1).c_str()), &value)) {
            out += value;
            i = end + 1;
        } else {
            out.push_back(in[i++]);
        }
    }
    // The needed count includes the terminator and is returned in either case; a result larger
    // than `size` means that nothing was written.
    DWORD needed = static_cast<DWORD>(out.size() + 1);
    if (dst != nullptr && size >= needed)
        std::memcpy(dst, out.c_str(), needed * sizeof(char16_t));
    return needed;
}
}
