// Test fixture: a labelled skeleton and a classed block map drawn by hand, in the padded
// geometry the extractor hands over (image at margin 8 on every side).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "template/assembly_inputs.h"

namespace tmpl::fixture {

class SkeletonFixture {
public:
    // A padded image of (image_width + 16) x (image_height + 16) pixels, all blocks class 0,
    // the image placed at (margin_x, margin_y).
    SkeletonFixture(int image_width, int image_height, int margin_x = 8, int margin_y = 8)
        : placement_{image_width, image_height, margin_x, margin_y},
          width_(image_width + 16),
          height_(image_height + 16),
          pixels_(static_cast<std::size_t>(width_) * height_, 0),
          blocks_across_(width_ / kBlockSize),
          blocks_down_(height_ / kBlockSize),
          classes_(static_cast<std::size_t>(blocks_across_) * blocks_down_, 0) {}

    // Padded pixel position of a position relative to the image centre.
    int column(int x) const { return placement_.margin_x + placement_.image_width / 2 + x; }
    int row(int y) const { return placement_.margin_y + placement_.image_height / 2 + y; }

    // Drawing outside the image is a fault of the test itself.
    void set(int col, int r, std::uint8_t label) {
        if (col < 0 || r < 0 || col >= width_ || r >= height_) throw std::out_of_range("fixture pixel");
        pixels_[static_cast<std::size_t>(r) * width_ + col] = label;
    }
    std::uint8_t get(int col, int r) const { return pixels_[static_cast<std::size_t>(r) * width_ + col]; }

    // A ridge ending at (col, r) whose ridge runs `length` pixels in the step (dx, dy).
    void ending(int col, int r, int dx, int dy, int length = 20) {
        set(col, r, kLabelEnding);
        for (int i = 1; i <= length; ++i) set(col + i * dx, r + i * dy, kLabelContinuation);
    }
    void line(int col, int r, int dx, int dy, int length) {
        for (int i = 1; i <= length; ++i) set(col + i * dx, r + i * dy, kLabelContinuation);
    }

    void set_block_class(int bx, int by, std::uint8_t c) {
        classes_[static_cast<std::size_t>(by) * blocks_across_ + bx] = c;
    }
    void fill_block_classes(std::uint8_t c) { classes_.assign(classes_.size(), c); }

    LabelledSkeleton skeleton() { return {pixels_.data(), width_, height_}; }
    ClassedBlockMap blocks() const { return {classes_.data(), blocks_across_, blocks_down_}; }
    ImagePlacement placement() const { return placement_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    ImagePlacement placement_;
    int width_, height_;
    std::vector<std::uint8_t> pixels_;
    int blocks_across_, blocks_down_;
    std::vector<std::uint8_t> classes_;
};

}  // namespace tmpl::fixture
