#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace XML {

class Node
{
public:
    virtual ~Node();
};

class Element;
using ElementList = std::vector<Element*>;

// Created by an element; the caller deletes it.
class AttributeIterator
{
public:
    virtual ~AttributeIterator();
    virtual void Next() = 0;
    // (name, value); two empty strings past the end.
    virtual std::pair<std::string, std::string> Get() const = 0;
    virtual bool IsValid() const = 0;
};

// An element of either document form. Element objects belong to their
// document and die with its Release; clients never delete them. Writes do
// nothing in a read-only form.
class Element : public Node
{
public:
    virtual void SetAttribute(const std::string& name, bool value);
    virtual void SetAttribute(const std::string& name, const std::string& value);
    // A literal would otherwise pick the bool form.
    void SetAttribute(const std::string& name, const char* value) { SetAttribute(name, std::string(value)); }
    // UTF-8 XML text of the element.
    virtual std::string GetXml() const;
    virtual Element* AddChild(const std::string& tagName);
    virtual void AppendComment(const std::string& text);
    virtual void SetText(bool value);
    virtual void SetText(const std::string& text);
    void SetText(const char* text) { SetText(std::string(text)); }
    virtual std::string GetXmlText() const;
    virtual std::string GetName() const = 0;
    virtual bool HasAttribute(const std::string& name) const = 0;
    // Only "true" and "false" read; anything else leaves the value untouched.
    virtual bool GetAttribute(const std::string& name, bool& value) const = 0;
    virtual bool GetAttribute(const std::string& name, std::string& value) const = 0;
    virtual bool GetValue(std::string& value) const = 0;
    virtual bool GetText(bool& value) const;
    // False when the text is empty.
    virtual bool GetText(std::string& text) const;
    virtual void CollectElementsByName(ElementList& elements, const std::string& name);
    virtual Element* GetParent() const = 0;
    virtual Element* GetNextSibling() const = 0;
    virtual Element* GetFirstChild() const = 0;
    // Exact, case-sensitive.
    virtual bool IsNamed(const std::string& name) const = 0;
    virtual AttributeIterator* CreateAttributeIterator() const = 0;
    virtual Element* FindNextSibling(const std::string& name) const;
    virtual Element* FindChild(const std::string& name) const;
    virtual std::string GetText() const = 0;
};

// Owns every node object handed out for it.
class Document
{
public:
    explicit Document(const std::string& name);
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    virtual bool Save(const std::string& path) = 0;
    virtual void RegisterNode(Node* node);
    // Deletes every registered node.
    virtual void Release();
    virtual void ReleaseSource();
    virtual Element* GetRoot() const = 0;
    virtual void GetElementsByTagName(ElementList& elements, const std::string& tagName) = 0;

    const std::string& GetName() const { return name; }

protected:
    // A document that is still being built logs nothing until Announce: a
    // build that fails leaves no trace of it.
    struct Unannounced
    {
    };
    Document(const std::string& name, Unannounced);
    void Announce();

    void DeleteAllNode();

    std::string name;

private:
    std::set<Node*> nodes;
    bool announced = true;
};

} // namespace XML
