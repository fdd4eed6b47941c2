/*
 * Plays long sounds through a looping ring buffer that is refilled chunk by chunk from the
 * caller's open, read, seek and close functions. OpenStreamCommon fills the whole ring, asks for a
 * notification at each chunk's last byte and one near the end of the data, then starts the buffer.
 * From then on the buffer's notification thread runs OnChunk, which overwrites the chunk just
 * played, and OnEnd, which counts passes until the sound is over. A sound shorter than the ring is
 * loaded whole as a sample, and the stream calls pass through to it. CloseStream joins the thread
 * before it deletes the record that the handlers use.
 */
#include "media/sound_manager.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Notification threads and streams. A buffer's thread waits on its events in order and runs each
// entry's handler under the manager lock; callers that stop it set the stop flag under the same
// lock, signal the awaited event and join the thread outside the lock.

int SoundManager::SetNotifications(PoolBuffer* buffer, int count, NotifyEntry* entries) {
    Succeed();
    if (!IsPoolBuffer(buffer) || !buffer->buffer) return Fail(kSndBadArgument, 1);
    if (count < 1) return Fail(kSndBadArgument, 2);
    if (!entries) return Fail(kSndBadArgument, 3);
    // A thread that ended by itself is joined before a new one starts.
    if (buffer->thread.joinable()) StopNotifications(buffer);
    // The thread waits for one event at a time in array order, so the entries must follow the
    // order in which playback reaches them. The caller's own array is what gets sorted; the thread
    // later works on a copy of it.
    std::stable_sort(entries, entries + count, [](const NotifyEntry& a, const NotifyEntry& b) {
        return a.position < b.position;
    });
    // StopNotifications above releases the interface, so it may have to be fetched again here.
    if (!buffer->notify) {
        if (const HRESULT result = buffer->buffer->GetNotify(&buffer->notify); result != DS_OK) {
            buffer->notify = nullptr;
            return Fail(kSndNotifyInterface, result);
        }
    }
    std::vector<NotifyEntry> copies(entries, entries + count);
    std::vector<DSBPOSITIONNOTIFY> positions(static_cast<size_t>(count));
    std::vector<CSoundEvent*> events;
    for (int i = 0; i < count; ++i) {
        NotifyEntry& entry = copies[static_cast<size_t>(i)];
        int offset = entry.position;
        if (entry.position < 1) {
            offset = 0;
        } else if (entry.flags & kNotifyPercent) {
            if (!buffer->owner) {
                for (CSoundEvent* event : events) delete event;
                return Fail(kSndPercentNotify, 0);
            }
            // A percentage becomes a byte offset one sample frame earlier: 50 percent of 88200
            // bytes with 4-byte frames gives 44100 - 4 = 44096. The product is taken in 64 bits
            // because position times buffer size can pass an int, and a tiny percentage that would
            // go below zero is held at 0.
            offset = static_cast<int>(static_cast<int64_t>(entry.position) *
                                          buffer->owner->description.dwBufferBytes / 100 -
                                      buffer->owner->format.nBlockAlign);
            offset = std::max(offset, 0);
        }
        entry.position = offset;
        entry.flags = kNotifyBytes;
        events.push_back(new CSoundEvent);
        positions[static_cast<size_t>(i)] = {static_cast<uint32_t>(offset), events.back()};
    }
    if (const HRESULT result = buffer->notify->SetNotificationPositions(
            static_cast<uint32_t>(count), positions.data());
        result != DS_OK) {
        for (CSoundEvent* event : events) delete event;
        return Fail(kSndNotifyPositions, result);
    }
    {
        // The thread's whole state is in place before the thread exists. threadRunning is set here
        // and not by the thread, so that a JoinThread that comes right after the start still
        // raises the stop flag and signals the event.
        std::lock_guard lock(m_Lock);
        buffer->entries = std::move(copies);
        buffer->events = std::move(events);
        buffer->count = count;
        buffer->cursor = 0;
        buffer->flags &= ~kBufferStop;
        buffer->threadRunning = true;
    }
    try {
        buffer->thread = std::thread(&SoundManager::NotificationThread, this, buffer);
    } catch (const std::system_error& error) {
        // The buffer forgets the positions first, since they point at the events deleted below.
        buffer->notify->SetNotificationPositions(0, nullptr);
        std::lock_guard lock(m_Lock);
        for (CSoundEvent* event : buffer->events) delete event;
        buffer->events.clear();
        buffer->entries.clear();
        buffer->count = 0;
        buffer->threadRunning = false;
        return Fail(kSndNotifyPositions, error.code().value());
    }
    return 1;
}

