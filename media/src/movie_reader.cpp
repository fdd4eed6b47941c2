/*
 * Reads a movie's bytes ahead on a background thread and cuts them into frames, chunks and
 * payloads. The thread fills a ring of descriptors with raw blocks, and Read empties them in the
 * same order, across block borders. The calls built on Read must follow the stream: movie header,
 * frame header, then chunk header and payload until the frame is done. CMovieChunk and
 * CMovieChunkRing hold finished payloads and hand them from a writer to a reader through pairs of
 * empty and full events.
 */
#include "media/movie_reader.h"

#include "media/movie_options.h"
#include "platform/system.h"
#include "read_bytes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Tarrok {

void CMovieChunk::Create(CMovieSync& sync) {
    m_Empty.Create(sync, true);
    m_Full.Create(sync, false);
}

void CMovieChunk::Destroy() {
    m_Empty.Close();
    m_Full.Close();
    m_pData.reset();
    m_Capacity = 0;
    m_Size = 0;
    m_Remaining = 0;
    m_pConsume = nullptr;
}

// Rounds the size up to a multiple of 4, so 5 becomes 8. Contents and consume position survive the
// move, and on failure the old buffer stays as it was.
int CMovieChunk::Grow(size_t bytes) {
    bytes = (bytes + 3) & ~size_t(3);
    if (bytes <= m_Capacity) return kMovieOk;
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[bytes]);
    if (!grown) return kMovieNoMemory;
    if (m_pData) std::memcpy(grown.get(), m_pData.get(), m_Capacity);
    // The offset is measured in the old buffer, so this has to come before m_pData is replaced.
    if (m_pConsume) m_pConsume = grown.get() + (m_pConsume - m_pData.get());
    m_pData = std::move(grown);
    m_Capacity = bytes;
    return kMovieOk;
}

// The full event is set last because it lets a waiting reader in: size, consume pointer and
// remaining count must be in place by then.
void CMovieChunk::MarkFull(size_t size) {
    m_Size = size;
    m_Empty.Reset();
    m_pConsume = m_pData.get();
    m_Remaining = size;
    m_Full.Set();
}

void CMovieChunk::MarkEmpty() {
    m_Full.Reset();
    m_Size = 0;
    m_Remaining = 0;
    m_pConsume = nullptr;
    m_Empty.Set();
}

int CMovieChunkRing::Create(CMovieSync& sync, int slots) {
    Destroy();
    if (slots < 1) return kMovieNoMemory;
    m_pSync = &sync;
    for (int i = 0; i < slots; ++i) {
        auto chunk = std::make_unique<CMovieChunk>();
        chunk->Create(sync);
        m_Slots.push_back(std::move(chunk));
    }
    m_Read = m_Write = 0;
    return kMovieOk;
}

int CMovieChunkRing::Allocate(size_t bytes) {
    if (m_Slots.empty()) return kMovieNoRing;
    return GrowAll(bytes);
}

void CMovieChunkRing::Destroy() {
    for (auto& slot : m_Slots) slot->Destroy();
    m_Slots.clear();
    m_Read = m_Write = 0;
}

bool CMovieChunkRing::Pending() const {
    // A slot is pending from its write to its release, whatever its size: an empty picture
    // payload is still a picture to show.
    for (const auto& slot : m_Slots)
        if (slot->m_Full.IsSet()) return true;
    return false;
}

int CMovieChunkRing::GrowWriteSlot(size_t bytes) {
    if (m_Slots.empty()) return kMovieNoRing;
    return m_Slots[size_t(m_Write)]->Grow(bytes);
}

int CMovieChunkRing::GrowAll(size_t bytes) {
    if (m_Slots.empty()) return kMovieNoRing;
    for (auto& slot : m_Slots)
        if (int code = slot->Grow(bytes)) return code;
    return kMovieOk;
}

