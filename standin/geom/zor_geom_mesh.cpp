#include "zor_geom_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <CGAL/Simple_cartesian.h>
#include <CGAL/boost/graph/graph_traits_TriMesh_ArrayKernelT.h>
#include <CGAL/AABB_face_graph_triangle_primitive.h>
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

// the kernel's float points as points of the tree's arithmetic
struct VertexPointMap
{
    using key_type = OpenMesh::VertexHandle;
    using value_type = Kernel::Point_3;
    using reference = Kernel::Point_3;
    using category = boost::readable_property_map_tag;

    const MeshKernel* mKernel;

    friend Kernel::Point_3 get(const VertexPointMap& pMap, key_type pVertex)
    {
        const MeshKernel::Point& p = pMap.mKernel->point(pVertex);
        return Kernel::Point_3(p[0], p[1], p[2]);
    }
};

// one tree per kernel; each primitive keeps its triangle, so a query reads no mesh connectivity
using Primitive = CGAL::AABB_face_graph_triangle_primitive<MeshKernel, VertexPointMap, CGAL::Tag_true, CGAL::Tag_true>;
using Traits = CGAL::AABB_traits<Kernel, Primitive>;
using Tree = CGAL::AABB_tree<Traits>;

inline double gap(double pValue, double pLow, double pHigh)
{
    return pValue < pLow ? pLow - pValue : (pValue > pHigh ? pValue - pHigh : 0.0);
}

// The nearest point of triangle abc to p, chosen by the region of the triangle's plane that p
// projects into (a corner, an edge, the inside).
Kernel::Point_3 closestOnTriangle(const Kernel::Point_3& pP, const Kernel::Point_3& pA, const Kernel::Point_3& pB, const Kernel::Point_3& pC)
{
    const Kernel::Vector_3 ab = pB - pA, ac = pC - pA, ap = pP - pA;
    const double d1 = ab * ap, d2 = ac * ap;
    if (d1 <= 0.0 && d2 <= 0.0) return pA;
    const Kernel::Vector_3 bp = pP - pB;
    const double d3 = ab * bp, d4 = ac * bp;
    if (d3 >= 0.0 && d4 <= d3) return pB;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return pA + (d1 / (d1 - d3)) * ab;
    const Kernel::Vector_3 cp = pP - pC;
    const double d5 = ab * cp, d6 = ac * cp;
    if (d6 >= 0.0 && d5 <= d6) return pC;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return pA + (d2 / (d2 - d6)) * ac;
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) return pB + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (pC - pB);
    const double sum = va + vb + vc;
    // a triangle without area that passed every edge test: its corners lie on one point
    if (!(sum != 0.0)) return pA;
    return pA + (vb / sum) * ab + (vc / sum) * ac;
}

// A nearest-point search for the tree's traversal: children nearer to the query first, and
// every box, leaf triangles included, skipped once it lies no nearer than the best point so far.
// It lives on the stack of one query and allocates nothing.
class NearestSearch
{
public:
    using Priority = double;

    NearestSearch(const Kernel::Point_3& pQuery, const Traits& pTraits)
        : mQuery(pQuery)
        , mTraits(pTraits)
        , mBestSquared(std::numeric_limits<double>::infinity())
        , mBest(pQuery)
    {}

    bool go_further() const { return true; }

    template <typename Node>
    bool do_intersect(const Kernel::Point_3&, const Node& pNode) const
    {
        return boxSquared(pNode.bbox()) < mBestSquared;
    }

    template <typename Node>
    std::pair<bool, Priority> do_intersect_with_priority(const Kernel::Point_3&, const Node& pNode) const
    {
        const double squared = boxSquared(pNode.bbox());
        return {squared < mBestSquared, -squared};
    }

    void intersection(const Kernel::Point_3&, const Primitive& pPrimitive)
    {
        const Kernel::Triangle_3& triangle = pPrimitive.datum(mTraits.shared_data());
        const Kernel::Point_3& a = triangle[0];
        const Kernel::Point_3& b = triangle[1];
        const Kernel::Point_3& c = triangle[2];
        // the triangle's own box first: most leaves the traversal reaches end here
        const double x = gap(mQuery.x(), std::min({a.x(), b.x(), c.x()}), std::max({a.x(), b.x(), c.x()}));
        const double y = gap(mQuery.y(), std::min({a.y(), b.y(), c.y()}), std::max({a.y(), b.y(), c.y()}));
        const double z = gap(mQuery.z(), std::min({a.z(), b.z(), c.z()}), std::max({a.z(), b.z(), c.z()}));
        if (x * x + y * y + z * z >= mBestSquared) return;
        const Kernel::Point_3 closest = closestOnTriangle(mQuery, a, b, c);
        const double squared = CGAL::squared_distance(closest, mQuery);
        if (squared < mBestSquared)
        {
            mBestSquared = squared;
            mBest = closest;
        }
    }

    const Kernel::Point_3& best() const { return mBest; }

private:
    double boxSquared(const CGAL::Bbox_3& pBox) const
    {
        const double x = gap(mQuery.x(), pBox.xmin(), pBox.xmax());
        const double y = gap(mQuery.y(), pBox.ymin(), pBox.ymax());
        const double z = gap(mQuery.z(), pBox.zmin(), pBox.zmax());
        return x * x + y * y + z * z;
    }

    const Kernel::Point_3 mQuery;
    const Traits& mTraits;
    double mBestSquared;
    Kernel::Point_3 mBest;
};

}

namespace zor
{
namespace geom
{

// The bounding-box tree over the triangles of one kernel.
class MeshTree
{
public:
    explicit MeshTree(const MeshKernel& pKernel)
        : mTree(faces(pKernel).first, faces(pKernel).second, pKernel, VertexPointMap{&pKernel})
    {
        mTree.build();
    }

    // the nearest surface point to pPoint (three components) into pResult
    void closest(const float* pPoint, float* pResult) const
    {
        const Kernel::Point_3 query(pPoint[0], pPoint[1], pPoint[2]);
        NearestSearch search(query, mTree.traits());
        mTree.traversal_with_priority(query, search);
        pResult[0] = static_cast<float>(search.best().x());
        pResult[1] = static_cast<float>(search.best().y());
        pResult[2] = static_cast<float>(search.best().z());
    }

private:
    Tree mTree;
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
