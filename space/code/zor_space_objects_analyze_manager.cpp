/*
 * Creates a single registry of analyzers on first use and routes calls to them by analyzer name.
 * Each group, object and result call finds its analyzer through forwardTarget() and passes the
 * remaining arguments on unchanged, so group lookup, locking and further checks happen in the
 * analyzer. An analyzer has to be added before a call can name it, and it stays owned by the
 * registry until removeAnalyzer() or destroy() deletes it.
 */
#include "zor_space_objects_analyze_manager.h"

#include <cassert>

using namespace zor::space;

const QString SpaceObjectsAnalyzeManager::sClassName = "SpaceObjectsAnalyzeManager";
SpaceObjectsAnalyzeManager* SpaceObjectsAnalyzeManager::sSpaceObjectsAnalyzeManager = nullptr;

// Creation takes no lock, so the first call must finish before a second thread asks for the
// manager.
SpaceObjectsAnalyzeManager* SpaceObjectsAnalyzeManager::get()
{
    if (sSpaceObjectsAnalyzeManager == nullptr) sSpaceObjectsAnalyzeManager = new SpaceObjectsAnalyzeManager();
    return sSpaceObjectsAnalyzeManager;
}

void SpaceObjectsAnalyzeManager::destroy()
{
    // Deleting null does nothing, so a call before get() or a second call is harmless. The reset
    // to null lets a later get() build a new, empty manager; pointers from earlier get() calls are
    // dead by then.
    delete sSpaceObjectsAnalyzeManager;
    sSpaceObjectsAnalyzeManager = nullptr;
}

SpaceObjectsAnalyzeManager::SpaceObjectsAnalyzeManager() {}

SpaceObjectsAnalyzeManager::~SpaceObjectsAnalyzeManager()
{
    // The analyzer's virtual destructor makes this delete complete for subclasses too.
    for (unsigned int i = 0; i < mAnalyzers.size(); ++i) delete mAnalyzers[i];
    mAnalyzers.clear();
}

void SpaceObjectsAnalyzeManager::addAnalyzer(SpaceObjectsAnalyzer* pAnalyzer)
{
    // The name is read once as the key. Where asserts are compiled out nothing checks for a
    // duplicate, so use checkAnalyzer() first if the name may be taken.
    assert(mAnalyzers.contains(pAnalyzer->name()) == false && "space objects analyzer already exists");
    mAnalyzers.add(pAnalyzer->name(), *pAnalyzer);
}

void SpaceObjectsAnalyzeManager::removeAnalyzer(const QString& pAnalyzerName)
{
    // The pointer is fetched first because the name finds nothing once the entry is gone. The
    // delete comes last, so a caller may pass the analyzer's own name() as the argument.
    SpaceObjectsAnalyzer* analyzer = forwardTarget(pAnalyzerName);
    mAnalyzers.remove(pAnalyzerName);
    delete analyzer;
}

SpaceObjectsAnalyzer* SpaceObjectsAnalyzeManager::analyzer(const QString& pAnalyzerName)
{
    assert(mAnalyzers.contains(pAnalyzerName) == true && "space objects analyzer does not exist");
    return mAnalyzers[pAnalyzerName];
}

// Answers false for an unknown name instead of asserting, which makes it the test to run before
// the calls that need an existing analyzer.
bool SpaceObjectsAnalyzeManager::checkAnalyzer(const QString& pAnalyzerName) const
{
    return mAnalyzers.contains(pAnalyzerName);
}

SpaceObjectsAnalyzer* SpaceObjectsAnalyzeManager::forwardTarget(const QString& pAnalyzerName)
{
    assert(mAnalyzers.contains(pAnalyzerName) == true && "space objects analyzer not found");
    return mAnalyzers[pAnalyzerName];
}

void SpaceObjectsAnalyzeManager::addObjectGroup(const QString& pAnalyzerName, const QString& pGroupName)
{
    forwardTarget(pAnalyzerName)->addObjectGroup(pGroupName);
}

void SpaceObjectsAnalyzeManager::removeObjectGroup(const QString& pAnalyzerName, const QString& pGroupName)
{
    forwardTarget(pAnalyzerName)->removeObjectGroup(pGroupName);
}

void SpaceObjectsAnalyzeManager::removeObjectGroup(const QString& pAnalyzerName, unsigned int pGroupIndex)
{
    forwardTarget(pAnalyzerName)->removeObjectGroup(pGroupIndex);
}

