/*
 * Holds the contents of one .spr file and ties the sprite library's lifetime to the number of
 * living CSpriteFile objects. The first object starts the library and the last one to go frees it.
 * Load finds the file in the data roots and lets SprReadFile fetch it through the three static
 * callbacks, which work on m_File. The buffer is kept only if that succeeds; until then counts and
 * sizes are zero.
 */
#include "gfx2d/sprite_file.h"

#include "foundation/errors.h"
#include "foundation/string.h"
#include "foundation/string_list.h"
#include "gfx2d/sprite_library.h"

namespace {

int g_LivingFiles = 0;

// Starts the sprite library for the screen; throws when it cannot be started.
void StartLibrary(const CPixelFormat& screen) {
    const uint32_t code = screen.GetCode();
    if (code == CPixelFormat::CodeR8G8B8) ThrowError("SprLib: invalid screen pixel size...");
    CSprScreenRecord record;
    record.bytes[0] = code == CPixelFormat::CodeR5G5B5 ? kSprMode555 : kSprMode565;
    // For R5G6B5 the three counts are 5, 6 and 5.
    record.bytes[2] = uint8_t(CountMaskBits(screen.m_Masks[0]));
    record.bytes[4] = uint8_t(CountMaskBits(screen.m_Masks[1]));
    record.bytes[6] = uint8_t(CountMaskBits(screen.m_Masks[2]));
    const int result = SprInit(kSprInterfaceVersion, record, 0);
    switch (result) {
    case kSprOk:
        return;
    case kSprNoLibrary:
        ThrowError("SprLib: DLL not found...");
    case kSprNoEntryPoint:
        ThrowError("SprLib: function not found...");
    case kSprBadVersion:
        ThrowError("SprLib: bad library version...");
    default:
        // A library that refuses to start is not left half running.
        SprFreeDll();
        ThrowError("SprLib: library start-up failed (%d)...", result);
    }
}

} // namespace

CSpriteFile::CSpriteFile(const char* name, const CPixelFormat& screenFormat, int id)
    : CNamedObject(name, id, 0) {
    // A throw here leaves the count at zero, so the next file tries to start the library again.
    // While files are living, the format passed in is not looked at.
    if (g_LivingFiles == 0) StartLibrary(screenFormat);
    ++g_LivingFiles;
}

CSpriteFile::~CSpriteFile() {
    m_pData.reset();
    if (--g_LivingFiles == 0) SprFreeDll();
    m_File.Close();
}

int CSpriteFile::GetLivingCount() {
    return g_LivingFiles;
}

bool CSpriteFile::Load(const char* folder) {
    if (m_pData) return true;
    // The folder is joined on as it stands, so it must bring its own separator at the end.
    const CString path = CString(folder ? folder : "") + (GetName() ? GetName() : "") + ".spr";
    const int roots = GetDataRoots().GetCount();
    for (int root = 0; root < roots; ++root) {
        int64_t size = 0;
        if (!CVirtualFile::GetFileSize(path.GetText(), size, root)) continue;
        // The first root that has the file decides: a bad size or failed read there ends the
        // search.
        if (size <= int64_t(kSprSignatureSize) || size > kMaxFileSize) return false;
        auto data = std::make_unique<uint8_t[]>(size_t(size));
        // Set before every read because the library holds a single set of callbacks, and user must
        // point to this object.
        SprSetFileCallbacks(&OpenCallback, &ReadCallback, &CloseCallback, this);
        const int result = SprReadFile(path.GetText(), data.get(), size_t(size), nullptr);
        if (result == kSprOk) {
            m_pData = std::move(data);
            return true;
        }
        if (result == kSprBadData) {
            WarningMessage("SprLib: '%s' is not a sprite file this program can read...",
                           path.GetText());
        }
        return false;
    }
    return false;
}

int32_t CSpriteFile::GetCount() const {
    return m_pData ? SprGetCount(m_pData.get()) : 0;
}

void CSpriteFile::GetSize(int32_t number, int32_t* size) const {
    if (!m_pData) {
        size[0] = size[1] = 0;
        return;
    }
    SprGetSize(m_pData.get(), number, size);
}

intptr_t CSpriteFile::OpenCallback(const char* path, void* user) {
    auto* file = static_cast<CSpriteFile*>(user);
    file->m_File.Close();
    // The object's own address serves as the handle; 0 reports failure.
    return file->m_File.Open(path, kVfRead | kVfShareRead) ? reinterpret_cast<intptr_t>(file) : 0;
}

uint32_t CSpriteFile::ReadCallback(intptr_t handle, void* buffer, uint32_t size, uint32_t capacity,
                                   void*) {
    auto* file = reinterpret_cast<CSpriteFile*>(handle);
    // Size 0 asks for the rest of the file, which must fit capacity. A result of 0 means failure
    // in both cases.
    if (size) return file->m_File.Read(buffer, size) ? size : 0;
    const int64_t rest = file->m_File.GetSize() - file->m_File.Tell();
    if (rest <= 0 || rest > int64_t(capacity)) return 0;
    return file->m_File.ReadAll(buffer) ? uint32_t(rest) : 0;
}

void CSpriteFile::CloseCallback(intptr_t handle, void*) {
    reinterpret_cast<CSpriteFile*>(handle)->m_File.Close();
}
