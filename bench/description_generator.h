// Makes large model descriptions out of a real one: the description as it stands, followed by
// `copies - 1` further copies of its rule statements (Judge, Item, Action, Transact, Alert,
// AlertAction, Exclusive). Each copy gets block numbers of its own (after the description's
// largest of each kind, so no number is taken twice) and its block names a suffix, so its
// references lead to its own blocks, as in a description written that large.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace descgen {

inline bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

inline const char* const kRuleKeywords[] = {"Judge",       "Item",  "Action",   "Transact",
                                            "AlertAction", "Alert", "Exclusive"};

// The rule keyword a line starts with ("*Judge 3=Name: ..."), or null.
inline const char* RuleKeyword(const std::string& line) {
    if (line.empty() || line[0] != '*')
        return nullptr;
    size_t end = 1;
    while (end < line.size() && IsWordChar(line[end]))
        ++end;
    const std::string word = line.substr(1, end - 1);
    for (const char* k : kRuleKeywords)
        if (word == k)
            return k;
    return nullptr;
}

// The block numbers of each rule kind of a description, in increasing order.
using BlockNumbers = std::map<std::string, std::vector<int>>;

// The number that copy `copy` (from 1) gives block `number` of `kind`: each copy takes as many
// numbers as the kind has blocks, after the description's largest and the earlier copies',
// in the description's order. False for a number no block of the kind has.
inline bool CopyNumber(const BlockNumbers& numbers, const std::string& kind, int number, int copy,
                       int* out) {
    const auto kindNumbers = numbers.find(kind);
    if (kindNumbers == numbers.end())
        return false;
    const std::vector<int>& v = kindNumbers->second;
    const auto at = std::lower_bound(v.begin(), v.end(), number);
    if (at == v.end() || *at != number)
        return false;
    *out =
        v.back() + (copy - 1) * static_cast<int>(v.size()) + static_cast<int>(at - v.begin()) + 1;
    return true;
}

// The rule statements of a description, each with the lines its braces span; the block names
// and each kind's block numbers go to `names` and `numbers`.
inline std::vector<std::string>
RuleStatements(const std::string& text, std::set<std::string>* names, BlockNumbers* numbers) {
    std::map<std::string, std::set<int>> found;
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(at, end - at);
        at = end;
        const char* kind = RuleKeyword(line);
        if (!kind)
            continue;
        // The option "N=Name" numbers and names the block.
        size_t digit = 1 + std::string(kind).size();
        while (digit < line.size() && (line[digit] == ' ' || line[digit] == '\t'))
            ++digit;
        if (digit < line.size() && std::isdigit(static_cast<unsigned char>(line[digit])))
            found[kind].insert(std::stoi(line.substr(digit)));
        size_t colon = line.find(':');
        size_t eq = line.find('=');
        if (eq != std::string::npos && colon != std::string::npos && eq < colon)
            names->insert(line.substr(eq + 1, colon - eq - 1));
        int depth = 0;
        for (char c : line)
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        while (depth > 0 && at < text.size()) {
            end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            const std::string more = text.substr(at, end - at);
            for (char c : more)
                depth += c == '{' ? 1 : c == '}' ? -1 : 0;
            line += more;
            at = end;
        }
        out.push_back(line);
    }
    for (const auto& [kind, set] : found)
        (*numbers)[kind] = std::vector<int>(set.begin(), set.end());
    return out;
}

// One rule statement renumbered for copy `copy`: the block number of its option becomes the
// copy's number, block names get "_<copy>", and numbered references (Judge12) follow.
inline std::string Renumber(const std::string& statement, const std::set<std::string>& names,
                            const BlockNumbers& numbers, int copy) {
    std::string out;
    size_t i = 0;
    bool inOption = true; // up to the colon: the keyword and the option word
    bool sawKeyword = false;
    std::string keyword;
    while (i < statement.size()) {
        char c = statement[i];
        if (!IsWordChar(c)) {
            if (c == ':')
                inOption = false;
            out += c;
            ++i;
            continue;
        }
        size_t end = i;
        while (end < statement.size() && IsWordChar(statement[end]))
            ++end;
        std::string word = statement.substr(i, end - i);
        i = end;
        if (!sawKeyword) {
            sawKeyword = true;
            keyword = word;
            out += word;
            continue;
        }
        bool digits = std::isdigit(static_cast<unsigned char>(word[0])) != 0;
        int number = 0;
        if (inOption && digits) {
            out += CopyNumber(numbers, keyword, std::stoi(word), copy, &number)
                       ? std::to_string(number)
                       : word;
            continue;
        }
        if (names.count(word)) {
            out += word + "_" + std::to_string(copy);
            continue;
        }
        bool renumbered = false;
        if (!inOption) {
            for (const char* k : kRuleKeywords) {
                std::string prefix = k;
                if (word.size() > prefix.size() && word.compare(0, prefix.size(), prefix) == 0 &&
                    word.find_first_not_of("0123456789", prefix.size()) == std::string::npos &&
                    CopyNumber(numbers, prefix, std::stoi(word.substr(prefix.size())), copy,
                               &number)) {
                    out += prefix + std::to_string(number);
                    renumbered = true;
                    break;
                }
            }
        }
        if (!renumbered)
            out += word;
    }
    return out;
}

// The description followed by `copies - 1` renumbered copies of its rules. The numbers of
// each kind, its largest plus copies x its block count, stay below 65,536.
inline std::string Generate(const std::string& description, int copies) {
    std::set<std::string> names;
    BlockNumbers numbers;
    const std::vector<std::string> rules = RuleStatements(description, &names, &numbers);
    std::string out = description;
    if (!out.empty() && out.back() != '\n')
        out += "\r\n";
    for (int copy = 1; copy < copies; ++copy)
        for (const std::string& rule : rules)
            out += Renumber(rule, names, numbers, copy);
    return out;
}

} // namespace descgen