// The pointer type decides the kind of member: this overload stores the object alone, the
// NeighborGroup overload stores the group with its object. Only the removeObject() of the same
// kind finds the member again.
void SpaceObjectsAnalyzeManager::addObject(const QString& pAnalyzerName, const QString& pGroupName, const SpaceObject* pSpaceObject)
{
    forwardTarget(pAnalyzerName)->addObject(pGroupName, pSpaceObject);
}

void SpaceObjectsAnalyzeManager::addObject(const QString& pAnalyzerName, unsigned int pGroupIndex, const SpaceObject* pSpaceObject)
{
    forwardTarget(pAnalyzerName)->addObject(pGroupIndex, pSpaceObject);
}

void SpaceObjectsAnalyzeManager::addObject(const QString& pAnalyzerName, const QString& pGroupName, const NeighborGroup* pNeighborGroup)
{
    forwardTarget(pAnalyzerName)->addObject(pGroupName, pNeighborGroup);
}

void SpaceObjectsAnalyzeManager::addObject(const QString& pAnalyzerName, unsigned int pGroupIndex, const NeighborGroup* pNeighborGroup)
{
    forwardTarget(pAnalyzerName)->addObject(pGroupIndex, pNeighborGroup);
}

void SpaceObjectsAnalyzeManager::removeObject(const QString& pAnalyzerName, const QString& pGroupName, const SpaceObject* pSpaceObject)
{
    forwardTarget(pAnalyzerName)->removeObject(pGroupName, pSpaceObject);
}

void SpaceObjectsAnalyzeManager::removeObject(const QString& pAnalyzerName, unsigned int pGroupIndex, const SpaceObject* pSpaceObject)
{
    forwardTarget(pAnalyzerName)->removeObject(pGroupIndex, pSpaceObject);
}

void SpaceObjectsAnalyzeManager::removeObject(const QString& pAnalyzerName, const QString& pGroupName, const NeighborGroup* pNeighborGroup)
{
    forwardTarget(pAnalyzerName)->removeObject(pGroupName, pNeighborGroup);
}

void SpaceObjectsAnalyzeManager::removeObject(const QString& pAnalyzerName, unsigned int pGroupIndex, const NeighborGroup* pNeighborGroup)
{
    forwardTarget(pAnalyzerName)->removeObject(pGroupIndex, pNeighborGroup);
}

void SpaceObjectsAnalyzeManager::removeObjects(const QString& pAnalyzerName, const QString& pGroupName)
{
    forwardTarget(pAnalyzerName)->removeObjects(pGroupName);
}

void SpaceObjectsAnalyzeManager::removeObjects(const QString& pAnalyzerName, unsigned int pGroupIndex)
{
    forwardTarget(pAnalyzerName)->removeObjects(pGroupIndex);
}

// The reference points into the analyzer, so it must not be used after the analyzer is removed.
const SpaceObjectsAnalyzer::Results& SpaceObjectsAnalyzeManager::results(const QString& pAnalyzerName)
{
    return forwardTarget(pAnalyzerName)->results();
}

const zor::math::Vector<float>& SpaceObjectsAnalyzeManager::result(const QString& pAnalyzerName, const QString& pResultName)
{
    return forwardTarget(pAnalyzerName)->result(pResultName);
}

const zor::math::Vector<float>& SpaceObjectsAnalyzeManager::result(const QString& pAnalyzerName, unsigned int pResultIndex)
{
    return forwardTarget(pAnalyzerName)->result(pResultIndex);
}

void SpaceObjectsAnalyzeManager::analyze()
{
    // Runs one analyzer after another on the calling thread, each under its own lock. An analyzer
    // that reads another's results therefore has to be added after it.
    for (unsigned int i = 0; i < mAnalyzers.size(); ++i) mAnalyzers[i]->analyze();
}

void SpaceObjectsAnalyzeManager::update()
{
    analyze();
}

QString SpaceObjectsAnalyzeManager::info(int) const
{
    QString text;
    // Analyzers named A and B give "SpaceObjectsAnalyzer: A" and "SpaceObjectsAnalyzer: B" on
    // separate lines; with none the text stays empty.
    for (unsigned int i = 0; i < mAnalyzers.size(); ++i) text += QString("SpaceObjectsAnalyzer: %1\n").arg(mAnalyzers[i]->name());
    return text;
}
