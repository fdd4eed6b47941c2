#include "foundation/errors.h"
#include "foundation/token_reader.h"
#include "testing/fake_text_device.h"
#include "widgets/widget_interface.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace {

void Quiet(const char*) {}

// A screen fed from memory; the template's pictures are never found, which the kinds report as
// the fatal error of a missing sprite.
class CFuzzScreen : public CWidgetInterface {
public:
    CFuzzScreen() : CWidgetInterface("fuzz") {}
    void Feed(std::string_view bytes) {
        m_pRoot = std::make_unique<CWidgetObjet>(nullptr);
        CTokenReader reader;
        reader.SetContent(bytes);
        ParseWords(reader);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CFakeTextDevice device;
    SetWarningBoxHook(Quiet);
    CFuzzScreen screen;
    try {
        screen.Feed(std::string_view(reinterpret_cast<const char*>(data), size));
        if (CWidgetObjet* root = screen.GetRoot()) {
            root->OnMouseMove(10, 10, 0);
            root->OnLButtonDown(10, 10, 0);
            root->OnLButtonUp(10, 10, 0);
            root->OnKeyUp(28, 0, 0);
            root->Update();
            root->Layout();
        }
    } catch (const std::exception&) {
        // A fatal error of the format (a missing picture): reported, not a crash.
    }
    return 0;
}
