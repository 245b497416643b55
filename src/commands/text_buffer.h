// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace qalix {

/// Text collected for writing in large pieces. Lines are written through a
/// pointer into room made once per line, not checked character by character.
class TextBuffer {
public:
    /// Room for at least `n` more characters, at the returned pointer; Commit
    /// the end of what was written there.
    char* Room(std::size_t n)
    {
        if (capacity_ - size_ < n)
            Grow(n);
        return data_.get() + size_;
    }

    /// Takes the characters up to `end`, a pointer into the last Room.
    void Commit(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

    void Append(std::string_view text)
    {
        char* to = Room(text.size());
        std::memcpy(to, text.data(), text.size());
        Commit(to + text.size());
    }

    std::string_view View() const { return {data_.get(), size_}; }
    std::size_t Size() const { return size_; }
    void Clear() { size_ = 0; }

private:
    void Grow(std::size_t n)
    {
        const std::size_t capacity = std::max(2 * capacity_, size_ + n);
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ > 0)
            std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace qalix
