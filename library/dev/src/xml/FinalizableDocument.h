#pragma once

#include "library/dev/src/sys/GarbageCollector.h"

namespace XML {

class Document;

// Ties a document's life to the collector: when the holder becomes garbage
// its finaliser deletes the document. Deleting the holder deletes it at once.
class FinalizableDocument : public SYS::GcObject
{
public:
    explicit FinalizableDocument(Document* document);
    ~FinalizableDocument() override;
    FinalizableDocument(const FinalizableDocument&) = delete;
    FinalizableDocument& operator=(const FinalizableDocument&) = delete;

    Document* GetDocument() const { return document; }

private:
    Document* document;
};

} // namespace XML
