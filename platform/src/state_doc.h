// Internal: the plain text form in which the registry hives and the spooler's printers,
// drivers and forms are kept under the machine root:
//   [section]
//   name=value
// Names and values are UTF-8 with '%XX' escapes for '%', control characters and, in names,
// '=', '[' and ']'. Sections and names match without regard to case.
#pragma once

#include "win/wintypes.h"

#include <memory>
#include <string>
#include <vector>

struct PlatStateIndex;

struct PlatStateDoc {
    struct Entry {
        std::string name;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    std::vector<Section> sections;

    // Where each entry is by its name's folded hash, for the shared read-only views; a copy of
    // a document goes without it (a copy is made to be changed), and so does a changed one.
    class KeptIndex {
      public:
        KeptIndex() = default;
        KeptIndex(const KeptIndex&) {}
        KeptIndex(KeptIndex&&) = default;
        KeptIndex& operator=(const KeptIndex&) {
            index.reset();
            return *this;
        }
        KeptIndex& operator=(KeptIndex&&) = default;
        std::shared_ptr<const PlatStateIndex> index;
    };
    KeptIndex kept;

    static PlatStateDoc Parse(const std::string& text);
    // The same, with the index built.
    static PlatStateDoc ParseIndexed(const std::string& text);
    std::string Serialize() const;
    // Whether both hold the same sections and entries in the same order (the index aside).
    bool SameContent(const PlatStateDoc& other) const;

    const Section* Find(std::string_view section) const;
    Section* Find(std::string_view section);
    Section& Ensure(std::string_view section);
    const std::string* Get(std::string_view section, std::string_view name) const;
    void Set(std::string_view section, std::string_view name, std::string value);
    bool Remove(std::string_view section, std::string_view name);
    bool RemoveSection(std::string_view section);
};

bool PlatSameName(std::string_view a, std::string_view b);

// Reads a state file (empty when missing); cached while the file stays the same version. The
// view is shared and read-only; Load gives a copy to change.
std::shared_ptr<const PlatStateDoc> PlatStateView(const std::string& hostPath);
PlatStateDoc PlatStateLoad(const std::string& hostPath);
// Writes it atomically (callers hold PlatStateLock around load, change and save).
bool PlatStateSave(const std::string& hostPath, const PlatStateDoc& doc);

// A typed value (registry and printer data) in its text form and back.
std::string PlatEncodeValue(DWORD type, const uint8_t* data, size_t size);
bool PlatDecodeValue(const std::string& text, DWORD* type, std::vector<uint8_t>* data);
