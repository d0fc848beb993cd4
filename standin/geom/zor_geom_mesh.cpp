#include "zor_geom_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <CGAL/Simple_cartesian.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>

#include "zor_math_exception.h"

using namespace zor::geom;
using zor::math::Vector;
using zor::math::Vector3;

namespace
{
// Plain double arithmetic: the tree only measures distances, it decides no predicate exactly.
using Kernel = CGAL::Simple_cartesian<double>;

// A tree primitive for the build only: the triangle and its place in the mesh's face order.
class BuildPrimitive
{
public:
    using Point = Kernel::Point_3;
    using Datum = Kernel::Triangle_3;
    using Id = std::uint32_t;

    BuildPrimitive(const Datum& pTriangle, Id pId)
        : mTriangle(pTriangle)
        , mId(pId)
    {}

    const Datum& datum() const { return mTriangle; }
    Id id() const { return mId; }
    const Point& reference_point() const { return mTriangle[0]; }

private:
    Datum mTriangle;
    Id mId;
};

using Traits = CGAL::AABB_traits<Kernel, BuildPrimitive>;
using Tree = CGAL::AABB_tree<Traits>;
using Node = CGAL::AABB_node<Traits>;

// A triangle as the walk reads it, in leaf order: the corners as the mesh stores them and the
// unit normal, whose distance to the plane is a bound below the distance to the triangle that
// costs one dot product (zero for a triangle without area: its bound never skips it).
struct Triangle
{
    float a[3];
    float b[3];
    float c[3];
    float normal[3];
};

// Either a node of the flat copy (count 0) or a leaf: count triangles from first on.
struct Ref
{
    std::uint32_t first;
    std::uint32_t count;
};

// Four floats that the compiler keeps in one vector register (g++ and clang).
using Float4 = float __attribute__((vector_size(16)));

// The bound of a child: a box turned to the child's triangles (for a patch of a smooth surface
// its third axis follows the patch's normal, so it is far thinner than the box along the world
// axes): centre, half extents along the axes u, v and w = u x v. Every corner of the child's
// triangles lies within the half extents, measured with the axes as stored (so the distance to
// the box is a bound below the distance to them, within float rounding). A node holds the
// bounds of up to four children (two levels of the tree) by component, so that one pass of
// vector arithmetic over its four cache lines measures all of them. Unused places have a
// negative infinite extent: their distance is infinite.
struct alignas(64) FlatNode
{
    Float4 centre[3];
    Float4 extent[3];
    Float4 u[3];
    Float4 v[3];
    Ref child[4];
};

// the third axis of a bound, computed alike when the bound is made and when it is read
template <typename T>
inline void thirdAxis(const T* pU, const T* pV, T* pW)
{
    pW[0] = pU[1] * pV[2] - pU[2] * pV[1];
    pW[1] = pU[2] * pV[0] - pU[0] * pV[2];
    pW[2] = pU[0] * pV[1] - pU[1] * pV[0];
}

// |pValue| for each of four floats: the sign bit cleared
inline Float4 magnitude(Float4 pValue)
{
    using Int4 = std::int32_t __attribute__((vector_size(16)));
    return reinterpret_cast<Float4>(reinterpret_cast<Int4>(pValue) & std::int32_t(0x7fffffff));
}

// max(pValue, 0) for each of four floats without a branch: exact, as doubling and halving are
inline Float4 excess(Float4 pValue)
{
    return 0.5f * (pValue + magnitude(pValue));
}

float roundedUp(double pValue)
{
    const float value = static_cast<float>(pValue);
    return double(value) < pValue ? std::nextafter(value, std::numeric_limits<float>::infinity()) : value;
}

// The nearest point of triangle abc to p, chosen by the region of the triangle's plane that p
// projects into (a corner, an edge, the inside); in double, from the float corners.
inline __attribute__((always_inline)) void closestOnTriangle(const Triangle& pTriangle, const double* pP, double* pResult)
{
    double a[3], ab[3], ac[3], ap[3];
    for (int d = 0; d < 3; ++d)
    {
        a[d] = pTriangle.a[d];
        ab[d] = double(pTriangle.b[d]) - a[d];
        ac[d] = double(pTriangle.c[d]) - a[d];
        ap[d] = pP[d] - a[d];
    }
    auto dot = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    auto along = [&](double pU, double pV) {
        for (int d = 0; d < 3; ++d) pResult[d] = a[d] + pU * ab[d] + pV * ac[d];
    };
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) return along(0.0, 0.0);
    const double abab = dot(ab, ab), abac = dot(ab, ac), acac = dot(ac, ac);
    // the dot products of p - b and p - c with the edges
    const double d3 = d1 - abab, d4 = d2 - abac;
    if (d3 >= 0.0 && d4 <= d3) return along(1.0, 0.0);
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return along(d1 / (d1 - d3), 0.0);
    const double d5 = d1 - abac, d6 = d2 - acac;
    if (d6 >= 0.0 && d5 <= d6) return along(0.0, 1.0);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return along(0.0, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0)
    {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return along(1.0 - w, w);
    }
    const double sum = va + vb + vc;
    // a triangle without area that passed every edge test: its corners lie on one point
    if (!(sum != 0.0)) return along(0.0, 0.0);
    along(vb / sum, vc / sum);
}

