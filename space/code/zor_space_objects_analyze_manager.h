#ifndef ZOR_SPACE_OBJECTS_ANALYZE_MANAGER_H
#define ZOR_SPACE_OBJECTS_ANALYZE_MANAGER_H

#include <QString>

#include "zor_data_indexhash.h"
#include "zor_math_vector.h"
#include "zor_space_export.h"
#include "zor_space_objects_analyzer.h"

namespace zor
{
namespace space
{

class NeighborGroup;
class SpaceObject;

// The process-wide registry of analyzers by name, in the order added; owns them. Forwards group
// and object operations to an analyzer by its name and runs them all. Takes no lock of its own:
// the set of analyzers is changed only while no other thread uses the manager.
class ZOR_SPACE_EXPORT SpaceObjectsAnalyzeManager
{
public:
    static SpaceObjectsAnalyzeManager* get();
    // deletes the manager and every analyzer it holds
    static void destroy();

    SpaceObjectsAnalyzeManager(const SpaceObjectsAnalyzeManager&) = delete;
    SpaceObjectsAnalyzeManager& operator=(const SpaceObjectsAnalyzeManager&) = delete;

    // takes ownership; the analyzer is stored under its name()
    void addAnalyzer(SpaceObjectsAnalyzer* pAnalyzer);
    void removeAnalyzer(const QString& pAnalyzerName);
    SpaceObjectsAnalyzer* analyzer(const QString& pAnalyzerName);
    bool checkAnalyzer(const QString& pAnalyzerName) const;

    void addObjectGroup(const QString& pAnalyzerName, const QString& pGroupName);
    void removeObjectGroup(const QString& pAnalyzerName, const QString& pGroupName);
    void removeObjectGroup(const QString& pAnalyzerName, unsigned int pGroupIndex);
    void addObject(const QString& pAnalyzerName, const QString& pGroupName, const SpaceObject* pSpaceObject);
    void addObject(const QString& pAnalyzerName, unsigned int pGroupIndex, const SpaceObject* pSpaceObject);
    void addObject(const QString& pAnalyzerName, const QString& pGroupName, const NeighborGroup* pNeighborGroup);
    void addObject(const QString& pAnalyzerName, unsigned int pGroupIndex, const NeighborGroup* pNeighborGroup);
    void removeObject(const QString& pAnalyzerName, const QString& pGroupName, const SpaceObject* pSpaceObject);
    void removeObject(const QString& pAnalyzerName, unsigned int pGroupIndex, const SpaceObject* pSpaceObject);
    void removeObject(const QString& pAnalyzerName, const QString& pGroupName, const NeighborGroup* pNeighborGroup);
    void removeObject(const QString& pAnalyzerName, unsigned int pGroupIndex, const NeighborGroup* pNeighborGroup);
    void removeObjects(const QString& pAnalyzerName, const QString& pGroupName);
    void removeObjects(const QString& pAnalyzerName, unsigned int pGroupIndex);
    const SpaceObjectsAnalyzer::Results& results(const QString& pAnalyzerName);
    const zor::math::Vector<float>& result(const QString& pAnalyzerName, const QString& pResultName);
    const zor::math::Vector<float>& result(const QString& pAnalyzerName, unsigned int pResultIndex);

    // every analyzer in the order added
    void analyze();
    // the same as analyze()
    void update();

    // one line per analyzer; the depth is not used
    virtual QString info(int pDepth) const;

    static const QString sClassName;

protected:
    SpaceObjectsAnalyzeManager();
    virtual ~SpaceObjectsAnalyzeManager();

    // the analyzer of a forwarding operation; asserts that it exists
    SpaceObjectsAnalyzer* forwardTarget(const QString& pAnalyzerName);

    zor::data::IndexHash<QString, SpaceObjectsAnalyzer> mAnalyzers;

    static SpaceObjectsAnalyzeManager* sSpaceObjectsAnalyzeManager;
};

}
}

#endif
