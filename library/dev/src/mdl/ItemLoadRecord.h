#pragma once

#include <vector>

#include "library/dev/src/sys/ArchiveSerialization.h"

namespace MDL {

class ArchiveItem;
class DataArchive;

// The items one archive read constructs on this thread. The archive readers
// leave those to it: a refused read frees them here, once each, after they
// have forgotten one another; a successful one hands them to the enclosing
// read or to the current loader.
class ItemLoadRecord : public SYS::ArchiveObjectKeeper
{
public:
    ItemLoadRecord();
    ~ItemLoadRecord() override;
    ItemLoadRecord(const ItemLoadRecord&) = delete;
    ItemLoadRecord& operator=(const ItemLoadRecord&) = delete;

    // Called by every item constructor.
    static void Note(ArchiveItem* item);
    // Called by every item destructor: an item freed during the read is not
    // freed again.
    static void Forget(const ArchiveItem* item);
    bool Keeps(const void* object) const override;
    // The items this read has built so far.
    const std::vector<ArchiveItem*>& GetItems() const { return items; }

    void Accept();
    // Removes the items from `archive` and the current loader, then frees them.
    void Refuse(DataArchive& archive);

private:
    std::vector<ArchiveItem*> items;
    ItemLoadRecord* const parent;
};

} // namespace MDL
