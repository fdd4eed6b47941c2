#include "platform/headless_host.h"
#include "sdl_host.h"

#include <cstdlib>
#include <cstring>

namespace {

std::unique_ptr<CHost>& HostSlot() {
    static std::unique_ptr<CHost> host;
    return host;
}

} // namespace

CHost& GetHost() {
    std::unique_ptr<CHost>& host = HostSlot();
    if (!host) host = std::make_unique<CHeadlessHost>();
    return *host;
}

void SetHost(std::unique_ptr<CHost> host) {
    HostSlot() = std::move(host);
}

CHeadlessHost* GetHeadlessHost() {
    return dynamic_cast<CHeadlessHost*>(&GetHost());
}

std::unique_ptr<CHost> CreateHost(const char* name) {
    if (!name) return nullptr;
    if (std::strcmp(name, "headless") == 0) return std::make_unique<CHeadlessHost>();
    if (std::strcmp(name, "sdl") == 0) return std::make_unique<CSdlHost>();
    return nullptr;
}

const char* ChooseHostName() {
    const char* chosen = std::getenv("OATHVALE_HOST");
    if (chosen && (std::strcmp(chosen, "sdl") == 0 || std::strcmp(chosen, "headless") == 0))
        return chosen;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display && *display) || (wayland && *wayland)) return "sdl";
    return "headless";
}
