// Reads any record as a space grid. The input is decoded into a record of named values of any
// names, kinds and counts; the reader must refuse what does not describe a grid with its own
// exception, and a grid it accepts must write itself back into the same record and survive
// reads and writes by position at its corners.
//
// Input: a sequence of values, each
//   name byte: below 0xF0 one of the grid's names (or two others), else a name of
//              (byte & 0x0F) raw bytes;
//   kind byte: % 4 gives text, unsigned, float array, unsigned array;
//   payload:   text: length byte + bytes; unsigned: number; float array: count + count raw
//              4-byte floats; unsigned array: count + count numbers.
//   number: a byte below 0xFE as it is, 0xFE + 2 bytes, 0xFF + 4 bytes (little-endian);
//   count: a byte below 0xFF as it is, 0xFF + 2 bytes.
// Bytes past the end of the input read as 0.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <QString>

#include "zor_math_exception.h"
#include "zor_serialize_data.h"
#include "zor_serialize_exception.h"
#include "zor_space_grid.h"

using zor::math::MathException;
using zor::math::Vector;
using zor::serialize::SerializeData;
using zor::serialize::SerializeException;
using zor::space::SpaceGrid;

namespace
{

class Input
{
public:
    Input(const uint8_t* pData, size_t pSize)
        : mData(pData)
        , mSize(pSize)
    {
    }
    bool done() const { return mPos >= mSize; }
    uint8_t byte() { return mPos < mSize ? mData[mPos++] : 0; }
    uint32_t little(unsigned int pBytes)
    {
        uint32_t value = 0;
        for (unsigned int i = 0; i < pBytes; ++i)
            value |= uint32_t(byte()) << (8 * i);
        return value;
    }
    uint32_t number()
    {
        const uint8_t b = byte();
        return b < 0xFE ? b : little(b == 0xFE ? 2 : 4);
    }
    uint32_t count()
    {
        const uint8_t b = byte();
        return b < 0xFF ? b : little(2);
    }
    float real()
    {
        const uint32_t bits = little(4);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

SerializeData decode(Input& pInput)
{
    static const char* const names[] = {"className", "configName", "valueDim", "gridDim", "minPos",
                                        "maxPos", "subdivisionCount", "vectorData", "extra", ""};
    SerializeData record;
    while (!pInput.done())
    {
        const uint8_t nameByte = pInput.byte();
        QString name;
        if (nameByte < 0xF0)
        {
            name = QString::fromLatin1(names[nameByte % 10]);
        }
        else
        {
            for (unsigned int i = 0; i < (nameByte & 0x0Fu); ++i)
                name += QChar::fromLatin1(char(pInput.byte()));
        }
        try
        {
            switch (pInput.byte() % 4)
            {
            case 0:
            {
                QString text;
                const uint8_t length = pInput.byte();
                for (unsigned int i = 0; i < length; ++i)
                    text += QChar::fromLatin1(char(pInput.byte()));
                record.add(name, text);
                break;
            }
            case 1: record.add(name, static_cast<unsigned int>(pInput.number())); break;
            case 2:
            {
                std::vector<float> values(pInput.count());
                for (float& value : values)
                    value = pInput.real();
                record.add(name, static_cast<unsigned int>(values.size()), values.data());
                break;
            }
            default:
            {
                std::vector<unsigned int> values(pInput.count());
                for (unsigned int& value : values)
                    value = pInput.number();
                record.add(name, static_cast<unsigned int>(values.size()), values.data());
                break;
            }
            }
        }
        catch (const SerializeException&)
        {
            // a name given twice: the record keeps its first value
        }
    }
    return record;
}

// A record naming up to 2^28 points is read as it stands, and its grid takes memory in
// proportion; with no values per point the record itself stays small. Such records are fine
// but would only measure the machine: they are left out. Records naming more must be refused
// before anything is allocated, so they are kept.
bool tooLargeToBuild(const SerializeData& pRecord)
{
    if (!pRecord.contains("subdivisionCount") || pRecord.kind("subdivisionCount") != SerializeData::UIntArrayKind)
        return false;
    unsigned int count = 0;
    const unsigned int* counts = pRecord.uintValues("subdivisionCount", count);
    unsigned long long points = 1;
    for (unsigned int i = 0; i < count && points <= SpaceGrid::sMaxRecordCount; ++i)
        points *= counts[i];
    return points > (1ull << 16) && points <= SpaceGrid::sMaxRecordCount;
}

bool sameArrays(const SerializeData& pA, const SerializeData& pB, const char* pName)
{
    unsigned int countA = 0;
    unsigned int countB = 0;
    const float* a = pA.realValues(pName, countA);
    const float* b = pB.realValues(pName, countB);
    return countA == countB && (countA == 0 || std::memcmp(a, b, countA * sizeof(float)) == 0);
}

void exercise(SpaceGrid& pGrid)
{
    // the grid writes back what it read
    const SerializeData first = pGrid.serialize("fuzz");
    std::unique_ptr<zor::serialize::Serializable> again(SpaceGrid::deSerialize(first));
    const SerializeData second = static_cast<SpaceGrid&>(*again).serialize("fuzz");
    if (!sameArrays(first, second, "minPos") || !sameArrays(first, second, "maxPos") ||
        !sameArrays(first, second, "vectorData") || first.uintValue("valueDim") != second.uintValue("valueDim"))
        __builtin_trap();

    // values of up to 2^28 components are fine but only measure the machine
    if (pGrid.vectorField().vectorCount() > 4096 || pGrid.valueDim() > 4096)
        return;
    // reads and writes by position at and around the corners
    const unsigned int dim = pGrid.gridDim();
    Vector<float> result(pGrid.valueDim());
    const Vector<float> value(pGrid.valueDim(), 1.0f);
    for (int which = 0; which < 5; ++which)
    {
        Vector<float> position(dim);
        for (unsigned int d = 0; d < dim; ++d)
        {
            const float low = pGrid.minPos().values()[d];
            const float high = pGrid.maxPos().values()[d];
            const float choices[] = {low, high, low + (high - low) / 2, low - 1, high + 1};
            position.values()[d] = choices[which];
        }
        try
        {
            pGrid.value(position, result);
        }
        catch (const MathException&)
        {
        }
        for (auto mode : {zor::space::GridValueSetCell, zor::space::GridValueSetDistributed})
        {
            try
            {
                pGrid.changeValue(position, value, mode);
            }
            catch (const MathException&)
            {
            }
        }
        unsigned int index = 0;
        pGrid.position2index(position, index);
        Vector<unsigned int> cells = pGrid.position2index(position);
        pGrid.index2position(cells);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    Input input(pData, pSize);
    const SerializeData record = decode(input);
    if (tooLargeToBuild(record))
        return 0;
    std::unique_ptr<zor::serialize::Serializable> grid;
    try
    {
        grid.reset(SpaceGrid::deSerialize(record));
    }
    catch (const SerializeException& e)
    {
        // refusals carry the reader's code only
        if (e.type() != QLatin1String("ERR_DESERIALIZE"))
            __builtin_trap();
        return 0;
    }
    exercise(static_cast<SpaceGrid&>(*grid));
    return 0;
}