// Holds the lock except while it waits, so a handler may read the buffer's entries and cursor
// freely. A handler ends the run by setting kBufferStop; it must not call StopNotifications,
// because that would join the thread it is running on. Without kBufferLooping the loop also ends
// once each entry has had its turn.
void SoundManager::NotificationThread(PoolBuffer* buffer) {
    std::unique_lock lock(m_Lock);
    while (buffer->cursor != buffer->count && !(buffer->flags & kBufferStop)) {
        CSoundEvent* event = buffer->events[static_cast<size_t>(buffer->cursor)];
        lock.unlock();
        event->Wait();
        lock.lock();
        // Checked again after the wait, because JoinThread wakes the thread by setting this same
        // event: the handler must not run for a position that was not reached.
        if (!(buffer->flags & kBufferStop)) {
            const NotifyEntry entry = buffer->entries[static_cast<size_t>(buffer->cursor)];
            if (entry.handler) entry.handler(this, buffer, entry.position);
            // A handler that ends the stream stops the buffer before the mixer that waits for
            // this notification goes on, so nothing past its chunk plays.
            if (buffer->flags & kBufferStop) buffer->buffer->Stop();
            if (++buffer->cursor == buffer->count && (buffer->flags & kBufferLooping))
                buffer->cursor = 0;
        }
        // Reached on the stop path too, so whoever waits for this notification is let go in either
        // case.
        event->Handled();
    }
    // The buffer stops and forgets its positions before the events go, so that the mixer never
    // fires a closed event.
    buffer->buffer->Stop();
    if (buffer->notify) buffer->notify->SetNotificationPositions(0, nullptr);
    for (CSoundEvent* event : buffer->events) delete event;
    buffer->events.clear();
    buffer->entries.clear();
    buffer->count = 0;
    buffer->threadRunning = false;
}

// The cursor moves under the lock, so the event signalled here is the one the thread is waiting
// for or about to wait for. Joining under the lock would deadlock, as the thread needs it to leave
// its loop and clean up. A thread that has already ended has deleted its events, so it is joined
// without a signal.
void SoundManager::JoinThread(PoolBuffer* buffer) {
    {
        std::lock_guard lock(m_Lock);
        if (buffer->threadRunning) {
            buffer->flags |= kBufferStop;
            if (buffer->cursor >= 0 && buffer->cursor < static_cast<int>(buffer->events.size()))
                buffer->events[static_cast<size_t>(buffer->cursor)]->Set();
        }
    }
    if (buffer->thread.joinable()) buffer->thread.join();
}

int SoundManager::StopNotifications(PoolBuffer* buffer) {
    if (!IsPoolBuffer(buffer)) return 1;
    // Joined before the interface is released, because the thread still clears its positions
    // through notify on the way out.
    JoinThread(buffer);
    if (buffer->notify) buffer->notify->Release();
    buffer->notify = nullptr;
    return 1;
}

// The values are stored unchecked; OpenStreamCommon refuses a count or size below 1. They apply to
// streams opened later with kStreamDefaults, while open streams keep their own sizes.
int SoundManager::SetStreamDefaults(int count, int size) {
    Succeed();
    m_StreamChunkCount = count;
    m_StreamChunkSize = size;
    return 1;
}

