/*
 * Turns stored option positions into the textures a vehicle's livery lists for them, then paints
 * those on a built object. Dress runs the whole path: it looks for the livery on the root, lets
 * Stored read both positions and applies the result. The livery's vehicleName completes the
 * preference keys, so each vehicle keeps its own choice.
 */
#include "vehicles/VehicleDescription.h"

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "vehicles/VehiclePrefKeys.h"

namespace {
// The stored position under `key` when it names one of `count` options; -1 (logged) otherwise.
int32_t StoredOption(const BuiltPrefKey<int32_t>& key, size_t count) {
    // An option that was never stored is ordinary, so it leaves before the error logging below.
    if (!Prefs::HasKey(key)) return -1;
    std::optional<PrefEntry> e = Prefs::Find(key.name);
    if (!e || e->kind != PrefKind::Int) {
        Log::Error("Stored {} is a {}, not a position; the vehicle keeps its own look", key.name,
                   e ? PrefKindName(e->kind) : "nothing");
        return -1;
    }
    // The range is tested on the 64-bit value before narrowing, so a huge number cannot wrap into
    // a valid position. With count 3, positions 0 to 2 pass; with count 0, none do.
    const int64_t p = e->intValue;
    if (p >= 0 && p < static_cast<int64_t>(count)) return static_cast<int32_t>(p);
    Log::Error("Stored {} {} is out of range (0 to {}); skipped", key.name, p, static_cast<int64_t>(count) - 1);
    return -1;
}
}  // namespace

VehicleDescription VehicleDescription::Stored(const VehicleLivery& livery) {
    VehicleDescription d;
    d.vehicleName = livery.vehicleName;
    if (d.vehicleName.empty()) return d;
    d.paint = StoredOption(PrefKeys::CurrentBodyColorKey(d.vehicleName), livery.paints.size());
    d.rim = StoredOption(PrefKeys::CurrentRimKey(d.vehicleName), livery.rims.size());
    // The position was checked against this same list, so the index is in range. The test keeps -1
    // from becoming a huge size_t.
    if (d.paint >= 0) d.paintTexture = livery.paints[static_cast<size_t>(d.paint)];
    if (d.rim >= 0) d.rimTexture = livery.rims[static_cast<size_t>(d.rim)];
    return d;
}

void VehicleDescription::ApplyTo(GameObject& root) const {
    if (!paintTexture.empty()) VehicleLivery::Paint(root, LiveryPart::Slot::Body, paintTexture);
    if (!rimTexture.empty()) VehicleLivery::Paint(root, LiveryPart::Slot::Rim, rimTexture);
}

VehicleDescription VehicleDescription::Dress(GameObject& root, std::string templatePath) {
    VehicleDescription d;
    if (const VehicleLivery* livery = root.GetComponent<VehicleLivery>()) d = Stored(*livery);
    // Set after Stored, whose result replaces the whole of d.
    d.templatePath = std::move(templatePath);
    d.ApplyTo(root);
    return d;
}
