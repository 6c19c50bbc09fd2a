/*
 * Takes over the given document, null included, and deletes it when destroyed.
 */
#include "library/dev/src/xml/FinalizableDocument.h"

#include "library/dev/src/xml/Document.h"

namespace XML {

FinalizableDocument::FinalizableDocument(Document* document)
    : document(document)
{
}

FinalizableDocument::~FinalizableDocument()
{
    delete document;
}

} // namespace XML
