// Fuzzes the LTP reader of an existing PST: the heap, BTree-on-heap, property context and table context
// of every node and subnode, and the name-to-id map, whatever their node types claim.
#include "fuzz/PstFuzzInput.h"
#include "pst/CPstFileReader.h"
#include "pst/CPstNameMap.h"
#include "pst/PstLtpReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace velquin;

namespace
{

constexpr size_t kMaxNodes = 128;
constexpr size_t kMaxSubnodes = 64;

// A node's data read both ways: the heap's client signature makes one of them fail at once.
void ReadContexts(CPstFileReader& reader, uint64_t bidData, uint64_t bidSub)
{
    try
    {
        (void)ReadPropertyContext(reader, bidData, bidSub);
    }
    catch (const PstReadError&)
    {
    }
    try
    {
        (void)ReadTableContext(reader, bidData, bidSub);
    }
    catch (const PstReadError&)
    {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzz::FuzzInputFile file("input.pst");
    const int descriptors = fuzz::LowestFreeDescriptor();
    fuzz::WritePstInput(file, data, size);
    try
    {
        CPstFileReader reader(file.Path());
        const std::vector<CPstFileReader::NodeEntry> nodes = fuzz::FirstNodes(reader, kMaxNodes);
        for (const auto& node : nodes)
        {
            ReadContexts(reader, node.bidData, node.bidSub);
            try
            {
                const auto subnodes = reader.ReadSubnodes(node.bidSub);
                for (size_t i = 0; i < subnodes.size() && i < kMaxSubnodes; ++i)
                    ReadContexts(reader, subnodes[i].bidData, subnodes[i].bidSub);
            }
            catch (const PstReadError&)
            {
            }
            if (node.nid == pst::kNidNameToIdMap)
            {
                try
                {
                    CPstNameMap map;
                    map.Load(reader, node.bidData, node.bidSub);
                }
                catch (const PstReadError&)
                {
                }
            }
        }
    }
    catch (const PstReadError&)
    {
    }
    if (fuzz::LowestFreeDescriptor() != descriptors)
        std::abort(); // the reader left its file open
    return 0;
}