// The nearest point so far of one query, on the stack of the query.
struct Nearest
{
    float q[3];
    double p[3];
    double bestSquared;
    // bestSquared as a float, for the bounds
    float bound;
    double best[3];
    // the triangle of best, in leaf order
    std::uint32_t bestTriangle;

    void visit(const Triangle& pTriangle, std::uint32_t pIndex)
    {
        const float height = pTriangle.normal[0] * (q[0] - pTriangle.a[0]) + pTriangle.normal[1] * (q[1] - pTriangle.a[1]) + pTriangle.normal[2] * (q[2] - pTriangle.a[2]);
        if (height * height >= bound) return;
        measure(pTriangle, pIndex);
    }

    // the exact distance, kept when nearer
    void measure(const Triangle& pTriangle, std::uint32_t pIndex)
    {
        double closest[3];
        closestOnTriangle(pTriangle, p, closest);
        const double squared = (closest[0] - p[0]) * (closest[0] - p[0]) + (closest[1] - p[1]) * (closest[1] - p[1]) + (closest[2] - p[2]) * (closest[2] - p[2]);
        if (squared < bestSquared)
        {
            bestSquared = squared;
            bound = squared < double(std::numeric_limits<float>::max()) ? static_cast<float>(squared) : std::numeric_limits<float>::infinity();
            for (int d = 0; d < 3; ++d) best[d] = closest[d];
            bestTriangle = pIndex;
        }
    }
};

}

namespace zor
{
namespace geom
{

// The bounding-box tree over the triangles of one kernel. CGAL builds it; the walk reads a flat
// copy of it: its nodes in one array, each over the children of two of CGAL's levels with a box
// turned to each child's triangles, the triangles in leaf order. The walk takes the nearest kept child next and keeps the others with
// their box distances on a fixed stack, skipped when they come up once the best point so far is
// no farther than their box. Nothing is allocated per query.
class MeshTree
{
public:
    explicit MeshTree(const MeshKernel& pKernel)
    {
        std::vector<BuildPrimitive> primitives;
        primitives.reserve(pKernel.n_faces());
        std::uint32_t id = 0;
        for (const OpenMesh::FaceHandle face : pKernel.faces())
        {
            Kernel::Point_3 corners[3];
            int k = 0;
            for (const OpenMesh::VertexHandle vertex : pKernel.fv_range(face))
            {
                const MeshKernel::Point& p = pKernel.point(vertex);
                corners[k++] = Kernel::Point_3(p[0], p[1], p[2]);
            }
            primitives.emplace_back(Kernel::Triangle_3(corners[0], corners[1], corners[2]), id++);
        }
        mTriangles.reserve(primitives.size());
        if (primitives.size() == 1)
        {
            // a tree of one primitive has no nodes
            add(primitives[0]);
            mRoot = Ref{0, 1};
            return;
        }
        Tree tree;
        for (const BuildPrimitive& primitive : primitives) tree.insert(primitive);
        tree.build();
        mRoot = flatten(Part{tree.root_node(), nullptr, tree.size()});
        mNodes.shrink_to_fit();
    }

