#pragma once

#include "media/movie_format.h"
#include "media/movie_sync.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace Tarrok {

struct CMovieOptions;

// A buffer with its hand-over events: the producer fills it and sets full, the consumer
// empties it and sets empty. Buffers grow and never shrink.
class CMovieChunk {
public:
    void Create(CMovieSync& sync);
    void Destroy();
    // Capacity rounded up to a multiple of 4, contents kept; -5 when it cannot grow.
    int Grow(size_t bytes);
    uint8_t* Data() { return m_pData.get(); }
    size_t Capacity() const { return m_Capacity; }
    size_t Size() const { return m_Size.load(); }
    // Producer: the buffer holds size bytes.
    void MarkFull(size_t size);
    // Consumer: the buffer is free again.
    void MarkEmpty();

    CMovieEvent m_Empty;
    CMovieEvent m_Full;
    size_t m_Remaining = 0;
    uint8_t* m_pConsume = nullptr;

private:
    std::unique_ptr<uint8_t[]> m_pData;
    size_t m_Capacity = 0;
    std::atomic<size_t> m_Size{0}; // read without hand-over by Pending
};

class CMovieReader;

// Slots handed from one producer thread to one consumer thread.
class CMovieChunkRing {
public:
    int Create(CMovieSync& sync, int slots);
    int Allocate(size_t bytes);
    void Destroy();
    bool IsCreated() const { return !m_Slots.empty(); }
    // Some slot holds data.
    bool Pending() const;
    int GrowWriteSlot(size_t bytes);
    int GrowAll(size_t bytes);
    // 1 when the stop event woke the wait (or the gate was left on a stop), 0 when ready.
    int WaitWriteSlot(const CMovieEvent& stop, bool gated);
    int WaitReadSlot(const CMovieEvent& stop, bool gated);
    // Reads the reader's current chunk payload into the write slot (see CMovieReader::Fill).
    int FillWriteSlot(CMovieReader& reader);
    void AdvanceWrite();
    uint8_t* WriteSlotData();
    void CommitWrite(size_t size);
    void ReleaseRead();
    void CopyOut(size_t bytes, uint8_t* destination);
    uint8_t* ReadData();
    size_t ReadSize();
    size_t ReadRemaining();
    int SlotCount() const { return int(m_Slots.size()); }
    bool WriteSlotFree() const { return m_Slots[size_t(m_Write)]->m_Empty.IsSet(); }
    const CMovieEvent& ReadFull() const { return m_Slots[size_t(m_Read)]->m_Full; }

private:
    CMovieSync* m_pSync = nullptr;
    std::vector<std::unique_ptr<CMovieChunk>> m_Slots;
    int m_Read = 0;
    int m_Write = 0;
};

// Reads a movie file, or a stream at an archive member, ahead of use into a ring of chunks on
// a thread of its own; the demultiplexer walks frames and chunks through Read.
class CMovieReader {
public:
    CMovieReader() = default;
    CMovieReader(const CMovieReader&) = delete;
    CMovieReader& operator=(const CMovieReader&) = delete;
    ~CMovieReader() { Close(); }

    CMovieSync& Sync() { return m_Sync; }

    int OpenFile(const char* fileName, int chunkCount, int chunkSize, int64_t startOffset);
    // The stream stays the caller's. A stream that ends before total bytes ends the data there.
    int OpenStream(std::FILE* stream, uint32_t total, int chunkCount, int chunkSize);
    // 0 while bytes remain after this read, -11 once the total has been delivered or the source
    // ended early; delivered (when given) receives the bytes copied.
    int Read(void* destination, size_t bytes, size_t* delivered = nullptr);
    // Stops the reader thread (when one runs) and frees the ring.
    void Close();
    int SetPriority(int priority);
    // What the reader thread has read: chunks, and the bytes of the last one.
    int ChunksRead() const { return m_ChunksRead.load(); }
    size_t LastChunkBytes() const { return m_LastChunkBytes.load(); }
    // The pause gate of the reader thread.
    void SetGated(bool gated) { m_bGated = gated; }
    // A further event that ends a Read waiting for data (the demultiplexer's stop).
    void SetConsumerStop(const CMovieEvent* stop) { m_pConsumerStop = stop; }

