// The decoded bytes, in a buffer kept a little larger than needed so copies may write in wide chunks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace porthole::brotli {

class OutputBuffer {
public:
    // Bytes past size() that a copy may overwrite.
    static constexpr std::size_t kSlack = 64;

    // The buffer is allocated at the first reserveFor(), at least initialCapacity bytes large: the
    // first meta-block header usually tells the size needed, so the bytes are allocated and
    // cleared once.
    explicit OutputBuffer(std::size_t initialCapacity) : initialCapacity_(initialCapacity) {}

    // Makes room for `count` more bytes plus the slack; invalidates data().
    void reserveFor(std::size_t count) {
        const std::size_t needed = size_ + count + kSlack;
        if (needed > bytes_.size()) {
            bytes_.resize(std::max({needed, bytes_.size() * 2, initialCapacity_, std::size_t{4096}}));
        }
    }

    std::uint8_t* data() { return bytes_.data(); }
    // Bytes that may be written from data() on, the slack excluded; at least size().
    std::size_t room() const { return bytes_.size() < kSlack ? 0 : bytes_.size() - kSlack; }
    std::size_t size() const { return size_; }
    void setSize(std::size_t size) { size_ = size; }

    std::vector<std::uint8_t> take() && {
        bytes_.resize(size_);
        return std::move(bytes_);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t size_ = 0;
    std::size_t initialCapacity_;
};

}  // namespace porthole::brotli
