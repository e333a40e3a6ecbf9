#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>

// A value one thread publishes and other threads read whole, without locks: the writer never
// waits, and a reader that overlaps a write sees the sequence number move and tries again.
// The value is kept as atomic words, so a read that races a write is a retry, never undefined
// behaviour; the sequence number is odd while a write is under way.
// Only one thread may publish at a time.
template <typename T>
class Seqlock
{
    static_assert (std::is_trivially_copyable_v<T>, "published by copying its bytes");

public:
    Seqlock() noexcept { publish (T {}); }
    explicit Seqlock (const T& initial) noexcept { publish (initial); }

    void publish (const T& value) noexcept
    {
        Words words {};
        std::memcpy (words.data(), &value, sizeof (T));
        // Each word is a release store, so a reader that sees it also sees the odd sequence
        // number stored before it (no standalone fence, which ThreadSanitizer cannot follow).
        const auto s = sequence.load (std::memory_order_relaxed);
        sequence.store (s + 1, std::memory_order_relaxed);
        for (size_t i = 0; i < numWords; ++i)
            stored[i].store (words[i], std::memory_order_release);
        sequence.store (s + 2, std::memory_order_release);
    }

    // One attempt: false when a write overlapped it (the audio thread then tries next block).
    bool tryRead (T& value) const noexcept
    {
        const auto before = sequence.load (std::memory_order_acquire);
        if ((before & 1) != 0)
            return false;
        Words words;
        for (size_t i = 0; i < numWords; ++i)
            words[i] = stored[i].load (std::memory_order_acquire);
        if (sequence.load (std::memory_order_relaxed) != before)
            return false;
        // Trivially copyable, so its bytes are the value (it may still have initialisers).
        std::memcpy (static_cast<void*> (&value), words.data(), sizeof (T));
        return true;
    }

    // Retries until a whole value is read; for readers that may wait (never the audio thread).
    T read() const noexcept
    {
        T value;
        while (! tryRead (value))
            std::this_thread::yield();
        return value;
    }

private:
    static constexpr size_t numWords = (sizeof (T) + sizeof (std::uint64_t) - 1) / sizeof (std::uint64_t);
    using Words = std::array<std::uint64_t, numWords>;

    std::atomic<std::uint64_t> sequence { 0 };
    std::array<std::atomic<std::uint64_t>, numWords> stored {};
};
