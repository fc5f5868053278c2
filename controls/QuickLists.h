// Small growable lists used throughout the control library: a pointer list and a
// pool of fixed-size buffers that keeps released buffers for reuse.
#pragma once

class TCustomQuickList {
public:
    explicit TCustomQuickList(bool ordered);
    TCustomQuickList(const TCustomQuickList&) = delete;
    TCustomQuickList& operator=(const TCustomQuickList&) = delete;

    // Declared ahead of the destructor so that they take the first two table slots.
    virtual void SetCapacity(int n) = 0;
    virtual void SetCount(int n) = 0;
    virtual ~TCustomQuickList();

    // The last entry, removed; nullptr on an empty list.
    void* Pop();
    // nullptr outside 0..Count-1.
    void* Get(int i) const;
    // Ordered lists keep the order of the rest; unordered ones move the last entry
    // into the gap. The removed entry lands at position Count (a pool keeps it there).
    void Delete(int i);
    int IndexOf(const void* p) const;
    // The position p was found at, or -1.
    int Remove(const void* p);
    void Clear();
    void Reset() { SetCount(0); }

    int Count() const { return FCount; }
    int Capacity() const { return FCapacity; }
    bool Ordered() const { return FOrdered; }
    void* const* Items() const { return FItems; }

protected:
    void Grow();
    // Reallocates the entry array to n entries; new entries are null.
    void Reallocate(int n);

    void** FItems = nullptr;
    int FCount = 0;
    int FCapacity = 0;
    const bool FOrdered;
};

class TQuickList : public TCustomQuickList {
public:
    explicit TQuickList(bool ordered = true) : TCustomQuickList(ordered) {}
    ~TQuickList() override;

    void SetCapacity(int n) override;
    void SetCount(int n) override;
    void Add(void* p);
};

class TBufList : public TCustomQuickList {
public:
    TBufList(int bufferSize, bool ordered);
    ~TBufList() override;

    void SetCapacity(int n) override;
    void SetCount(int n) override;
    // A buffer of BufferSize bytes with whatever contents it last had.
    void* Add();
    int BufferSize() const { return FBufferSize; }

private:
    void* NewBuffer() const;

    const int FBufferSize;
};