// Runs on the notification thread under the manager lock. The handler is given a position and no
// context, so the stream is found through the entry that has both this offset and this handler.
void SoundManager::OnChunk(SoundManager* manager, PoolBuffer* buffer, int offset) {
    auto* stream = static_cast<StreamRecord*>(nullptr);
    for (const NotifyEntry& entry : buffer->entries)
        if (entry.position == offset && entry.handler == &SoundManager::OnChunk) {
            stream = static_cast<StreamRecord*>(entry.context);
            break;
        }
    if (!stream) return;
    if (stream->chunkHandler) stream->chunkHandler(stream);
    const uint32_t now = SoundTimeMs();
    // The unsigned difference stays right when the millisecond clock wraps round to zero.
    if (now - stream->lastChunkTime > stream->ringDuration) {
        // The caller's thread stalled past a whole ring: restart after this chunk with fresh
        // data. The cursor goes just past the offset, so that this notification fires once.
        // The chunks fired meanwhile are dropped; the one in hand stays in hand until this
        // handler returns, so whoever waits for the notifications to be handled waits for it.
        const size_t current = static_cast<size_t>(buffer->cursor);
        for (size_t i = 0; i < buffer->events.size(); ++i)
            if (i != current && buffer->entries[i].handler == &SoundManager::OnChunk)
                buffer->events[i]->Reset();
        const int ring = stream->chunkCount * stream->chunkSize;
        buffer->buffer->SetCurrentPosition(static_cast<uint32_t>((offset + 1) % ring));
    }
    stream->lastChunkTime = now;
    const int size = stream->chunkSize;
    // The offset is the chunk's last byte: with chunks of 1000 bytes, offset 1999 refills bytes
    // 1000 to 1999, which are heard again one ring later.
    const int start = offset - size + 1;
    // What is left of the data may be less than a chunk. With a size of 1000, a total of 4500 and
    // 4000 delivered, n is 500: a looping stream takes its other 500 bytes from the start of the
    // data and sets delivered to 500, while a stream that plays once fills them with zeros. An n
    // of 0 skips the first read.
    int n = std::min(size, stream->total - stream->delivered);
    uint8_t* staging = stream->staging.data();
    // Setting the flag is enough: the thread sees it when the handler returns, stops the buffer
    // and leaves its loop.
    auto stop = [&] { buffer->flags |= kBufferStop; };
    if (n > 0 && !stream->read(staging, n, stream->user)) return stop();
    if (n == size) {
        stream->delivered += n;
    } else if (stream->flags & kStreamLoop) {
        if (stream->loopHandler) stream->loopHandler(stream);
        n = std::max(n, 0);
        stream->seek(stream->dataStart, 1, stream->user);
        if (!stream->read(staging + n, size - n, stream->user)) return stop();
        stream->delivered = size - n;
    } else {
        stream->delivered += std::max(n, 0);
        std::memset(staging + std::max(n, 0), 0, static_cast<size_t>(size - std::max(n, 0)));
    }
    if (!manager->WriteBuffer(buffer, start, size, staging)) stop();
}

void SoundManager::OnEnd(SoundManager*, PoolBuffer* buffer, int offset) {
    StreamRecord* stream = nullptr;
    for (const NotifyEntry& entry : buffer->entries)
        if (entry.position == offset && entry.handler == &SoundManager::OnEnd)
            stream = static_cast<StreamRecord*>(entry.context);
    if (!stream || (stream->flags & kStreamLoop)) return;
    // OpenStreamCommon sets passesLeft to the number of whole rings in the data. With 2500 bytes
    // and a ring of 1000 it starts at 2 and the end offset is 500; the visits at bytes 500, 1500
    // and 2500 bring it to 1, 0 and -1, so the third one ends the sound. endHandler runs on the
    // notification thread and must not call CloseStream, which joins that thread.
    if (--stream->passesLeft < 0) {
        // Stopped at once, on this very thread: it ends after this handler, nobody waits for it.
        buffer->flags |= kBufferStop;
        buffer->buffer->Stop();
        if (stream->endHandler) stream->endHandler(stream);
    }
}