    // the nearest surface point to pPoint (three components) into pResult
    void closest(const float* pPoint, float* pResult) const
    {
        Nearest nearest{{pPoint[0], pPoint[1], pPoint[2]}, {pPoint[0], pPoint[1], pPoint[2]}, std::numeric_limits<double>::infinity(), std::numeric_limits<float>::infinity(), {pPoint[0], pPoint[1], pPoint[2]}, 0};
        if (!(mInRange && inRange(pPoint)))
        {
            // squared distances might overflow the walk's floats: every triangle in double
            for (std::uint32_t t = 0; t < mTriangles.size(); ++t) nearest.measure(mTriangles[t], t);
        }
        else
        {
            // Any triangle bounds the answer from above, and the one nearest to this thread's
            // last query of this tree is a good start for queries that come in spatial order (a
            // distance grid): a tight bound from the first node on. Measured first, it wins
            // ties, so a point as near as the one an unseeded walk finds may be returned
            // instead. The slot may name a tree since dropped whose memory this one reuses: any
            // index in range is still a triangle of this tree.
            thread_local Hint sHint{nullptr, 0};
            if (sHint.tree == this && sHint.triangle < mTriangles.size()) nearest.measure(mTriangles[sHint.triangle], sHint.triangle);
            search(nearest);
            sHint = Hint{this, nearest.bestTriangle};
        }
        for (int d = 0; d < 3; ++d) pResult[d] = static_cast<float>(nearest.best[d]);
    }

private:
    struct Hint
    {
        const MeshTree* tree;
        std::uint32_t triangle;
    };

    // Subtrees of at most this many triangles become leaves. One: each triangle then has a
    // turned box of its own, a flat rectangle around it, which bounds it far tighter than a box
    // around a few of them, so that few triangles are measured exactly.
    static const std::size_t sLeafSize = 1;

    // Coordinates below this size keep every squared distance of the walk, between a query and
    // the mesh, within the range of a float.
    static constexpr float sRange = 1e18f;

    static bool inRange(const float* pPoint) { return std::fabs(pPoint[0]) < sRange && std::fabs(pPoint[1]) < sRange && std::fabs(pPoint[2]) < sRange; }

    void add(const BuildPrimitive& pPrimitive)
    {
        const Kernel::Triangle_3& t = pPrimitive.datum();
        const Kernel::Vector_3 ab = t[1] - t[0], ac = t[2] - t[0];
        const Kernel::Vector_3 normal = CGAL::cross_product(ab, ac);
        const double length = std::sqrt(normal.squared_length());
        Triangle triangle{};
        for (int d = 0; d < 3; ++d)
        {
            triangle.a[d] = static_cast<float>(t[0][d]);
            triangle.b[d] = static_cast<float>(t[1][d]);
            triangle.c[d] = static_cast<float>(t[2][d]);
            if (length > 0.0 && std::isfinite(length)) triangle.normal[d] = static_cast<float>(normal[d] / length);
        }
        mInRange = mInRange && inRange(triangle.a) && inRange(triangle.b) && inRange(triangle.c);
        mTriangles.push_back(triangle);
    }

    // A part of the tree: a node over count primitives, or one primitive.
    struct Part
    {
        const Node* node;
        const BuildPrimitive* primitive;
        std::size_t count;
    };

    // the halves of a part of more than one primitive, as the tree lays them out: a node holds
    // two primitives, a primitive and a node of two, or two nodes that split its count into
    // half and the rest
    static void split(const Part& pPart, Part* pHalves)
    {
        const Node& node = *pPart.node;
        if (pPart.count == 2)
        {
            pHalves[0] = Part{nullptr, &node.left_data(), 1};
            pHalves[1] = Part{nullptr, &node.right_data(), 1};
        }
        else if (pPart.count == 3)
        {
            pHalves[0] = Part{nullptr, &node.left_data(), 1};
            pHalves[1] = Part{&node.right_child(), nullptr, 2};
        }
        else
        {
            pHalves[0] = Part{&node.left_child(), nullptr, pPart.count / 2};
            pHalves[1] = Part{&node.right_child(), nullptr, pPart.count - pPart.count / 2};
        }
    }

    // the triangles of a part in the tree's order
    void gather(const Part& pPart)
    {
        if (pPart.count == 1)
        {
            add(*pPart.primitive);
            return;
        }
        Part halves[2];
        split(pPart, halves);
        gather(halves[0]);
        gather(halves[1]);
    }

