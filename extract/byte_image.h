// Views and owned buffers of 8-bit images, the currency of every extractor stage. A stage takes
// const views of its inputs and writes into a caller's view, so it does not care who owns the
// memory (the frame allocates every working buffer once per extraction).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace extract {

struct ByteView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes from one row to the next

    const std::uint8_t* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
    std::uint8_t at(int x, int y) const { return row(y)[x]; }
};

struct MutableByteView {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    std::uint8_t* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
    std::uint8_t& at(int x, int y) const { return row(y)[x]; }
    operator ByteView() const { return {data, width, height, stride}; }
};

// A packed (stride == width) image that owns its bytes.
class ByteImage {
public:
    ByteImage() = default;
    ByteImage(int width, int height, std::uint8_t fill = 0)
        : width_(width), height_(height),
          bytes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    std::uint8_t& at(int x, int y) { return bytes_[static_cast<std::size_t>(y) * width_ + x]; }
    std::uint8_t at(int x, int y) const { return bytes_[static_cast<std::size_t>(y) * width_ + x]; }

    MutableByteView view() { return {bytes_.data(), width_, height_, width_}; }
    ByteView view() const { return {bytes_.data(), width_, height_, width_}; }
    // Gives the memory back (the frame releases buffers as soon as a stage is done with them).
    void release() {
        std::vector<std::uint8_t>().swap(bytes_);
        width_ = height_ = 0;
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace extract