int SoundManager::OpenStream(const char* path, int flags, StreamRecord** out,
                             SoundOpenCallback open, SoundReadCallback read, SoundSeekCallback seek,
                             SoundCloseCallback close, void* user) {
    Succeed();
    // Cleared before the checks, so that the caller finds null after any failure. The second
    // number given to Fail is the place of the bad argument in the parameter list, with the four
    // callbacks reported under the place of the first.
    if (out) *out = nullptr;
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    if (!path) return Fail(kSndBadArgument, 1);
    if (!out) return Fail(kSndBadArgument, 3);
    if (!open || !read || !seek || !close) return Fail(kSndBadArgument, 4);
    if (!OpenStreamCommon(path, nullptr, flags, out, open, read, seek, close, user)) return 0;
    Trace("Streaming file %s : %p", path, static_cast<void*>(*out));
    return 1;
}

int SoundManager::OpenStream3D(const char* path, Source3D* source, int flags, StreamRecord** out,
                               SoundOpenCallback open, SoundReadCallback read,
                               SoundSeekCallback seek, SoundCloseCallback close, void* user) {
    Succeed();
    if (out) *out = nullptr;
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    if (!(m_OpenFlags & kOpen3D)) return Fail(kSndNot3D);
    if (!path) return Fail(kSndBadArgument, 1);
    if (!IsSource(source)) return Fail(kSndBadArgument, 2);
    if (!out) return Fail(kSndBadArgument, 4);
    if (!open || !read || !seek || !close) return Fail(kSndBadArgument, 5);
    return OpenStreamCommon(path, source, flags, out, open, read, seek, close, user);
}

// Serves half-built streams as well, so each part is tested before it is freed. The notification
// thread must have ended by now, since its handlers use this record. The user's close function is
// left to the caller, which knows whether the source is still open.
void SoundManager::FreeStream(StreamRecord* stream) {
    if (stream->ring) {
        ReleaseBuffer(stream->ring);
        FreeSlot(stream->ring);
        delete stream->ring;
    }
    if (stream->wholeSample) {
        if (IsSample(stream->wholeSample)) FreeSample(stream->wholeSample);
        delete stream->wholeSample;
    }
    std::erase(m_Streams, stream);
    stream->marker = 0;
    delete stream;
}

