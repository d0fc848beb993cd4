#ifndef ZOR_DATA_INDEXHASH_H
#define ZOR_DATA_INDEXHASH_H

#include <QHash>
#include <QString>
#include <QVector>

#include "zor_base_exception.h"

namespace zor
{
namespace data
{

// Objects living elsewhere, listed under unique names and reached both by
// name and by position (insertion order). The container owns nothing: it
// stores the addresses it is given and never creates, copies, deletes or reads
// an object, so an entry may outlive its object.
//
// Names and objects are paired by position: the name at position i belongs to
// the object at position i, so removal stays consistent even when one object
// is listed under two names. Every check comes before any change; caller
// errors throw zor::base::Exception and leave the container as it was.
template <typename K, typename T>
class IndexHash
{
public:
    IndexHash();
    ~IndexHash();

    unsigned int size() const;
    bool contains(K pName) const;

    // declared exceptions: zor::base::Exception ("ERR_NAME_CONFLICT")
    void add(const K& pName, T& pObject);

    // declared exceptions: zor::base::Exception ("ERR_NAME_UNKNOWN"), both forms
    T* operator[](const K& pName);
    T* operator[](const K& pName) const;
    // declared exceptions: zor::base::Exception ("ERR_OUT_OF_BOUNDS"), both forms
    T* operator[](unsigned int pIndex);
    T* operator[](unsigned int pIndex) const;

    // The name at a position, valid until the container next changes.
    // declared exceptions: zor::base::Exception ("ERR_OUT_OF_BOUNDS")
    const K& key(unsigned int pIndex) const;
    // declared exceptions: zor::base::Exception ("ERR_NAME_UNKNOWN")
    unsigned int index(K pName) const;

    // declared exceptions: zor::base::Exception ("ERR_NAME_UNKNOWN")
    void remove(const K& pName);
    // declared exceptions: zor::base::Exception ("ERR_OUT_OF_BOUNDS")
    void remove(unsigned int pIndex);

    // Forgets every entry; deletes no object.
    void clear();

protected:
    // declared exceptions: zor::base::Exception ("ERR_OUT_OF_BOUNDS")
    void checkIndex(unsigned int pIndex, int pSize, const char* pFunction, int pLine) const;
    // declared exceptions: zor::base::Exception ("ERR_NAME_UNKNOWN")
    [[noreturn]] void throwUnknown(const K& pName, const char* pFunction, int pLine) const;

    QVector<T*> mValues;
    QVector<K> mKeys;
    QHash<K, T*> mHash;
};

template <typename K, typename T>
IndexHash<K, T>::IndexHash()
{
}

template <typename K, typename T>
IndexHash<K, T>::~IndexHash()
{
    clear();
}

template <typename K, typename T>
unsigned int IndexHash<K, T>::size() const
{
    return static_cast<unsigned int>(mValues.size());
}

template <typename K, typename T>
bool IndexHash<K, T>::contains(K pName) const
{
    return mHash.contains(pName);
}

template <typename K, typename T>
void IndexHash<K, T>::checkIndex(unsigned int pIndex, int pSize, const char* pFunction, int pLine) const
{
    if (pIndex >= static_cast<unsigned int>(pSize))
    {
        throw zor::base::Exception("ERR_OUT_OF_BOUNDS",
                                   QString("vector size %1 index %2").arg(pSize).arg(pIndex),
                                   __FILE__, pFunction, pLine);
    }
}

template <typename K, typename T>
void IndexHash<K, T>::throwUnknown(const K& pName, const char* pFunction, int pLine) const
{
    throw zor::base::Exception("ERR_NAME_UNKNOWN", QString("hash key not found %1").arg(pName),
                               __FILE__, pFunction, pLine);
}

template <typename K, typename T>
void IndexHash<K, T>::add(const K& pName, T& pObject)
{
    if (mHash.contains(pName))
    {
        throw zor::base::Exception("ERR_NAME_CONFLICT", QString("hash key already stored %1").arg(pName),
                                   __FILE__, "add", __LINE__);
    }
    mValues.append(&pObject);
    mKeys.append(pName);
    mHash.insert(pName, &pObject);
}

template <typename K, typename T>
T* IndexHash<K, T>::operator[](const K& pName)
{
    // Tested first: a failed lookup never adds an entry to the hash.
    auto found = mHash.constFind(pName);
    if (found == mHash.constEnd())
        throwUnknown(pName, "operator[]", __LINE__);
    return found.value();
}

template <typename K, typename T>
T* IndexHash<K, T>::operator[](const K& pName) const
{
    auto found = mHash.constFind(pName);
    if (found == mHash.constEnd())
        throwUnknown(pName, "operator[]", __LINE__);
    return found.value();
}

template <typename K, typename T>
T* IndexHash<K, T>::operator[](unsigned int pIndex)
{
    checkIndex(pIndex, static_cast<int>(mValues.size()), "operator[]", __LINE__);
    return mValues.at(static_cast<qsizetype>(pIndex));
}

template <typename K, typename T>
T* IndexHash<K, T>::operator[](unsigned int pIndex) const
{
    checkIndex(pIndex, static_cast<int>(mValues.size()), "operator[]", __LINE__);
    return mValues.at(static_cast<qsizetype>(pIndex));
}

template <typename K, typename T>
const K& IndexHash<K, T>::key(unsigned int pIndex) const
{
    checkIndex(pIndex, static_cast<int>(mKeys.size()), "key", __LINE__);
    return mKeys.at(static_cast<qsizetype>(pIndex));
}

template <typename K, typename T>
unsigned int IndexHash<K, T>::index(K pName) const
{
    const qsizetype position = mKeys.indexOf(pName);
    if (position < 0)
        throwUnknown(pName, "index", __LINE__);
    return static_cast<unsigned int>(position);
}

template <typename K, typename T>
void IndexHash<K, T>::remove(const K& pName)
{
    if (!mHash.contains(pName))
        throwUnknown(pName, "remove", __LINE__);
    // The name's own position, not the first position holding its object.
    const qsizetype position = mKeys.indexOf(pName);
    mHash.remove(pName);
    mValues.removeAt(position);
    mKeys.removeAt(position);
}

template <typename K, typename T>
void IndexHash<K, T>::remove(unsigned int pIndex)
{
    checkIndex(pIndex, static_cast<int>(mValues.size()), "remove", __LINE__);
    const qsizetype position = static_cast<qsizetype>(pIndex);
    mHash.remove(mKeys.at(position));
    mValues.removeAt(position);
    mKeys.removeAt(position);
}

template <typename K, typename T>
void IndexHash<K, T>::clear()
{
    mValues.clear();
    mKeys.clear();
    mHash.clear();
}

} // namespace data
} // namespace zor

#endif