// Returns 1 on stop and 0 when the slot may be written. Stop is listed first, so it wins when both
// events are set. The gate comes after the wait, so that one closed meanwhile still holds the
// writer.
int CMovieChunkRing::WaitWriteSlot(const CMovieEvent& stop, bool gated) {
    if (WaitAny(*m_pSync, {&stop, &m_Slots[size_t(m_Write)]->m_Empty}) == 0) return 1;
    return gated && !PassGate(*m_pSync, stop) ? 1 : 0;
}

int CMovieChunkRing::WaitReadSlot(const CMovieEvent& stop, bool gated) {
    if (WaitAny(*m_pSync, {&stop, &m_Slots[size_t(m_Read)]->m_Full}) == 0) return 1;
    return gated && !PassGate(*m_pSync, stop) ? 1 : 0;
}

// Fill marks the slot full itself but leaves m_Write alone, so a successful fill still needs
// AdvanceWrite. CommitWrite does both for data written through WriteSlotData.
int CMovieChunkRing::FillWriteSlot(CMovieReader& reader) {
    return reader.Fill(*m_Slots[size_t(m_Write)]);
}

void CMovieChunkRing::AdvanceWrite() {
    m_Write = (m_Write + 1) % int(m_Slots.size());
}

uint8_t* CMovieChunkRing::WriteSlotData() {
    return m_Slots[size_t(m_Write)]->Data();
}

void CMovieChunkRing::CommitWrite(size_t size) {
    m_Slots[size_t(m_Write)]->MarkFull(size);
    AdvanceWrite();
}

void CMovieChunkRing::ReleaseRead() {
    m_Slots[size_t(m_Read)]->MarkEmpty();
    m_Read = (m_Read + 1) % int(m_Slots.size());
}

// Copies at most what is left: a request for 100 bytes with 60 left copies 60. The slot stays full
// until ReleaseRead.
void CMovieChunkRing::CopyOut(size_t bytes, uint8_t* destination) {
    CMovieChunk& slot = *m_Slots[size_t(m_Read)];
    bytes = std::min(bytes, slot.m_Remaining);
    std::memcpy(destination, slot.m_pConsume, bytes);
    slot.m_pConsume += bytes;
    slot.m_Remaining -= bytes;
}

uint8_t* CMovieChunkRing::ReadData() {
    return m_Slots[size_t(m_Read)]->Data();
}

size_t CMovieChunkRing::ReadSize() {
    return m_Slots[size_t(m_Read)]->Size();
}

size_t CMovieChunkRing::ReadRemaining() {
    return m_Slots[size_t(m_Read)]->m_Remaining;
}

// Positions count from the start of the file, so m_Delivered begins at the offset. An empty file
// fails, since even offset 0 is not below its size.
int CMovieReader::OpenFile(const char* fileName, int chunkCount, int chunkSize,
                           int64_t startOffset) {
    Close();
    // Data paths keep the original system's separators and case: the host path is looked up.
    std::FILE* file = fileName ? std::fopen(MapHostPath(fileName).c_str(), "rb") : nullptr;
    if (file == nullptr) return kMovieCannotOpen;
    m_pFile = file;
    m_bOwnsFile = true;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    m_Total = size < 0 ? 0 : uint64_t(size) & 0xFFFFFFFFu;
    if (startOffset < 0 || uint64_t(startOffset) >= m_Total ||
        std::fseek(file, long(startOffset), SEEK_SET) != 0) {
        Close();
        return kMovieBadOffset;
    }
    m_Delivered = m_Requested = uint64_t(startOffset);
    return StartReading(chunkCount, chunkSize);
}

