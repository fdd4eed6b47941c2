#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Class styles a window class may carry.
constexpr uint32_t CS_VREDRAW = 0x0001;
constexpr uint32_t CS_HREDRAW = 0x0002;

// A window class as a program registers it and the system hands it back: found again by the
// instance that registered it and its name, compared without regard to case as the system does.
struct CWindowClass {
    uint32_t m_Style = 0;
    int m_ClassExtraBytes = 0;
    int m_WindowExtraBytes = 0;
    void* m_pInstance = nullptr;
    int m_Background = 0; // the brush value: a system colour index + 1, or a stock brush
    std::string m_MenuName;
    std::string m_Name;
};

// False when the name is empty or the instance already has a class of that name.
bool RegisterWindowClass(const CWindowClass& windowClass);
// False (windowClass unchanged) when the instance has no class of that name.
bool GetWindowClassInfo(void* instance, std::string_view name, CWindowClass& windowClass);