int SoundManager::OpenStreamCommon(const char* path, Source3D* source, int flags,
                                   StreamRecord** out, SoundOpenCallback open,
                                   SoundReadCallback read, SoundSeekCallback seek,
                                   SoundCloseCallback close, void* user) {
    auto* stream = new StreamRecord;
    stream->flags = flags;
    stream->open = open;
    stream->read = read;
    stream->seek = seek;
    stream->close = close;
    stream->user = user;
    int bytes = 0;
    int rate = 0;
    int bits = 0;
    int channels = 0;
    // A failed open is not followed by close; from here on, each failure with the source open goes
    // through close first.
    if (!open(path, &bytes, &rate, &bits, &channels, user)) {
        FreeStream(stream);
        return Fail(kSndUserInfo, 0);
    }
    // The ring is sized from the bytes a second and a sample frame: a header that makes either
    // zero (or too large to count) would divide by zero below, so only that is refused here.
    // Any other format goes on to the buffer's creation, which fails for what the mixer cannot
    // take.
    const int64_t frameBytes = static_cast<int64_t>(bits / 8) * channels;
    if (bytes < 0 || rate <= 0 || frameBytes <= 0 ||
        frameBytes * rate > std::numeric_limits<int>::max()) {
        close(user);
        FreeStream(stream);
        return Fail(kSndUserInfo, 0);
    }
    // The codes come in by value, so m_LastError and m_LastDetail are copied before close and
    // FreeStream run.
    auto failAfterOpen = [&](int code, int detail) {
        close(user);
        FreeStream(stream);
        return Fail(code, detail);
    };
    stream->total = bytes;
    stream->blockAlign = bits / 8 * channels;
    const int perSecond = bits / 8 * rate * channels;
    // Counted in 64 bits: near the largest int the rounded 32nd and the ring pass it.
    int64_t chunkCount = m_StreamChunkCount, chunkSize = m_StreamChunkSize;
    if (!(flags & kStreamDefaults)) {
        chunkCount = 32;
        // Rounds a 32nd of a second up to a whole byte, then up to a multiple of 4. At 44100 Hz,
        // 16 bits and stereo, 176400 bytes a second give 5513, then 5516; the ring is 32 * 5516 =
        // 176512 bytes and lasts 1000 ms.
        chunkSize = ((int64_t{perSecond} + 31) / 32 + 3) / 4 * 4;
    }
    if (chunkCount < 1 || chunkSize < 1) return failAfterOpen(kSndBadArgument, 0);
    // A ring that an int cannot count is refused as the header's format is above.
    if (chunkCount * chunkSize > std::numeric_limits<int>::max())
        return failAfterOpen(kSndUserInfo, 0);
    stream->chunkCount = static_cast<int>(chunkCount);
    stream->chunkSize = static_cast<int>(chunkSize);
    const int ring = stream->chunkCount * stream->chunkSize;
    stream->ringDuration = static_cast<uint32_t>(static_cast<int64_t>(ring) * 1000 / perSecond);
    const bool software = (m_OpenFlags & kOpenSoftware3D) != 0;

    // The streaming path below reads a full ring before it starts, which a shorter sound cannot
    // supply. The source is closed here because LoadSoundUser is given the callbacks to open it
    // anew.
    if (bytes < ring) {
        close(user);
        stream->wholeSample = new SoundSample;
        if (!LoadSoundUser(this, path, stream->wholeSample, open, read, close, user, 0)) {
            // Copied before FreeStream, whose own calls may replace the last error.
            const int code = m_LastError;
            const int detail = m_LastDetail;
            FreeStream(stream);
            return Fail(code, detail);
        }
        const int kind = !source ? kKind2D : software ? kKind2D | kKindSoftware3D : kKind3D;
        PoolBuffer* buffer = GetBufferForSample(stream->wholeSample, kind);
        if (!buffer) {
            const int code = m_LastError;
            const int detail = m_LastDetail;
            FreeStream(stream);
            return Fail(code, detail);
        }
        // The source's settings go on before PlayBuffer, so the sound starts with them.
        if (source) {
            ApplySourceToBuffer(buffer, source);
            CommitListener();
        }
        if (!PlayBuffer(buffer, flags & (kPlayLoop | kPlayNextParams),
                        source && software ? 3 : 0)) {
            const int code = m_LastError;
            const int detail = m_LastDetail;
            FreeStream(stream);
            return Fail(code, detail);
        }
        m_Streams.push_back(stream);
        *out = stream;
        return Succeed();
    }

    const int kind = (!source    ? kKind2D
                      : software ? kKind2D | kKindSoftware3D
                                 : kKind3D) |
                     kKindNotify;
    stream->ring = CreateStreamBuffer(ring, rate, bits, channels, kind);
    if (!stream->ring) return failAfterOpen(m_LastError, m_LastDetail);
    stream->ring->flags |= kBufferRing | kBufferReserved;
    // Taken before the first read. OnChunk hands this value back to seek each time a looping
    // stream starts over.
    stream->dataStart = seek(0, 2, user);
    std::vector<uint8_t> first(static_cast<size_t>(ring));
    if (!read(first.data(), ring, user)) return failAfterOpen(kSndReadFile, 0);
    stream->delivered = ring;
    stream->staging.assign(static_cast<size_t>(stream->chunkSize), 0);

    std::vector<NotifyEntry> entries;
    // One notification on the last byte of each chunk: 4 chunks of 1000 bytes give 999, 1999, 2999
    // and 3999.
    for (int i = 0; i < stream->chunkCount; ++i)
        entries.push_back(
            {kNotifyBytes, (i + 1) * stream->chunkSize - 1, &SoundManager::OnChunk, stream});
    int endOffset = bytes % ring;
    stream->passesLeft = bytes / ring;
    const int block = stream->blockAlign;
    for (const NotifyEntry& entry : entries) {
        // When the end falls on a chunk's notification it moves earlier, so that the two stay
        // apart: by one byte with a source, otherwise to the start of the sample frame before.
        // With 4-byte frames, an end at 998 shares frame 249 with 999 and becomes 248 * 4 = 992. A
        // result below zero is raised to 0 when the entry is added.
        if (source ? endOffset == entry.position : endOffset / block == entry.position / block) {
            endOffset = source ? endOffset - 1 : (endOffset / block - 1) * block;
            break;
        }
    }
    entries.push_back({kNotifyBytes, std::max(endOffset, 0), &SoundManager::OnEnd, stream});
    if (!WriteBuffer(stream->ring, 0, ring, first.data()))
        return failAfterOpen(m_LastError, m_LastDetail);
    if (flags & kStreamLoop) {
        stream->flags |= kStreamLoop | 8;
        stream->ring->flags |= kBufferStreamLoop;
    }
    if (source) {
        CommitListener();
        ApplySourceToBuffer(stream->ring, source);
    }
    // Set just before the start, so that OnChunk does not take the time spent opening for a stall.
    stream->lastChunkTime = SoundTimeMs();
    // Installed last before the start, so that the thread sees the whole record.
    if (!SetNotifications(stream->ring, static_cast<int>(entries.size()), entries.data()))
        return failAfterOpen(m_LastError, m_LastDetail);
    // The ring has to play in a loop even when the stream plays once; it is OnEnd that finishes
    // such a stream.
    if (!PlayBuffer(stream->ring,
                    (flags & (kPlayLoop | kPlayNextParams)) | kPlayLoop |
                        static_cast<int>(kBufferRing | kBufferReserved),
                    source && software ? 3 : 0)) {
        const int code = m_LastError;
        const int detail = m_LastDetail;
        // The thread already holds pointers to this stream, so it has to end before failAfterOpen
        // deletes the record.
        StopNotifications(stream->ring);
        return failAfterOpen(code, detail);
    }
    m_Streams.push_back(stream);
    *out = stream;
    return Succeed();
}