    // the flat form of a part: a leaf, or a node over the halves of its halves (those of no
    // more than the leaf size stay children themselves)
    Ref flatten(const Part& pPart)
    {
        const std::uint32_t first = static_cast<std::uint32_t>(mTriangles.size());
        if (pPart.count <= sLeafSize)
        {
            gather(pPart);
            return Ref{first, static_cast<std::uint32_t>(pPart.count)};
        }
        const std::uint32_t index = static_cast<std::uint32_t>(mNodes.size());
        mNodes.emplace_back();
        FlatNode& empty = mNodes[index];
        for (int d = 0; d < 3; ++d)
        {
            empty.centre[d] = empty.u[d] = empty.v[d] = Float4{0.0f, 0.0f, 0.0f, 0.0f};
            empty.extent[d] = Float4{} - std::numeric_limits<float>::infinity();
        }
        Part halves[2];
        split(pPart, halves);
        Part children[4];
        int childCount = 0;
        for (const Part& half : halves)
        {
            if (half.count <= sLeafSize)
            {
                children[childCount++] = half;
                continue;
            }
            split(half, children + childCount);
            childCount += 2;
        }
        for (int k = 0; k < childCount; ++k)
        {
            const std::uint32_t childFirst = static_cast<std::uint32_t>(mTriangles.size());
            const Ref child = flatten(children[k]);
            FlatNode& node = mNodes[index];
            node.child[k] = child;
            setBound(node, k, childFirst, children[k].count);
        }
        return Ref{index, 0};
    }

    // the bound of child pChild of pNode over pCount triangles from pFirst on: turned to their
    // mean normal, or along the world axes when that is smaller
    void setBound(FlatNode& pNode, int pChild, std::uint32_t pFirst, std::size_t pCount) const
    {
        const Triangle* triangles = mTriangles.data() + pFirst;
        double normal[3] = {0.0, 0.0, 0.0};
        double mean[3] = {0.0, 0.0, 0.0};
        for (std::size_t t = 0; t < pCount; ++t)
        {
            const Triangle& triangle = triangles[t];
            double ab[3], ac[3];
            for (int d = 0; d < 3; ++d)
            {
                ab[d] = double(triangle.b[d]) - triangle.a[d];
                ac[d] = double(triangle.c[d]) - triangle.a[d];
                mean[d] += (double(triangle.a[d]) + triangle.b[d] + triangle.c[d]) / (3.0 * double(pCount));
            }
            // twice the area times the unit normal
            normal[0] += ab[1] * ac[2] - ab[2] * ac[1];
            normal[1] += ab[2] * ac[0] - ab[0] * ac[2];
            normal[2] += ab[0] * ac[1] - ab[1] * ac[0];
        }
        float world[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
        Bound best = boundAlong(triangles, pCount, world[0], world[1]);
        const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (length > 0.0 && std::isfinite(length))
        {
            double w[3] = {normal[0] / length, normal[1] / length, normal[2] / length};
            // u: the direction of the widest spread of the corners across w
            int least = 0;
            for (int d = 1; d < 3; ++d)
                if (std::fabs(w[d]) < std::fabs(w[least])) least = d;
            double e[3] = {0.0, 0.0, 0.0};
            e[least] = 1.0;
            double u0[3] = {w[1] * e[2] - w[2] * e[1], w[2] * e[0] - w[0] * e[2], w[0] * e[1] - w[1] * e[0]};
            const double u0Length = std::sqrt(u0[0] * u0[0] + u0[1] * u0[1] + u0[2] * u0[2]);
            for (double& x : u0) x /= u0Length;
            const double v0[3] = {w[1] * u0[2] - w[2] * u0[1], w[2] * u0[0] - w[0] * u0[2], w[0] * u0[1] - w[1] * u0[0]};
            double uu = 0.0, uv = 0.0, vv = 0.0;
            for (std::size_t t = 0; t < pCount; ++t)
            {
                for (const float* corner : {triangles[t].a, triangles[t].b, triangles[t].c})
                {
                    double x = 0.0, y = 0.0;
                    for (int d = 0; d < 3; ++d)
                    {
                        x += (corner[d] - mean[d]) * u0[d];
                        y += (corner[d] - mean[d]) * v0[d];
                    }
                    uu += x * x;
                    uv += x * y;
                    vv += y * y;
                }
            }
            const double angle = 0.5 * std::atan2(2.0 * uv, uu - vv);
            float u[3], v[3];
            for (int d = 0; d < 3; ++d)
            {
                u[d] = static_cast<float>(std::cos(angle) * u0[d] + std::sin(angle) * v0[d]);
                v[d] = static_cast<float>(-std::sin(angle) * u0[d] + std::cos(angle) * v0[d]);
            }
            const Bound turned = boundAlong(triangles, pCount, u, v);
            if (turned.volume() < best.volume()) best = turned;
        }
        for (int d = 0; d < 3; ++d)
        {
            pNode.centre[d][pChild] = best.centre[d];
            pNode.extent[d][pChild] = best.extent[d];
            pNode.u[d][pChild] = best.u[d];
            pNode.v[d][pChild] = best.v[d];
        }
    }

    struct Bound
    {
        float centre[3];
        float extent[3];
        float u[3];
        float v[3];
        double volume() const { return double(extent[0]) * extent[1] * extent[2]; }
    };

    // the smallest bound along the axes pU, pV and their third axis that holds every corner
    static Bound boundAlong(const Triangle* pTriangles, std::size_t pCount, const float* pU, const float* pV)
    {
        Bound bound{};
        float axes[3][3];
        for (int d = 0; d < 3; ++d)
        {
            axes[0][d] = bound.u[d] = pU[d];
            axes[1][d] = bound.v[d] = pV[d];
        }
        thirdAxis(pU, pV, axes[2]);
        double lo[3], hi[3];
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = std::numeric_limits<double>::infinity();
            hi[k] = -std::numeric_limits<double>::infinity();
        }
        auto project = [&](const float* pCorner, const float* pAxis, const double* pFrom) {
            double sum = 0.0;
            for (int d = 0; d < 3; ++d) sum += (double(pCorner[d]) - pFrom[d]) * double(pAxis[d]);
            return sum;
        };
        const double origin[3] = {0.0, 0.0, 0.0};
        for (std::size_t t = 0; t < pCount; ++t)
            for (const float* corner : {pTriangles[t].a, pTriangles[t].b, pTriangles[t].c})
                for (int k = 0; k < 3; ++k)
                {
                    const double x = project(corner, axes[k], origin);
                    lo[k] = std::min(lo[k], x);
                    hi[k] = std::max(hi[k], x);
                }
        double centre[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < 3; ++k)
            for (int d = 0; d < 3; ++d) centre[d] += 0.5 * (lo[k] + hi[k]) * double(axes[k][d]);
        double at[3];
        for (int d = 0; d < 3; ++d)
        {
            bound.centre[d] = static_cast<float>(centre[d]);
            at[d] = bound.centre[d];
        }
        // the extents from the centre as stored
        double extent[3] = {0.0, 0.0, 0.0};
        for (std::size_t t = 0; t < pCount; ++t)
            for (const float* corner : {pTriangles[t].a, pTriangles[t].b, pTriangles[t].c})
                for (int k = 0; k < 3; ++k) extent[k] = std::max(extent[k], std::fabs(project(corner, axes[k], at)));
        for (int k = 0; k < 3; ++k) bound.extent[k] = roundedUp(extent[k]);
        return bound;
    }

