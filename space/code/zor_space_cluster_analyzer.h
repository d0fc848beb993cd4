#ifndef ZOR_SPACE_CLUSTER_ANALYZER_H
#define ZOR_SPACE_CLUSTER_ANALYZER_H

#include <QString>
#include <QVector>

#include "zor_space_export.h"
#include "zor_space_objects_analyzer.h"

namespace zor
{
namespace space
{

// Splits the members of its one group into clusters along their neighbour relations, as the
// spaces' last update left them. The group holds neighbour groups only. Each analyze() replaces
// the results with one vector per cluster, named "cluster0", "cluster1", ..., holding the
// positions in the group of the cluster's members, in no defined order.
class ZOR_SPACE_EXPORT SpaceClusterAnalyzer : public SpaceObjectsAnalyzer
{
public:
    SpaceClusterAnalyzer(const QString& pName);
    SpaceClusterAnalyzer();
    ~SpaceClusterAnalyzer() override;

    // one group at most
    void addObjectGroup(const QString& pGroupName) override;

    using SpaceObjectsAnalyzer::addObject;
    using SpaceObjectsAnalyzer::addObjects;
    // plain space objects have no neighbours to follow: these do nothing
    void addObject(unsigned int pGroupIndex, const SpaceObject* pSpaceObject) override;
    void addObjects(unsigned int pGroupIndex, const QVector<const SpaceObject*>& pSpaceObjects) override;
    void addObject(const QString& pGroupName, const SpaceObject* pSpaceObject) override;
    void addObjects(const QString& pGroupName, const QVector<const SpaceObject*>& pSpaceObjects) override;

    // without a group the previous results stay
    void analyze() override;
};

}
}

#endif