    int OpenMovieFile(const char* fileName, const CMovieOptions& options);
    int OpenMovieStream(std::FILE* stream, const CMovieOptions& options);

    int ReadFrameHeader();
    int ReadChunkHeader();
    uint32_t PayloadLength() const { return PayloadSize(m_Span, m_Padding); }
    uint32_t PaddedLength() const { return PaddedSize(m_Span); }
    bool DataEnd() const { return m_Consumed >= m_DataSize; }
    bool FrameDone() const { return m_FrameRemaining <= 0; }
    bool Drained() const {
        return m_bEnd || int64_t(m_FramesShown.load()) >= int64_t(m_FrameCount) - 1;
    }
    // The current chunk's payload fits in what the source still holds.
    bool PayloadAvailable() const;
    // Reads the current chunk's padded payload into the buffer and hands it on: -11 at the end
    // of the data; -12 when the payload was cut short by the end of the source (not handed on).
    int Fill(CMovieChunk& chunk);

    const uint8_t* Header() const { return m_Header; }
    uint16_t Tag() const { return m_Tag; }
    uint32_t Span() const { return m_Span; }
    int Channels() const { return m_Channels; }
    int SampleRate() const { return m_Rate; }
    int8_t SoundByte() const { return m_SoundByte; }
    uint32_t FrameCount() const { return m_FrameCount; }
    uint64_t Consumed() const { return m_Consumed; }
    void SetEnd() { m_bEnd = true; }
    std::atomic<uint32_t> m_FramesShown{0};

private:
    struct CDescriptor {
        uint8_t* data = nullptr;
        size_t unread = 0;
        int64_t lastByte = -1;
        size_t position = 0;
        CMovieEvent empty;
        CMovieEvent full;
    };
    int StartReading(int chunkCount, int chunkSize);
    void ReaderThread();
    int CheckHeader();

    CMovieSync m_Sync;
    CMovieEvent m_Stop;
    CMovieEvent m_SourceEnded; // the thread has read its last chunk
    std::thread m_Thread;
    std::FILE* m_pFile = nullptr;
    bool m_bOwnsFile = false;
    size_t m_ChunkSize = 0;
    std::unique_ptr<uint8_t[]> m_pBlock;
    std::vector<std::unique_ptr<CDescriptor>> m_Descriptors;
    uint64_t m_Total = 0;
    uint64_t m_Delivered = 0;
    uint64_t m_Requested = 0;
    int m_Consumer = 0;
    int m_Producer = 0;
    std::atomic<bool> m_bGated{false};
    const CMovieEvent* m_pConsumerStop = nullptr;
    std::atomic<int> m_ChunksRead{0};
    std::atomic<size_t> m_LastChunkBytes{0};

    uint64_t m_DataSize = 0;
    uint64_t m_Consumed = 0;
    uint32_t m_FrameCount = 0;
    bool m_bEnd = false;
    uint8_t m_Header[kMovieHeaderSize] = {};
    int64_t m_FrameRemaining = 0;
    uint32_t m_ChunkSizeWord = 0;
    uint32_t m_Span = 0;
    uint16_t m_Tag = 0;
    int8_t m_Padding = 0;
    int m_Channels = 1;
    int m_Rate = 0;
    int8_t m_SoundByte = 0;
};

// Walks an opened movie's frames and chunks as the demultiplexer does, handing each payload on
// in file order; returns what ended the walk: -11 the end of the data, -3 a refused chunk, -12 a
// payload cut short by the end of the file, -5 no memory.
using CMovieChunkVisitor = std::function<void(uint16_t tag, const uint8_t* payload, size_t length)>;
int WalkMovieChunks(CMovieReader& reader, const CMovieChunkVisitor& visit);

} // namespace Tarrok
