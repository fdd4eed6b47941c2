#pragma once

#include "foundation/process.h"
#include "foundation/string.h"
#include "foundation/wstring.h"

#include <string>
#include <vector>

class CPictureScreen;

// Copies the voice files of the three game discs to the hard disk, one file a frame, asking for
// each disc in turn and drawing a progress bar over the cover picture. Run modally; the result
// is true when every disc was copied.
class CCopyVoicesTask final : public CProcess {
public:
    static constexpr int kDiscs = 3;

    // Both folders end with a backslash.
    CCopyVoicesTask(const char* source, const char* destination, int expectedCount);
    ~CCopyVoicesTask() override;

    bool Begin() override;
    int Run() override;
    bool Draw() override;

    // The bar's length in pixels for a screen width.
    static unsigned BarLength(unsigned screenWidth, unsigned copied, unsigned expected);

    CString m_Source;
    CString m_Destination;
    CWString m_Request1;
    CWString m_Request2;
    CPictureScreen* m_pPicture = nullptr;
    int m_Expected;
    int m_Copied = 0;
    int m_State = 0;
    int m_Disc = 1;
    std::vector<std::string> m_Files;
    size_t m_Next = 0;

private:
    // True when the player confirmed.
    bool RequestDisc(int disc);
    void End(bool result);
};

// The file services of the copy, over the host's folders; tests install their own.
struct CVoiceCopyHooks {
    // The names in a folder matching "*.qms" without regard to case; false when the folder
    // cannot be read.
    bool (*ListFiles)(const char* folder, std::vector<std::string>& names) = nullptr;
    // Copies over an existing file, then gives the copy normal attributes.
    bool (*CopyFileNormal)(const char* from, const char* to) = nullptr;
};
CVoiceCopyHooks& GetVoiceCopyHooks();

// Fills the shell's services with the voice copy task.
void InstallVoiceCopyServices();
