// Internal: an INI file as the private-profile calls see it, kept line by line so that a
// rewrite changes only what was asked and keeps comments, order and the file's encoding.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct PlatIniIndex;

struct PlatIniDoc {
    enum class Encoding { Ansi, Utf16, Utf8 };
    Encoding encoding = Encoding::Ansi;
    std::vector<std::u16string> lines;
    // Where each section and key is, by folded name, for documents that are only read; a
    // change drops it and the lines are searched instead.
    std::shared_ptr<const PlatIniIndex> index;

    // Decodes file bytes (ANSI of the current code page unless a byte-order mark says else).
    static PlatIniDoc Parse(const std::string& bytes);
    // The same, with the index built.
    static PlatIniDoc ParseIndexed(const std::string& bytes);
    std::string Serialize() const;

    // A name or line as the file keeps it: an ANSI file holds what its code page makes of the
    // text, so names are looked up and lines written in that form (a section written under a
    // name the code page cannot hold is found again under that name). `buffer` holds a changed
    // form; text the file keeps as it is comes back without a copy.
    std::u16string_view Kept(std::u16string_view text, std::u16string& buffer) const;

    std::vector<std::u16string> SectionNames() const;
    // Key names, or the "key=value" lines of the section; nullopt without the section.
    std::optional<std::vector<std::u16string>> Keys(std::u16string_view section) const;
    std::optional<std::vector<std::u16string>> Lines(std::u16string_view section) const;
    // The value (blanks trimmed, one pair of surrounding quotes removed).
    std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;
    // Whether ReplaceSection with these lines would leave the document as it is.
    bool SectionHolds(std::u16string_view section, const std::vector<std::u16string>& lines) const;

    // The changes; each tells whether it changed a line.
    bool SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    bool DeleteKey(std::u16string_view section, std::u16string_view key);
    bool DeleteSection(std::u16string_view section);
    bool ReplaceSection(std::u16string_view section, std::vector<std::u16string> lines);
};

// Reads a host INI file (empty document when it is missing): a shared read-only view, or the
// file as it is now to change, read afresh.
std::shared_ptr<const PlatIniDoc> PlatIniView(const std::string& hostPath, bool* exists = nullptr);
PlatIniDoc PlatIniLoad(const std::string& hostPath);
