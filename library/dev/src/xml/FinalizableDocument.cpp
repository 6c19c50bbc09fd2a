#include "xml/FinalizableDocument.h"

#include "xml/Document.h"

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
