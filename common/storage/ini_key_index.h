// Lines of an INI section found by key the way the private-profile functions match keys
// (without regard to case, lstrcmpiW), one probe a key instead of a comparison with every
// line: a save pass over n keys costs n probes, not n x lines. The first line of a key wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "common/base/name_index.h"
#include "win/wintext.h"

class IniKeyIndex {
  public:
    // Remembers `key` (copied) for line `line` unless the key is there already; false out of
    // memory, when the caller must give up its write.
    bool Add(const WString& key, int32_t line) {
        keys_.push_back(key);
        return index_.Add(Key::Of(keys_.back().c_str()), line);
    }
    // The line of `key`, or -1.
    int32_t Find(const WString& key) const { return index_.Find(Key::Of(key.c_str())); }

  private:
    // The hash folds ASCII letters and counts every other character above 0x7F alike, so
    // keys that lstrcmpiW holds equal always meet in one probe sequence; lstrcmpiW decides.
    struct Key {
        const WCHAR* text = nullptr;
        uint32_t hash = 0;

        static Key Of(const WCHAR* text) {
            uint32_t h = 2166136261u;
            for (const WCHAR* p = text; *p; ++p) {
                WCHAR c = *p;
                if (c >= W('A') && c <= W('Z'))
                    c = static_cast<WCHAR>(c + 0x20);
                else if (c >= 0x80)
                    c = 0x80;
                h = (h ^ c) * 16777619u;
            }
            return Key{text, h};
        }
        bool Empty() const { return text == nullptr; }
        uint32_t Hash() const { return hash; }
        bool operator==(const Key& o) const {
            return hash == o.hash && lstrcmpiW(text, o.text) == 0;
        }
    };

    std::deque<WString> keys_; // the keys' own copies, which never move
    qorv::HashIndex<Key> index_;
};
