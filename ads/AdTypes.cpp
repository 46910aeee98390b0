/*
 * Translates banner positions in two steps, first to 1..6, then to either SDK's code.
 */
#include "ads/AdTypes.h"

namespace Orvel {

int PositionInteger(BannersPosition p) {
    const int v = static_cast<int>(p);
    return v >= 0 && v <= 5 ? v + 1 : 0;
}

int PrimaryPositionCode(int i) {
    // BottomLeft (2) arrives as 3 and yields 4.
    static constexpr int table[] = {1, 0, 4, 5, 2, 3};
    return i >= 1 && i <= 6 ? table[i - 1] : -1;
}

int SecondaryPositionCode(int i) {
    static constexpr int table[] = {4, 1, 3, 5, 0, 2};
    return i >= 1 && i <= 6 ? table[i - 1] : -1;
}

}  // namespace Orvel
