#pragma once

#include <gtest/gtest.h>

#include <locale.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

// Sets the variables that choose the user's locale and time zone for one test, and puts them back
// afterwards. A locale that the machine lacks fails the test by name: scripts/setup makes the ones
// the tests use.
class CUserLocale {
public:
    CUserLocale() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            m_Kept.push_back({name, value ? value : "", value != nullptr});
            ::unsetenv(name);
        }
    }
    ~CUserLocale() {
        for (const CKept& kept : m_Kept) {
            if (kept.set)
                ::setenv(kept.name, kept.value.c_str(), 1);
            else
                ::unsetenv(kept.name);
        }
        ::tzset();
    }
    CUserLocale(const CUserLocale&) = delete;
    CUserLocale& operator=(const CUserLocale&) = delete;

    // Sets one variable (LC_ALL, LC_TIME, LANG, TZ); an empty value removes it.
    static void Set(const char* name, const std::string& value) {
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
        ::tzset();
    }

    static ::testing::AssertionResult Installed(const char* locale) {
        locale_t found = ::newlocale(LC_ALL_MASK, locale, nullptr);
        if (!found)
            return ::testing::AssertionFailure()
                   << "the locale " << locale << " is not installed (scripts/setup makes it)";
        ::freelocale(found);
        return ::testing::AssertionSuccess();
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_TIME", "LANG", "TZ"};
    struct CKept {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<CKept> m_Kept;
};
