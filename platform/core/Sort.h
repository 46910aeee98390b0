#pragma once
// A stable insertion sort in place, for the lists a frame sorts again and again (cameras, canvases, the
// race's standings): short, or nearly in order from one frame to the next, so that it is close to one
// pass, and unlike std::stable_sort it needs no buffer, so a frame allocates nothing.
#include <cstddef>
#include <utility>
#include <vector>

template <class T, class Before>
void StableInsertionSort(std::vector<T>& items, Before before) {
    for (size_t k = 1; k < items.size(); ++k) {
        if (!before(items[k], items[k - 1])) continue;
        T moving = std::move(items[k]);
        size_t j = k;
        while (j > 0 && before(moving, items[j - 1])) {
            items[j] = std::move(items[j - 1]);
            --j;
        }
        items[j] = std::move(moving);
    }
}
