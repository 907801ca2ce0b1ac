#pragma once
// A small element tree over expat: parse a file (or bytes) into elements with
// their attributes and children in document order, walk it, free it. The
// language files are read through it; it keeps element names and attributes
// only (text content is not kept).
//
// All texts are UTF-8 as expat delivers them, whatever the file's encoding.
// The tree owns its elements in one arena, so neither building nor freeing it
// recurses: a file nested a million levels deep costs memory, not the stack.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

struct XmlAttribute {
    std::string name;
    std::string value;
};

class XmlElement {
public:
    const std::string& Name() const { return m_name; }

    // Attributes in document order (as written, then any defaulted by the
    // document's DTD).
    const std::vector<XmlAttribute>& Attributes() const { return m_attributes; }

    const std::vector<const XmlElement*>& Children() const { return m_children; }
    size_t ChildCount() const { return m_children.size(); }
    const XmlElement* FirstChild() const { return m_children.empty() ? nullptr : m_children.front(); }
    // The element after this one under the same parent; nullptr for the last
    // child and for the root.
    const XmlElement* NextSibling() const;
    const XmlElement* Parent() const { return m_parent; }

private:
    friend class XmlTreeBuilder;

    std::string m_name;
    std::vector<XmlAttribute> m_attributes;
    std::vector<const XmlElement*> m_children;
    const XmlElement* m_parent = nullptr;
    size_t m_indexInParent = 0;
};

class XmlTree {
public:
    enum class Error {
        kNone,
        kIo,         // the file could not be opened or read
        kNoMemory,   // the tree or the parser ran out of memory
        kMalformed,  // not well-formed XML (expat's message in ErrorText)
    };

    XmlTree() = default;
    XmlTree(XmlTree&&) noexcept = default;
    XmlTree& operator=(XmlTree&&) noexcept = default;
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;

    // Replaces the tree with the document read from `path`. On failure the
    // tree is empty and ErrorText says why.
    Error LoadFile(const std::string& path);
    Error LoadBuffer(std::string_view bytes);

    // nullptr when nothing is loaded.
    const XmlElement* Root() const { return m_elements.empty() ? nullptr : &m_elements.front(); }
    bool IsEmpty() const { return m_elements.empty(); }
    size_t ElementCount() const { return m_elements.size(); }
    void Free();

    // What went wrong in the last load ("line 3, column 7: mismatched tag");
    // empty after a successful one.
    const std::string& ErrorText() const { return m_errorText; }

private:
    friend class XmlTreeBuilder;

    std::deque<XmlElement> m_elements;
    std::string m_errorText;
};
