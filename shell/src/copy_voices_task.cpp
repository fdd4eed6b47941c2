/*
 * Copies voice files from a series of discs to a destination folder, as a modal process with a
 * progress bar over a cover picture. Run is a state machine that takes one step per call: swap the
 * disc, wait for it, list its files, copy them one at a time, then go on to the next disc. Draw
 * paints the bar from the copy count that Run advances. End is the shared way out for success,
 * cancel and failure, and sets the modal result.
 */
#include "shell/copy_voices_task.h"

#include "foundation/errors.h"
#include "gfx2d/image.h"
#include "gfx2d/primitives.h"
#include "shell/install.h"
#include "shell/locale_presets.h"
#include "shell/picture_screen.h"
#include "shell/process_layer.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/shell_system.h"

#include <cstdio>

namespace {

constexpr int kRequestText1 = 509;
constexpr int kRequestText2 = 510;
constexpr int kBarRows = 9;

CString DiscLabel(int disc) {
    CString label;
    label.Format("VALEOATH%d", disc);
    return label;
}

// Ejects a readable disc that is not the wanted one.
void ChangeDiscTowards(int disc) {
    if (!IsGameDiscPresent(DiscLabel(disc).c_str()) && IsGameDiscPresent(nullptr)) EjectGameDisc();
}

} // namespace

CCopyVoicesTask::CCopyVoicesTask(const char* source, const char* destination, int expectedCount)
    : CProcess("Copy_Voices_Task", -1, 100, 100), m_Source(source ? source : ""),
      m_Destination(destination ? destination : ""), m_Expected(expectedCount) {}

CCopyVoicesTask::~CCopyVoicesTask() {
    if (m_pPicture) {
        RemoveProcess(m_pPicture);
        delete m_pPicture;
    }
}

bool CCopyVoicesTask::Begin() {
    CShellSystem& system = GetShellSystem();
    CString folder;
    MakeDirPath(GetShellSettings().m_ScreensDir.c_str(), folder);
    folder += system.GetDisplayWidth() == 640 ? "640x480\\" : "800x600\\";
    m_pPicture = new CPictureScreen(folder.c_str(), "CouvBar", false, false, false);
    AddProcess(m_pPicture, true, false, true);
    CString catalog = GetLocaleDir();
    catalog += "Catalogs\\Tales.cat";
    // Without the catalog the request shows the disc number alone.
    if (system.GetCatalogText(catalog.c_str(), kRequestText1, m_Request1))
        system.GetCatalogText(catalog.c_str(), kRequestText2, m_Request2);
    return true;
}

bool CCopyVoicesTask::RequestDisc(int disc) {
    CWString text = m_Request1;
    char number[16];
    std::snprintf(number, sizeof number, "%d\n", disc);
    text += CWString(number);
    text += m_Request2;
    const CShellServices& services = GetShellServices();
    CProcess* mouse = FindProcess("Mouse");
    if (mouse && services.ShowMouseCursor) services.ShowMouseCursor(mouse, true);
    const bool confirmed = RunDiscBox(text);
    if (mouse && services.ShowMouseCursor) services.ShowMouseCursor(mouse, false);
    return confirmed;
}

// Whatever the outcome, disc 1 is asked for again before the modal loop is released; the answer
// does not change the result.
void CCopyVoicesTask::End(bool result) {
    ChangeDiscTowards(1);
    RequestDisc(1);
    m_ModalResult = result ? 1 : 0;
    m_bModalDone = true;
}

