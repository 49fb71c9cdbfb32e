// Fuzzes the node database reader of an existing PST, the first code to touch a PST the user chose to add
// to: the header, both B-trees walked and searched, every node's data tree and subnode tree read.
#include "fuzz/PstFuzzInput.h"
#include "pst/CPstFileReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace velquin;

namespace
{

// Enough nodes and subnodes to go through every structure of a small file, few enough to keep each run
// short on a file whose tree lists the same node over and over.
constexpr size_t kMaxNodes = 256;
constexpr size_t kMaxSubnodes = 256;

void ReadNode(CPstFileReader& reader, const CPstFileReader::NodeEntry& node)
{
    try
    {
        // The search path of the node B-tree as well as its walk: both meet damaged pages differently.
        (void)reader.FindNode(node.nid);
        (void)reader.ReadData(node.bidData);
    }
    catch (const PstReadError&)
    {
    }
    try
    {
        const auto subnodes = reader.ReadSubnodes(node.bidSub);
        for (size_t i = 0; i < subnodes.size() && i < kMaxSubnodes; ++i)
        {
            (void)reader.ReadDataBlocks(subnodes[i].bidData);
            (void)reader.ReadSubnodes(subnodes[i].bidSub);
        }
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
        try
        {
            reader.CheckBlockTree();
        }
        catch (const PstReadError&)
        {
        }
        for (const auto& node : nodes)
            ReadNode(reader, node);
    }
    catch (const PstReadError&)
    {
    }
    if (fuzz::LowestFreeDescriptor() != descriptors)
        std::abort(); // the reader left its file open
    return 0;
}
