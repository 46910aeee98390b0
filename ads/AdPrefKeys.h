#pragma once
// The ad layer's preference keys: the in-game privacy panel's answer.
#include "platform/prefs/PrefKey.h"

namespace PrefKeys {

// 1 once the in-game privacy panel has been answered.
inline constexpr IntKey Privacy{"Privacy", 0};
// The privacy panel's answer: 1 = personalised ads accepted, 0 = rejected. The ad layer hands it to the
// mediation adapters and to its ad requests.
inline constexpr IntKey AdmobGdpr{"AdmobGdpr", 0};
// 1 when the privacy panel was answered with reject. Nothing reads it.
inline constexpr IntKey GdprPenal{"GDPRPenal", 0};

}  // namespace PrefKeys
