/*
 * Implements byte streams. TStream builds its size query, exact-count reads and writes, and
 * chunked copying on the Read, Write and Seek that each subclass supplies. TCustomMemoryStream
 * reads and seeks over a block held only as a pointer and size. TMemoryStream keeps that block in
 * its own vector and repoints it after every change. TFileStream maps the same calls onto C stdio,
 * and on Windows a global-memory stream locks a handle's block for its lifetime.
 */
#include "platform/streams.h"

#include <algorithm>
#include <cstring>

// Finds the size by seeking to the end and then back to the saved position, so the caller's
// position is unchanged afterwards.
std::int64_t TStream::Size() {
    const std::int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return end;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    // Any short count from Read becomes EReadError. A count of 0 succeeds without calling Read,
    // and a negative count always throws.
    if (count < 0 || (count > 0 && Read(buffer, count) != count)) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count < 0 || (count > 0 && Write(buffer, count) != count)) throw EWriteError();
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
    // Only count 0 rewinds the source and copies all of it; a nonzero count copies from wherever
    // the source currently stands.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // The buffer is capped at 64 KiB, so 200000 bytes move as 65536, 65536, 65536 and 3392. A
    // short read throws partway, after earlier chunks were already written.
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::int64_t>(count, 64 * 1024)));
    std::int64_t left = count;
    while (left > 0) {
        const std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(buf.size()));
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        left -= n;
    }
    return count;
}

void TCustomMemoryStream::SetPointer(void* memory, std::int64_t size) {
    FMemory = memory;
    FSize = size;
}

std::int64_t TCustomMemoryStream::Read(void* buffer, std::int64_t count) {
    // Reading at or past the end yields 0 rather than an error.
    if (count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
    // With size 7, position 4 and count 8, this copies 3 bytes.
    const std::int64_t n = std::min(count, FSize - FPosition);
    std::memcpy(buffer, static_cast<const std::uint8_t*>(FMemory) + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

// This stream is read-only, so WriteBuffer on it always throws EWriteError.
std::int64_t TCustomMemoryStream::Write(const void*, std::int64_t) { return 0; }

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    switch (origin) {
        case TSeekOrigin::soBeginning:
            FPosition = offset;
            break;
        case TSeekOrigin::soCurrent:
            FPosition += offset;
            break;
        case TSeekOrigin::soEnd:
            FPosition = FSize + offset;
            break;
    }
    // A seek before the start clamps to 0. A seek past the end is kept, and later reads there
    // return 0.
    if (FPosition < 0) FPosition = 0;
    return FPosition;
}

// Writes the whole block whatever the current position is.
void TCustomMemoryStream::SaveToStream(TStream& stream) { stream.WriteBuffer(FMemory, FSize); }

void TCustomMemoryStream::SaveToFile(const std::string& name) {
    TFileStream f(name, fmCreate);
    SaveToStream(f);
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0 || FPosition < 0) return 0;
    const std::int64_t end = FPosition + count;
    // A position beyond the old end leaves a gap that resize fills with zeros.
    if (end > static_cast<std::int64_t>(FData.size())) {
        if (FData.capacity() < static_cast<std::size_t>(end))
            FData.reserve(std::max<std::size_t>(static_cast<std::size_t>(end), FData.capacity() * 2));
        FData.resize(static_cast<std::size_t>(end));
    }
    std::memcpy(FData.data() + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition = end;
    // Growing may reallocate the vector, so the base pointer and size are refreshed after every
    // write.
    SetPointer(FData.data(), static_cast<std::int64_t>(FData.size()));
    return count;
}

void TMemoryStream::SetSize(std::int64_t size) {
    if (size < 0) size = 0;
    FData.resize(static_cast<std::size_t>(size));
    SetPointer(FData.data(), size);
    // Keeps the position from pointing beyond the new end.
    if (FPosition > size) FPosition = size;
}

void TMemoryStream::Clear() {
    FData.clear();
    SetPointer(nullptr, 0);
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
    // Loads the whole source from its start, whatever its current position, and leaves this stream
    // at position 0.
    stream.SetPosition(0);
    const std::int64_t n = stream.Size();
    SetSize(n);
    if (n > 0) stream.ReadBuffer(FData.data(), n);
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& name) {
    TFileStream f(name, fmOpenRead);
    LoadFromStream(f);
}

TFileStream::TFileStream(const std::string& name, unsigned mode) : FName(name) {
    const char* how = "rb";
    // fmCreate is matched whole and opens with "w+b", which creates or truncates. Other modes use
    // only the low two bits: 1 or 2 open an existing file for update, and 0 opens it read-only.
    if (mode == fmCreate)
        how = "w+b";
    else if ((mode & 3) == fmOpenWrite || (mode & 3) == fmOpenReadWrite)
        how = "r+b";
    FFile = std::fopen(name.c_str(), how);
    if (!FFile) {
        // The exception type tells a failed create from a failed open.
        if (mode == fmCreate) throw EFCreateError(name);
        throw EFOpenError(name);
    }
}

TFileStream::~TFileStream() {
    if (FFile) std::fclose(FFile);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    return static_cast<std::int64_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), FFile));
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    return static_cast<std::int64_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), FFile));
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
#if defined(_WIN32)
    // Returns -1 if the seek fails, else the new 64-bit position.
    if (_fseeki64(FFile, offset, whence) != 0) return -1;
    return _ftelli64(FFile);
#else
    if (fseeko(FFile, offset, whence) != 0) return -1;
    return ftello(FFile);
#endif
}

#if defined(_WIN32)
TGlobalMemoryStream::TGlobalMemoryStream(HGLOBAL handle) : FHandle(handle) {
    // The lock is held until the destructor. A null handle or failed lock gives an empty stream.
    void* p = handle ? GlobalLock(handle) : nullptr;
    SetPointer(p, p ? static_cast<std::int64_t>(GlobalSize(handle)) : 0);
}

TGlobalMemoryStream::~TGlobalMemoryStream() {
    // Unlocks only when the constructor's lock succeeded.
    if (Memory()) GlobalUnlock(FHandle);
}
#endif