    void visitLeaf(Nearest& pNearest, const Ref& pLeaf) const
    {
        const Triangle* triangle = mTriangles.data() + pLeaf.first;
        for (std::uint32_t k = 0; k < pLeaf.count; ++k) pNearest.visit(triangle[k], pLeaf.first + k);
    }

    void search(Nearest& pNearest) const
    {
        if (mRoot.count != 0)
        {
            visitLeaf(pNearest, mRoot);
            return;
        }
        struct Pending
        {
            Ref ref;
            float squared;
        };
        // at most three entries kept per level and four written, and a level per two of CGAL's,
        // whose depth is the binary logarithm of the count
        std::array<Pending, 3 * 17 + 4> stack;
        std::size_t top = 0;
        const Float4 q[3] = {Float4{} + pNearest.q[0], Float4{} + pNearest.q[1], Float4{} + pNearest.q[2]};
        std::uint32_t index = mRoot.first;
        for (;;)
        {
            const FlatNode& node = mNodes[index];
            const Float4 x = q[0] - node.centre[0], y = q[1] - node.centre[1], z = q[2] - node.centre[2];
            Float4 w[3];
            thirdAxis(node.u, node.v, w);
            const Float4 du = excess(magnitude(x * node.u[0] + y * node.u[1] + z * node.u[2]) - node.extent[0]);
            const Float4 dv = excess(magnitude(x * node.v[0] + y * node.v[1] + z * node.v[2]) - node.extent[1]);
            const Float4 dw = excess(magnitude(x * w[0] + y * w[1] + z * w[2]) - node.extent[2]);
            const Float4 squared = du * du + dv * dv + dw * dw;
            // The children that may hold a nearer point, pushed farthest first so that the
            // nearest comes up next, without a branch: each one's key is its distance (the bits
            // of a float that is not negative order as integers) with the low bits replaced by a
            // marker and its place; the others get 0. A network sorts the keys downwards, all
            // four are written and the kept ones counted onto the stack.
            using Int4 = std::int32_t __attribute__((vector_size(16)));
            using UInt4 = std::uint32_t __attribute__((vector_size(16)));
            const Int4 kept = squared < pNearest.bound;
            const UInt4 keys = ((reinterpret_cast<UInt4>(squared) & ~7u) | UInt4{4u, 5u, 6u, 7u}) & reinterpret_cast<UInt4>(kept);
            std::uint32_t k[4] = {keys[0], keys[1], keys[2], keys[3]};
            // the larger key to pA, by masks (the compiler branches on std::max)
            auto order = [&k](int pA, int pB) {
                const std::uint32_t swap = (k[pA] ^ k[pB]) & (0u - static_cast<std::uint32_t>(k[pA] < k[pB]));
                k[pA] ^= swap;
                k[pB] ^= swap;
            };
            order(0, 1);
            order(2, 3);
            order(0, 2);
            order(1, 3);
            order(1, 2);
            for (int j = 0; j < 4; ++j)
            {
                const std::uint32_t place = k[j] & 3u;
                stack[top + j] = Pending{node.child[place], squared[place]};
            }
            top += static_cast<std::size_t>(-(kept[0] + kept[1] + kept[2] + kept[3]));
            // the next kept child still nearer than the best point, if any
            for (;;)
            {
                if (top == 0) return;
                const Pending& pending = stack[--top];
                if (pending.squared < pNearest.bound)
                {
                    if (pending.ref.count == 0)
                    {
                        index = pending.ref.first;
                        break;
                    }
                    visitLeaf(pNearest, pending.ref);
                }
            }
        }
    }