// The stream stays the caller's: Close forgets it without closing it. Positions count from where
// the stream stands now.
int CMovieReader::OpenStream(std::FILE* stream, uint32_t total, int chunkCount, int chunkSize) {
    Close();
    if (stream == nullptr) return kMovieCannotOpen;
    m_pFile = stream;
    m_bOwnsFile = false;
    m_Total = total;
    // A stream that holds less than the total ends the data where it ends.
    const long at = std::ftell(stream);
    if (at >= 0 && std::fseek(stream, 0, SEEK_END) == 0) {
        const long end = std::ftell(stream);
        // With the stream at 100, its end at 600 and a total of 800, m_Total becomes 500.
        if (end >= at) m_Total = std::min<uint64_t>(m_Total, uint64_t(end - at));
        std::fseek(stream, at, SEEK_SET);
    }
    m_Delivered = m_Requested = 0;
    return StartReading(chunkCount, chunkSize);
}

int CMovieReader::StartReading(int chunkCount, int chunkSize) {
    if (chunkCount < 1 || chunkSize < 1) {
        Close();
        return kMovieNoMemory;
    }
    m_ChunkSize = size_t(chunkSize);
    m_pBlock.reset(new (std::nothrow) uint8_t[size_t(chunkCount) * m_ChunkSize]);
    if (!m_pBlock) {
        Close();
        return kMovieNoMemory;
    }
    for (int i = 0; i < chunkCount; ++i) {
        auto descriptor = std::make_unique<CDescriptor>();
        descriptor->data = m_pBlock.get() + size_t(i) * m_ChunkSize;
        descriptor->empty.Create(m_Sync, true);
        descriptor->full.Create(m_Sync, false);
        m_Descriptors.push_back(std::move(descriptor));
    }
    m_Stop.Create(m_Sync, false);
    m_SourceEnded.Create(m_Sync, false);
    m_Consumer = m_Producer = 0;
    m_ChunksRead = 0;
    m_LastChunkBytes = 0;
    try {
        m_Thread = std::thread(&CMovieReader::ReaderThread, this);
    } catch (const std::exception&) {
        Close();
        return kMovieNoThread;
    }
    return kMovieOk;
}

void CMovieReader::ReaderThread() {
    for (;;) {
        CDescriptor& descriptor = *m_Descriptors[size_t(m_Producer)];
        if (WaitAny(m_Sync, {&m_Stop, &descriptor.empty}) == 0) break;
        if (m_bGated && !PassGate(m_Sync, m_Stop)) break;
        const size_t count = std::fread(descriptor.data, 1, m_ChunkSize, m_pFile);
        descriptor.position = 0;
        descriptor.unread = count;
        // Worked out before m_Requested moves on. With 4096 requested so far and 4096 read, the
        // last byte is 8191, which ends the loop for a total of 8192.
        descriptor.lastByte = int64_t(m_Requested + count) - 1;
        const bool shortRead = count < m_ChunkSize;
        ++m_ChunksRead;
        m_LastChunkBytes = count;
        m_Requested += m_ChunkSize;
        m_Producer = (m_Producer + 1) % int(m_Descriptors.size());
        // Empty is taken back before full is set. In the other order Read could drain the
        // descriptor and set empty in between, and the late reset would wipe that out and stall
        // the ring.
        descriptor.empty.Reset();
        descriptor.full.Set();
        // A short read is the end of the source, even before the total.
        if (descriptor.lastByte >= int64_t(m_Total) - 1 || shortRead) break;
    }
    m_SourceEnded.Set();
}

