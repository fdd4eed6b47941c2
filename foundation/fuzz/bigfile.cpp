/*
 * Mounts arbitrary bytes as a BigFile archive and walks its directory tree, opening, reading and
 * seeking in the members it finds. The bytes go through an in-memory file because the archive
 * opens by path.
 */
#include "foundation/bigfile_archive.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

void Walk(CBigFileArchive& archive, const std::string& folder, int depth) {
    // Bounds the recursion, whatever tree the input describes.
    if (depth > 8) return;
    if (!archive.ChangeDir(folder.empty() ? "\\" : folder.c_str())) return;
    CBigFileBase::CFindState state;
    // Names are copied out first, because the recursive calls change the archive's current
    // directory.
    std::vector<std::pair<std::string, bool>> entries;
    for (int more = archive.FindFirst(state); more; more = archive.FindNext(state)) {
        entries.emplace_back(state.m_pEntry->m_Name, state.m_pRecord == nullptr);
    }
    for (const auto& [name, isFolder] : entries) {
        std::string path = folder + "\\" + name;
        if (isFolder) {
            Walk(archive, path, depth + 1);
            continue;
        }
        int slot = -1;
        if (!archive.OpenEntry(path.c_str(), &slot,
                               archive.GetStackDepth() % 2 ? CBigFileArchive::kText
                                                           : CBigFileArchive::kBinary)) {
            continue;
        }
        char buffer[256];
        std::uint32_t got = 0;
        while (archive.Read(slot, buffer, sizeof buffer, &got) && got > 0) {
        }
        // Three bytes back from the end; the results are ignored, since a member may be shorter.
        archive.Seek(slot, 3, 2);
        archive.Read(slot, buffer, 1, &got);
        archive.CloseEntry(slot);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int descriptor = memfd_create("bigfile", 0);
    if (descriptor < 0) return 0;
    // A short write is not parsed, as the archive would then differ from the input.
    if (write(descriptor, data, size) == static_cast<ssize_t>(size)) {
        std::string path = "/proc/self/fd/" + std::to_string(descriptor);
        CBigFileArchive archive;
        archive.Init(CBigFileBase::kVersion);
        if (archive.Open(path.c_str())) Walk(archive, "", 0);
        archive.Close();
    }
    close(descriptor);
    return 0;
}
