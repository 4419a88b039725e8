// Single values of an INI file by section and key.
#include "common/storage/ini_file.h"

#include "common/base/wide_path.h"
#include "common/storage/store_ini.h"

namespace {

// The section name after the bracket transform: a name without brackets stands as it is (the
// transform leaves it so), without a copy.
class SectionName {
  public:
    explicit SectionName(const WCHAR* section) : name_(section ? section : W("")) {
        for (const WCHAR* p = name_; *p; ++p)
            if (*p == W('[') || *p == W(']')) {
                copy_ = name_;
                StoreIniSectionName(copy_.data());
                name_ = copy_.c_str();
                break;
            }
    }
    SectionName(const SectionName&) = delete;
    SectionName& operator=(const SectionName&) = delete;
    const WCHAR* c_str() const { return name_; }

  private:
    const WCHAR* name_;
    WString copy_;
};
} // namespace

int SetFileReadInt(const WCHAR* section, const WCHAR* key, int defaultValue, const WCHAR* path) {
    const SectionName s(section);
    return static_cast<int>(GetPrivateProfileIntW(s.c_str(), key, defaultValue, path));
}

int SetFileReadString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue,
                      WCHAR* buffer, DWORD size, const WCHAR* path) {
    const SectionName s(section);
    return static_cast<int>(GetPrivateProfileStringW(
        s.c_str(), key, defaultValue ? defaultValue : W(""), buffer, size, path));
}

int SetFileWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value,
                       const WCHAR* path) {
    const SectionName s(section);
    BOOL ok = FALSE;
    if (value) {
        // A value is one line: CR and LF cannot add keys or sections.
        WString line(value);
        StoreIniMakeSingleLine(line.data());
        ok = WritePrivateProfileStringW(s.c_str(), key, line.c_str(), path);
    } else {
        ok = WritePrivateProfileStringW(s.c_str(), key, nullptr, path);
    }
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
    return ok ? 1 : 0;
}
