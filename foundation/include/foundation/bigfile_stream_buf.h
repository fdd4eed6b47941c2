#pragma once

#include "foundation/bigfile_archive.h"

#include <istream>
#include <streambuf>
#include <vector>

// An input stream buffer over at most one member of an archive. Bytes pass unchanged in binary
// mode; a text-mode open drops the carriage return of each line end. Positions are the member's.
class CBigFileStreamBuf : public std::streambuf {
public:
    explicit CBigFileStreamBuf(CBigFileArchive& archive);
    ~CBigFileStreamBuf() override;

    // Refused while an entry is open.
    bool Open(const char* name, std::ios_base::openmode mode);
    void Close();
    bool IsOpen() const { return m_Slot >= 0; }

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char_type* buffer, std::streamsize count) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    std::streambuf* setbuf(char_type* buffer, std::streamsize size) override;
    int sync() override;

private:
    CBigFileArchive& m_Archive;
    int m_Slot = -1;
    bool m_Text = false;
    std::vector<char> m_Buffer;
};

// The standard input stream handed out by CBigFile::CChannel::OpenStream.
class CBigFileStream : public std::istream {
public:
    explicit CBigFileStream(CBigFileArchive& archive);
    // Opens a member through the buffer; a failed open leaves the stream failed.
    bool Open(const char* name,
              std::ios_base::openmode mode = std::ios_base::in | std::ios_base::binary);
    void Close();
    CBigFileStreamBuf& GetBuffer() { return m_Buffer; }

private:
    CBigFileStreamBuf m_Buffer;
};