// Returns kMovieDataEnd as soon as the total is reached, even when the request was met in full,
// and kMovieOk after a stop with fewer bytes. A caller that needs to know has to look at
// delivered.
int CMovieReader::Read(void* destination, size_t bytes, size_t* delivered) {
    auto* out = static_cast<uint8_t*>(destination);
    size_t copied = 0;
    bool sourceEnded = false;
    while (bytes > 0 && m_Delivered < m_Total && !m_Descriptors.empty()) {
        CDescriptor& descriptor = *m_Descriptors[size_t(m_Consumer)];
        // The order of the list matters: full comes before m_SourceEnded, so blocks already read
        // are drained before the end is reported.
        const int woken =
            WaitAny(m_Sync, {&m_Stop, &descriptor.full, &m_SourceEnded, m_pConsumerStop});
        if (woken == 0 || woken == 3) break;
        if (woken == 2) {
            sourceEnded = true;
            break;
        }
        const size_t wanted = size_t(std::min<uint64_t>(bytes, m_Total - m_Delivered));
        if (wanted < descriptor.unread) {
            std::memcpy(out + copied, descriptor.data + descriptor.position, wanted);
            descriptor.position += wanted;
            descriptor.unread -= wanted;
            copied += wanted;
            m_Delivered += wanted;
            break;
        }
        // The block is used up and goes back to the thread. Asking for 10 bytes with 4 unread
        // takes those 4 here, then 6 from the next descriptor.
        const size_t take = descriptor.unread;
        std::memcpy(out + copied, descriptor.data + descriptor.position, take);
        copied += take;
        m_Delivered += take;
        bytes -= take;
        descriptor.position = 0;
        descriptor.unread = 0;
        descriptor.full.Reset();
        descriptor.empty.Set();
        m_Consumer = (m_Consumer + 1) % int(m_Descriptors.size());
    }
    if (delivered) *delivered = copied;
    return m_Delivered >= m_Total || sourceEnded ? kMovieDataEnd : kMovieOk;
}

// The thread is joined before the events, the block and the file it uses go away. With nothing
// open this only resets fields, so the open calls can start with it.
void CMovieReader::Close() {
    if (m_Thread.joinable()) {
        m_Stop.Set();
        m_Thread.join();
    }
    m_Stop.Close();
    m_SourceEnded.Close();
    m_Descriptors.clear();
    m_pBlock.reset();
    if (m_pFile && m_bOwnsFile) std::fclose(m_pFile);
    m_pFile = nullptr;
    m_bOwnsFile = false;
    m_Total = m_Delivered = m_Requested = 0;
    m_ChunkSize = 0;
    m_Consumer = m_Producer = 0;
}

int CMovieReader::SetPriority(int priority) {
    // Thread priorities are the system's to choose here; the range is still checked.
    return priority < -2 || priority > 2 ? kMovieBadPriority : kMovieOk;
}

int CMovieReader::OpenMovieFile(const char* fileName, const CMovieOptions& options) {
    const int code = OpenFile(fileName, options.readerChunks, options.readerChunkKB * 1024, 0);
    if (code != kMovieOk) return code;
    return CheckHeader();
}

// Peeks at the header for the total size, then seeks back, because the reader thread has to
// deliver the same bytes again to CheckHeader.
int CMovieReader::OpenMovieStream(std::FILE* stream, const CMovieOptions& options) {
    if (stream == nullptr) return kMovieCannotOpen;
    uint8_t header[kMovieHeaderSize] = {};
    const long at = std::ftell(stream);
    const size_t got = std::fread(header, 1, sizeof header, stream);
    if (at < 0 || std::fseek(stream, at, SEEK_SET) != 0) return kMovieCannotOpen;
    const uint32_t total = got == sizeof header ? Get32(header + 12) : uint32_t(got);
    const int code = OpenStream(stream, total, options.readerChunks, options.readerChunkKB * 1024);
    if (code != kMovieOk) return code;
    return CheckHeader();
}

int CMovieReader::CheckHeader() {
    m_Consumed = 0;
    std::memset(m_Header, 0, sizeof m_Header);
    Read(m_Header, sizeof m_Header);
    m_Consumed = kMovieHeaderSize;
    const int code = CheckMovieHeader(m_Header);
    if (code != kMovieOk) return code;
    const CMovieHeaderFields fields = ReadMovieHeader(m_Header);
    if (std::memcmp(fields.tag, "ZQV6", 4) != 0) return kMovieNotZqv6;
    m_DataSize = fields.totalSize;
    m_FrameCount = fields.frameCount;
    m_SoundByte = int8_t(fields.sound);
    m_Channels = MovieChannels(fields.sound);
    m_Rate = MovieSampleRate(fields.sound);
    m_bEnd = false;
    m_FramesShown = 0;
    m_FrameRemaining = 0;
    return kMovieOk;
}

