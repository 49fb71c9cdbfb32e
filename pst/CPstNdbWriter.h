// The node database layer of a Unicode PST file, written append-only: blocks, data trees, subnode trees,
// the two B-trees, the allocation maps and the header.
#pragma once

#include "platform/BackgroundFileWriter.h"
#include "platform/OutputFile.h"
#include "pst/PstFormat.h"
#include "pst/PstNdbRecords.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace velquin
{

// Invariants of the writer:
//  1. Space is handed out strictly forward; nothing written is ever rewritten except the map pages of
//     the region being filled and the header, so memory holds one AMap (496 bytes) plus the B-tree leaves.
//  2. A block never crosses the end of an AMap region; a region's first pages (AMap, and PMap, FMap,
//     FPMap where due) are reserved before any block of that region is placed.
//  3. Block ids grow by 4 (external) with bit 1 set for internal blocks; page ids grow by 1. Blocks come
//     in BID order, so each leaf page of the block B-tree is written as soon as it is full; the node
//     B-tree (whose keys do not come in order) is built at Commit from the recorded entries, sorted.
//  4. The file has no name (or a hidden temporary one) until Commit names it, so an interrupted run
//     leaves nothing under the PST's name, and an original that is added to stays as it was until then.
class CPstNdbWriter
{
public:
    struct SubnodeEntry
    {
        uint32_t nid = 0;
        uint64_t bidData = 0;
        uint64_t bidSub = 0;
    };

    // A block as a recorder keeps it: an external block encoded as it will be stored, with its CRC; an
    // internal one (a data or subnode tree) as it is, since it holds block ids that change at Replay.
    struct RecordedBlock
    {
        std::vector<uint8_t> bytes;
        uint32_t crc = 0; // of an external block's stored bytes
        bool internal = false;
    };
    // The blocks of one object, recorded on another thread for the writer of the file to place.
    struct Recording
    {
        std::vector<RecordedBlock> blocks;
        uint64_t firstBid = 0; // the id the recorder gave its first block
    };

    // encrypt: store external blocks with NDB_CRYPT_PERMUTE (what Outlook does by default).
    explicit CPstNdbWriter(bool encrypt = true);
    // A recorder: no file; every block is encoded and kept (TakeRecording) under an id of its own, in the
    // order the writer of the file would give ids, so that Replay gives each the id and the place that
    // writing it there directly would have. Everything else works as on a file, and none of it touches
    // another writer: objects can be encoded on several threads at once.
    struct RecordTag
    {
    };
    CPstNdbWriter(bool encrypt, RecordTag);
    ~CPstNdbWriter();
    CPstNdbWriter(const CPstNdbWriter&) = delete;
    CPstNdbWriter& operator=(const CPstNdbWriter&) = delete;

    // How Commit names the file.
    enum class Naming
    {
        // A new file: it replaces nothing, and takes the next free name of AlternativePstName's series
        // when finalPath is taken by the time it is complete.
        NewFile,
        // The new version of the file at finalPath, which it replaces in one step.
        ReplaceOriginal,
    };
    // Creates the file that Commit names finalPath, unnamed in finalPath's folder; exactMode, when
    // given, are its permissions whatever the umask. Throws PstWriteError when it cannot be created.
    void Create(const std::filesystem::path& finalPath, std::optional<mode_t> exactMode = std::nullopt,
                Naming naming = Naming::NewFile);

    // One external data block of at most 8176 bytes; returns its BID.
    uint64_t WriteBlock(std::span<const uint8_t> data);
    // Node data of any size: one block, or an XBLOCK / XXBLOCK tree over 8176-byte blocks. 0 for empty.
    uint64_t WriteData(std::span<const uint8_t> data);
    // The same for the UTF-16LE form of UTF-8 text, encoded a block at a time: a text of hundreds of MB is
    // never held a second time, twice the size, as UTF-16. bytes is set to the size written.
    uint64_t WriteUtf16Data(std::string_view utf8, uint64_t& bytes);
    // A data tree over blocks already written (the blocks of a heap or of a row matrix) and their sizes.
    uint64_t WriteDataTree(const std::vector<uint64_t>& leafBids, const std::vector<uint32_t>& leafSizes);
    // A subnode B-tree (SLBLOCK, or SIBLOCK over SLBLOCKs). Entries need not be sorted. 0 for none.
    uint64_t WriteSubnodeTree(std::vector<SubnodeEntry> entries);

    // Records a node of the node B-tree.
    void AddNode(uint32_t nid, uint64_t bidData, uint64_t bidSub, uint32_t nidParent);

    // The BID the next block will get; blocks written between two calls belong to one object.
    uint64_t NextBid() const { return m_nextBid; }
    // Takes a node out of the node B-tree, and those of the blocks [firstBid, endBid) whose leaf page is
    // not written yet out of the block B-tree (the space of all of them stays allocated).
    void DropNode(uint32_t nid, uint64_t firstBid, uint64_t endBid);

    // The blocks recorded so far (a recorder only); the recorder starts afresh.
    Recording TakeRecording();
    // Writes the blocks of a recording, in their order, as WriteBlock and the tree writers would have
    // written them here: each gets the next id and place, and the ids inside data and subnode trees are
    // changed to match. Returns what to add to a recorded id to get its id in this file (0 stays 0).
    uint64_t Replay(const Recording& recording);

    // Writes both B-trees, the maps and the header, then gives the file its final name as Create's
    // naming says (FinalPath). Throws PstWriteError; the file is abandoned then.
    void Commit();
    // The name the file has, or is to have: finalPath until Commit named the file otherwise.
    const std::filesystem::path& FinalPath() const { return m_finalPath; }
    // Closes and forgets the unfinished file (what the destructor does when Commit was not reached).
    void Abandon();

    // The header's next NID indexes never go below this (an existing file's may be above its nodes).
    void SetNidIndexFloor(uint32_t floor) { m_nidIndexFloor = floor; }
    void RaiseNidIndexFloor(uint32_t floor) { m_nidIndexFloor = std::max(m_nidIndexFloor, floor); }

    // Bytes written so far (the size the file will have, give or take the B-trees still to come).
    uint64_t FileSize() const { return m_next; }
    bool Encrypts() const { return m_encrypt; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    // A node of the node B-tree until Commit writes it as a PstNbtEntry: every node of the file waits here,
    // so it leaves out the entry's padding (24 bytes instead of 32).
    struct NodeRef
    {
        uint32_t nid;
        uint32_t nidParent;
        uint64_t bidData;
        uint64_t bidSub;
    };

    uint64_t Allocate(uint64_t size, uint64_t align);
    void StartRegion(uint64_t index);
    void FinishRegion();
    uint64_t RegionStart(uint64_t index) const { return pst::kFirstAMap + index * pst::kAMapInterval; }
    uint64_t ReservedPages(uint64_t index) const;
    uint64_t WriteRawBlock(std::span<const uint8_t> data, bool internal);
    // Places a block of size data bytes: fill lays the stored bytes out at its argument and returns their
    // CRC; the trailer and the block B-tree entry follow.
    template <typename Fill>
    uint64_t PlaceBlock(size_t size, bool internal, Fill fill);
    void WritePage(uint64_t ib, uint8_t* page, uint8_t ptype, uint64_t bid);
    // Writes a B-tree page of info.count entries of info.entrySize bytes each; returns the entry that names
    // it one level up, under firstKey.
    PstBTreeEntry WriteBTreePage(uint8_t ptype, const PstBTreePageInfo& info,
                                 std::span<const uint8_t> entries, uint64_t firstKey);
    void WriteBbtLeaf(size_t count);
    PstBTreeEntry BuildIndexLevels(uint8_t ptype, std::vector<PstBTreeEntry> level);
    void WriteMapsAndHeader(const PstBTreeEntry& nbt, const PstBTreeEntry& bbt);
    void WriteAt(uint64_t ib, const uint8_t* data, size_t size);
    // Room for size bytes at ib (at or after the pending buffer's start) inside the pending buffer.
    uint8_t* BufferFor(uint64_t ib, size_t size);
    void PwriteAll(uint64_t ib, const uint8_t* data, size_t size);
    void FlushIfFull();
    void FlushBuffer();
    // Waits for the background writes; throws the failure of one as PstWriteError.
    void DrainWrites();
    [[noreturn]] void ThrowWriteFailure(int error, uint64_t ib) const;

    bool m_encrypt;
    bool m_recording = false;
    std::vector<RecordedBlock> m_recorded;
    OutputFile m_file;
    int m_fd = -1; // m_file's descriptor while it is being written
    // Writes the full buffers while the next ones fill: the copy into the system's cache is as much
    // work as making the blocks, and it was done on the one thread every mail of a save passes through.
    std::unique_ptr<BackgroundFileWriter> m_writer;
    std::optional<WriteBackStarter> m_writeBack; // for the writes made here when there is no m_writer
    std::filesystem::path m_finalPath;
    Naming m_naming = Naming::NewFile;

    std::unique_ptr<uint8_t[]> m_buffer; // pending bytes starting at m_bufferStart
    size_t m_bufferUsed = 0;
    uint64_t m_bufferStart = 0;

    uint64_t m_next = 0;             // next free byte
    uint64_t m_region = 0;           // index of the AMap region being filled
    std::vector<uint8_t> m_amap;     // that region's bitmap
    uint64_t m_freeBytes = 0;        // free bytes in finished regions (cbAMapFree)
    std::vector<uint8_t> m_freeRuns; // longest free run of each finished region (FMap values)
    uint32_t m_nextNidIndex = 0;
    uint32_t m_nidIndexFloor = 0x400;

    uint64_t m_nextBid = 4; // external block ids: multiples of 4
    uint64_t m_nextPageBid = 1;
    std::vector<PstBbtEntry> m_blocks;      // block B-tree entries not yet in a leaf page, in BID order
    std::vector<PstBTreeEntry> m_bbtLeaves; // the leaf pages written so far
    std::vector<NodeRef> m_nodes;
};

} // namespace velquin
