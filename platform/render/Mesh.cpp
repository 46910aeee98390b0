/*
 * Builds triangle meshes in memory and keeps their derived data in step with the vertex arrays.
 * The shape functions append positions, normals, uv and indices to a fresh Mesh, wind the
 * triangles clockwise as seen from outside or above, and finish with MarkChanged, which raises the
 * version and refits the bounds. Code that edits the arrays by hand has to end with MarkChanged as
 * well, because nothing here watches them. Builtin turns a shape name into one of these meshes and
 * keeps it in a static cache, so repeated lookups share one read-only object.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

namespace {
// Atomic, so meshes constructed on different threads still draw different ids.
std::atomic<uint64_t> g_nextMeshId{1};

// Adds a quad a-b-c-d (clockwise seen from the front) with its own four vertices, flat normal.
void AddQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 ua = {0, 0}, Vec2 ub = {0, 1}, Vec2 uc = {1, 1},
             Vec2 ud = {1, 0}) {
    // Taken before the pushes, so the local indices 0 to 3 can be shifted to where this quad's
    // vertices land in a mesh that already has some.
    auto base = static_cast<uint32_t>(m.vertices.size());
    // Only a, b and c decide the normal, so d has to lie in their plane. The corner order matters
    // twice: reversing it flips both the normal and the winding.
    Vec3 n = Vec3::Cross(b - a, c - a).Normalized();
    for (auto [p, u] : {std::pair{a, ua}, {b, ub}, {c, uc}, {d, ud}}) {
        m.vertices.push_back(p);
        m.normals.push_back(n);
        m.uv.push_back(u);
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.triangles.push_back(base + i);
}

// The one-triangle counterpart of AddQuad, with the same clockwise order and its own three
// vertices, so the edges it shares with neighbouring faces stay hard.
void AddTri(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec2 ua, Vec2 ub, Vec2 uc) {
    auto base = static_cast<uint32_t>(m.vertices.size());
    Vec3 n = Vec3::Cross(b - a, c - a).Normalized();
    for (auto [p, u] : {std::pair{a, ua}, {b, ub}, {c, uc}}) {
        m.vertices.push_back(p);
        m.normals.push_back(n);
        m.uv.push_back(u);
    }
    for (uint32_t i : {0u, 1u, 2u}) m.triangles.push_back(base + i);
}
}  // namespace

// Both ends are inclusive. A flat mesh has bounds of zero thickness, and a point lying exactly in
// its plane still counts as inside.
bool Bounds::Contains(const Vec3& p) const {
    Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

Mesh::Mesh() : id_(g_nextMeshId++) {}

// Keeps the mesh's id and raises its version, so to users this is the same mesh with new content.
// The bounds fall back to the default Bounds.
void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    uv.clear();
    colors.clear();
    triangles.clear();
    MarkChanged();
}

// Sums the face normals at the vertices they share, so triangles that share indices shade smoothly
// while faces with separate vertices stay flat. It leaves the version alone; call MarkChanged
// afterwards.
void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vec3{});
    // Written as t + 2 < size because size - 2 would wrap around on an empty list. One or two
    // leftover indices at the end are ignored.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // A triangle with an index past the vertex array is skipped whole, before it can read or
        // write out of range.
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Area-weighted: the un-normalised cross product.
        Vec3 n = Vec3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vec3& n : normals) {
        Vec3 u = n.Normalized();
        // A vertex used by no triangle, or only by collapsed ones, has no direction of its own and
        // gets up, so that no zero normal is left in the array.
        n = u.SqrMagnitude() > 0 ? u : Vec3::up();
    }
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = Bounds{};
        return;
    }
    // Starts from a real vertex and not from the origin, otherwise a mesh far from the origin
    // would get bounds stretched back to it.
    Vec3 lo = vertices[0], hi = vertices[0];
    for (const Vec3& v : vertices) {
        lo = Vec3::Min(lo, v);
        hi = Vec3::Max(hi, v);
    }
    bounds_.SetMinMax(lo, hi);
}

// Scans the whole vertex array for the bounds, so call it once after a batch of edits, not after
// each vertex.
void Mesh::MarkChanged() {
    ++version_;
    RecalculateBounds();
}

// `s` is the full size, centred on the origin: {2, 1, 4} spans x from -1 to 1. The six faces share
// no vertices, 24 in total, which keeps the edges hard.
std::shared_ptr<Mesh> Mesh::Box(const Vec3& s) {
    auto m = std::make_shared<Mesh>();
    m->name = "box";
    float x = s.x / 2, y = s.y / 2, z = s.z / 2;
    // Each face clockwise seen from outside.
    AddQuad(*m, {-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {x, -y, -z});  // back (-Z)
    AddQuad(*m, {x, -y, z}, {x, y, z}, {-x, y, z}, {-x, -y, z});      // front (+Z)
    AddQuad(*m, {-x, -y, z}, {-x, y, z}, {-x, y, -z}, {-x, -y, -z});  // left (-X)
    AddQuad(*m, {x, -y, -z}, {x, y, -z}, {x, y, z}, {x, -y, z});      // right (+X)
    AddQuad(*m, {-x, y, -z}, {-x, y, z}, {x, y, z}, {x, y, -z});      // top (+Y)
    AddQuad(*m, {-x, -y, z}, {-x, -y, -z}, {x, -y, -z}, {x, -y, z});  // bottom (-Y)
    m->MarkChanged();
    return m;
}

// Lies in y = 0 facing up, with uv running 0 to 1 over the whole plane and not per cell. Cells do
// not share vertices: 10 segments give 100 quads and 400 vertices.
std::shared_ptr<Mesh> Mesh::Plane(float w, float d, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "plane";
    segments = std::max(1, segments);
    for (int j = 0; j < segments; ++j)
        for (int i = 0; i < segments; ++i) {
            // With w = 10 and 4 segments, cell i = 1 spans x from -2.5 to 0 and u from 0.25 to
            // 0.5. A cell's x1 uses the same expression as the next cell's x0, so no gaps open
            // between them.
            float x0 = -w / 2 + w * i / segments, x1 = -w / 2 + w * (i + 1) / segments;
            float z0 = -d / 2 + d * j / segments, z1 = -d / 2 + d * (j + 1) / segments;
            float u0 = static_cast<float>(i) / segments, u1 = static_cast<float>(i + 1) / segments;
            float v0 = static_cast<float>(j) / segments, v1 = static_cast<float>(j + 1) / segments;
            AddQuad(*m, {x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, {u0, v0}, {u0, v1}, {u1, v1}, {u1, v0});
        }
    m->MarkChanged();
    return m;
}

// A unit square in the XY plane whose front looks along -Z.
std::shared_ptr<Mesh> Mesh::Quad() {
    auto m = std::make_shared<Mesh>();
    m->name = "quad";
    AddQuad(*m, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0});
    m->MarkChanged();
    return m;
}

// A unit ramp rising towards +Z. There is no back wall, since the slope starts at the bottom back
// edge.
std::shared_ptr<Mesh> Mesh::Wedge() {
    auto m = std::make_shared<Mesh>();
    m->name = "ramp";
    const float h = 0.5f;
    // Slope: from the bottom back edge (z = -h, y = -h) up to the top front edge (z = +h, y = +h).
    AddQuad(*m, {-h, -h, -h}, {-h, h, h}, {h, h, h}, {h, -h, -h});
    AddQuad(*m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h});      // front wall (+Z)
    AddQuad(*m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h});  // bottom
    // The two sides list their corners in opposite order, so that one normal comes out as -X and
    // the other as +X.
    AddTri(*m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {0, 0}, {1, 0}, {1, 1});  // left side (-X)
    AddTri(*m, {h, -h, -h}, {h, h, h}, {h, -h, h}, {0, 0}, {1, 1}, {1, 0});     // right side (+X)
    m->MarkChanged();
    return m;
}

std::shared_ptr<Mesh> Mesh::Cylinder(int sides) {
    auto m = std::make_shared<Mesh>();
    m->name = "cylinder";
    sides = std::max(3, sides);
    const float r = 0.5f, h = 0.5f;
    auto at = [&](int i) {
        float a = 2 * kPi * static_cast<float>(i) / sides;
        return Vec3{r * std::sin(a), 0, r * std::cos(a)};
    };
    // Side: smooth normals, one strip.
    uint32_t base = static_cast<uint32_t>(m->vertices.size());
    // One column more than there are sides: the last sits on the first but has u = 1 instead of 0.
    // Sharing them would squeeze the whole texture backwards into the last side.
    for (int i = 0; i <= sides; ++i) {
        Vec3 p = at(i);
        Vec3 n = p.Normalized();
        float u = static_cast<float>(i) / sides;
        m->vertices.push_back({p.x, -h, p.z});
        m->normals.push_back(n);
        m->uv.push_back({u, 0});
        m->vertices.push_back({p.x, h, p.z});
        m->normals.push_back(n);
        m->uv.push_back({u, 1});
    }
    for (int i = 0; i < sides; ++i) {
        // Columns hold bottom then top, so for i = 0 this is a = 0 (bottom), b = 1 (top), c = 3
        // (next top), d = 2 (next bottom).
        uint32_t a = base + 2 * i, b = a + 1, c = a + 3, d = a + 2;
                for (uint32_t k : {a, c, b, a, d, c}) m->triangles.push_back(k);
    }
    // Caps, with a centre vertex each.
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? h : -h;
        Vec3 n = cap ? Vec3::up() : Vec3::down();
        // The caps get their own rim vertices because their normals point straight up or down,
        // while the side's point outwards.
        uint32_t c = static_cast<uint32_t>(m->vertices.size());
        m->vertices.push_back({0, y, 0});
        m->normals.push_back(n);
        m->uv.push_back({0.5f, 0.5f});
        for (int i = 0; i <= sides; ++i) {
            Vec3 p = at(i);
            m->vertices.push_back({p.x, y, p.z});
            m->normals.push_back(n);
            // The radius is 0.5, so x and z shifted by 0.5 cover 0 to 1 and the cap shows a round
            // cutout of the texture.
            m->uv.push_back({0.5f + p.x, 0.5f + p.z});
        }
        for (int i = 0; i < sides; ++i) {
            uint32_t a = c + 1 + i, b = c + 2 + i;
            // The same rim order appears clockwise from above but anticlockwise from below, so the
            // bottom cap swaps a and b.
            if (cap) {
                for (uint32_t k : {c, a, b}) m->triangles.push_back(k);
            } else {
                for (uint32_t k : {c, b, a}) m->triangles.push_back(k);
            }
        }
    }
    m->MarkChanged();
    return m;
}

std::shared_ptr<Mesh> Mesh::Sphere(int rings, int sides) {
    auto m = std::make_shared<Mesh>();
    m->name = "sphere";
    rings = std::max(2, rings);
    sides = std::max(3, sides);
    const float r = 0.5f;
    for (int j = 0; j <= rings; ++j) {
        float v = static_cast<float>(j) / rings;
        float phi = kPi * v;  // 0 at the top
        for (int i = 0; i <= sides; ++i) {
            float u = static_cast<float>(i) / sides;
            float th = 2 * kPi * u;
            // Unit length by construction, so it serves as the normal and, scaled by r, as the
            // position.
            Vec3 n{std::sin(phi) * std::sin(th), std::cos(phi), std::sin(phi) * std::cos(th)};
            m->vertices.push_back(n * r);
            m->normals.push_back(n);
            m->uv.push_back({u, 1 - v});
        }
    }
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < sides; ++i) {
            // Rows are sides + 1 vertices long, because the seam column is stored twice for its
            // uv. In the first and last rows one triangle of each quad collapses at the pole.
            uint32_t a = j * (sides + 1) + i, b = a + 1, c = a + sides + 1, d = c + 1;
            for (uint32_t k : {a, d, b, a, c, d}) m->triangles.push_back(k);
        }
    m->MarkChanged();
    return m;
}

// Lays a left and a right vertex at each point and joins successive pairs. `up` is stored as the
// normal unchanged, so pass a unit vector. Fewer than two points give an empty mesh.
std::shared_ptr<Mesh> Mesh::Ribbon(const std::vector<Vec3>& pts, float width, bool closed, float uvPerUnit,
                                   const Vec3& up) {
    auto m = std::make_shared<Mesh>();
    m->name = "ribbon";
    size_t n = pts.size();
    if (n < 2) {
        m->MarkChanged();
        return m;
    }
    float along = 0;
    // A closed ribbon repeats its first point as an extra row, so that v can carry on to the full
    // loop length instead of running back to 0 in the last piece.
    size_t count = closed ? n + 1 : n;
    for (size_t k = 0; k < count; ++k) {
        size_t i = k % n;
        // Tangent from the neighbours (one-sided at the open ends).
        Vec3 prev = (closed || i > 0) ? pts[(i + n - 1) % n] : pts[i];
        Vec3 next = (closed || i + 1 < n) ? pts[(i + 1) % n] : pts[i];
        Vec3 t = (next - prev).Normalized();
        // The tangent vanishes when both neighbours coincide, as in a closed ribbon of two points.
        // A fixed direction keeps the width from collapsing there.
        if (t.SqrMagnitude() == 0) t = Vec3::forward();
        Vec3 side = Vec3::Cross(up, t).Normalized();  // to the right of the direction of travel
        // Reached when the path runs parallel to `up`, where the cross product is zero.
        if (side.SqrMagnitude() == 0) side = Vec3::right();
        // Length is measured along the points, so with uvPerUnit 0.1 the texture repeats once per
        // 10 units however the points are spaced.
        if (k > 0) along += Vec3::Distance(pts[i], pts[(k - 1) % n]);
        Vec3 left = pts[i] - side * (width / 2), right = pts[i] + side * (width / 2);
        m->vertices.push_back(left);
        m->vertices.push_back(right);
        m->normals.push_back(up);
        m->normals.push_back(up);
        m->uv.push_back({0, along * uvPerUnit});
        m->uv.push_back({1, along * uvPerUnit});
    }
    for (size_t k = 0; k + 1 < count; ++k) {
        auto a = static_cast<uint32_t>(2 * k);
        // left_k, left_k+1, right_k+1, right_k: clockwise seen from above.
        for (uint32_t i : {a, a + 2, a + 3, a, a + 3, a + 1}) m->triangles.push_back(i);
    }
    m->MarkChanged();
    return m;
}

// Fits a unit cube. Radius 0 gives a sharp box, and 0.5 shrinks the inner box to a point, which
// leaves a sphere.
std::shared_ptr<Mesh> Mesh::RoundedBox(float radius, int steps) {
    auto m = std::make_shared<Mesh>();
    m->name = "roundedbox";
    const float r = std::clamp(radius, 0.0f, 0.5f);
    steps = std::max(1, steps);
    // Each face is a grid over the directions its part of the surface faces: tan(angle) from -45 to 0
    // degrees on the face's negative side and from 0 to 45 on its positive side. The point with normal n
    // is the inner box's corner on n's side plus r * n; the two grid lines at 0 (one per side) are the
    // face's flat middle.
    struct Step {
        float t;     // tan of the angle off the face's axis
        float side;  // which half of the face
    };
    std::vector<Step> grid;
    // 0 appears once in each half, with opposite sides. With 4 steps that makes 10 grid lines, so
    // 100 vertices per face and 600 in total.
    for (int i = 0; i <= steps; ++i) grid.push_back({std::tan(-kPi / 4 * (1 - static_cast<float>(i) / steps)), -1});
    for (int i = 0; i <= steps; ++i) grid.push_back({std::tan(kPi / 4 * static_cast<float>(i) / steps), 1});
    const int n = static_cast<int>(grid.size());
    const Vec3 axes[3] = {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            const Vec3 e0 = axes[axis] * sign, e1 = axes[(axis + 1) % 3], e2 = axes[(axis + 2) % 3];
            const auto base = static_cast<uint32_t>(m->vertices.size());
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    Vec3 dir = (e0 + e1 * grid[i].t + e2 * grid[j].t).Normalized();
                    // At the flat middle dir equals e0, so the height is (0.5 - r) + r = 0.5. On
                    // the face's border t is -1 or 1, where the neighbouring face computes the
                    // same position and normal, so no seam shows.
                    Vec3 corner = (e0 + e1 * grid[i].side + e2 * grid[j].side) * (0.5f - r);
                    m->vertices.push_back(corner + dir * r);
                    m->normals.push_back(dir);
                    m->uv.push_back({static_cast<float>(i) / (n - 1), static_cast<float>(j) / (n - 1)});
                }
            }
            for (int i = 0; i + 1 < n; ++i) {
                for (int j = 0; j + 1 < n; ++j) {
                    uint32_t a = base + static_cast<uint32_t>(i * n + j), b = a + 1,
                             c = base + static_cast<uint32_t>((i + 1) * n + j + 1), d = c - 1;
                    // The grid runs either way round seen from outside: wind each quad by its normals.
                    Vec3 outward = m->normals[a] + m->normals[c];
                    // Adds up both triangles, so a quad with one collapsed half still gets a
                    // usable direction.
                    Vec3 face = Vec3::Cross(m->vertices[b] - m->vertices[a], m->vertices[c] - m->vertices[a]) +
                                Vec3::Cross(m->vertices[c] - m->vertices[a], m->vertices[d] - m->vertices[a]);
                    // e0 changes sign between opposite faces while e1 and e2 do not, which mirrors
                    // the grid. Swapping b and d reverses both triangles.
                    if (Vec3::Dot(face, outward) < 0) std::swap(b, d);
                    for (uint32_t k : {a, b, c, a, c, d}) m->triangles.push_back(k);
                }
            }
        }
    }
    m->MarkChanged();
    return m;
}

// Has to accept the same names as Builtin, aliases included. It answers without building a mesh.
bool Mesh::IsBuiltin(std::string_view name) {
    return name == "box" || name == "cube" || name == "plane" || name == "quad" || name == "ramp" ||
           name == "wedge" || name == "cylinder" || name == "sphere" || name == "roundedbox" ||
           name == "roundedbox_soft";
}

std::shared_ptr<const Mesh> Mesh::Builtin(std::string_view name) {
    static std::map<std::string, std::shared_ptr<const Mesh>, std::less<>> cache;
    // Aliases are resolved before the lookup, so "cube" and "box" share one cache entry and one
    // mesh.
    if (name == "wedge") name = "ramp";
    if (name == "cube") name = "box";
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::shared_ptr<Mesh> m;
    if (name == "box" || name == "cube") m = Box();
    else if (name == "plane") m = Plane(1, 1, 1);
    else if (name == "quad") m = Quad();
    else if (name == "ramp" || name == "wedge") m = Wedge();
    else if (name == "cylinder") m = Cylinder(24);
    else if (name == "sphere") m = Sphere(12, 24);
    else if (name == "roundedbox") m = RoundedBox(0.18f, 4);
    else if (name == "roundedbox_soft") m = RoundedBox(0.4f, 5);
    else return nullptr;
    // Only known names get here; an unknown one has already returned nullptr and leaves no entry.
    // The cache holds its own reference, so the mesh outlives its users.
    cache.emplace(std::string(name), m);
    return m;
}
