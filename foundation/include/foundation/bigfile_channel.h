#pragma once

#include "foundation/bigfile_archive.h"
#include "foundation/named_object.h"

#include <cstdio>
#include <memory>

class CBigFileStream;

class CBigFile {
public:
    // One data root's archive: name = archive path, id = data-root index. Entry handles are the
    // library's slot numbers (-1: none).
    class CChannel : public CNamedObject {
    public:
        // Throws std::domain_error when the archive cannot be opened.
        CChannel(const char* archivePath, int root);
        ~CChannel() override;

        int OpenEntry(const char* path);
        void CloseEntry(int handle);
        // True only for the full count.
        bool Read(int handle, void* buffer, std::uint32_t count);
        // The library's origins: 2 moves back from the end by the distance.
        int Seek(int handle, std::int64_t distance, int origin);
        std::int64_t Tell(int handle);
        std::int64_t GetSize(int handle);
        bool Exists(const char* path, bool folder);
        bool FindEntry(const char* path, CBigFileRecord& record);
        // A stream of its own on the archive file, for a reader that positions it at
        // GetDataOffset() + a record's offset; the caller closes it.
        std::FILE* GetFile();
        std::uint32_t GetDataOffset() const { return m_pArchive->GetDataOffset(); }
        std::unique_ptr<CBigFileStream> OpenStream();
        CBigFileArchive& GetArchive() { return *m_pArchive; }

    private:
        std::unique_ptr<CBigFileArchive> m_pArchive;
    };
};
