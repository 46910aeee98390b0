#pragma once
// Inside the physics module only: the triangles of a static mesh collider bucketed by the squares of the
// mesh's own X/Z plane, so that a short ray (a wheel's cast, a sensor ray) tests the few triangles under
// it instead of walking the mesh's whole BVH.
//
// The answer is Bullet's to the bit. Bullet's walk of a quantized BVH hands the triangle test exactly the
// leaves whose box the ray crosses (a node's box holds its children's, so a crossed leaf never sits under
// a skipped node), in the order of the node array. The grid offers a superset of those leaves, puts each
// through the same two box tests on the same stored boxes, in the same order, and feeds the survivors
// to Bullet's own btTriangleRaycastCallback, with the ray in the mesh's frame as Bullet puts it there.
// Hit fractions, normals and which of two equal hits wins come out as from Bullet's walk.
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <vector>

namespace physics_detail {

class TriangleGrid {
public:
    // Buckets the leaves of the mesh's BVH; false (and nothing kept) for a mesh the grid cannot answer as
    // Bullet does (no quantized BVH, vertices or indices of a kind Bullet's ray walk reads otherwise).
    // The grid reads the shape's data once: a shape whose triangles change needs a new grid.
    bool Build(btBvhTriangleMeshShape& shape);

    // The ray from -> to (world space) against the mesh of `object`, placed at `world`, reported to `cb`
    // as btCollisionWorld::rayTestSingle reports it. False, with nothing reported, for a ray that crosses
    // too many squares to be cheaper than Bullet's walk: the caller then asks Bullet.
    bool RayTest(const btVector3& from, const btVector3& to, const btCollisionObject* object,
                 const btTransform& world, btCollisionWorld::RayResultCallback& cb) const;

    size_t leafCount() const { return leaves_.size(); }

private:
    struct Leaf {
        unsigned short qmin[3], qmax[3];  // the leaf's quantized box, as stored in the BVH
        int part, triangle;               // Bullet's part and triangle index of the triangle
        btVector3 bounds[2];              // that box unquantized, as Bullet's walk unquantizes it
        btVector3 corner[3];              // the triangle's corners as Bullet's walk reads them (scaled)
    };
    int CellX(float x) const;
    int CellZ(float z) const;

    const btQuantizedBvh* bvh_ = nullptr;
    std::vector<Leaf> leaves_;     // in the order of the BVH's node array, the order Bullet visits them
    std::vector<uint32_t> start_;  // per square, its first entry in items_ (one more at the end)
    // A leaf under a square, with its quantized box at hand for the first test.
    struct Item {
        unsigned short qmin[3], qmax[3];
        uint32_t leaf;  // index into leaves_
    };
    std::vector<Item> items_;      // ascending leaf order within a square
    float cell_ = 2, perCell_ = 0.5f, minX_ = 0, minZ_ = 0;
    int nx_ = 0, nz_ = 0;
};

}  // namespace physics_detail