// Works with the device closed too; then just the stop is skipped. A whole sample has no close
// call here because its source was closed while it was loaded.
int SoundManager::CloseStream(StreamRecord* stream) {
    Succeed();
    if (!IsStream(stream)) return Fail(kSndBadArgument, 1);
    if (m_bDeviceOpen) StopStream(stream);
    if (stream->wholeSample) {
        FreeStream(stream);
        return Succeed();
    }
    // OnChunk may be inside read or seek, so the thread ends before the user's source is closed.
    if (stream->ring) JoinThread(stream->ring);
    stream->close(stream->user);
    FreeStream(stream);
    return Succeed();
}

// Like the stream calls below, it passes on to the whole sample or the ring, whichever the stream
// was opened with.
int SoundManager::StopStream(StreamRecord* stream) {
    Succeed();
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    if (!IsStream(stream)) return Fail(kSndBadArgument, 1);
    if (stream->wholeSample) return StopSample(stream->wholeSample);
    return stream->ring ? StopBuffer(stream->ring) : 1;
}

int SoundManager::PauseStream(StreamRecord* stream) {
    Succeed();
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    if (!IsStream(stream)) return Fail(kSndBadArgument, 1);
    if (stream->wholeSample) return PauseSample(stream->wholeSample);
    return stream->ring ? PauseBuffer(stream->ring) : 1;
}

int SoundManager::ResumeStream(StreamRecord* stream) {
    Succeed();
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    if (!IsStream(stream)) return Fail(kSndBadArgument, 1);
    if (stream->wholeSample) return ResumeSample(stream->wholeSample);
    return stream->ring ? ResumeBuffer(stream->ring) : 1;
}

int SoundManager::SetStreamVolume(StreamRecord* stream, int volume) {
    Succeed();
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    if (!IsStream(stream)) return Fail(kSndBadArgument, 1);
    if (stream->wholeSample) return SetSampleVolume(stream->wholeSample, volume);
    return stream->ring ? SetBufferVolume(stream->ring, volume) : 1;
}

int SoundManager::IsStreamPlaying(StreamRecord* stream) {
    Succeed();
    if (!m_bDeviceOpen) return Fail(kSndNotOpen);
    if (!IsStream(stream)) return Fail(kSndBadArgument, 1);
    if (stream->wholeSample) return IsSamplePlaying(stream->wholeSample);
    return stream->ring ? IsBufferPlaying(stream->ring) : 0;
}
