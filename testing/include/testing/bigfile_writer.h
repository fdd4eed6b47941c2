#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Writes BigFile archives: a 32-byte header, the members' bytes from offset 32, then the
// directory tree depth-first. Paths use backslashes; folders on the way are created.
class CBigFileWriter {
public:
    CBigFileWriter();
    ~CBigFileWriter();

    void AddFile(std::string_view path, std::string_view data);
    void AddFolder(std::string_view path);
    // The archive's bytes; entries are listed in the order they were added.
    std::string Build() const;
    // The same tree listed before the members' bytes, so that the last member added ends the
    // file: cutting the file short cuts that member.
    std::string BuildTreeFirst() const;
    bool WriteTo(const std::string& hostPath) const;

private:
    struct CNode;
    CNode* Folder(std::string_view path);
    std::string Build(bool treeFirst) const;
    std::unique_ptr<CNode> m_pRoot;
    std::string m_Data;
};

// Writes bytes to a host file, replacing it; false on failure.
bool WriteHostFile(const std::string& hostPath, std::string_view bytes);
