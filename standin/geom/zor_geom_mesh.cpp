#include "zor_geom_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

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

// One triangle of the mesh with what a query needs of it besides its corners: the unit normal,
// whose distance to the plane is a bound below the distance to the triangle that costs one dot
// product, and the dot products of the two edges from the first corner, which leave two dot
// products per query for the nearest point.
struct Facet
{
    Kernel::Triangle_3 triangle;
    double normal[3];
    // ab.ab, ab.ac, ac.ac
    double edgeDots[3];
};

// A tree primitive that holds its facet: the tree keeps its primitives in its own order, so the
// facets of neighbouring leaves lie side by side in memory and a query reads no mesh connectivity.
class FacetPrimitive
{
public:
    using Point = Kernel::Point_3;
    using Datum = Kernel::Triangle_3;
    using Id = std::uint32_t;

    FacetPrimitive(const Facet& pFacet, Id pId)
        : mFacet(pFacet)
        , mId(pId)
    {}

    const Datum& datum() const { return mFacet.triangle; }
    Id id() const { return mId; }
    const Point& reference_point() const { return mFacet.triangle[0]; }
    const Facet& facet() const { return mFacet; }

private:
    Facet mFacet;
    Id mId;
};

using Traits = CGAL::AABB_traits<Kernel, FacetPrimitive>;
using Tree = CGAL::AABB_tree<Traits>;
using Node = CGAL::AABB_node<Traits>;

Facet facetOf(const MeshKernel& pKernel, OpenMesh::FaceHandle pFace)
{
    Kernel::Point_3 corners[3];
    int k = 0;
    for (const OpenMesh::VertexHandle vertex : pKernel.fv_range(pFace))
    {
        const MeshKernel::Point& p = pKernel.point(vertex);
        corners[k++] = Kernel::Point_3(p[0], p[1], p[2]);
    }
    const Kernel::Vector_3 ab = corners[1] - corners[0], ac = corners[2] - corners[0];
    Facet facet{Kernel::Triangle_3(corners[0], corners[1], corners[2]), {0.0, 0.0, 0.0}, {ab * ab, ab * ac, ac * ac}};
    const Kernel::Vector_3 normal = CGAL::cross_product(ab, ac);
    const double length = std::sqrt(normal.squared_length());
    // a triangle without area keeps the zero normal: its bound is 0 and never skips it
    if (length > 0.0 && std::isfinite(length))
    {
        for (int d = 0; d < 3; ++d) facet.normal[d] = normal[d] / length;
    }
    return facet;
}

// The squared distance from p to the box, without branches.
inline double boxSquared(const double* pP, const CGAL::Bbox_3& pBox)
{
    const double x = std::max(std::max(pBox.xmin() - pP[0], pP[0] - pBox.xmax()), 0.0);
    const double y = std::max(std::max(pBox.ymin() - pP[1], pP[1] - pBox.ymax()), 0.0);
    const double z = std::max(std::max(pBox.zmin() - pP[2], pP[2] - pBox.zmax()), 0.0);
    return x * x + y * y + z * z;
}

// The nearest point of the facet's triangle abc to p, chosen by the region of the triangle's plane
// that p projects into (a corner, an edge, the inside); ap = p - a. The dot products of p - b and
// p - c with the edges follow from those of ap and the facet's edge dots.
Kernel::Point_3 closestOnTriangle(const Facet& pFacet, const Kernel::Vector_3& pAp)
{
    const Kernel::Point_3& a = pFacet.triangle[0];
    const Kernel::Point_3& b = pFacet.triangle[1];
    const Kernel::Vector_3 ab = b - a, ac = pFacet.triangle[2] - a;
    const double d1 = ab * pAp, d2 = ac * pAp;
    if (d1 <= 0.0 && d2 <= 0.0) return a;
    const double d3 = d1 - pFacet.edgeDots[0], d4 = d2 - pFacet.edgeDots[1];
    if (d3 >= 0.0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return a + (d1 / (d1 - d3)) * ab;
    const double d5 = d1 - pFacet.edgeDots[1], d6 = d2 - pFacet.edgeDots[2];
    if (d6 >= 0.0 && d5 <= d6) return pFacet.triangle[2];
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return a + (d2 / (d2 - d6)) * ac;
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) return b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (pFacet.triangle[2] - b);
    const double sum = va + vb + vc;
    // a triangle without area that passed every edge test: its corners lie on one point
    if (!(sum != 0.0)) return a;
    return a + (vb / sum) * ab + (vc / sum) * ac;
}

// The nearest point so far of one query, on the stack of the query.
struct Nearest
{
    Kernel::Point_3 query;
    double p[3];
    double bestSquared;
    Kernel::Point_3 best;

