// The candidate list of minutia detection. New candidates are compared with the close entries
// already listed, latest first; a grid of 16 x 16 pixel cells finds those entries without walking
// the whole list (noisy images give a hundred thousand candidates). Removed entries stay in
// place, marked, so that the list order is the order of insertion.
#pragma once

#include <algorithm>
#include <vector>

#include "nfiq/minutia.h"

namespace nfiq {

class CandidateList {
  public:
    CandidateList(int image_width, int image_height)
        : cells_x_((std::max(image_width, 1) + kCell - 1) / kCell),
          cells_y_((std::max(image_height, 1) + kCell - 1) / kCell),
          cells_(static_cast<std::size_t>(cells_x_) * cells_y_) {}

    void append(const Minutia& m) {
        const int id = static_cast<int>(entries_.size());
        entries_.push_back(m);
        alive_.push_back(1);
        cells_[cell_index(m.x / kCell, m.y / kCell)].push_back(id);
    }

    void remove(int id) { alive_[static_cast<std::size_t>(id)] = 0; }
    const Minutia& entry(int id) const { return entries_[static_cast<std::size_t>(id)]; }

    // Ids of the live entries whose position is less than `radius` (at most one cell) away
    // from (x, y) along both axes, latest first.
    const std::vector<int>& near(int x, int y, int radius) {
        found_.clear();
        const int x0 = std::max(x - radius + 1, 0) / kCell,
                  x1 = std::min((x + radius - 1) / kCell, cells_x_ - 1);
        const int y0 = std::max(y - radius + 1, 0) / kCell,
                  y1 = std::min((y + radius - 1) / kCell, cells_y_ - 1);
        for (int cy = y0; cy <= y1; ++cy) {
            for (int cx = x0; cx <= x1; ++cx) {
                for (const int id : cells_[cell_index(cx, cy)]) {
                    if (alive_[static_cast<std::size_t>(id)]) found_.push_back(id);
                }
            }
        }
        std::sort(found_.begin(), found_.end(), std::greater<int>());
        return found_;
    }

    // The live entries in insertion order.
    MinutiaList take() const {
        MinutiaList list;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (alive_[i]) list.push_back(entries_[i]);
        }
        return list;
    }

  private:
    static constexpr int kCell = 16;
    std::size_t cell_index(int cx, int cy) const {
        return static_cast<std::size_t>(cy) * cells_x_ + cx;
    }

    int cells_x_, cells_y_;
    std::vector<std::vector<int>> cells_;
    std::vector<Minutia> entries_;
    std::vector<char> alive_;
    std::vector<int> found_;
};

}  // namespace nfiq
