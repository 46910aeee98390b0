#pragma once
// The route of a race track: a closed Catmull-Rom spline through the route's waypoints, queried by the
// distance along the route. Distances are measured along the straight chords between waypoints (not
// along the curve), so `distances[k]` is the polygon length from waypoint 0 to waypoint k and
// `distances[n]` closes the loop back to waypoint 0.
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

namespace Brumo {

class WaypointCircuit : public Component {
public:
    struct WaypointList {
        WaypointCircuit* circuit = nullptr;  // back reference, set when the circuit wakes
        std::vector<Ref<GameObject>> items;  // the waypoints in route order (scene data)
        template <class V> void Fields(V& v) { v("items", items); }
    };

    // Position and unit direction of the route at a distance; the direction is zero where the route has
    // no length.
    struct RoutePoint {
        Vec3 position;
        Vec3 direction;
    };

    // Orders waypoint objects by name, for AddWaypointsFromChildren.
    struct TransformNameComparer {
        bool operator()(const GameObject* a, const GameObject* b) const;
    };

    WaypointList waypointList;
    std::vector<float> distances;  // n + 1 entries, see above
    int numPoints = 0;
    std::vector<Vec3> points;      // n + 1 cached waypoint positions; points[n] repeats waypoint 0
    // Editor preview settings; no effect in the running game.
    bool showPath = true;
    float pathSmoothness = 100.0f;
    Color pathColor = Color::yellow();

    template <class V> void Fields(V& v) {
        v("waypointList", waypointList);
        v("showPath", showPath);
        v("pathSmoothness", pathSmoothness);
        v("pathColor", pathColor);
    }

    void Awake() override;

    // Total loop length; 0 until the first route query.
    float Length() const { return length_; }
    const std::vector<Ref<GameObject>>& Waypoints() const { return waypointList.items; }

    RoutePoint GetRoutePoint(float dist);
    // Degrees the route turns between `dist` and `dist + window` (the angle between the route's directions
    // there), read from a table sampled about every metre along the loop and interpolated between samples.
    // The table for a window is built on its first query and dropped when the route is cached again.
    float BendAngle(float dist, float window);
    Vec3 GetRoutePosition(float dist);
    static Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float i);
    // Builds `points` and `distances` from the waypoints' current positions.
    void CachePositionsAndDistances();
    // The same from given positions (a route without scene objects: tests, tools).
    void CachePositionsAndDistances(const std::vector<Vec3>& positions);
    // Level building: the circuit object's direct children, sorted by name, become the waypoints.
    void AddWaypointsFromChildren();
    // True when the route has the tables that queries need (at least two waypoints).
    bool HasRoute() const { return numPoints >= 2 && distances.size() == static_cast<size_t>(numPoints) + 1; }

    // Working values of the last query; they carry nothing between queries.
    int p0n = 0, p1n = 0, p2n = 0, p3n = 0;
    float i = 0;
    Vec3 P0, P1, P2, P3;

private:
    struct BendTable {
        float window = 0;
        float spacing = 1;            // metres between samples (the loop length over the sample count)
        std::vector<float> degrees;   // one per sample, sample k at k * spacing
    };
    const BendTable& BendTableFor(float window);
    void IndexSegments();
    float length_ = 0;
    // Where to start looking for the segment of a distance: bucket b (of equal lengths along the loop)
    // holds the first table entry not below its start. Only a hint: the search corrects itself.
    std::vector<int> segmentHint_;
    float bucketLength_ = 0;
    std::vector<BendTable> bendTables_;
};

}  // namespace Brumo