    void visit(const FacetPrimitive& pPrimitive)
    {
        const Facet& facet = pPrimitive.facet();
        const Kernel::Vector_3 ap = query - facet.triangle[0];
        const double height = facet.normal[0] * ap.x() + facet.normal[1] * ap.y() + facet.normal[2] * ap.z();
        if (height * height >= bestSquared) return;
        const Kernel::Point_3 closest = closestOnTriangle(facet, ap);
        const double squared = CGAL::squared_distance(closest, query);
        if (squared < bestSquared)
        {
            bestSquared = squared;
            best = closest;
        }
    }
};

}

namespace zor
{
namespace geom
{

// The bounding-box tree over the triangles of one kernel, searched by a walk of our own over
// its nodes: the nearer child first, the other kept with its box distance on a fixed stack and
// skipped when it comes up once the best point so far is no farther than its box. Nothing is
// allocated per query.
class MeshTree
{
public:
    explicit MeshTree(const MeshKernel& pKernel)
    {
        std::uint32_t id = 0;
        for (const OpenMesh::FaceHandle face : pKernel.faces())
        {
            mTree.insert(FacetPrimitive(facetOf(pKernel, face), id++));
        }
        mTree.build();
        if (mTree.size() > 1) mRoot = mTree.root_node();
    }

    // the nearest surface point to pPoint (three components) into pResult
    void closest(const float* pPoint, float* pResult) const
    {
        Nearest nearest{Kernel::Point_3(pPoint[0], pPoint[1], pPoint[2]), {pPoint[0], pPoint[1], pPoint[2]}, std::numeric_limits<double>::infinity(), Kernel::Point_3(pPoint[0], pPoint[1], pPoint[2])};
        if (mRoot == nullptr)
        {
            // a single triangle: the tree has no nodes, its own traversal visits the primitive
            Single single{nearest};
            mTree.traversal(nearest.query, single);
        }
        else
        {
            search(nearest);
        }
        pResult[0] = static_cast<float>(nearest.best.x());
        pResult[1] = static_cast<float>(nearest.best.y());
        pResult[2] = static_cast<float>(nearest.best.z());
    }

private:
    // A node of the tree holds two primitives, a primitive and a node of two, or two nodes that
    // split its count into half and the rest (the tree's own layout).
    void search(Nearest& pNearest) const
    {
        struct Pending
        {
            const Node* node;
            std::size_t count;
            double squared;
        };
        // one entry per level at most, and the depth is the binary logarithm of the count; one
        // more for the entry written before it is known to be kept
        std::array<Pending, 65> stack;
        std::size_t top = 0;
        const Node* node = mRoot;
        std::size_t count = mTree.size();
        for (;;)
        {
            if (count == 2)
            {
                pNearest.visit(node->left_data());
                pNearest.visit(node->right_data());
            }
            else if (count == 3)
            {
                pNearest.visit(node->left_data());
                const Node& right = node->right_child();
                if (boxSquared(pNearest.p, right.bbox()) < pNearest.bestSquared)
                {
                    pNearest.visit(right.left_data());
                    pNearest.visit(right.right_data());
                }
            }
            else
            {
                const Node* left = &node->left_child();
                const Node* right = &node->right_child();
                const std::size_t leftCount = count / 2;
                const std::size_t rightCount = count - leftCount;
                const double leftSquared = boxSquared(pNearest.p, left->bbox());
                const double rightSquared = boxSquared(pNearest.p, right->bbox());
                // which child is nearer is a coin toss for the branch predictor: selects instead
                const bool rightFirst = rightSquared < leftSquared;
                const double nearSquared = rightFirst ? rightSquared : leftSquared;
                const double farSquared = rightFirst ? leftSquared : rightSquared;
                // the farther child is written in any case and kept only when it may be nearer
                stack[top] = Pending{rightFirst ? left : right, rightFirst ? leftCount : rightCount, farSquared};
                if (nearSquared < pNearest.bestSquared)
                {
                    top += farSquared < pNearest.bestSquared ? 1 : 0;
                    node = rightFirst ? right : left;
                    count = rightFirst ? rightCount : leftCount;
                    continue;
                }
            }
            // the next kept node still nearer than the best point, if any
            for (;;)
            {
                if (top == 0) return;
                const Pending& pending = stack[--top];
                if (pending.squared < pNearest.bestSquared)
                {
                    node = pending.node;
                    count = pending.count;
                    break;
                }
            }
        }
    }

    // the tree's own traversal rules, for a tree of one primitive
    struct Single
    {
        Nearest& nearest;
        bool go_further() const { return true; }
        template <typename Any>
        bool do_intersect(const Kernel::Point_3&, const Any&) const
        {
            return true;
        }
        void intersection(const Kernel::Point_3&, const FacetPrimitive& pPrimitive) { nearest.visit(pPrimitive); }
    };

    Tree mTree;
    const Node* mRoot = nullptr;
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
