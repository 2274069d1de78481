// A text of fixed capacity: holds at most N-1 characters and a terminating
// zero, like the character buffers of the tournament record. Nothing here can
// write past the buffer; an operation whose result would not fit keeps what
// fits and says so, so callers that take outside text can refuse it.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

template <std::size_t N>
class FixedText {
    static_assert(N >= 1);

public:
    static constexpr std::size_t capacity = N - 1;  // most characters held

    constexpr FixedText() = default;
    constexpr FixedText(const char* text) { set(text); }  // NOLINT: literals read naturally

    // Replaces the content; false when `text` was longer than the capacity
    // (the content is then its first `capacity` characters).
    // `text` may be a later part of this same text (copied forwards).
    constexpr bool set(std::string_view text) {
        std::size_t n = text.size() < capacity ? text.size() : capacity;
        for (std::size_t i = 0; i < n; ++i) buf_[i] = text[i];
        length_ = n;
        buf_[n] = '\0';
        return n == text.size();
    }

    // Appends; false when not everything fitted.
    constexpr bool append(std::string_view text) {
        std::size_t room = capacity - length_;
        std::size_t n = text.size() < room ? text.size() : room;
        for (std::size_t i = 0; i < n; ++i) buf_[length_ + i] = text[i];
        length_ += n;
        buf_[length_] = '\0';
        return n == text.size();
    }

    constexpr bool append(char c) { return append(std::string_view(&c, 1)); }

    // Cuts the text at the first `c`, which goes with the rest; no `c`, no change.
    constexpr void cutAt(char c) {
        std::size_t at = view().find(c);
        if (at != std::string_view::npos) truncate(at);
    }

    constexpr void truncate(std::size_t n) {
        if (n < length_) {
            length_ = n;
            buf_[n] = '\0';
        }
    }

    // Keeps what follows the last `c`: a path or name with its directories taken away.
    constexpr void removeThrough(char c) {
        std::size_t at = view().rfind(c);
        if (at != std::string_view::npos) set(view().substr(at + 1));
    }

    constexpr bool contains(std::string_view part) const {
        return view().find(part) != std::string_view::npos;
    }
    constexpr bool contains(char c) const { return view().find(c) != std::string_view::npos; }
    constexpr std::size_t find(char c) const { return view().find(c); }

    constexpr void clear() { set(""); }
    constexpr bool empty() const { return length_ == 0; }
    constexpr std::size_t size() const { return length_; }
    constexpr const char* c_str() const { return buf_; }
    constexpr std::string_view view() const { return std::string_view(buf_, length_); }
    constexpr char operator[](std::size_t i) const { return buf_[i]; }

    friend constexpr bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }

private:
    char buf_[N] = {};
    std::size_t length_ = 0;
};
