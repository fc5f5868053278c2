#pragma once
// Byte streams: the abstract base, memory streams and file streams. Portable; the
// global-memory stream that wraps a clipboard block is Windows-only.
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
};
class EWriteError : public EStreamError {
public:
    EWriteError() : EStreamError("Stream write error") {}
};
class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& name) : EStreamError("Cannot open file \"" + name + "\"") {}
};
class EFCreateError : public EStreamError {
public:
    explicit EFCreateError(const std::string& name) : EStreamError("Cannot create file \"" + name + "\"") {}
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    // Both return how many bytes moved; short counts are not errors here.
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    virtual std::int64_t Size();
    virtual void SetSize(std::int64_t size);
    std::int64_t Remaining() { return Size() - Position(); }

    // Raise EReadError / EWriteError when the whole count cannot move.
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    // count 0 copies all of source from its start.
    std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// A stream over a block it does not own: reads and seeks only.
class TCustomMemoryStream : public TStream {
public:
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return FSize; }
    void* Memory() const { return FMemory; }
    void SaveToStream(TStream& stream);
    void SaveToFile(const std::string& name);

protected:
    void SetPointer(void* memory, std::int64_t size);
    std::int64_t FPosition = 0;

private:
    void* FMemory = nullptr;
    std::int64_t FSize = 0;
};

// A growable stream in memory that it owns.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    // A copy would read the original's bytes; a move takes them along.
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;
    TMemoryStream(TMemoryStream&&) = default;
    TMemoryStream& operator=(TMemoryStream&&) = default;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    void SetSize(std::int64_t size) override;
    void Clear();
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const std::string& name);

private:
    std::vector<std::uint8_t> FData;
};

enum TFileMode : unsigned { fmOpenRead = 0, fmOpenWrite = 1, fmOpenReadWrite = 2, fmCreate = 0xFF00 };

class TFileStream : public TStream {
public:
    TFileStream(const std::string& name, unsigned mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    const std::string& FileName() const { return FName; }

private:
    std::FILE* FFile = nullptr;
    std::string FName;
};

#if defined(_WIN32)
#include <windows.h>

// Reads a global-memory block, kept locked for the stream's lifetime.
class TGlobalMemoryStream : public TCustomMemoryStream {
public:
    explicit TGlobalMemoryStream(HGLOBAL handle);
    ~TGlobalMemoryStream() override;
    TGlobalMemoryStream(const TGlobalMemoryStream&) = delete;
    TGlobalMemoryStream& operator=(const TGlobalMemoryStream&) = delete;

private:
    HGLOBAL FHandle;
};
#endif
