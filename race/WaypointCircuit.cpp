#include "race/WaypointCircuit.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Brumo {

RL_COMPONENT(WaypointCircuit, "WaypointCircuit");

bool WaypointCircuit::TransformNameComparer::operator()(const GameObject* a, const GameObject* b) const {
    return a->name < b->name;
}

void WaypointCircuit::Awake() {
    waypointList.circuit = this;
    if (waypointList.items.size() >= 2) CachePositionsAndDistances();
    numPoints = static_cast<int>(waypointList.items.size());
}

namespace {
// Points and running distances of a closed loop of n positions (entry n repeats entry 0). `at(k)` gives
// position k, or nothing for a missing waypoint: an entry next to one stays at zero and adds no length.
template <class At>
void CacheLoop(size_t n, At at, std::vector<Vec3>& points, std::vector<float>& distances) {
    points.assign(n + 1, Vec3{});
    distances.assign(n + 1, 0.0f);
    if (n == 0) return;
    float acc = 0;
    for (size_t k = 0; k <= n; ++k) {
        std::optional<Vec3> a = at(k % n), b = at((k + 1) % n);
        if (!a || !b) continue;
        points[k] = *a;
        distances[k] = acc;
        acc += Vec3::Distance(*a, *b);
    }
}
}  // namespace

void WaypointCircuit::CachePositionsAndDistances() {
    const auto& items = waypointList.items;
    numPoints = static_cast<int>(items.size());
    length_ = 0;
    bendTables_.clear();
    CacheLoop(
        items.size(),
        [&](size_t k) -> std::optional<Vec3> {
            GameObject* w = items[k].get();
            return w ? std::optional<Vec3>(w->transform()->position()) : std::nullopt;
        },
        points, distances);
    IndexSegments();
}

void WaypointCircuit::CachePositionsAndDistances(const std::vector<Vec3>& positions) {
    numPoints = static_cast<int>(positions.size());
    length_ = 0;
    bendTables_.clear();
    CacheLoop(
        positions.size(), [&](size_t k) { return std::optional<Vec3>(positions[k]); }, points, distances);
    IndexSegments();
}

void WaypointCircuit::IndexSegments() {
    segmentHint_.clear();
    bucketLength_ = 0;
    if (distances.size() < 2 || !(distances.back() > 0)) return;
    const size_t buckets = 4 * distances.size();
    bucketLength_ = distances.back() / static_cast<float>(buckets);
    segmentHint_.resize(buckets);
    for (size_t b = 0; b < buckets; ++b)
        segmentHint_[b] = static_cast<int>(
            std::lower_bound(distances.begin(), distances.end(), static_cast<float>(b) * bucketLength_) - distances.begin());
}

Vec3 WaypointCircuit::GetRoutePosition(float dist) {
    // Fewer than two waypoints: there is no route to follow.
    if (!HasRoute()) return points.empty() ? Vec3{} : points[0];
    const int n = numPoints;
    if (length_ == 0) length_ = distances[static_cast<size_t>(n)];
    // Every waypoint at one spot: the loop has no length, and dividing by it would give NaN.
    if (!(length_ > 0) || !std::isfinite(dist)) return points[0];

    dist = dist - std::floor(dist / length_) * length_;
    dist = Mathf::Clamp(dist, 0.0f, length_);

    // The first entry not below dist (the table never decreases): from the bucket's hint, stepped back
    // and forth to the exact answer of a binary search.
    int point = 0;
    const int last = static_cast<int>(distances.size());
    if (!segmentHint_.empty() && bucketLength_ > 0) {
        size_t b = std::min(segmentHint_.size() - 1, static_cast<size_t>(std::max(0.0f, dist / bucketLength_)));
        point = std::clamp(segmentHint_[b], 0, last);
        while (point > 0 && distances[static_cast<size_t>(point - 1)] >= dist) --point;
        while (point < last && distances[static_cast<size_t>(point)] < dist) ++point;
    } else {
        point = static_cast<int>(std::lower_bound(distances.begin(), distances.end(), dist) - distances.begin());
    }
    if (point > n) point = n;

    p0n = ((point - 2) + n) % n;
    p1n = ((point - 1) + n) % n;
    p2n = point % n;
    p3n = (point + 1) % n;

    // The upper bound is distances[point], not distances[p2n]: on the closing segment (point == n) that
    // is the full loop length.
    const float lo = distances[static_cast<size_t>(p1n)];
    const float hi = distances[static_cast<size_t>(point)];
    i = hi != lo ? Mathf::Clamp01((dist - lo) / (hi - lo)) : 0.0f;

    P0 = points[static_cast<size_t>(p0n)];
    P1 = points[static_cast<size_t>(p1n)];
    P2 = points[static_cast<size_t>(p2n)];
    P3 = points[static_cast<size_t>(p3n)];
    return CatmullRom(P0, P1, P2, P3, i);
}

WaypointCircuit::RoutePoint WaypointCircuit::GetRoutePoint(float dist) {
    Vec3 p1 = GetRoutePosition(dist);
    Vec3 p2 = GetRoutePosition(dist + 0.1f);
    Vec3 delta = p2 - p1;
    // Normalized() already gives zero for a difference no longer than 0.00001.
    return RoutePoint{p1, delta.Normalized()};
}

const WaypointCircuit::BendTable& WaypointCircuit::BendTableFor(float window) {
    for (const BendTable& t : bendTables_)
        if (t.window == window) return t;
    BendTable& t = bendTables_.emplace_back();
    t.window = window;
    GetRoutePosition(0);  // sets length_
    const float length = length_;
    const size_t n = length > 0 ? static_cast<size_t>(std::max(1.0f, std::ceil(length))) : 1;
    t.spacing = length > 0 ? length / static_cast<float>(n) : 1.0f;
    t.degrees.resize(n);
    for (size_t k = 0; k < n; ++k) {
        float d = static_cast<float>(k) * t.spacing;
        t.degrees[k] = Vec3::Angle(GetRoutePoint(d).direction, GetRoutePoint(d + window).direction);
    }
    return t;
}

float WaypointCircuit::BendAngle(float dist, float window) {
    if (!HasRoute() || !std::isfinite(dist)) return 0.0f;
    const BendTable& t = BendTableFor(window);
    const size_t n = t.degrees.size();
    float u = dist / t.spacing;
    u -= std::floor(u / static_cast<float>(n)) * static_cast<float>(n);  // wrapped into [0, n]
    size_t k = std::min(static_cast<size_t>(u), n - 1);
    float f = Mathf::Clamp01(u - static_cast<float>(k));
    return t.degrees[k] + (t.degrees[(k + 1) % n] - t.degrees[k]) * f;
}

Vec3 WaypointCircuit::CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float i) {
    return 0.5f * ((2.0f * p1) + (p2 - p0) * i + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * (i * i) +
                   (-1.0f * p0 + 3.0f * p1 - 3.0f * p2 + p3) * (i * i * i));
}

void WaypointCircuit::AddWaypointsFromChildren() {
    std::vector<GameObject*> children;
    for (Transform* t : transform()->children()) children.push_back(t->gameObject());
    std::sort(children.begin(), children.end(), TransformNameComparer{});
    waypointList.items.clear();
    for (GameObject* c : children) waypointList.items.emplace_back(c);
}

}  // namespace Brumo
