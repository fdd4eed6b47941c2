/*
 * Builds an archive image in memory from folders and files added by path. Adding a file appends
 * its bytes to one shared data block and hangs a node on the folder tree. Building then walks that
 * tree into a listing and joins it with the data behind a 32-byte header, in either order.
 */
#include "testing/bigfile_writer.h"

#include <fstream>

struct CBigFileWriter::CNode {
    std::string m_Name;
    bool m_Folder = true;
    // Counted from the start of the data block, not of the archive; unused for folders.
    std::uint32_t m_Offset = 0;
    std::uint32_t m_Size = 0;
    std::vector<std::unique_ptr<CNode>> m_Children;
};

namespace {

// Low byte first on any host: 0x01020304 is stored as 04 03 02 01.
void PutWord(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Empty parts are dropped, so leading, trailing or doubled backslashes change nothing. The views
// point into the caller's path, which must outlive them.
std::vector<std::string_view> Split(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        std::size_t cut = path.find('\\');
        std::string_view part = path.substr(0, cut);
        if (!part.empty()) parts.push_back(part);
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return parts;
}

} // namespace

CBigFileWriter::CBigFileWriter() : m_pRoot(std::make_unique<CNode>()) {}

// Defined here because destroying the tree needs the complete CNode type.
CBigFileWriter::~CBigFileWriter() = default;

// Creates each missing folder on the way down; an empty path gives the root. The match is
// case-sensitive and skips files.
CBigFileWriter::CNode* CBigFileWriter::Folder(std::string_view path) {
    CNode* folder = m_pRoot.get();
    for (std::string_view part : Split(path)) {
        CNode* next = nullptr;
        for (auto& child : folder->m_Children) {
            if (child->m_Folder && child->m_Name == part) next = child.get();
        }
        if (!next) {
            auto node = std::make_unique<CNode>();
            node->m_Name = part;
            next = node.get();
            folder->m_Children.push_back(std::move(node));
        }
        folder = next;
    }
    return folder;
}

void CBigFileWriter::AddFolder(std::string_view path) {
    Folder(path);
}

void CBigFileWriter::AddFile(std::string_view path, std::string_view data) {
    std::size_t cut = path.rfind('\\');
    CNode* folder =
        Folder(cut == std::string_view::npos ? std::string_view() : path.substr(0, cut));
    auto node = std::make_unique<CNode>();
    node->m_Name = path.substr(cut == std::string_view::npos ? 0 : cut + 1);
    node->m_Folder = false;
    // Must be read before the append below, while the size still marks where this file begins.
    node->m_Offset = static_cast<std::uint32_t>(m_Data.size());
    node->m_Size = static_cast<std::uint32_t>(data.size());
    m_Data.append(data);
    folder->m_Children.push_back(std::move(node));
}

std::string CBigFileWriter::Build() const {
    return Build(false);
}

std::string CBigFileWriter::BuildTreeFirst() const {
    return Build(true);
}

std::string CBigFileWriter::Build(bool treeFirst) const {
    // The listing's size does not depend on the offsets it holds: measured once with none.
    std::uint32_t shift = treeFirst ? static_cast<std::uint32_t>(Build(false).size()) - 32 -
                                          static_cast<std::uint32_t>(m_Data.size())
                                    : 0;
    std::string tree;
    std::uint32_t folders = 0;
    std::uint32_t files = 0;
    auto listing = [&](auto& self, const CNode& folder) -> void {
        // The child count precedes the children, and a subfolder's own listing follows its entry
        // directly. The root gets no entry and is not counted.
        PutWord(tree, static_cast<std::uint32_t>(folder.m_Children.size()));
        for (const auto& child : folder.m_Children) {
            PutWord(tree, static_cast<std::uint32_t>(child->m_Name.size()));
            tree += child->m_Name;
            PutWord(tree, child->m_Folder ? 1 : 2);
            if (child->m_Folder) {
                ++folders;
                self(self, *child);
            } else {
                ++files;
                PutWord(tree, child->m_Size);
                PutWord(tree, 0);
                // Offsets are relative to byte 32 in both layouts. With a 25-byte listing in
                // front, offset 0 becomes 25, which is byte 57 of the archive.
                PutWord(tree, child->m_Offset + shift);
            }
        }
    };
    listing(listing, *m_pRoot);
    std::string out("DralBF - 2.01.0\x1A", 16);
    PutWord(out, folders);
    PutWord(out, files);
    // Position of the listing: straight after the header, or behind the data.
    PutWord(out, static_cast<std::uint32_t>(treeFirst ? 32 : 32 + m_Data.size()));
    PutWord(out, 32);
    out += treeFirst ? tree + m_Data : m_Data + tree;
    return out;
}

bool CBigFileWriter::WriteTo(const std::string& hostPath) const {
    return WriteHostFile(hostPath, Build());
}

bool WriteHostFile(const std::string& hostPath, std::string_view bytes) {
    // Binary mode keeps newline bytes from being translated.
    std::ofstream file(hostPath, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing first lets a failed open or write show up in the result.
    return static_cast<bool>(file.flush());
}
