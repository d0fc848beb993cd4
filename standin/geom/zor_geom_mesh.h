#ifndef ZOR_GEOM_MESH_H
#define ZOR_GEOM_MESH_H

#include <atomic>
#include <mutex>

// The IO header must come before the mesh kernel. OpenMesh's property storage trips a false
// maybe-uninitialized warning of g++ wherever a kernel is built.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <OpenMesh/Core/IO/MeshIO.hh>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "zor_geom_export.h"
#include "zor_geom_geometry.h"
#include "zor_math_vector.h"
#include "zor_math_vector3.h"

namespace zor
{
namespace geom
{

// traits of the triangle mesh behind a Mesh: points of three floats
using MeshDefaultTraits = OpenMesh::DefaultTraits;
using MeshKernel = OpenMesh::TriMesh_ArrayKernelT<MeshDefaultTraits>;

class MeshTree;

// A three-dimensional triangle mesh over an OpenMesh kernel that the Mesh owns. Its box is the
// box of its vertices and is valid from construction. Closest points come from a bounding-box
// tree over the triangles that the Mesh builds at its first closest-point query and keeps.
//
// Changes: OpenMesh cannot tell when a mesh is edited, so whoever edits kernel() calls update()
// afterwards and before the next query: it recomputes the box and drops the tree, which the
// next query rebuilds. Queries before that see the mesh as it was at the last update().
//
// Threads: queries may run on several threads at once (the first ones wait while one builds
// the tree); editing and update() must not overlap with any query.
class ZOR_GEOM_EXPORT Mesh : public Geometry
{
public:
    // an empty mesh
    Mesh();
    // a copy of the kernel
    explicit Mesh(const MeshKernel& pKernel);
    // the tree refers to the kernel it was built over: copies would share nothing sound
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh() override;

    MeshKernel& kernel() { return mKernel; }
    const MeshKernel& kernel() const { return mKernel; }
    // after an edit of kernel(): recomputes the box and drops the tree
    void update();

    // walk over the vertices: enumVertices() gives an iterator at the first one; each
    // nextVertexHandle() stores the iterator's vertex in pHandle, advances it and returns true,
    // or returns false once it has passed the last vertex
    OpenMesh::PolyConnectivity::VertexIter enumVertices();
    bool nextVertexHandle(OpenMesh::PolyConnectivity::VertexIter& pIterator, OpenMesh::VertexHandle& pHandle);
    const MeshKernel::Point& point(OpenMesh::VertexHandle pHandle) const { return mKernel.point(pHandle); }

    // the nearest point of the surface, on a triangle (a point inside a closed mesh maps to the
    // surface too); pPoint and pResult have three components
    // declared exceptions: MathException (see Geometry; "ERR_VECTOR_ERROR" for a mesh without faces)
    float closestPoint(const zor::math::Vector<float>& pPoint, zor::math::Vector<float>& pResult) const override;

private:
    friend class MeshTools;
    // the tree, built on first use; declared exceptions: MathException (no faces)
    const MeshTree& tree() const;
    void dropTree();

    MeshKernel mKernel;
    mutable std::mutex mTreeMutex;
    mutable std::atomic<MeshTree*> mTree;
};

// Closest points of meshes, through one shared object without state (each Mesh keeps its own tree).
class ZOR_GEOM_EXPORT MeshTools
{
public:
    // the shared object, created at the first call and kept until the program ends
    static MeshTools* get();

    // the point of the surface of pMesh nearest to pPoint (three components, in the mesh's
    // coordinates)
    // declared exceptions: MathException (as Mesh::closestPoint)
    zor::math::Vector3<float> closestPoint(const zor::math::Vector<float>& pPoint, const Mesh& pMesh) const;

private:
    MeshTools() = default;
};

}
}

#endif
