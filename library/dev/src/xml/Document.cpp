/*
 * Supplies what document forms share: do-nothing defaults for writing, text and sibling helpers
 * built on the virtual accessors, and ownership of nodes. Registered nodes stay in a set until
 * Release or the destructor deletes them. The announced flag decides whether the document's
 * creation and end are logged.
 */
#include "library/dev/src/xml/Document.h"

#include <cinttypes>
#include <cstdint>

#include "library/dev/src/sys/Log.h"

namespace XML {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

Node::~Node() = default;

AttributeIterator::~AttributeIterator() = default;

void Element::SetAttribute(const std::string&, bool) {}

void Element::SetAttribute(const std::string&, const std::string&) {}

std::string Element::GetXml() const { return std::string(); }

Element* Element::AddChild(const std::string&) { return nullptr; }

void Element::AppendComment(const std::string&) {}

void Element::SetText(bool) {}

void Element::SetText(const std::string&) {}

std::string Element::GetXmlText() const { return std::string(); }

bool Element::GetText(bool& value) const
{
    const std::string text = GetText();
    if (text == "true") {
        value = true;
        return true;
    }
    if (text == "false") {
        value = false;
        return true;
    }
    return false;
}

bool Element::GetText(std::string& text) const
{
    std::string found = GetText();
    // Empty text counts as none, and the caller's string keeps its content.
    if (found.empty())
        return false;
    text = std::move(found);
    return true;
}

void Element::CollectElementsByName(ElementList&, const std::string&) {}

Element* Element::FindNextSibling(const std::string& name) const
{
    for (Element* sibling = GetNextSibling(); sibling; sibling = sibling->GetNextSibling())
        if (sibling->IsNamed(name))
            return sibling;
    return nullptr;
}

Element* Element::FindChild(const std::string& name) const
{
    Element* const child = GetFirstChild();
    // The first child is tested here because FindNextSibling starts after the element it is called
    // on. With no children the null child is returned.
    if (!child || child->IsNamed(name))
        return child;
    return child->FindNextSibling(name);
}

Document::Document(const std::string& name)
    : name(name)
{
    SYS_LOG_DEBUG(logger, "Document", "Creating %s 0x%" PRIxPTR, this->name.c_str(),
                  reinterpret_cast<std::uintptr_t>(this));
}

Document::Document(const std::string& name, Unannounced)
    : name(name)
    , announced(false)
{
}

void Document::Announce()
{
    if (announced)
        return;
    // The flag also switches on the destructor's log lines, so a logged creation is matched by a
    // logged deletion.
    announced = true;
    SYS_LOG_DEBUG(logger, "Document", "Creating %s 0x%" PRIxPTR, name.c_str(), reinterpret_cast<std::uintptr_t>(this));
}

Document::~Document()
{
    // Deletes the nodes directly, since DeleteAllNode would write a trace line for a document
    // whose creation was never logged.
    if (!announced) {
        for (Node* const node : nodes)
            delete node;
        return;
    }
    DeleteAllNode();
    SYS_LOG_DEBUG(logger, "Document", "Deleting %s 0x%" PRIxPTR, name.c_str(), reinterpret_cast<std::uintptr_t>(this));
}

void Document::RegisterNode(Node* node)
{
    // Being a set, nodes keeps one entry for a node registered twice, which is therefore deleted
    // once.
    if (node)
        nodes.insert(node);
}

void Document::Release()
{
    DeleteAllNode();
}

void Document::ReleaseSource() {}

void Document::DeleteAllNode()
{
    SYS_LOG_TRACE(logger, "Document", "Deleting %d nodes registered in document %s (0x%" PRIxPTR ") ",
                  static_cast<int>(nodes.size()), name.c_str(), reinterpret_cast<std::uintptr_t>(this));
    // Each node leaves the set before it is deleted, so the set holds no dead pointer. The order
    // is by address, not by tree position: a node's destructor must not touch its parent or
    // children.
    while (!nodes.empty()) {
        Node* const node = *nodes.begin();
        nodes.erase(nodes.begin());
        delete node;
    }
}

} // namespace XML
