#ifndef ZOR_TEST_MESHES_H
#define ZOR_TEST_MESHES_H

// Meshes built for tests and benchmarks, and a brute-force nearest surface point to check
// the geometry layer's tree against.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "zor_geom_mesh.h"

namespace zortest
{

using Point3 = std::array<double, 3>;

inline Point3 toPoint(const zor::geom::MeshKernel::Point& pPoint) { return {pPoint[0], pPoint[1], pPoint[2]}; }

// The nearest point of triangle abc to p: the foot of p on the triangle's plane when it lies
// inside the triangle, else the nearest point of the three edges (also for a triangle without area).
inline Point3 closestOnTriangle(const Point3& pP, const Point3& pA, const Point3& pB, const Point3& pC)
{
    auto sub = [](const Point3& u, const Point3& v) { return Point3{u[0] - v[0], u[1] - v[1], u[2] - v[2]}; };
    auto dot = [](const Point3& u, const Point3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    auto cross = [](const Point3& u, const Point3& v) { return Point3{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]}; };
    const Point3 normal = cross(sub(pB, pA), sub(pC, pA));
    const double area = dot(normal, normal);
    if (area > 0)
    {
        const double height = dot(sub(pP, pA), normal) / area;
        const Point3 foot{pP[0] - height * normal[0], pP[1] - height * normal[1], pP[2] - height * normal[2]};
        // inside when the foot lies on the inner side of all three edges
        if (dot(cross(sub(pB, pA), sub(foot, pA)), normal) >= 0 && dot(cross(sub(pC, pB), sub(foot, pB)), normal) >= 0 && dot(cross(sub(pA, pC), sub(foot, pC)), normal) >= 0) return foot;
    }
    Point3 best = pA;
    double bestSquared = INFINITY;
    const Point3* ends[3][2] = {{&pA, &pB}, {&pB, &pC}, {&pC, &pA}};
    for (const auto& e : ends)
    {
        const Point3 edge = sub(*e[1], *e[0]);
        const double length = dot(edge, edge);
        double t = length > 0 ? dot(sub(pP, *e[0]), edge) / length : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        const Point3 q{(*e[0])[0] + t * edge[0], (*e[0])[1] + t * edge[1], (*e[0])[2] + t * edge[2]};
        const double squared = dot(sub(pP, q), sub(pP, q));
        if (squared < bestSquared) bestSquared = squared, best = q;
    }
    return best;
}

// The triangles of a kernel as corner triples, for the brute force.
inline std::vector<std::array<Point3, 3>> triangles(const zor::geom::MeshKernel& pKernel)
{
    std::vector<std::array<Point3, 3>> result;
    result.reserve(pKernel.n_faces());
    for (const auto face : pKernel.faces())
    {
        std::array<Point3, 3> corners{};
        int k = 0;
        for (const auto vertex : pKernel.fv_range(face)) corners[k++] = toPoint(pKernel.point(vertex));
        result.push_back(corners);
    }
    return result;
}

// The squared distance from p to the nearest of the triangles, trying every one; the point in pNearest.
inline double bruteForceClosest(const std::vector<std::array<Point3, 3>>& pTriangles, const Point3& pP, Point3& pNearest)
{
    double best = INFINITY;
    for (const auto& t : pTriangles)
    {
        const Point3 q = closestOnTriangle(pP, t[0], t[1], t[2]);
        const double squared = (q[0] - pP[0]) * (q[0] - pP[0]) + (q[1] - pP[1]) * (q[1] - pP[1]) + (q[2] - pP[2]) * (q[2] - pP[2]);
        if (squared < best) best = squared, pNearest = q;
    }
    return best;
}

// A closed sphere of radius pRadius about the origin: an icosahedron whose triangles are split
// in four pSubdivisions times (20 * 4^n triangles), new vertices pushed onto the sphere.
inline zor::geom::MeshKernel sphere(unsigned int pSubdivisions, double pRadius = 1.0)
{
    std::vector<Point3> points;
    std::vector<std::array<int, 3>> faces;
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    const double corners[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    auto onSphere = [pRadius](Point3 p) {
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        return Point3{p[0] / length * pRadius, p[1] / length * pRadius, p[2] / length * pRadius};
    };
    for (const auto& c : corners) points.push_back(onSphere({c[0], c[1], c[2]}));
    faces = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    for (unsigned int level = 0; level < pSubdivisions; ++level)
    {
        std::map<std::pair<int, int>, int> middles;
        auto middle = [&](int a, int b) {
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            const auto found = middles.find(key);
            if (found != middles.end()) return found->second;
            const Point3& p = points[a];
            const Point3& q = points[b];
            points.push_back(onSphere({(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2}));
            const int index = static_cast<int>(points.size()) - 1;
            middles[key] = index;
            return index;
        };
        std::vector<std::array<int, 3>> split;
        for (const auto& f : faces)
        {
            const int ab = middle(f[0], f[1]), bc = middle(f[1], f[2]), ca = middle(f[2], f[0]);
            split.push_back({f[0], ab, ca});
            split.push_back({f[1], bc, ab});
            split.push_back({f[2], ca, bc});
            split.push_back({ab, bc, ca});
        }
        faces.swap(split);
    }
    zor::geom::MeshKernel kernel;
    std::vector<zor::geom::MeshKernel::VertexHandle> handles;
    for (const Point3& p : points) handles.push_back(kernel.add_vertex(zor::geom::MeshKernel::Point(float(p[0]), float(p[1]), float(p[2]))));
    for (const auto& f : faces) kernel.add_face(handles[f[0]], handles[f[1]], handles[f[2]]);
    return kernel;
}

}

#endif