    std::vector<FlatNode> mNodes;
    std::vector<Triangle> mTriangles;
    Ref mRoot{0, 0};
    // every corner within sRange
    bool mInRange = true;
};

}
}

Mesh::Mesh()
    : Geometry(3)
    , mTree(nullptr)
{}

Mesh::Mesh(const MeshKernel& pKernel)
    : Geometry(3)
    , mKernel(pKernel)
    , mTree(nullptr)
{
    update();
}

Mesh::~Mesh()
{
    dropTree();
}

void Mesh::update()
{
    dropTree();
    bool empty = true;
    mMinPos.set(0.0f);
    mMaxPos.set(0.0f);
    for (const OpenMesh::VertexHandle vertex : mKernel.vertices())
    {
        const MeshKernel::Point& p = mKernel.point(vertex);
        for (unsigned int d = 0; d < 3; ++d)
        {
            if (empty || p[d] < mMinPos[d]) mMinPos[d] = p[d];
            if (empty || p[d] > mMaxPos[d]) mMaxPos[d] = p[d];
        }
        empty = false;
    }
}

void Mesh::dropTree()
{
    std::lock_guard<std::mutex> lock(mTreeMutex);
    delete mTree.exchange(nullptr);
}

OpenMesh::PolyConnectivity::VertexIter Mesh::enumVertices()
{
    return mKernel.vertices_begin();
}

bool Mesh::nextVertexHandle(OpenMesh::PolyConnectivity::VertexIter& pIterator, OpenMesh::VertexHandle& pHandle)
{
    if (pIterator == mKernel.vertices_end()) return false;
    pHandle = *pIterator;
    ++pIterator;
    return true;
}

const MeshTree& Mesh::tree() const
{
    MeshTree* tree = mTree.load(std::memory_order_acquire);
    if (tree != nullptr) return *tree;
    std::lock_guard<std::mutex> lock(mTreeMutex);
    tree = mTree.load(std::memory_order_relaxed);
    if (tree == nullptr)
    {
        if (mKernel.n_faces() == 0) throwEmpty("closestPoint");
        tree = new MeshTree(mKernel);
        mTree.store(tree, std::memory_order_release);
    }
    return *tree;
}

float Mesh::closestPoint(const Vector<float>& pPoint, Vector<float>& pResult) const
{
    checkDim(pPoint, pResult, "closestPoint");
    checkFinite(pPoint, "closestPoint");
    tree().closest(pPoint.values(), pResult.values());
    double squared = 0.0;
    for (unsigned int d = 0; d < 3; ++d)
    {
        const double delta = double(pResult.values()[d]) - double(pPoint.values()[d]);
        squared += delta * delta;
    }
    return static_cast<float>(std::sqrt(squared));
}

MeshTools* MeshTools::get()
{
    static MeshTools sMeshTools;
    return &sMeshTools;
}

Vector3<float> MeshTools::closestPoint(const Vector<float>& pPoint, const Mesh& pMesh) const
{
    Vector3<float> result;
    pMesh.closestPoint(pPoint, result);
    return result;
}
