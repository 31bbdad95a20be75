// The bytes an export writes, in one block that grows as they come: a writer asks room()
// for the most a record can take, writes from the pointer it gives and hands back where it
// stopped with done(). Unlike a std::string's resize, room() does not clear the bytes first,
// and once the block has grown to its size a record goes in without a call to the allocator.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace exporter {

class Output {
public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // n bytes more at the end, to be written from the pointer returned; done() then keeps
    // those up to end, which lies within them.
    char* room(std::size_t n) {
        if (capacity_ - size_ < n) grow(n);
        return data_.get() + size_;
    }
    void done(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

    Output& operator+=(std::string_view s) {
        char* p = room(s.size());
        if (!s.empty()) std::memcpy(p, s.data(), s.size());
        size_ += s.size();
        return *this;
    }

    // Room for n bytes in all, so that the block does not grow until they are there.
    void reserve(std::size_t n) {
        if (n > capacity_) grow(n - size_);
    }

    void swap(Output& other) noexcept {
        data_.swap(other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    std::string_view view() const { return {data_.get(), size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }

private:
    // Room for n bytes more: the block at least doubled, what it holds kept.
    void grow(std::size_t n) {
        std::size_t capacity = capacity_ < 4096 ? 4096 : 2 * capacity_;
        if (capacity - size_ < n) capacity = size_ + n;
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace exporter