int CMovieReader::ReadFrameHeader() {
    uint8_t bytes[4] = {};
    size_t got = 0;
    Read(bytes, sizeof bytes, &got);
    const uint32_t size = Get32(bytes);
    if (got < sizeof bytes || size == 0) {
        m_bEnd = true;
        return kMovieDataEnd;
    }
    // The size word counts itself: a size of 100 leaves 96 bytes of chunks.
    m_FrameRemaining = int64_t(size) - 4;
    m_Consumed += 4;
    if (DataEnd()) m_bEnd = true;
    return kMovieOk;
}

// Takes the 8 bytes ahead of a payload: the size in bytes 0 to 3, the tag in 4 and 5, low byte
// first, and the signed padding in byte 7.
int CMovieReader::ReadChunkHeader() {
    uint8_t bytes[8] = {};
    size_t got = 0;
    Read(bytes, sizeof bytes, &got);
    m_ChunkSizeWord = Get32(bytes);
    if (got < sizeof bytes || m_ChunkSizeWord == 0) return kMovieDataEnd;
    m_Consumed += 8;
    m_Tag = uint16_t(bytes[4] | (bytes[5] << 8));
    m_Padding = int8_t(bytes[7]);
    // The size includes this header. Below 8 the subtraction would wrap round to a huge unsigned
    // value, so the span becomes 0 instead.
    m_Span = m_ChunkSizeWord >= 8 ? m_ChunkSizeWord - 8 : 0;
    if (DataEnd()) m_bEnd = true;
    if (!ChunkSizeUsable(m_ChunkSizeWord, m_Padding) || !IsMovieTag(m_Tag)) {
        m_Tag = 0;
        return kMovieBadTag;
    }
    if (!DataEnd()) m_FrameRemaining -= 8;
    return kMovieOk;
}

// Either length will do, so a last chunk whose padding was cut off still counts. The min keeps the
// unsigned subtraction from wrapping.
bool CMovieReader::PayloadAvailable() const {
    return PaddedLength() <= m_Total - std::min(m_Total, m_Delivered) ||
           PayloadLength() <= m_Total - std::min(m_Total, m_Delivered);
}

// The chunk must already have room for PaddedLength bytes. kMovieDataEnd comes with a filled
// chunk, while kMovieCutShort leaves the chunk unmarked.
int CMovieReader::Fill(CMovieChunk& chunk) {
    const uint32_t padded = PaddedLength();
    const uint32_t payload = PayloadLength();
    size_t got = 0;
    const int code = Read(chunk.Data(), padded, &got);
    m_Consumed += padded;
    m_FrameRemaining -= padded;
    if (got < payload) return kMovieCutShort;
    chunk.MarkFull(payload);
    return code == kMovieDataEnd || DataEnd() ? kMovieDataEnd : kMovieOk;
}

// Walks the whole movie on the caller's thread with one reused chunk, so a visitor must not keep
// the data pointer after it returns. Reaching the end gives kMovieDataEnd.
int WalkMovieChunks(CMovieReader& reader, const CMovieChunkVisitor& visit) {
    CMovieSync sync;
    CMovieChunk chunk;
    chunk.Create(sync);
    for (;;) {
        if (reader.DataEnd()) return kMovieDataEnd;
        if (int code = reader.ReadFrameHeader()) return code;
        do {
            if (int code = reader.ReadChunkHeader()) return code;
            if (!reader.PayloadAvailable()) return kMovieCutShort;
            if (chunk.Grow(reader.PaddedLength()) != 0) return kMovieNoMemory;
            const int code = reader.Fill(chunk);
            if (code == kMovieCutShort) return code;
            // At kMovieDataEnd the payload is still complete, so it is visited before the code is
            // returned.
            visit(reader.Tag(), chunk.Data(), chunk.Size());
            chunk.MarkEmpty();
            if (code != 0) return code;
        } while (!reader.FrameDone());
    }
}

} // namespace Tarrok