int CCopyVoicesTask::Run() {
    if (m_bModalDone) return 1;
    switch (m_State) {
    case 0:
        ChangeDiscTowards(m_Disc);
        m_State = 1;
        break;
    // A confirmed box leaves the state as it is, so the next call checks the disc again and a
    // wrong one brings the request back; cancelling ends the task.
    case 1:
        if (IsGameDiscPresent(DiscLabel(m_Disc).c_str()))
            m_State = 2;
        else if (!RequestDisc(m_Disc))
            End(false);
        break;
    case 2: {
        m_Files.clear();
        m_Next = 0;
        const CVoiceCopyHooks& hooks = GetVoiceCopyHooks();
        // An empty list only warns: state 3 then finds nothing to copy and moves on to the next
        // disc.
        if (!hooks.ListFiles || !hooks.ListFiles(m_Source.c_str(), m_Files) || m_Files.empty())
            WarningMessage("Copy_Voices_Task: no voice files on disc %d in %s", m_Disc,
                           m_Source.c_str());
        m_State = 3;
        break;
    }
    case 3:
        if (m_Next < m_Files.size()) {
            const std::string& name = m_Files[m_Next++];
            // Not reset between discs, so the bar runs over the whole copy.
            ++m_Copied;
            // The parts are joined as they are, so both folders must already end with a separator.
            const CString from = m_Source + name.c_str();
            const CString to = m_Destination + name.c_str();
            const CVoiceCopyHooks& hooks = GetVoiceCopyHooks();
            if (!hooks.CopyFileNormal || !hooks.CopyFileNormal(from.c_str(), to.c_str()))
                End(false);
        } else {
            m_State = 4;
        }
        break;
    case 4:
        ++m_Disc;
        if (m_Disc > kDiscs) {
            End(true);
        } else {
            m_Files.clear();
            m_State = 0;
        }
        break;
    default:
        break;
    }
    return 1;
}

unsigned CCopyVoicesTask::BarLength(unsigned screenWidth, unsigned copied, unsigned expected) {
    if (screenWidth < 4) return 0;
    // Two pixels stay free at each side. At width 800 the full length is 796, so 50 of 200 files
    // give 796 * 50 / 200 = 199.
    const unsigned full = screenWidth - 4;
    // No expected count: the bar is full from the start rather than divided by zero.
    if (expected == 0) return full;
    // The product is taken in 64 bits so that it cannot overflow; more files than expected stop at
    // the full length.
    const unsigned long long length = static_cast<unsigned long long>(full) * copied / expected;
    return length > full ? full : static_cast<unsigned>(length);
}

bool CCopyVoicesTask::Draw() {
    CImage* screen = GetShellSystem().GetScreenImage();
    if (!screen) return true;
    CImageLock lock(*screen, kImageLockWrite);
    // The rows are filled with 16-bit pixels, so a screen of another depth gets no bar.
    if (!lock.IsReady() || screen->m_Format.m_Bpp != 16) return true;
    const unsigned length = BarLength(screen->m_Width, static_cast<unsigned>(m_Copied),
                                      static_cast<unsigned>(m_Expected));
    const int32_t top = screen->m_Width == 800 ? 580 : 460;
    const bool r5g6b5 = screen->m_Format.GetCode() == CPixelFormat::CodeR5G6B5;
    // Dark red at the edges, brighter towards the middle row. In R5G6B5 a step adds 2 red, 2 green
    // and 1 blue, so the middle is 0x2800 + 4 * 0x1041 = 0x6904; the other layout has one green
    // bit less, so its step adds 1 green.
    const unsigned start = r5g6b5 ? 0x2800 : 0x1400;
    const unsigned step = r5g6b5 ? 0x1041 : 0x0821;
    static constexpr unsigned kSteps[kBarRows] = {0, 1, 2, 3, 4, 3, 2, 1, 0};
    for (int row = 0; row < kBarRows && length > 0; ++row) {
        const int32_t y = top + row;
        if (y < 0 || y >= static_cast<int32_t>(screen->m_Height)) continue;
        FillRow16(reinterpret_cast<uint16_t*>(screen->PixelAddress(2, y)), length,
                  static_cast<uint16_t>(start + kSteps[row] * step));
    }
    return true;
}

void InstallVoiceCopyServices() {
    GetShellServices().CreateCopyVoicesTask = [](const char* source, const char* destination,
                                                 int expected) -> CProcess* {
        return new CCopyVoicesTask(source, destination, expected);
    };
}
