/*
 * Lets standard istream code read an archive entry. The buffer opens an entry by name, keeps its
 * slot and refills from the archive as characters are consumed, while large binary reads bypass
 * the buffer. The archive's own position therefore runs ahead of the reader by the unread
 * characters, and seeking has to correct for that.
 */
#include "foundation/bigfile_stream_buf.h"

namespace {

constexpr std::size_t kBinaryRefill = 64 * 1024;

} // namespace

CBigFileStreamBuf::CBigFileStreamBuf(CBigFileArchive& archive) : m_Archive(archive) {}

CBigFileStreamBuf::~CBigFileStreamBuf() {
    Close();
}

// Refuses to open while an entry is still held, so call Close first. The slot is stored only on
// success, so a failed open leaves the buffer closed.
bool CBigFileStreamBuf::Open(const char* name, std::ios_base::openmode mode) {
    if (m_Slot >= 0 || !name) return false;
    m_Text = !(mode & std::ios_base::binary);
    int slot = -1;
    int translation = m_Text ? CBigFileArchive::kText : CBigFileArchive::kBinary;
    if (!m_Archive.OpenEntry(name, &slot, translation)) return false;
    m_Slot = slot;
    // Text is refilled one character at a time so that a reported position is always exact.
    m_Buffer.assign(m_Text ? 1 : kBinaryRefill, '\0');
    // An empty get area sends the first read to underflow.
    setg(nullptr, nullptr, nullptr);
    return true;
}

// Can be called repeatedly, which lets the destructor run it after an explicit Close.
void CBigFileStreamBuf::Close() {
    if (m_Slot >= 0) m_Archive.CloseEntry(m_Slot);
    m_Slot = -1;
    setg(nullptr, nullptr, nullptr);
}

// A failed read and the end of the entry both come out as eof. A short refill is fine, because the
// get area ends at the count actually read.
CBigFileStreamBuf::int_type CBigFileStreamBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (m_Slot < 0) return traits_type::eof();
    std::uint32_t got = 0;
    if (!m_Archive.Read(m_Slot, m_Buffer.data(), static_cast<std::uint32_t>(m_Buffer.size()),
                        &got) ||
        got == 0) {
        setg(nullptr, nullptr, nullptr);
        return traits_type::eof();
    }
    setg(m_Buffer.data(), m_Buffer.data(), m_Buffer.data() + got);
    return traits_type::to_int_type(*gptr());
}

// Drains buffered characters first, then reads directly or refills. With 100 characters buffered
// in binary mode, a request for 70000 copies those 100 and asks the archive for the other 69900
// directly; a remainder below 65536 goes through underflow instead.
std::streamsize CBigFileStreamBuf::xsgetn(char_type* buffer, std::streamsize count) {
    std::streamsize done = 0;
    while (done < count) {
        std::streamsize ready = egptr() - gptr();
        if (ready > 0) {
            std::streamsize step = std::min(ready, count - done);
            traits_type::copy(buffer + done, gptr(), static_cast<std::size_t>(step));
            // The cast cannot overflow, since step is never larger than the buffer.
            gbump(static_cast<int>(step));
            done += step;
            continue;
        }
        if (m_Slot < 0) break;
        if (!m_Text && count - done >= static_cast<std::streamsize>(m_Buffer.size())) {
            // Large reads go straight into the caller's buffer.
            std::uint32_t got = 0;
            // Capping each read at 1 GiB keeps the request within 32 bits; the loop fetches the
            // rest.
            std::streamsize want = std::min<std::streamsize>(count - done, 1 << 30);
            if (!m_Archive.Read(m_Slot, buffer + done, static_cast<std::uint32_t>(want), &got) ||
                got == 0) {
                break;
            }
            done += got;
            continue;
        }
        // underflow only makes characters available; the next pass copies them.
        if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
    }
    return done;
}

CBigFileStreamBuf::pos_type CBigFileStreamBuf::seekoff(off_type offset,
                                                       std::ios_base::seekdir direction,
                                                       std::ios_base::openmode which) {
    if (m_Slot < 0 || !(which & std::ios_base::in)) return pos_type(off_type(-1));
    // If the archive stands at 65536 with 65036 characters unread, the reader is at 500.
    std::int64_t position = m_Archive.Tell(m_Slot) - (egptr() - gptr());
    // A plain position query returns here and keeps the buffered characters.
    if (direction == std::ios_base::cur && offset == 0) return pos_type(position);
    int ok = 0;
    // Relative seeks become absolute ones because the archive's position is ahead of the reader's.
    // For the end, the sign is flipped: offset -10 is passed as 10 with origin 2.
    if (direction == std::ios_base::beg)
        ok = m_Archive.Seek(m_Slot, offset, 0);
    else if (direction == std::ios_base::cur)
        ok = m_Archive.Seek(m_Slot, position + offset, 0);
    else
        ok = m_Archive.Seek(m_Slot, -static_cast<std::int64_t>(offset), 2);
    if (!ok) return pos_type(off_type(-1));
    // Buffered characters belong to the old position; they are dropped only once the seek has
    // succeeded.
    setg(nullptr, nullptr, nullptr);
    return pos_type(m_Archive.Tell(m_Slot));
}

CBigFileStreamBuf::pos_type CBigFileStreamBuf::seekpos(pos_type position,
                                                       std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

// A caller's buffer is ignored, because the refill size must follow the text or binary mode chosen
// in Open.
std::streambuf* CBigFileStreamBuf::setbuf(char_type*, std::streamsize) {
    return this;
}

int CBigFileStreamBuf::sync() {
    return 0;
}

// The base is built before m_Buffer exists, so it starts with null; rdbuf then attaches the buffer
// and clears the error state that null caused.
CBigFileStream::CBigFileStream(CBigFileArchive& archive)
    : std::istream(nullptr), m_Buffer(archive) {
    rdbuf(&m_Buffer);
}

bool CBigFileStream::Open(const char* name, std::ios_base::openmode mode) {
    if (!m_Buffer.Open(name, mode)) {
        setstate(std::ios_base::failbit);
        return false;
    }
    // Clears eof or fail bits left by an earlier entry, so the stream can be reused.
    clear();
    return true;
}

void CBigFileStream::Close() {
    m_Buffer.Close();
}
