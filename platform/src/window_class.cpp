/*
 * Keeps the registered window classes in one table shared by the process. An instance and a name,
 * compared without regard to case, identify a class. Registering refuses empty names and
 * duplicates.
 */
#include "platform/window_class.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

namespace {

// Find does not lock, so its callers hold `lock` for as long as they use the iterator.
struct CClassTable {
    std::mutex lock;
    std::vector<CWindowClass> classes;
};

CClassTable& Table() {
    static CClassTable table;
    return table;
}

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The casts matter: tolower is undefined for negative char values.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::vector<CWindowClass>::iterator Find(CClassTable& table, void* instance,
                                         std::string_view name) {
    return std::find_if(table.classes.begin(), table.classes.end(), [&](const CWindowClass& entry) {
        return entry.m_pInstance == instance && SameName(entry.m_Name, name);
    });
}

} // namespace

bool RegisterWindowClass(const CWindowClass& windowClass) {
    if (windowClass.m_Name.empty()) return false;
    CClassTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (Find(table, windowClass.m_pInstance, windowClass.m_Name) != table.classes.end())
        return false;
    table.classes.push_back(windowClass);
    return true;
}

bool GetWindowClassInfo(void* instance, std::string_view name, CWindowClass& windowClass) {
    CClassTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto found = Find(table, instance, name);
    if (found == table.classes.end()) return false;
    // Copied under the lock, since a later registration may move the entries. When nothing is
    // found, the caller's object stays untouched.
    windowClass = *found;
    return true;
}
